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

}  // namespace
