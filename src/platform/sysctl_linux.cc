/*
 * Answers Darwin-style sysctl names from a Linux tree. answer() sends each name to a helper that
 * reads files and kernel facts through a SystemSource and returns an Answer variant.
 * LinuxSysctl::get copies the variant's bytes out under the sysctlbyname contract. The free
 * sysctlbyname uses the reader set by a ScopedSysctlOverride, else a live reader built once.
 */
#include "platform/sysctl.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/cpuinfo.h"

namespace platform {

namespace {

// No value, a 4-byte count, an 8-byte quantity, or a text.
using Answer = std::variant<std::monostate, int32_t, uint64_t, std::string>;

constexpr std::string_view kCpuDirectory = "sys/devices/system/cpu";

// A null size fails. A null value asks only for the length. A buffer that is too small fails and
// leaves *size unchanged; for example, an 8-byte memsize into a 4-byte buffer returns -1.
int write_bytes(const void* data, size_t length, void* value, size_t* size) {
  if (!size)
    return -1;
  if (value) {
    if (*size < length)
      return -1;
    std::memcpy(value, data, length);
  }
  *size = length;
  return 0;
}

// An all-blank file counts as absent, so an empty DMI field falls through to the device-tree
// model.
std::optional<std::string> read_text(const SystemSource& source, std::string_view relative) {
  std::optional<std::string> text = source.read_file(relative);
  if (!text)
    return std::nullopt;
  std::string stripped(strip_text(*text));
  if (stripped.empty())
    return std::nullopt;
  return stripped;
}

std::optional<int64_t> read_decimal(const SystemSource& source, std::string_view relative) {
  std::optional<std::string> text = source.read_file(relative);
  return text ? parse_decimal(*text) : std::nullopt;
}

// The "cpuN" directory names, in numeric order.
std::vector<std::string> cpu_directories(const SystemSource& source) {
  std::vector<std::pair<int64_t, std::string>> numbered;
  for (const std::string& name : source.list_directory(kCpuDirectory)) {
    if (name.size() < 4 || name.compare(0, 3, "cpu") != 0)
      continue;
    std::optional<int64_t> number = parse_decimal(std::string_view(name).substr(3));
    // Every character after "cpu" must be a digit, whatever parse_decimal accepts, so entries such
    // as "cpufreq" and "cpuidle" are skipped.
    if (number && name.find_first_not_of("0123456789", 3) == std::string::npos) {
      numbered.emplace_back(*number, name);
    }
  }
  // Sorts by number, so cpu2 comes before cpu10, unlike the name order list_directory gives.
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::string> names;
  for (auto& entry : numbered)
    names.push_back(std::move(entry.second));
  return names;
}

std::string cpu_path(const std::string& cpu, std::string_view leaf) {
  return std::string(kCpuDirectory) + "/" + cpu + "/" + std::string(leaf);
}

std::vector<CpuInfoEntry> read_cpuinfo(const SystemSource& source) {
  std::optional<std::string> text = source.read_file("proc/cpuinfo");
  return text ? parse_cpuinfo(*text) : std::vector<CpuInfoEntry>();
}

// Zero, the -1 of an unknown kernel fact, and anything above INT32_MAX give no value, so get()
// returns -1 for them.
Answer positive_count(int64_t value) {
  if (value <= 0 || value > std::numeric_limits<int32_t>::max())
    return {};
  return static_cast<int32_t>(value);
}

Answer machine_text(const SystemSource& source, std::string_view dmi_leaf) {
  if (auto text = read_text(source, "sys/class/dmi/id/" + std::string(dmi_leaf)))
    return *text;
  if (auto text = read_text(source, "proc/device-tree/model"))
    return *text;
  return {};
}

// Takes the highest value over all CPUs, preferring base_frequency over cpuinfo_max_freq for each
// one. The files are in kHz, so 2400000 kHz is answered as 2400000000 Hz.
Answer cpu_frequency(const SystemSource& source) {
  int64_t best_khz = 0;
  for (const std::string& cpu : cpu_directories(source)) {
    std::optional<int64_t> khz = read_decimal(source, cpu_path(cpu, "cpufreq/base_frequency"));
    if (!khz)
      khz = read_decimal(source, cpu_path(cpu, "cpufreq/cpuinfo_max_freq"));
    if (khz)
      best_khz = std::max(best_khz, *khz);
  }
  if (best_khz <= 0)
    return {};
  return static_cast<uint64_t>(best_khz) * 1000;
}

// Multiplies in uint64_t: 4194304 pages of 4096 bytes gives 17179869184.
Answer memory_size(const SystemSource& source) {
  KernelFacts facts = source.facts();
  if (facts.physical_pages <= 0 || facts.page_size <= 0)
    return {};
  return static_cast<uint64_t>(facts.physical_pages) * static_cast<uint64_t>(facts.page_size);
}

// Distinct packages, or distinct (package, core) pairs, from the topology
// directories of the online CPUs, else from /proc/cpuinfo.
Answer topology_count(const SystemSource& source, bool cores) {
  // Hyperthreads share a (package, core) pair and count once. When counting packages the core is
  // always 0, so only package ids differ; two packages of four cores give 8 and 2.
  std::set<std::pair<int64_t, int64_t>> seen;
  for (const std::string& cpu : cpu_directories(source)) {
    std::optional<int64_t> package =
        read_decimal(source, cpu_path(cpu, "topology/physical_package_id"));
    std::optional<int64_t> core = read_decimal(source, cpu_path(cpu, "topology/core_id"));
    // A CPU without a package id, or without a core id when counting cores, is left out.
    if (package && (!cores || core))
      seen.emplace(*package, cores ? *core : 0);
  }
  // /proc/cpuinfo is read only when no topology file yielded a pair.
  if (seen.empty()) {
    for (const CpuInfoEntry& entry : read_cpuinfo(source)) {
      if (entry.physical_id && (!cores || entry.core_id)) {
        seen.emplace(*entry.physical_id, cores ? *entry.core_id : 0);
      }
    }
  }
  return positive_count(static_cast<int64_t>(seen.size()));
}

Answer logical_per_package(const SystemSource& source) {
  // Answers from the first entry that reports siblings.
  for (const CpuInfoEntry& entry : read_cpuinfo(source)) {
    if (entry.siblings)
      return positive_count(*entry.siblings);
  }
  return {};
}

Answer brand_string(const SystemSource& source) {
  for (const CpuInfoEntry& entry : read_cpuinfo(source)) {
    if (!entry.model_name.empty())
      return entry.model_name;
  }
  return {};
}

// The size of cpu0's cache of this level; type "Instruction", "Data", or
// empty for a data or unified cache.
Answer cache_size(const SystemSource& source, int64_t level, std::string_view type) {
  // Only cpu0's caches are read.
  const std::string cache = std::string(kCpuDirectory) + "/cpu0/cache";
  for (const std::string& index : source.list_directory(cache)) {
    if (index.compare(0, 5, "index") != 0)
      continue;
    const std::string directory = cache + "/" + index + "/";
    // An unreadable level gives nullopt, which compares unequal to every level, so that directory
    // is skipped.
    if (read_decimal(source, directory + "level") != level)
      continue;
    std::optional<std::string> kind = read_text(source, directory + "type");
    if (!kind)
      continue;
    // With no type, a Data or Unified cache qualifies, which lets hw.l2cachesize and
    // hw.l3cachesize find unified caches.
    bool wanted = type.empty() ? (*kind == "Data" || *kind == "Unified") : (*kind == type);
    if (!wanted)
      continue;
    std::optional<std::string> size = source.read_file(directory + "size");
    std::optional<uint64_t> bytes = size ? parse_cache_size(*size) : std::nullopt;
    // A missing, unparsable or zero size moves on to the next index directory.
    if (bytes && *bytes > 0)
      return *bytes;
  }
  return {};
}

// Names must match exactly. Unknown ones yield monostate, which get() turns into -1.
Answer answer(const SystemSource& source, std::string_view name) {
  if (name == "hw.machine")
    return machine_text(source, "product_name");
  if (name == "hw.model")
    return machine_text(source, "board_name");
  if (name == "hw.cpufrequency")
    return cpu_frequency(source);
  if (name == "hw.memsize")
    return memory_size(source);
  if (name == "hw.logicalcpu")
    return positive_count(source.facts().online_cpus);
  if (name == "hw.ncpu")
    return positive_count(source.facts().configured_cpus);
  if (name == "hw.physicalcpu")
    return topology_count(source, true);
  if (name == "hw.packages")
    return topology_count(source, false);
  if (name == "machdep.cpu.logical_per_package")
    return logical_per_package(source);
  if (name == "machdep.cpu.brand_string")
    return brand_string(source);
  if (name == "hw.l1icachesize")
    return cache_size(source, 1, "Instruction");
  if (name == "hw.l1dcachesize")
    return cache_size(source, 1, "Data");
  if (name == "hw.l2cachesize")
    return cache_size(source, 2, "");
  if (name == "hw.l3cachesize")
    return cache_size(source, 3, "");
  // hw.busfrequency and every other name: no such value on Linux.
  return {};
}

const Sysctl& live_sysctl() {
  // Built on first use and never deleted, so the reference stays valid until the process ends.
  static const LinuxSysctl* live = new LinuxSysctl(SystemSource::live());
  return *live;
}

// Null means that no override is installed.
std::atomic<const Sysctl*> installed_sysctl{nullptr};

}  // namespace

LinuxSysctl::LinuxSysctl(SystemSource source) : source_(std::move(source)) {}

int LinuxSysctl::get(std::string_view name, void* value, size_t* size) const {
  Answer result = answer(source_, name);
  if (const auto* count = std::get_if<int32_t>(&result)) {
    return write_bytes(count, sizeof(*count), value, size);
  }
  if (const auto* quantity = std::get_if<uint64_t>(&result)) {
    return write_bytes(quantity, sizeof(*quantity), value, size);
  }
  if (const auto* text = std::get_if<std::string>(&result)) {
    // Includes the terminating zero byte, so a 10-character brand string is 11 bytes.
    return write_bytes(text->c_str(), text->size() + 1, value, size);
  }
  return -1;
}

int sysctlbyname(const char* name, void* value, size_t* size) {
  if (!name)
    return -1;
  // Acquire pairs with the override's release, so a reader sees a fully built installed Sysctl.
  const Sysctl* installed = installed_sysctl.load(std::memory_order_acquire);
  return (installed ? *installed : live_sysctl()).get(name, value, size);
}

// exchange() returns the reader that was installed before, so nested overrides restore in reverse
// order.
ScopedSysctlOverride::ScopedSysctlOverride(const Sysctl* sysctl)
    : previous_(installed_sysctl.exchange(sysctl, std::memory_order_acq_rel)) {}

ScopedSysctlOverride::~ScopedSysctlOverride() {
  installed_sysctl.store(previous_, std::memory_order_release);
}

}  // namespace platform
