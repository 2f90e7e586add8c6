/*
 * These tests check current_cpu_frequency against fake machine trees. It reads a processor's
 * cpufreq entry first and falls back to the clock in cpuinfo when that entry is missing. It
 * returns 0 when neither source gives a value or the processor index is out of range, including a
 * negative index.
 */
#include "platform/cpu_frequency.h"

#include <gtest/gtest.h>

#include "support/fake_machines.h"

namespace {

TEST(CpuFrequencyTest, CpufreqFirst) {
  EXPECT_EQ(platform::current_cpu_frequency(fake_machines::laptop(), 0), 2100000000u);
  EXPECT_EQ(platform::current_cpu_frequency(fake_machines::laptop(), 3), 2400000000u);
  EXPECT_EQ(platform::current_cpu_frequency(fake_machines::arm_board(), 1), 600000000u);
}

TEST(CpuFrequencyTest, CpuinfoWithoutCpufreq) {
  EXPECT_EQ(platform::current_cpu_frequency(fake_machines::vm(), 1), 2994374000u);
  fake_machines::TempTree tree("x86_laptop");
  // Only cpu2's cpufreq entry is removed, so only that processor falls back to cpuinfo.
  tree.remove("sys/devices/system/cpu/cpu2/cpufreq");
  EXPECT_EQ(platform::current_cpu_frequency(tree.source(), 2), 1000125000u);
}

TEST(CpuFrequencyTest, NothingKnown) {
  // The board's cpuinfo has no clock; the VM has no fifth processor.
  fake_machines::TempTree tree("arm_board");
  tree.remove("sys/devices/system/cpu/cpu0/cpufreq");
  EXPECT_EQ(platform::current_cpu_frequency(tree.source(), 0), 0u);
  EXPECT_EQ(platform::current_cpu_frequency(fake_machines::vm(), 4), 0u);
  EXPECT_EQ(platform::current_cpu_frequency(fake_machines::vm(), -1), 0u);
}

}  // namespace
