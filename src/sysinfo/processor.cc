/*
 * Fills the processor description from named kernel values. The constructor zeroes every field,
 * then gather_information sets the id from the build target, brand and name from the device table
 * or the kernel brand string, and the counts through gather_processor_count. The clock and cache
 * sizes come from call_sysctl. Counts are read with sysctlbyname directly, using a width-aware
 * read and a fixed fallback order. Cache counts are derived on demand from thread, package and
 * sharing counts.
 */
#include "sysinfo/processor.h"

#include <cstring>

#include "platform/sysctl.h"
#include "sysinfo/ios_model.h"
#include "sysinfo/sysctl_query.h"

namespace {

// The processor family the binary was built for. ARM machines keep the
// plain "ARM" of the phone; others are named as uname -m names them.
#if defined(__aarch64__) || defined(__arm__)
constexpr const char kProcessorId[] = "ARM";
#elif defined(__x86_64__)
constexpr const char kProcessorId[] = "x86_64";
#elif defined(__i386__)
constexpr const char kProcessorId[] = "i686";
#else
constexpr const char kProcessorId[] = "unknown";
#endif

// Exact, case-sensitive comparison; any other text, empty included, maps to 5.
uint32_t vendor_code(const std::string& vendor) {
  if (vendor == "AuthenticAMD")
    return 0;
  if (vendor == "GenuineIntel")
    return 2;
  if (vendor == "CentaurHauls")
    return 4;
  return 5;
}

// The device table's processor for this machine's identifier; else the
// kernel's brand string (phones have none, PCs always do); else the family.
std::string get_processor_brand() {
  // An identifier missing from the table gives an empty processor text, so the kernel's brand
  // string is tried next.
  iOSModel model = iOSModel::find_model(call_sysctl_string("hw.machine"));
  if (!model.processor.empty())
    return model.processor;
  std::string brand = call_sysctl_string("machdep.cpu.brand_string");
  if (!brand.empty())
    return brand;
  return kProcessorId;
}

// Reads a count straight into its 32-bit field; the reported size says how
// much of the field the kernel wrote.
bool query_count(const char* name, uint32_t* field) {
  // size goes in as the field's capacity and comes back as the number of bytes the kernel wrote.
  size_t size = sizeof(*field);
  if (platform::sysctlbyname(name, field, &size) == -1)
    return false;
  // A 1- or 2-byte answer leaves the field's other bytes as they were, so the mask keeps only the
  // low-order bytes.
  if (size == 1)
    *field &= 0xffu;
  if (size == 2)
    *field &= 0xffffu;
  return true;
}

bool query_wide(const char* name, uint64_t* value) {
  // Zeroed 8-byte buffer: any width up to 8 bytes fits, and unwritten bytes read as 0.
  unsigned char buffer[8] = {};
  size_t size = sizeof(buffer);
  if (platform::sysctlbyname(name, buffer, &size) == -1)
    return false;
  // Widens by the reported size through a matching unsigned type; memcpy avoids reading the byte
  // buffer through a misaligned or differently typed pointer.
  if (size == 1) {
    *value = buffer[0];
  } else if (size == 2) {
    uint16_t narrow;
    std::memcpy(&narrow, buffer, sizeof(narrow));
    *value = narrow;
  } else if (size == 4) {
    uint32_t narrow;
    std::memcpy(&narrow, buffer, sizeof(narrow));
    *value = narrow;
  } else {
    std::memcpy(value, buffer, sizeof(*value));
  }
  return true;
}

// Caches per package equal threads per package divided by threads sharing one cache: 8 threads, 1
// package and sharing 2 give 8 / 2 = 4. An unknown sharing of 0 falls back to the per-package
// count and so gives 1. With zero packages the result is 1 if sharing is known and 0 if not.
uint32_t cache_count(uint32_t threads, uint32_t packages, uint32_t sharing) {
  uint32_t per_package = packages == 0 ? 0 : threads / packages;
  uint32_t shared_by = sharing != 0 ? sharing : per_package;
  if (per_package < shared_by)
    return 1;
  return shared_by == 0 ? 0 : per_package / shared_by;
}

}  // namespace

