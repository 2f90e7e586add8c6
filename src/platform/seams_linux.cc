/*
 * Copies each test variable from the environment into a fresh Seams value on every call.
 */
#include "platform/seams.h"

#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

std::string text_of(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one both come back as "".
  return value == nullptr ? std::string() : std::string(value);
}

bool switched_on(const char* name) {
  // Only the exact text "1" switches a seam on, so "true" or "01" leave it off.
  return text_of(name) == "1";
}

}  // namespace

Seams read_seams() {
  Seams seams;
  seams.assets = text_of(Seams::kAssets);
  seams.portable_crypto = switched_on(Seams::kPortableCrypto);
  seams.browser_url = text_of(Seams::kBrowserUrl);
  seams.browser_ca_file = text_of(Seams::kBrowserCaFile);
  seams.dropbox_host = text_of(Seams::kDropboxHost);
  seams.dropbox_ca_file = text_of(Seams::kDropboxCaFile);
  seams.power_supply_root = text_of(Seams::kPowerSupplyRoot);
  seams.report_interval = text_of(Seams::kReportInterval);
  seams.short_run = text_of(Seams::kShortRun);
  seams.endurance_scale = text_of(Seams::kEnduranceScale);
  seams.hud_demo = switched_on(Seams::kHudDemo);
  return seams;
}

}  // namespace platform
