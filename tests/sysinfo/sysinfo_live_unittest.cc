// The cache against the machine the tests run on: plausibility only.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <sys/utsname.h>

#include "support/command_output.h"
#include "sysinfo/linux_system.h"
#include "sysinfo/sysinfo.h"

namespace {

using M = SystemMetricType;

using test::command_output;

// The first value of key in /proc/cpuinfo or /proc/meminfo style text.
std::string proc_value(const char* file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos)
      continue;
    std::string name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
      name.pop_back();
    if (name != key)
      continue;
    size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return std::string();
}

TEST(SysinfoLiveTest, FirstReadFillsTheCacheFromThisMachine) {
  SystemMetric threads;
  ASSERT_TRUE(sysinfo_value(M::threads, threads));
  EXPECT_EQ(std::to_string(threads.integer), command_output("getconf _NPROCESSORS_ONLN"));
  EXPECT_EQ(threads.string, std::to_string(threads.integer));
  EXPECT_EQ(threads_available(), static_cast<uint32_t>(threads.integer));

  double total = std::stod(proc_value("/proc/meminfo", "MemTotal")) * 1024.0;
  double memory = static_cast<double>(sysinfo_value_integer(M::memory));
  EXPECT_GT(memory / total, 0.97);
  EXPECT_LT(memory / total, 1.03);
  EXPECT_EQ(static_cast<uint64_t>(sysinfo_value_integer(M::memory)), memory_size());

  std::string model_name = proc_value("/proc/cpuinfo", "model name");
  if (!model_name.empty()) {
    EXPECT_EQ(sysinfo_value_string(M::processor), model_name);
  }

  std::string release = command_output("uname -r");
  ASSERT_FALSE(release.empty());
  std::string os = sysinfo_value_string(M::os);
  EXPECT_TRUE(os == "Linux " + release || os.find(" (kernel " + release + ")") != std::string::npos)
      << os;
  // The machine this process runs as, from uname(2) as `uname -m` reads it:
  // under user-mode emulation a child uname would be the build machine's.
  struct utsname names {};
  ASSERT_EQ(uname(&names), 0);
  const std::string machine = names.machine;
  EXPECT_EQ(sysinfo_value_string(M::platform),
            machine == "aarch64" ? std::string("Linux AArch64") : "Linux " + machine);

  // Measured or read, the clock is somewhere a processor's clock can be.
  int64_t hertz = sysinfo_value_integer(M::processorfrequency);
  EXPECT_GT(hertz, 50000000);
  EXPECT_LT(hertz, 20000000000);
  EXPECT_GE(sysinfo_value_integer(M::cores), 1);
  EXPECT_LE(sysinfo_value_integer(M::cores), threads.integer);
  EXPECT_GE(sysinfo_value_integer(M::processors), 1);
}

}  // namespace
