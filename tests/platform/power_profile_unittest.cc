#include "platform/power_profile.h"

#include <gtest/gtest.h>

#include "support/fake_machines.h"

namespace {

using platform::PowerMode;

TEST(PowerProfileTest, Profiles) {
  EXPECT_EQ(platform::parse_platform_profile("low-power\n"), PowerMode::kLowPower);
  EXPECT_EQ(platform::parse_platform_profile("balanced\n"), PowerMode::kNormal);
  EXPECT_EQ(platform::parse_platform_profile("performance\n"), PowerMode::kNormal);
  EXPECT_EQ(platform::parse_platform_profile("quiet\n"), PowerMode::kNormal);
}

TEST(PowerProfileTest, FromTheTree) {
  EXPECT_EQ(platform::read_power_mode(fake_machines::laptop()), PowerMode::kNormal);
  EXPECT_EQ(platform::read_power_mode(fake_machines::arm_board()), PowerMode::kNotSupported);
  fake_machines::TempTree tree;
  tree.write("sys/firmware/acpi/platform_profile", "low-power\n");
  EXPECT_EQ(platform::read_power_mode(tree.source()), PowerMode::kLowPower);
}

TEST(PowerProfileTest, UnreadableProfileIsNotSupported) {
  // A profile whose read fails (here a directory, EISDIR) gives no text at
  // all, not the empty text of a "normal" profile.
  fake_machines::TempTree tree;
  tree.write("sys/firmware/acpi/platform_profile/x", "");
  EXPECT_FALSE(tree.source().read_file("sys/firmware/acpi/platform_profile").has_value());
  EXPECT_EQ(platform::read_power_mode(tree.source()), PowerMode::kNotSupported);
  // An empty file still reads, as the empty text.
  tree.write("sys/firmware/acpi/empty", "");
  EXPECT_EQ(tree.source().read_file("sys/firmware/acpi/empty"), std::string());
}

}  // namespace
