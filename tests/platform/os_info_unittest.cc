#include "platform/os_info.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(OsInfoTest, MachineArchitectureMatchesUname) {
  std::string expected;
  if (FILE* pipe = popen("uname -m", "r")) {
    char buffer[128];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) expected += buffer;
    pclose(pipe);
  }
  while (!expected.empty() && expected.back() == '\n') expected.pop_back();
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(platform::machine_architecture(), expected);
}

}  // namespace
