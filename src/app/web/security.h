#ifndef APP_WEB_SECURITY_H_
#define APP_WEB_SECURITY_H_

#include <string>
#include <string_view>
#include <vector>

// The checks every request of the local server passes. The page is reachable
// only by whoever was shown the start-up URL: its token becomes a cookie the
// browser sends back. The Host header must name this server (so a foreign
// name resolved to 127.0.0.1, DNS rebinding, is refused), and a POST must
// come from this server's own origin (so another site cannot send taps).
// Pure functions; any thread.

namespace web {

inline constexpr char kTokenCookieName[] = "corvalane_token";

// A new token: 32 random bytes as 64 lower-case hexadecimal digits.
std::string make_token();

// Equal strings, compared in time that does not depend on where they differ.
bool constant_time_equals(std::string_view a, std::string_view b);

// The value of the cookie `name` in a Cookie header ("a=1; corvalane_token=x").
std::string cookie_value(std::string_view cookie_header, std::string_view name);

// The Set-Cookie header value that hands the token to the browser.
std::string token_cookie(std::string_view token);

// The host:port forms this server answers to: the listen address itself
// (lower-cased, an IPv6 address in brackets), and also 127.0.0.1, localhost
// and [::1] for a loopback listen address (platform::is_loopback_host) or a
// wildcard one, whose own form is never a host.
std::vector<std::string> allowed_hosts(std::string_view listen_address, int port);

// Whether the Host header is one of `hosts` (compared without ASCII case).
bool host_allowed(std::string_view host_header, const std::vector<std::string>& hosts);

// Whether the Origin header is "http://" followed by one of `hosts`. A
// missing Origin is refused: every browser sends one with a POST from script.
bool origin_allowed(std::string_view origin_header, const std::vector<std::string>& hosts);

}  // namespace web

#endif  // APP_WEB_SECURITY_H_
