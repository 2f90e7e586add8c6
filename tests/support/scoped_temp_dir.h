#ifndef SUPPORT_SCOPED_TEMP_DIR_H_
#define SUPPORT_SCOPED_TEMP_DIR_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/process_info.h"

namespace test {

// A path under the test temporary directory that no other test process uses:
// ctest runs tests of every binary (and both build trees) side by side.
inline std::string unique_temp_path(const std::string& tag) {
  static int counter = 0;
  return testing::TempDir() + "corvalane-" + tag + "-" +
         std::to_string(platform::current_process_id()) + "-" + std::to_string(++counter);
}

// A fresh, empty directory under the test temporary directory, removed with
// everything in it when the scope ends. The path is canonical, so tests can
// compare it with paths the system resolves.
class ScopedTempDir {
 public:
  explicit ScopedTempDir(const std::string& tag) {
    path_ = unique_temp_path(tag);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    path_ = std::filesystem::canonical(path_);
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test

#endif  // SUPPORT_SCOPED_TEMP_DIR_H_
