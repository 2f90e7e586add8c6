#include "platform/seams.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/scoped_environment.h"

namespace platform {
namespace {

// Every text seam with the field it fills: each is read under its own name.
TEST(SeamsTest, EachVariableFillsItsField) {
  const struct {
    const char* name;
    std::string Seams::*field;
  } rows[] = {
      {"CORVALANE_ASSETS", &Seams::assets},
      {"CORVALANE_BROWSER_URL", &Seams::browser_url},
      {"CORVALANE_BROWSER_CA_FILE", &Seams::browser_ca_file},
      {"CORVALANE_DROPBOX_HOST", &Seams::dropbox_host},
      {"CORVALANE_DROPBOX_CA_FILE", &Seams::dropbox_ca_file},
      {"CORVALANE_TEST_POWER_SUPPLY_ROOT", &Seams::power_supply_root},
      {"CORVALANE_TEST_REPORT_INTERVAL", &Seams::report_interval},
      {"CORVALANE_APP_SHORT_RUN", &Seams::short_run},
      {"CORVALANE_APP_ENDURANCE_SCALE", &Seams::endurance_scale},
  };
  // Unset first, so the machine's own environment cannot leak into a row.
  std::vector<std::optional<test::ScopedEnvironment>> cleared(std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i)
    cleared[i].emplace(rows[i].name, nullptr);
  for (const auto& row : rows) {
    test::ScopedEnvironment set(row.name, "/seam/value");
    const Seams seams = read_seams();
    EXPECT_EQ(seams.*row.field, "/seam/value") << row.name;
    for (const auto& other : rows) {
      if (other.field != row.field) {
        EXPECT_EQ(seams.*other.field, "") << row.name << " " << other.name;
      }
    }
  }
}

// The switches are on for "1" only.
TEST(SeamsTest, SwitchesAreOnForOneOnly) {
  const struct {
    const char* value;
    bool on;
  } rows[] = {{"1", true},  {nullptr, false}, {"", false},
              {"0", false}, {"yes", false},   {"11", false}};
  for (const auto& row : rows) {
    test::ScopedEnvironment crypto("CORVALANE_PORTABLE_CRYPTO", row.value);
    test::ScopedEnvironment demo("CORVALANE_APP_HUD_DEMO", row.value);
    const Seams seams = read_seams();
    const std::string shown = row.value ? row.value : "(unset)";
    EXPECT_EQ(seams.portable_crypto, row.on) << shown;
    EXPECT_EQ(seams.hud_demo, row.on) << shown;
  }
}

// The application's battery seam has the commands' name; the old
// application-only name is not read.
TEST(SeamsTest, OneNameForThePowerSupplyRoot) {
  test::ScopedEnvironment commands("CORVALANE_TEST_POWER_SUPPLY_ROOT", nullptr);
  test::ScopedEnvironment application("CORVALANE_APP_POWER_SUPPLY_ROOT", "/old/name");
  EXPECT_EQ(read_seams().power_supply_root, "");
}

}  // namespace
}  // namespace platform
