#ifndef PLATFORM_LOOPBACK_HOST_H_
#define PLATFORM_LOOPBACK_HOST_H_

#include <string_view>

namespace platform {

// True for a host that names this machine: "localhost" (any case), an IPv4
// address in 127.0.0.0/8 written as four decimal parts, or "::1" (with or
// without its brackets). A port is not part of the host. Nothing else
// counts, whatever it begins with: "127.evil.com" and "127.1" are not
// loopback hosts, "0.0.0.0" is every address. Only loopback hosts may be
// spoken to over plain http, and a server listening on anything else warns
// that other machines can reach it. Pure; any thread.
bool is_loopback_host(std::string_view host);

}  // namespace platform

#endif  // PLATFORM_LOOPBACK_HOST_H_
