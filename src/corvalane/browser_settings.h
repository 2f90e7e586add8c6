#ifndef CORVALANE_BROWSER_SETTINGS_H_
#define CORVALANE_BROWSER_SETTINGS_H_

#include <string>
#include <string_view>

#include "base/status.h"
#include "platform/seams.h"

namespace platform {
class Preferences;
}

// Where the result browser is and how to reach it. The address is a setting
// of the user defaults ("browser.url", a base URL such as
// "https://browser.corvalane.com"), which the test seam
// CORVALANE_BROWSER_URL overrides, so a test can point a real executable at
// a server of its own; likewise the certificate authorities to trust
// ("browser.ca_file", CORVALANE_BROWSER_CA_FILE; empty trusts the system's)
// and the two timeouts in seconds ("browser.connect_timeout",
// "browser.stall_timeout").
//
// TLS verification cannot be switched off: the only plain-http addresses
// accepted are this machine's own (127.0.0.1, localhost, [::1]).
//
// A plain value; any thread may use its own copy.
struct BrowserSettings {
  static constexpr const char* kUrlPreference = "browser.url";
  static constexpr const char* kCaFilePreference = "browser.ca_file";
  static constexpr const char* kConnectTimeoutPreference = "browser.connect_timeout";
  static constexpr const char* kStallTimeoutPreference = "browser.stall_timeout";
  static constexpr const char* kUrlEnvironment = platform::Seams::kBrowserUrl;
  static constexpr const char* kCaFileEnvironment = platform::Seams::kBrowserCaFile;
  static constexpr const char* kDefaultUrl = "https://browser.corvalane.com";

  // "https", or "http" for a loopback host.
  std::string scheme = "https";
  // The host name or address, with ":port" when the URL gave one.
  std::string host = "browser.corvalane.com";
  std::string ca_file;
  long connect_timeout_seconds = 20;
  long stall_timeout_seconds = 30;

  // What the test seams give in place of the user defaults' address and
  // certificate authorities; empty gives nothing.
  struct Overrides {
    std::string url;
    std::string ca_file;
    static Overrides from_seams(const platform::Seams& seams) {
      return {seams.browser_url, seams.browser_ca_file};
    }
  };

  // The settings from the user defaults and the overrides, falling back to
  // the defaults above for what neither gives (an empty value counts as not
  // given). A failure names the setting and what is wrong with it. A setting
  // of the wrong type is an error too, never passed over.
  static base::StatusOr<BrowserSettings> from_preferences(const platform::Preferences& defaults,
                                                          const Overrides& overrides);

  // The same from the process's user defaults, for sending a result: fails,
  // naming the file and what is wrong, when the defaults file exists but
  // could not be read, or a setting is wrong. Never falls back to the
  // built-in address for a file that says something else. The process
  // should have called platform::leave_damaged_standard_file() first, so a
  // damaged file stays and every later attempt is refused the same way.
  static base::StatusOr<BrowserSettings> from_standard_preferences(const Overrides& overrides);

  // Reads a base URL: "https://" or (for a loopback host) "http://", a host
  // name, IPv4 address or bracketed IPv6 address, an optional ":port", and at
  // most a trailing "/". Sets scheme and host; fails, changing nothing,
  // otherwise (user names, paths, queries and fragments are refused).
  base::Status set_url(std::string_view url);
};

#endif  // CORVALANE_BROWSER_SETTINGS_H_
