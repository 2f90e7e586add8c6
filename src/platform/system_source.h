#ifndef PLATFORM_SYSTEM_SOURCE_H_
#define PLATFORM_SYSTEM_SOURCE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What the kernel tells through calls rather than files. -1 or an empty text
// means unknown.
struct KernelFacts {
  int64_t online_cpus = -1;      // sysconf(_SC_NPROCESSORS_ONLN)
  int64_t configured_cpus = -1;  // sysconf(_SC_NPROCESSORS_CONF)
  int64_t physical_pages = -1;   // sysconf(_SC_PHYS_PAGES)
  int64_t page_size = -1;        // sysconf(_SC_PAGESIZE)
  std::string release;           // uname -r
};

// Where the Linux readers look: a root directory under which /proc, /sys and
// /etc are found, and the kernel facts. The live source is "/" with facts
// asked of the kernel on every call; tests build a source over a small fake
// tree with fixed facts. A plain value, safe to copy and to share between
// threads.
class SystemSource {
 public:
  static SystemSource live();

  // root is a directory; relative paths are appended to it.
  SystemSource(std::string root, KernelFacts facts);

  const std::string& root() const { return root_; }
  KernelFacts facts() const;

  // The whole file root/relative, or nullopt when it cannot be read.
  std::optional<std::string> read_file(std::string_view relative) const;
  bool exists(std::string_view relative) const;
  // Names in the directory root/relative, sorted; empty when it is missing.
  std::vector<std::string> list_directory(std::string_view relative) const;

 private:
  SystemSource(std::string root, std::optional<KernelFacts> facts);
  std::string path(std::string_view relative) const;

  std::string root_;
  std::optional<KernelFacts> fixed_facts_;  // nullopt: ask the kernel
};

}  // namespace platform

#endif  // PLATFORM_SYSTEM_SOURCE_H_
