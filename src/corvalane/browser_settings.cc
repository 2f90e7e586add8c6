#include "corvalane/browser_settings.h"

#include <charconv>
#include <cstdlib>
#include <optional>

#include "platform/http_post.h"
#include "platform/preferences.h"

namespace {

constexpr long kMaxTimeoutSeconds = 3600;

bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}

bool is_ipv6_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
         c == '.';
}

// ":1" to ":65535", or nothing.
bool valid_port(std::string_view text) {
  if (text.empty()) return true;
  if (text.front() != ':' || text.size() < 2 || text.size() > 6) return false;
  long port = 0;
  for (const char c : text.substr(1)) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535;
}

// A non-empty environment variable, else a non-empty string setting. A
// setting of another type is an error, even when the environment overrides
// it: ignored, it would send results somewhere the user did not choose.
bool setting(const platform::Preferences& defaults, const char* key, const char* environment,
             std::optional<std::string>* out, std::string* error) {
  const std::optional<std::string> json = defaults.json_for_key(key);
  std::optional<std::string> value = defaults.string_for_key(key);
  if (json && !value) {
    *error = std::string("setting ") + key + " must be a string, not " + *json;
    return false;
  }
  if (const char* given = std::getenv(environment); given && *given) {
    *out = std::string(given);
    return true;
  }
  if (value && value->empty()) value.reset();
  *out = value;
  return true;
}

// A timeout setting: a whole number of seconds from 1 to an hour.
bool read_timeout(const platform::Preferences& defaults, const char* key, long* seconds,
                  std::string* error) {
  const std::optional<std::string> text = defaults.json_for_key(key);
  if (!text) return true;
  // The compact JSON text of a whole number is its decimal digits.
  long value = 0;
  const auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (failure == std::errc() && end == text->data() + text->size() && value >= 1 &&
      value <= kMaxTimeoutSeconds) {
    *seconds = value;
    return true;
  }
  *error = std::string("setting ") + key + " must be a whole number of seconds from 1 to " +
           std::to_string(kMaxTimeoutSeconds) + ", not " + *text;
  return false;
}

}  // namespace

bool BrowserSettings::set_url(std::string_view url, std::string* error) {
  const std::string given(url);
  std::string new_scheme;
  for (const char* prefix : {"https", "http"}) {
    const std::string start = std::string(prefix) + "://";
    if (url.substr(0, start.size()) == start) {
      new_scheme = prefix;
      url.remove_prefix(start.size());
      break;
    }
  }
  if (!url.empty() && url.back() == '/') url.remove_suffix(1);
  std::string_view host_only;
  std::string_view port;
  if (!url.empty() && url.front() == '[') {
    const size_t close = url.find(']');
    if (close != std::string_view::npos && close > 1) {
      host_only = url.substr(0, close + 1);
      port = url.substr(close + 1);
      for (const char c : host_only.substr(1, host_only.size() - 2)) {
        if (!is_ipv6_char(c)) host_only = {};
      }
    }
  } else {
    const size_t colon = url.find(':');
    host_only = url.substr(0, colon);
    port = colon == std::string_view::npos ? std::string_view() : url.substr(colon);
    for (const char c : host_only) {
      if (!is_host_char(c)) host_only = {};
    }
  }
  if (new_scheme.empty() || host_only.empty() || !valid_port(port)) {
    *error = "the result browser's address must look like https://HOST or https://HOST:PORT, not '" +
             given + "'";
    return false;
  }
  if (new_scheme == "http" && !platform::is_loopback_host(host_only)) {
    *error = "the result browser's address must use https; plain http is allowed only for this "
             "machine's own addresses, not '" +
             given + "'";
    return false;
  }
  scheme = new_scheme;
  host = std::string(url);
  return true;
}

bool BrowserSettings::from_preferences(const platform::Preferences& defaults, BrowserSettings* settings,
                                       std::string* error) {
  BrowserSettings read;
  std::optional<std::string> url, ca_file;
  if (!setting(defaults, kUrlPreference, kUrlEnvironment, &url, error) ||
      !setting(defaults, kCaFilePreference, kCaFileEnvironment, &ca_file, error)) {
    return false;
  }
  // The file's address is checked even when the environment overrides it:
  // a wrong one is refused, not passed over.
  if (const std::optional<std::string> stored = defaults.string_for_key(kUrlPreference);
      stored && !stored->empty()) {
    BrowserSettings scratch;
    if (!scratch.set_url(*stored, error)) {
      *error = std::string("setting ") + kUrlPreference + ": " + *error;
      return false;
    }
  }
  if (!read.set_url(url.value_or(kDefaultUrl), error)) return false;
  read.ca_file = ca_file.value_or("");
  if (!read_timeout(defaults, kConnectTimeoutPreference, &read.connect_timeout_seconds, error) ||
      !read_timeout(defaults, kStallTimeoutPreference, &read.stall_timeout_seconds, error)) {
    return false;
  }
  *settings = read;
  return true;
}

bool BrowserSettings::from_standard_preferences(BrowserSettings* settings, std::string* error) {
  const std::string problem = platform::standard_preferences_problem();
  if (!problem.empty()) {
    *error = problem + "; nothing is uploaded until it is mended";
    return false;
  }
  if (from_preferences(platform::standard_preferences(), settings, error)) return true;
  if (const std::string path = platform::standard_preferences_path(); !path.empty()) {
    *error = "defaults file " + path + ": " + *error;
  }
  return false;
}
