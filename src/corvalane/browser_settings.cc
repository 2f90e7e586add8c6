#include "corvalane/browser_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "platform/http_post.h"
#include "platform/http_transport.h"
#include "platform/preferences.h"

namespace {

constexpr long kMaxTimeoutSeconds = 3600;

bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}

// "1" to "65535", or nothing.
bool valid_port(std::string_view text) {
  if (text.empty())
    return true;
  long port = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), port);
  return failure == std::errc() && end == text.data() + text.size() && port >= 1 && port <= 65535;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A non-empty override, else a non-empty string setting. A setting of
// another type is an error, even when the override replaces it: ignored, it
// would send results somewhere the user did not choose.
base::StatusOr<std::optional<std::string>> setting(const platform::Preferences& defaults,
                                                   const char* key,
                                                   const std::string& given) {
  const std::optional<std::string> json = defaults.json_for_key(key);
  std::optional<std::string> value = defaults.string_for_key(key);
  if (json && !value) {
    return base::Status::error(std::string("setting ") + key + " must be a string, not " + *json);
  }
  if (!given.empty())
    return std::optional<std::string>(given);
  if (value && value->empty())
    value.reset();
  return value;
}

// A timeout setting: a whole number of seconds from 1 to an hour; `seconds`
// when it is not set.
base::StatusOr<long> read_timeout(const platform::Preferences& defaults,
                                  const char* key,
                                  long seconds) {
  const std::optional<std::string> text = defaults.json_for_key(key);
  if (!text)
    return seconds;
  // The compact JSON text of a whole number is its decimal digits.
  long value = 0;
  const auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (failure == std::errc() && end == text->data() + text->size() && value >= 1 &&
      value <= kMaxTimeoutSeconds) {
    return value;
  }
  return base::Status::error(std::string("setting ") + key +
                             " must be a whole number of seconds from 1 to " +
                             std::to_string(kMaxTimeoutSeconds) + ", not " + *text);
}

}  // namespace

base::Status BrowserSettings::set_url(std::string_view url) {
  const std::string given(url);
  if (!url.empty() && url.back() == '/')
    url.remove_suffix(1);
  const std::optional<platform::UrlParts> parts = platform::split_url(url);
  std::string new_scheme;
  std::string_view host_only;
  std::string_view port;
  if (parts && (parts->scheme == "https" || parts->scheme == "http")) {
    // Only scheme://host[:port], read as the transport reads it: a user
    // name, path, query or fragment would go unseen.
    if (equal_ignoring_case(url, parts->origin()) &&
        (parts->host.starts_with('[') ||
         std::all_of(parts->host.begin(), parts->host.end(), is_host_char))) {
      new_scheme = parts->scheme;
      host_only = parts->host;
      port = parts->port;
      // The host is kept as the user wrote it.
      url.remove_prefix(new_scheme.size() + 3);
    }
  }
  if (new_scheme.empty() || host_only.empty() || !valid_port(port)) {
    return base::Status::error(
        "the result browser's address must look like https://HOST or https://HOST:PORT, not '" +
        given + "'");
  }
  if (new_scheme == "http" && !platform::is_loopback_host(host_only)) {
    return base::Status::error(
        "the result browser's address must use https; plain http is allowed only for this "
        "machine's own addresses, not '" +
        given + "'");
  }
  scheme = new_scheme;
  host = std::string(url);
  return base::Status();
}

base::StatusOr<BrowserSettings> BrowserSettings::from_preferences(
    const platform::Preferences& defaults,
    const Overrides& overrides) {
  BrowserSettings read;
  const base::StatusOr<std::optional<std::string>> url =
      setting(defaults, kUrlPreference, overrides.url);
  if (!url.ok())
    return url.status();
  const base::StatusOr<std::optional<std::string>> ca_file =
      setting(defaults, kCaFilePreference, overrides.ca_file);
  if (!ca_file.ok())
    return ca_file.status();
  // The file's address is checked even when the override replaces it: a
  // wrong one is refused, not passed over.
  if (const std::optional<std::string> stored = defaults.string_for_key(kUrlPreference);
      stored && !stored->empty()) {
    BrowserSettings scratch;
    if (const base::Status status = scratch.set_url(*stored); !status.ok()) {
      return base::Status::error(std::string("setting ") + kUrlPreference + ": " +
                                 status.message());
    }
  }
  if (base::Status status = read.set_url(url->value_or(kDefaultUrl)); !status.ok())
    return status;
  read.ca_file = ca_file->value_or("");
  const base::StatusOr<long> connect =
      read_timeout(defaults, kConnectTimeoutPreference, read.connect_timeout_seconds);
  if (!connect.ok())
    return connect.status();
  const base::StatusOr<long> stall =
      read_timeout(defaults, kStallTimeoutPreference, read.stall_timeout_seconds);
  if (!stall.ok())
    return stall.status();
  read.connect_timeout_seconds = *connect;
  read.stall_timeout_seconds = *stall;
  return read;
}

base::StatusOr<BrowserSettings> BrowserSettings::from_standard_preferences(
    const Overrides& overrides) {
  const std::string problem = platform::standard_preferences_problem();
  if (!problem.empty()) {
    return base::Status::error(problem + "; nothing is uploaded until it is mended");
  }
  // Blamed on the defaults file below, a wrong address from the environment
  // would send the user to a file that may not even exist.
  if (!overrides.url.empty()) {
    BrowserSettings scratch;
    if (const base::Status status = scratch.set_url(overrides.url); !status.ok()) {
      return base::Status::error(std::string("environment variable ") + kUrlEnvironment + ": " +
                                 status.message());
    }
  }
  base::StatusOr<BrowserSettings> read =
      from_preferences(platform::standard_preferences(), overrides);
  if (read.ok())
    return read;
  if (const std::string path = platform::standard_preferences_path(); !path.empty()) {
    return base::Status::error("defaults file " + path + ": " + read.status().message());
  }
  return read;
}
