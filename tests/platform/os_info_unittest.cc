/*
 * Checks that machine_architecture gives exactly the machine name that `uname -m` prints.
 */
#include "platform/os_info.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "support/command_output.h"

namespace {

TEST(OsInfoTest, MachineArchitectureMatchesUname) {
  const std::string expected = test::command_output("uname -m");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(platform::machine_architecture(), expected);
}

}  // namespace
