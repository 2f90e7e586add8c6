#ifndef PLATFORM_CPUINFO_H_
#define PLATFORM_CPUINFO_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Pure parsers of the processor texts under /proc and /sys. They take the
// text and never touch the file system, so they are tested on captured text.

namespace platform {

// One "processor" block of /proc/cpuinfo. Fields the block lacks stay unset;
// x86 kernels give most of them, ARM kernels few.
struct CpuInfoEntry {
  int64_t processor = -1;              // "processor"
  std::string model_name;              // "model name"
  std::optional<int64_t> physical_id;  // "physical id"
  std::optional<int64_t> core_id;      // "core id"
  std::optional<int64_t> siblings;     // "siblings": logical processors per package
  std::optional<double> mhz;           // "cpu MHz"
};

// Blocks in file order. Lines are "key<tabs>: value"; a block starts at each
// "processor" line, and lines before the first one (ARM's header) are ignored.
std::vector<CpuInfoEntry> parse_cpuinfo(std::string_view text);

// A sysfs cache size: "32K" is 32768, "8M" 8388608, "512" 512.
std::optional<uint64_t> parse_cache_size(std::string_view text);

// A decimal integer with optional sign and surrounding white space.
std::optional<int64_t> parse_decimal(std::string_view text);

// text without leading and trailing white space (including NUL bytes, which
// end device-tree strings).
std::string_view strip_text(std::string_view text);

}  // namespace platform

#endif  // PLATFORM_CPUINFO_H_
