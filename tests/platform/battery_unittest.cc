/*
 * These tests check battery reading from a sysfs-style tree. parse_battery_status maps the status
 * file's text to a BatteryState. read_battery looks through the power_supply entries of a
 * SystemSource, taken from a fake machine or from a TempTree written for the test. When no battery
 * can be used, it returns level -1 and kUnknown.
 */
#include "platform/battery.h"

#include <gtest/gtest.h>

#include "support/fake_machines.h"

namespace {

using fake_machines::TempTree;
using platform::BatteryState;

// Matching is case-sensitive: lowercase "charging" maps to kUnknown, not kCharging.
TEST(BatteryTest, StatusTexts) {
  struct {
    const char* text;
    BatteryState state;
  } cases[] = {
      {"Charging\n", BatteryState::kCharging},
      {"Full\n", BatteryState::kFull},
      {"Not charging\n", BatteryState::kFull},  // plugged in, held below full
      {"Discharging\n", BatteryState::kUnplugged},
      {"Unknown\n", BatteryState::kUnknown},
      {"", BatteryState::kUnknown},
      {"charging", BatteryState::kUnknown},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::parse_battery_status(c.text), c.state) << c.text;
}

TEST(BatteryTest, LaptopBatteryBesideMains) {
  platform::BatteryReading reading = platform::read_battery(fake_machines::laptop());
  EXPECT_EQ(reading.level, 87);
  EXPECT_EQ(reading.state, BatteryState::kCharging);
}

TEST(BatteryTest, NoBattery) {
  for (const platform::SystemSource& source : {fake_machines::arm_board(), fake_machines::vm()}) {
    platform::BatteryReading reading = platform::read_battery(source);
    EXPECT_EQ(reading.level, -1);
    EXPECT_EQ(reading.state, BatteryState::kUnknown);
  }
}

// Level and state are read separately, so a capacity that does not parse, or lies outside 0 to 100
// as 101 does, gives level -1 but keeps the state from the status file.
TEST(BatteryTest, EachStateFromTheTree) {
  struct {
    const char* status;
    const char* capacity;
    int32_t level;
    BatteryState state;
  } cases[] = {
      {"Discharging\n", "42\n", 42, BatteryState::kUnplugged},
      {"Full\n", "100\n", 100, BatteryState::kFull},
      {"Not charging\n", "80\n", 80, BatteryState::kFull},
      {"Unknown\n", "0\n", 0, BatteryState::kUnknown},
      {"Charging\n", "garbage\n", -1, BatteryState::kCharging},
      {"Charging\n", "101\n", -1, BatteryState::kCharging},
  };
  for (const auto& c : cases) {
    // A new tree for each case keeps an earlier case's files from being read.
    TempTree tree;
    tree.write("sys/class/power_supply/BAT1/type", "Battery\n");
    tree.write("sys/class/power_supply/BAT1/status", c.status);
    tree.write("sys/class/power_supply/BAT1/capacity", c.capacity);
    platform::BatteryReading reading = platform::read_battery(tree.source());
    EXPECT_EQ(reading.level, c.level) << c.status << c.capacity;
    EXPECT_EQ(reading.state, c.state) << c.status << c.capacity;
  }
}

TEST(BatteryTest, DeviceBatteriesAreSkipped) {
  // A wireless mouse's battery sorts first but is not the machine's.
  TempTree tree;
  tree.write("sys/class/power_supply/hid-mouse-battery/type", "Battery\n");
  // A battery whose scope is "Device" is passed over, so with only this one present there is no
  // reading.
  tree.write("sys/class/power_supply/hid-mouse-battery/scope", "Device\n");
  tree.write("sys/class/power_supply/hid-mouse-battery/capacity", "5\n");
  tree.write("sys/class/power_supply/hid-mouse-battery/status", "Discharging\n");
  platform::BatteryReading alone = platform::read_battery(tree.source());
  EXPECT_EQ(alone.level, -1);
  EXPECT_EQ(alone.state, BatteryState::kUnknown);

  // This battery has no scope file and is taken, even though the mouse battery is listed before
  // it.
  tree.write("sys/class/power_supply/sbs-battery/type", "Battery\n");
  tree.write("sys/class/power_supply/sbs-battery/capacity", "64\n");
  tree.write("sys/class/power_supply/sbs-battery/status", "Full\n");
  platform::BatteryReading reading = platform::read_battery(tree.source());
  EXPECT_EQ(reading.level, 64);
  EXPECT_EQ(reading.state, BatteryState::kFull);
}

TEST(BatteryTest, MissingFilesOfABattery) {
  TempTree tree;
  tree.write("sys/class/power_supply/BAT0/type", "Battery\n");
  // A battery that has only a type file gives the same answer as having no battery.
  platform::BatteryReading reading = platform::read_battery(tree.source());
  EXPECT_EQ(reading.level, -1);
  EXPECT_EQ(reading.state, BatteryState::kUnknown);
}

}  // namespace
