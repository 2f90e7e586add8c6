#ifndef PLATFORM_SEAMS_H_
#define PLATFORM_SEAMS_H_

#include <string>

namespace platform {

// The environment variables that let a test point the program at a machine,
// a server or an archive of its own. Read once, by read_seams(), when a
// command (serve included) starts, and passed down as values: nothing else
// in the program reads them. An unset or empty variable is "" (or false).
//
// A plain value; any thread may use its own copy.
struct Seams {
  static constexpr const char* kAssets = "CORVALANE_ASSETS";
  static constexpr const char* kPortableCrypto = "CORVALANE_PORTABLE_CRYPTO";
  static constexpr const char* kBrowserUrl = "CORVALANE_BROWSER_URL";
  static constexpr const char* kBrowserCaFile = "CORVALANE_BROWSER_CA_FILE";
  static constexpr const char* kDropboxHost = "CORVALANE_DROPBOX_HOST";
  static constexpr const char* kDropboxCaFile = "CORVALANE_DROPBOX_CA_FILE";
  static constexpr const char* kPowerSupplyRoot = "CORVALANE_TEST_POWER_SUPPLY_ROOT";
  static constexpr const char* kReportInterval = "CORVALANE_TEST_REPORT_INTERVAL";
  static constexpr const char* kShortRun = "CORVALANE_APP_SHORT_RUN";
  static constexpr const char* kEnduranceScale = "CORVALANE_APP_ENDURANCE_SCALE";
  static constexpr const char* kHudDemo = "CORVALANE_APP_HUD_DEMO";

  // The asset archive's path, instead of looking for it.
  std::string assets;
  // "1": the AES and SHA1 workloads run their portable forms.
  bool portable_crypto = false;
  // The result browser's address and the certificate authorities it is
  // verified with, instead of the user defaults' settings.
  std::string browser_url;
  std::string browser_ca_file;
  // The cloud storage's host (all three of its hosts) and certificate
  // authorities, instead of the user defaults' settings.
  std::string dropbox_host;
  std::string dropbox_ca_file;
  // A folder holding sys/class/power_supply, read instead of the machine's
  // by the battery and thermal runs, the commands' and the application's.
  std::string power_supply_root;
  // The commands' seconds between endurance reports, as given (the battery
  // and thermal commands check it).
  std::string report_interval;
  // The application's short processor run: an iteration count, as given.
  std::string short_run;
  // The application's endurance clock factor, as given.
  std::string endurance_scale;
  // "1": the progress overlay's layer takes the tap that shows its demo
  // screen.
  bool hud_demo = false;
};

// The seams of this process's environment. The only reader of these
// variables.
Seams read_seams();

}  // namespace platform

#endif  // PLATFORM_SEAMS_H_
