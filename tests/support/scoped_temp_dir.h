#ifndef SUPPORT_SCOPED_TEMP_DIR_H_
#define SUPPORT_SCOPED_TEMP_DIR_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/process_info.h"

namespace test {

// A fresh, empty directory under the test temporary directory, removed with
// everything in it when the scope ends. The path is canonical, so tests can
// compare it with paths the system resolves.
class ScopedTempDir {
 public:
  explicit ScopedTempDir(const std::string& tag) {
    path_ = std::filesystem::path(testing::TempDir()) /
            ("corvalane-" + tag + "-" + std::to_string(platform::current_process_id()));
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