// Vendor starts at the "other" code; the L4 size and every sharing count keep these zeros, since
// gathering never writes them.
Processor::Processor()
    : vendor(5),
      frequency(0),
      thread_count(0),
      core_count(0),
      package_count(0),
      l1i_cache_size(0),
      l1d_cache_size(0),
      l2_cache_size(0),
      l3_cache_size(0),
      l4_cache_size(0),
      l1i_cache_sharing(0),
      l1d_cache_sharing(0),
      l2_cache_sharing(0),
      l3_cache_sharing(0),
      l4_cache_sharing(0) {
  // Gathering runs inside the constructor, so the object is complete once built and is never
  // refreshed.
  gather_information();
}

Processor::~Processor() = default;

void Processor::gather_information() {
  // No named value gives the vendor text, so this is always "other".
  vendor = vendor_code(std::string());
  // Taken from the build target, not queried.
  id = kProcessorId;
  // Brand and name get the same text, each through its own round of queries.
  brand = get_processor_brand();
  name = get_processor_brand();
  gather_processor_count();
  frequency = call_sysctl("hw.cpufrequency");
  // Cast to the 32-bit size fields; the L4 size is not queried.
  l1i_cache_size = static_cast<uint32_t>(call_sysctl("hw.l1icachesize"));
  l1d_cache_size = static_cast<uint32_t>(call_sysctl("hw.l1dcachesize"));
  l2_cache_size = static_cast<uint32_t>(call_sysctl("hw.l2cachesize"));
  l3_cache_size = static_cast<uint32_t>(call_sysctl("hw.l3cachesize"));
}

void Processor::gather_processor_count() {
  // Logical count first, then ncpu; only when both fail is the count set to 1.
  if (!query_count("hw.logicalcpu", &thread_count) && !query_count("hw.ncpu", &thread_count)) {
    thread_count = 1;
  }
  // Without a physical count, cores equal threads: 8 threads and a failed query give 8 cores.
  if (!query_count("hw.physicalcpu", &core_count))
    core_count = thread_count;

  // Packages try a direct count, then ncpu over logical-per-package, then the physical count, then
  // ncpu, then cores.
  if (query_count("hw.packages", &package_count))
    return;
  uint64_t ncpu = 0;
  uint64_t logical_per_package = 0;
  // Both reads must succeed; a logical-per-package of 0 gives 0 packages instead of a division by
  // zero, and ncpu 16 with 8 per package gives 2.
  if (query_wide("hw.ncpu", &ncpu) &&
      query_wide("machdep.cpu.logical_per_package", &logical_per_package)) {
    package_count =
        logical_per_package == 0 ? 0 : static_cast<uint32_t>(ncpu / logical_per_package);
    return;
  }
  // From here on, each core, then each logical processor, is counted as its own package.
  if (query_count("hw.physicalcpu", &package_count))
    return;
  if (query_count("hw.ncpu", &package_count))
    return;
  package_count = core_count;
}

// Each level passes its own sharing count; with every sharing count 0, all levels give the same
// answer.
uint32_t Processor::l1i_cache_count() const {
  return cache_count(thread_count, package_count, l1i_cache_sharing);
}
uint32_t Processor::l1d_cache_count() const {
  return cache_count(thread_count, package_count, l1d_cache_sharing);
}
uint32_t Processor::l2_cache_count() const {
  return cache_count(thread_count, package_count, l2_cache_sharing);
}
uint32_t Processor::l3_cache_count() const {
  return cache_count(thread_count, package_count, l3_cache_sharing);
}
uint32_t Processor::l4_cache_count() const {
  return cache_count(thread_count, package_count, l4_cache_sharing);
}
