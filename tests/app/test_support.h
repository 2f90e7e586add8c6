#ifndef TESTS_INTERFACE_TEST_SUPPORT_H_
#define TESTS_INTERFACE_TEST_SUPPORT_H_

#include <cstdlib>
#include <filesystem>
#include <string>

#include "corvalane/document/benchmark_document.h"

namespace app {

// Points XDG_DATA_HOME at a new temporary folder for the test's life, so the
// results land there; restores the old value after.
class ScopedDataHome {
 public:
  ScopedDataHome() {
    const char* old = std::getenv("XDG_DATA_HOME");
    had_old_ = old != nullptr;
    if (had_old_)
      old_ = old;
    char pattern[] = "/tmp/corvalane-interface-XXXXXX";
    root_ = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", root_.c_str(), 1);
  }
  ~ScopedDataHome() {
    if (had_old_)
      setenv("XDG_DATA_HOME", old_.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::string results(const char* folder) const { return root_ + "/corvalane/" + folder; }

 private:
  std::string root_;
  std::string old_;
  bool had_old_ = false;
};

// A benchmark result whose suggested name the test chooses.
class NamedBenchmarkDocument : public BenchmarkDocument {
 public:
  explicit NamedBenchmarkDocument(std::string name) : name_(std::move(name)) {}
  std::string suggest_filename() const override { return name_; }

 private:
  std::string name_;
};

}  // namespace app

#endif  // TESTS_INTERFACE_TEST_SUPPORT_H_
