/*
 * Builds SystemSource values for the fake machine trees under the source folder's
 * tests/platform/data, each paired with KernelFacts carrying the CPU count, page count and kernel
 * release that files cannot. TempTree makes an empty folder, or a copy of one of those trees, in
 * the temporary directory; a test edits it with write and remove, takes its source(), and the
 * folder is deleted with the object. The page size is always 4096, so memory in bytes is pages ×
 * 4096.
 */
#ifndef SUPPORT_FAKE_MACHINES_H_
#define SUPPORT_FAKE_MACHINES_H_

// The fake machine trees of tests/platform/data, with the kernel facts that
// files cannot carry, and a scratch tree for tests that need a variation.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system_source.h"

namespace fake_machines {

constexpr int64_t kLaptopPages = 4000000;  // 16 GB in 4 KiB pages
// 1000000 × 4096 = 4096000000 bytes.
constexpr int64_t kBoardPages = 1000000;
constexpr int64_t kVmPages = 500000;
constexpr int64_t kRk3588Pages = 2000000;

inline std::string data_path(const std::string& tree) {
  return std::string(CORVALANE_SOURCE_DIR) + "/tests/platform/data/" + tree;
}

inline platform::KernelFacts facts(int64_t cpus, int64_t pages, const std::string& release) {
  platform::KernelFacts facts;
  // Online and configured counts are always equal, so no fake machine has offline CPUs.
  facts.online_cpus = cpus;
  facts.configured_cpus = cpus;
  facts.physical_pages = pages;
  facts.page_size = 4096;
  facts.release = release;
  return facts;
}

inline platform::SystemSource laptop() {
  return platform::SystemSource(data_path("x86_laptop"),
                                facts(4, kLaptopPages, "6.8.5-301.fc40.x86_64"));
}

inline platform::SystemSource arm_board() {
  return platform::SystemSource(data_path("arm_board"), facts(4, kBoardPages, "6.6.31+rpt-rpi-v8"));
}

inline platform::SystemSource rk3588_board() {
  return platform::SystemSource(data_path("rk3588_board"),
                                facts(8, kRk3588Pages, "5.10.110-34-rockchip-gca15bbe36e6c"));
}

inline platform::SystemSource vm() {
  return platform::SystemSource(data_path("vm"), facts(2, kVmPages, "6.1.0-21-amd64"));
}

// A directory tree in the temporary directory, removed with the object.
class TempTree {
 public:
  TempTree() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvalane-tree-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and creates the folder; on failure the test program
    // aborts.
    if (!mkdtemp(pattern.data()))
      std::abort();
    root_ = pattern;
  }
  // A copy of one of the data trees.
  explicit TempTree(const std::string& tree) : TempTree() {
    // Copies into the freshly made, still empty root.
    std::filesystem::copy(data_path(tree), root_, std::filesystem::copy_options::recursive);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  ~TempTree() {
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  const std::string& root() const { return root_; }

  void write(const std::string& relative, const std::string& text) const {
    std::filesystem::path path = std::filesystem::path(root_) / relative;
    // Missing parent folders are created, so a test can add files the tree never had, such as
    // proc/device-tree/model.
    std::filesystem::create_directories(path.parent_path());
    // Binary mode writes embedded NULs and newlines exactly as given.
    std::ofstream(path, std::ios::binary) << text;
  }
  void remove(const std::string& relative) const {
    std::filesystem::remove_all(std::filesystem::path(root_) / relative);
  }

  // The page count is kLaptopPages whatever tree was copied.
  platform::SystemSource source(int64_t cpus = 4, const std::string& release = "6.9.0") const {
    return platform::SystemSource(root_, facts(cpus, kLaptopPages, release));
  }

 private:
  std::string root_;
};

}  // namespace fake_machines

#endif  // SUPPORT_FAKE_MACHINES_H_
