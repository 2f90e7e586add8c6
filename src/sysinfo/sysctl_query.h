#ifndef SYSINFO_SYSCTL_QUERY_H_
#define SYSINFO_SYSCTL_QUERY_H_

#include <cstdint>
#include <string>

// The one way the system reads a named kernel value. None of them fails:
// a value that cannot be read is 0 or the empty text. Safe on any thread.

// An integer value; 1-, 2- and 4-byte values are zero-extended.
uint64_t call_sysctl(const char* name);

// A text value up to its first zero byte, at most 512 bytes.
std::string call_sysctl_string(const char* name);

// The same query as call_sysctl_string; both names are in use.
std::string sysctlbynamestring(const char* name);

#endif  // SYSINFO_SYSCTL_QUERY_H_
