/*
 * Holds the stateless checks the local server applies to requests: a random token handed to the
 * browser as a strict, script-hidden cookie, a constant-time comparison for it, a Cookie header
 * parser, and the Host and Origin allow-lists. The server calls allowed_hosts once the port is
 * bound. Each request's Host and Origin are then matched, lower-cased, against that list.
 */
#include "app/web/security.h"

#include <algorithm>
#include <cstdio>

#include "base/check.h"
#include "platform/loopback_host.h"
#include "platform/random.h"

namespace web {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

std::string make_token() {
  unsigned char bytes[32];
  // A guessable token would open the page to anyone on the machine.
  CV_CHECK(platform::random_bytes(bytes, sizeof bytes));
  std::string token;
  for (const unsigned char byte : bytes) {
    char hex[3];
    // Each byte becomes two lower-case digits plus the terminating NUL, which is why hex has three
    // chars. This yields the 64 digits that looks_like_token expects.
    std::snprintf(hex, sizeof hex, "%02x", byte);
    token += hex;
  }
  return token;
}

bool constant_time_equals(std::string_view a, std::string_view b) {
  // Only the lengths can differ in timing. Every byte is then visited with no early exit.
  if (a.size() != b.size())
    return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

std::string cookie_value(std::string_view cookie_header, std::string_view name) {
  // "a=1; corvalane_token=x" is split at each ';', trimmed, and gives "x" for that name. The first
  // match wins, pieces without '=' are skipped, and an absent name gives an empty string.
  while (!cookie_header.empty()) {
    const size_t end = cookie_header.find(';');
    const std::string_view pair = trim(cookie_header.substr(0, end));
    const size_t equals = pair.find('=');
    if (equals != std::string_view::npos && trim(pair.substr(0, equals)) == name) {
      return std::string(trim(pair.substr(equals + 1)));
    }
    if (end == std::string_view::npos)
      break;
    cookie_header.remove_prefix(end + 1);
  }
  return std::string();
}

std::string token_cookie(std::string_view token) {
  return std::string(kTokenCookieName) + "=" + std::string(token) +
         "; Path=/; HttpOnly; SameSite=Strict";
}

std::vector<std::string> allowed_hosts(std::string_view listen_address, int port) {
  const std::string suffix = ":" + std::to_string(port);
  std::vector<std::string> hosts;
  const bool wildcard = listen_address == "0.0.0.0" || listen_address == "::";
  if (platform::is_loopback_host(listen_address) || wildcard) {
    hosts = {"127.0.0.1" + suffix, "localhost" + suffix, "[::1]" + suffix};
  }
  std::string address = lower(listen_address);
  // "FE80::1" on port 80 becomes "[fe80::1]:80", the form a browser puts in its Host header.
  if (address.find(':') != std::string::npos && address.front() != '[') {
    address = "[" + address + "]";
  }
  // The printed address names the listen address, whatever else is allowed.
  const std::string own = address + suffix;
  if (!wildcard && std::find(hosts.begin(), hosts.end(), own) == hosts.end())
    hosts.push_back(own);
  return hosts;
}

bool host_allowed(std::string_view host_header, const std::vector<std::string>& hosts) {
  const std::string host = lower(trim(host_header));
  for (const std::string& allowed : hosts) {
    if (host == allowed)
      return true;
  }
  return false;
}

bool origin_allowed(std::string_view origin_header, const std::vector<std::string>& hosts) {
  const std::string origin = lower(trim(origin_header));
  constexpr std::string_view kScheme = "http://";
  if (origin.compare(0, kScheme.size(), kScheme) != 0)
    return false;
  return host_allowed(std::string_view(origin).substr(kScheme.size()), hosts);
}

}  // namespace web
