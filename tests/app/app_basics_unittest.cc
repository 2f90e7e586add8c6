/*
 * Tests battery state mapping, battery levels, icons and texts, file URL conversion, and the
 * one-time take of an interrupted battery result. The first three drive the public functions with
 * tables of inputs and expected outputs. The recovery test writes a result file and a preferences
 * file in a temporary folder, then reopens them to check what each take removes.
 */
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/ref_ptr.h"
#include "app/battery_state.h"
#include "app/controllers/battery_recovery.h"
#include "app/controllers/battery_view_controller.h"
#include "app/file_url.h"
#include "platform/preferences.h"
#include "support/scoped_temp_dir.h"

namespace app {
namespace {

using test::ScopedTempDir;

using platform::BatteryState;

TEST(BatteryStateTest, DeviceAndSystemCodesMapBothWays) {
  // A power supply's status text, with the system state and integer code it parses to, and the
  // device state and code that system state maps to. The codes differ between the two sides:
  // Charging is 1 as a system state and 2 as a device state.
  struct Row {
    const char* status;  // the power supply's text
    BatteryState system;
    int system_code;
    DeviceBatteryState device;
    int device_code;
  } rows[] = {
      {"Unknown", BatteryState::kUnknown, 0, DeviceBatteryState::kUnknown, 0},
      {"Charging", BatteryState::kCharging, 1, DeviceBatteryState::kCharging, 2},
      {"Full", BatteryState::kFull, 2, DeviceBatteryState::kFull, 3},
      {"Not charging", BatteryState::kFull, 2, DeviceBatteryState::kFull, 3},
      {"Discharging", BatteryState::kUnplugged, 3, DeviceBatteryState::kUnplugged, 1},
  };
  for (const Row& row : rows) {
    BatteryState system = platform::parse_battery_status(row.status);
    EXPECT_EQ(system, row.system) << row.status;
    EXPECT_EQ(static_cast<int>(system), row.system_code) << row.status;
    DeviceBatteryState device = device_battery_state(system);
    EXPECT_EQ(device, row.device) << row.status;
    EXPECT_EQ(static_cast<int>(device), row.device_code) << row.status;
    // "Not charging" parses to kFull, so mapping its device state back gives kFull too, and the
    // round trip still holds.
    EXPECT_EQ(system_battery_state(device), system) << row.status;
  }
  EXPECT_STREQ(device_battery_state_name(DeviceBatteryState::kFull), "UIDeviceBatteryStateFull");
  // A code outside the enumeration is named "<unknown>" rather than rejected.
  EXPECT_STREQ(device_battery_state_name(static_cast<DeviceBatteryState>(9)), "<unknown>");
}

TEST(BatteryStateTest, LevelsIconsAndTexts) {
  // The input is a percentage; values outside 0 to 100, such as -1 and 101, give the unknown level
  // -1.
  EXPECT_EQ(device_battery_level(57), 0.57f);
  EXPECT_EQ(device_battery_level(-1), -1.0f);
  EXPECT_EQ(device_battery_level(101), -1.0f);
  struct Icon {
    float level;
    int32_t icon;
  } icons[] = {{0.94f, 90}, {0.95f, 100}, {0.05f, 10},  {0.04f, 0},
               {0.0f, 0},   {1.0f, 100},  {-1.0f, -100}};
  for (const Icon& icon : icons)
    EXPECT_EQ(battery_icon_level(icon.level), icon.icon) << icon.level;
  EXPECT_EQ(battery_level_line(0.57f), "Battery level: 57%");
  EXPECT_EQ(battery_level_line(1.0f), "Battery level: 100%");
  EXPECT_EQ(battery_level_line(-1.0f), "Battery level: -");
  EXPECT_EQ(battery_percent_text(0.05f), "5%");
}

TEST(FileUrlTest, PathsRoundTripAndOddURLsAreRefused) {
  // The space is escaped as %20 and the percent sign as %25, and both come back on the return
  // trip.
  const std::string path = "/home/a b/Battery Benchmarks/100%.cv3i";
  const std::string url = "file:///home/a%20b/Battery%20Benchmarks/100%25.cv3i";
  EXPECT_EQ(file_url_from_path(path), url);
  EXPECT_EQ(path_from_file_url(url), path);
  // The host "localhost" is accepted like an empty one, and an escaped slash is decoded into the
  // path.
  EXPECT_EQ(path_from_file_url("file://localhost/tmp/x%2fy"), "/tmp/x/y");
  // Refused: another scheme, a host other than localhost, no slashes after "file:", an escaped
  // zero byte, a cut-off escape, and an escape that is not hexadecimal.
  for (const char* bad : {"http://host/x", "file://host/x", "file:relative", "file:///a%00b",
                          "file:///a%2", "file:///a%zz"}) {
    EXPECT_FALSE(path_from_file_url(bad)) << bad;
  }
}

TEST(BatteryRecoveryTest, TheKeyIsTakenOnceAndForGood) {
  ScopedTempDir folder("recovery");
  std::string defaults_path = folder.path().string() + "/defaults.json";
  std::string result_path = folder.path().string() + "/1700000000.cv3i";
  {
    // Saves an empty battery document at result_path, so the take below has a readable file.
    std::unique_ptr<VXBatteryDocument> result = VXBatteryDocument::from_file(result_path);
    RefPtr<Document> document = adopt_ref(Document::create_by_type(kBatteryDocument));
    result->set_document(document.get());
    std::string error;
    ASSERT_TRUE(result->save(VXDocument::SaveOperation::kForOverwriting, &error)) << error;
  }
  {
    platform::FilePreferences defaults(defaults_path);
    // The key holds a file URL, not a plain path; it is written to disk by synchronize before the
    // next block reopens the file.
    defaults.set_string_for_key(kBatteryPathKey, file_url_from_path(result_path));
    std::string error;
    ASSERT_TRUE(defaults.synchronize(&error));
  }
  {
    platform::FilePreferences defaults(defaults_path);
    std::shared_ptr<VXBatteryDocument> result = take_interrupted_battery_result(defaults);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->file_path(), result_path);
    ASSERT_TRUE(result->document());
    EXPECT_EQ(result->document()->type, kBatteryDocument);
    // The first take removed the key, so a second take on the same preferences finds nothing.
    EXPECT_FALSE(take_interrupted_battery_result(defaults));
  }
  // Gone from the file too: the next start opens nothing.
  platform::FilePreferences later(defaults_path);
  EXPECT_FALSE(later.json_for_key(kBatteryPathKey));

  // A result that cannot be read is still handed over, unread, once.
  later.set_string_for_key(kBatteryPathKey,
                           file_url_from_path(folder.path().string() + "/missing.cv3i"));
  std::shared_ptr<VXBatteryDocument> missing = take_interrupted_battery_result(later);
  ASSERT_TRUE(missing);
  // The take hands over a result for a missing file with no document, and it still removes the
  // key.
  EXPECT_FALSE(missing->document());
  EXPECT_FALSE(later.json_for_key(kBatteryPathKey));
}

}  // namespace
}  // namespace app
