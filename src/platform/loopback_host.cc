/*
 * Decides whether a host string names this machine. One pair of surrounding brackets is dropped,
 * then the rest must be "localhost" in any case, "::1", or a dotted IPv4 address of exactly four
 * decimal parts that starts with 127.
 */
#include "platform/loopback_host.h"

#include <charconv>
#include <system_error>

namespace platform {

namespace {

bool is_ipv4_loopback(std::string_view host) {
  int parts = 0;
  int first = -1;
  while (true) {
    unsigned value = 256;
    const char* begin = host.data();
    const char* end = host.data() + host.size();
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Rejects a part with no digits, more than three digits, or a value over 255, so "1234" and
    // "256" fail, and "evil" in "127.evil.com" stops here.
    if (error != std::errc() || stop == begin || stop - begin > 3 || value > 255)
      return false;
    if (first < 0)
      first = static_cast<int>(value);
    ++parts;
    host.remove_prefix(static_cast<size_t>(stop - begin));
    if (host.empty())
      break;
    if (host.front() != '.')
      return false;
    host.remove_prefix(1);
  }
  // "127.1" parses cleanly but stops after two parts, so it is refused.
  return parts == 4 && first == 127;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only `a` is folded to lower case, so `b` must already be lower case, as "localhost" is.
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i])
      return false;
  }
  return true;
}

}  // namespace

bool is_loopback_host(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return equals_ignoring_case(host, "localhost") || host == "::1" || is_ipv4_loopback(host);
}

}  // namespace platform
