/*
 * Reads named kernel values through platform::sysctlbyname into fixed buffers and turns any failed
 * read into 0 or empty text; sysctlbynamestring only forwards to call_sysctl_string.
 */
#include "sysinfo/sysctl_query.h"

#include <cstring>

#include "platform/sysctl.h"

uint64_t call_sysctl(const char* name) {
  unsigned char buffer[8] = {};
  size_t size = sizeof(buffer);
  if (platform::sysctlbyname(name, buffer, &size) == -1)
    return 0;
  // The byte count the kernel writes back picks the read: 1, 2 and 4 bytes are zero-extended, and
  // any other size reads all 8 buffer bytes, which start zeroed.
  switch (size) {
    case 1:
      return buffer[0];
    case 2: {
      uint16_t value;
      std::memcpy(&value, buffer, sizeof(value));
      return value;
    }
    case 4: {
      uint32_t value;
      std::memcpy(&value, buffer, sizeof(value));
      return value;
    }
    default: {
      uint64_t value;
      std::memcpy(&value, buffer, sizeof(value));
      return value;
    }
  }
}

std::string call_sysctl_string(const char* name) {
  char buffer[512];
  size_t size = sizeof(buffer);
  if (platform::sysctlbyname(name, buffer, &size) == -1)
    return std::string();
  return std::string(buffer, strnlen(buffer, size < sizeof(buffer) ? size : sizeof(buffer)));
}

std::string sysctlbynamestring(const char* name) {
  return call_sysctl_string(name);
}
