/*
 * Supplies the default answers of the system object. The platform text joins
 * LinuxSystem::system_name with the build architecture. The compiler text is fixed at compile time
 * from the compiler's version macros. Every processor question reads a field or cache-count method
 * of the embedded Processor. The remaining questions return fixed zeros, -1 or empty text, which
 * subclasses override.
 */
#include "sysinfo/base_system.h"

#include <sstream>

#include "sysinfo/linux_system.h"

namespace {

#if defined(__aarch64__)
// Chosen at compile time from the target's predefined macros, so it names the architecture the
// binary was built for, not the one it runs on; the first matching branch wins.
constexpr const char kArchitecture[] = "AArch64";
#elif defined(__x86_64__)
constexpr const char kArchitecture[] = "x86_64";
#elif defined(__i386__)
constexpr const char kArchitecture[] = "i686";
#elif defined(__arm__)
constexpr const char kArchitecture[] = "ARM";
#else
constexpr const char kArchitecture[] = "unknown";
#endif

// Two levels are needed so the argument macro is expanded before # turns it into text: with a
// major version of 12, CV_STRINGIFY(__GNUC__) yields "12", while the inner macro alone would yield
// "__GNUC__".
#define CV_STRINGIFY_INNER(x) #x
#define CV_STRINGIFY(x) CV_STRINGIFY_INNER(x)

#if defined(__clang__)
// Adjacent string literals join into one constant; with major 16, minor 0 and patch 6 the text
// ends in "16.0.6".
constexpr const char kCompiler[] = "Clang " CV_STRINGIFY(__clang_major__) "." CV_STRINGIFY(
    __clang_minor__) "." CV_STRINGIFY(__clang_patchlevel__);
#elif defined(__GNUC__)
constexpr const char kCompiler[] = "GCC " CV_STRINGIFY(__GNUC__) "." CV_STRINGIFY(
    __GNUC_MINOR__) "." CV_STRINGIFY(__GNUC_PATCHLEVEL__);
#else
constexpr const char kCompiler[] = "unknown compiler";
#endif

}  // namespace

// Has no table to hand out, so callers must handle null.
const SmbiosTable* fetch_smbios() {
  return nullptr;
}

// Defaulted, yet the embedded Processor's constructor runs here and queries the kernel, so
// building the object is where all processor data is read.
BaseSystem::BaseSystem() = default;
BaseSystem::~BaseSystem() = default;

// Calls the static LinuxSystem::system_name, not a virtual, so the name part is the same for every
// subclass; on a 64-bit x86 build the result is "Linux x86_64".
std::string BaseSystem::platform() const {
  std::ostringstream text;
  text << LinuxSystem::system_name() << " " << kArchitecture;
  return text.str();
}

// Returns the compile-time constant; nothing is queried at run time.
std::string BaseSystem::compiler() const {
  return kCompiler;
}
std::string BaseSystem::os() const {
  return std::string();
}
std::string BaseSystem::model() const {
  return std::string();
}
std::string BaseSystem::model_id() const {
  return std::string();
}
std::string BaseSystem::motherboard() const {
  return std::string();
}

// Without a firmware table (fetch_smbios gives none) these have fixed answers.
std::string BaseSystem::bios() const {
  return std::string();
}
std::string BaseSystem::chassis_manufacturer() const {
  return std::string();
}
uint64_t BaseSystem::chassis_type() const {
  return 2;
}

// Each processor answer reads a field fixed at construction, so repeated calls return the same
// value and make no kernel query.
std::string BaseSystem::cpu_name() const {
  return processor_.name;
}
std::string BaseSystem::cpu_brand() const {
  return processor_.brand;
}
std::string BaseSystem::cpu_id() const {
  return processor_.id;
}
uint64_t BaseSystem::thread_count() const {
  return processor_.thread_count;
}
uint64_t BaseSystem::core_count() const {
  return processor_.core_count;
}
uint64_t BaseSystem::processor_count() const {
  return processor_.package_count;
}
uint64_t BaseSystem::cpu_frequency() const {
  return processor_.frequency;
}
// The index is ignored at this level; only an override measures a clock.
uint64_t BaseSystem::cpu_current_frequency(int) const {
  return 0;
}
uint64_t BaseSystem::cpu_l1_inst_cache() const {
  return processor_.l1i_cache_size;
}
uint64_t BaseSystem::cpu_l1_data_cache() const {
  return processor_.l1d_cache_size;
}
uint64_t BaseSystem::cpu_l2_cache() const {
  return processor_.l2_cache_size;
}
uint64_t BaseSystem::cpu_l3_cache() const {
  return processor_.l3_cache_size;
}
uint64_t BaseSystem::cpu_l4_cache() const {
  return processor_.l4_cache_size;
}
// Cache counts are derived on every call from thread, package and sharing counts rather than
// stored.
uint64_t BaseSystem::cpu_l1_inst_cache_count() const {
  return processor_.l1i_cache_count();
}
uint64_t BaseSystem::cpu_l1_data_cache_count() const {
  return processor_.l1d_cache_count();
}
uint64_t BaseSystem::cpu_l2_cache_count() const {
  return processor_.l2_cache_count();
}
uint64_t BaseSystem::cpu_l3_cache_count() const {
  return processor_.l3_cache_count();
}
uint64_t BaseSystem::cpu_l4_cache_count() const {
  return processor_.l4_cache_count();
}
uint64_t BaseSystem::bus_frequency() const {
  return 0;
}
uint64_t BaseSystem::memory_size() const {
  return 0;
}
std::string BaseSystem::memory_type() const {
  return std::string();
}
int64_t BaseSystem::power_mode() const {
  return 0;
}
int64_t BaseSystem::battery_current() const {
  return 0;
}
int32_t BaseSystem::battery_health() const {
  return 0;
}
// -1 rather than 0, so a caller can tell "no reading" from a battery at zero percent.
int32_t BaseSystem::battery_level() const {
  return -1;
}
int32_t BaseSystem::battery_state() const {
  return 0;
}
std::string BaseSystem::battery_technology() const {
  return std::string();
}
int64_t BaseSystem::battery_temperature() const {
  return 0;
}
int64_t BaseSystem::battery_voltage() const {
  return 0;
}
