/*
 * Tests LinuxSysctl, which answers sysctl-style names from a SystemSource: a root folder of proc
 * and sys files plus KernelFacts. Each machine test lists names with the value and width it
 * expects, and check() compares what get() writes; fake trees cover an x86 laptop, an ARM board, a
 * board with no cache folders, a VM and an empty tree, and an edited copy of the laptop tree shows
 * the fallbacks. The last tests cover buffer sizing, a scoped override of the process-wide
 * sysctlbyname, and plausibility against the live kernel.
 */
#include "platform/sysctl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <variant>

#include "support/command_output.h"
#include "support/fake_machines.h"

namespace {

using fake_machines::TempTree;

// What a name should give: no value, a 4-byte count, an 8-byte value, a text.
using Expected = std::variant<std::monostate, int32_t, uint64_t, std::string>;

// A monostate value means get must fail for that name.
struct Case {
  const char* name;
  Expected value;
};

void check(const platform::Sysctl& sysctl, const Case& c) {
  unsigned char buffer[512];
  // Filled with 0xAB rather than zeros, so the text comparison succeeds only if get writes the
  // terminating NUL itself.
  std::memset(buffer, 0xAB, sizeof(buffer));
  size_t size = sizeof(buffer);
  int status = sysctl.get(c.name, buffer, &size);
  if (std::holds_alternative<std::monostate>(c.value)) {
    EXPECT_EQ(status, -1) << c.name;
    // On failure the size must stay at the full 512 the caller passed.
    EXPECT_EQ(size, sizeof(buffer)) << c.name;
    return;
  }
  ASSERT_EQ(status, 0) << c.name;
  if (const auto* count = std::get_if<int32_t>(&c.value)) {
    int32_t value;
    ASSERT_EQ(size, 4u) << c.name;
    std::memcpy(&value, buffer, 4);
    EXPECT_EQ(value, *count) << c.name;
  } else if (const auto* quantity = std::get_if<uint64_t>(&c.value)) {
    uint64_t value;
    ASSERT_EQ(size, 8u) << c.name;
    std::memcpy(&value, buffer, 8);
    EXPECT_EQ(value, *quantity) << c.name;
  } else {
    const std::string& text = std::get<std::string>(c.value);
    // The size counts the terminating NUL: "Latitude 7490" is 13 characters, so 14.
    ASSERT_EQ(size, text.size() + 1) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), text) << c.name;
  }
}

TEST(SysctlTest, X86Laptop) {
  platform::LinuxSysctl sysctl(fake_machines::laptop());
  // hw.memsize is the page count times 4096: 4000000 × 4096 = 16384000000 bytes. hw.busfrequency,
  // unknown names and the empty name give nothing.
  const Case cases[] = {
      {"hw.machine", std::string("Latitude 7490")},
      {"hw.model", std::string("0KP0FT")},
      {"hw.cpufrequency", uint64_t{1900000000}},  // base, not the 4.2 GHz turbo
      {"hw.busfrequency", std::monostate()},
      {"hw.memsize", uint64_t{fake_machines::kLaptopPages * 4096}},
      {"hw.logicalcpu", int32_t{4}},
      {"hw.ncpu", int32_t{4}},
      {"hw.physicalcpu", int32_t{2}},
      {"hw.packages", int32_t{1}},
      {"machdep.cpu.logical_per_package", int32_t{4}},
      {"machdep.cpu.brand_string", std::string("Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz")},
      {"hw.l1icachesize", uint64_t{32768}},
      {"hw.l1dcachesize", uint64_t{32768}},
      {"hw.l2cachesize", uint64_t{262144}},
      {"hw.l3cachesize", uint64_t{8388608}},
      {"hw.nosuchvalue", std::monostate()},
      {"", std::monostate()},
  };
  for (const Case& c : cases)
    check(sysctl, c);
}

TEST(SysctlTest, ArmBoard) {
  platform::LinuxSysctl sysctl(fake_machines::arm_board());
  // Both hw.machine and hw.model give the board's model text here. The x86 cpuinfo fields and the
  // L3 size give nothing.
  const Case cases[] = {
      {"hw.machine", std::string("Raspberry Pi 4 Model B Rev 1.4")},
      {"hw.model", std::string("Raspberry Pi 4 Model B Rev 1.4")},
      {"hw.cpufrequency", uint64_t{1800000000}},
      {"hw.logicalcpu", int32_t{4}},
      {"hw.physicalcpu", int32_t{4}},
      {"hw.packages", int32_t{1}},
      {"machdep.cpu.logical_per_package", std::monostate()},
      {"machdep.cpu.brand_string", std::monostate()},
      {"hw.l1icachesize", uint64_t{49152}},
      {"hw.l1dcachesize", uint64_t{32768}},
      {"hw.l2cachesize", uint64_t{1048576}},
      {"hw.l3cachesize", std::monostate()},
  };
  for (const Case& c : cases)
    check(sysctl, c);
}

TEST(SysctlTest, BigLittleBoardWithoutCaches) {
  // The device tree's model (NUL-terminated) names the machine; the clock is
  // the fastest cluster's; no cache directories and no x86 cpuinfo fields.
  platform::LinuxSysctl sysctl(fake_machines::rk3588_board());
  // Eight CPUs, all counted as physical, report three packages.
  const Case cases[] = {
      {"hw.machine", std::string("Radxa ROCK 5B")},
      {"hw.model", std::string("Radxa ROCK 5B")},
      {"hw.cpufrequency", uint64_t{2400000000}},
      {"hw.logicalcpu", int32_t{8}},
      {"hw.physicalcpu", int32_t{8}},
      {"hw.packages", int32_t{3}},
      {"machdep.cpu.logical_per_package", std::monostate()},
      {"machdep.cpu.brand_string", std::monostate()},
      {"hw.l1icachesize", std::monostate()},
      {"hw.l1dcachesize", std::monostate()},
      {"hw.l2cachesize", std::monostate()},
      {"hw.l3cachesize", std::monostate()},
  };
  for (const Case& c : cases)
    check(sysctl, c);
}

TEST(SysctlTest, VmWithoutTopologyUsesCpuinfo) {
  platform::LinuxSysctl sysctl(fake_machines::vm());
  // The VM tree has no machine names and no frequency, while the counts still come out as two CPUs
  // in one package.
  const Case cases[] = {
      {"hw.machine", std::monostate()},
      {"hw.model", std::monostate()},
      {"hw.cpufrequency", std::monostate()},
      {"hw.logicalcpu", int32_t{2}},
      {"hw.physicalcpu", int32_t{2}},
      {"hw.packages", int32_t{1}},
      {"machdep.cpu.logical_per_package", int32_t{2}},
      {"machdep.cpu.brand_string", std::string("QEMU Virtual CPU version 2.5+")},
      {"hw.l1dcachesize", std::monostate()},
      {"hw.l2cachesize", std::monostate()},
  };
  for (const Case& c : cases)
    check(sysctl, c);
}

TEST(SysctlTest, EmptyTreeAndUnknownFactsGiveNothing) {
  TempTree tree;
  // An empty tree with default KernelFacts: every listed name, memory and CPU counts included,
  // must fail instead of giving zero.
  platform::LinuxSysctl sysctl(platform::SystemSource(tree.root(), platform::KernelFacts()));
  for (const char* name :
       {"hw.machine", "hw.model", "hw.cpufrequency", "hw.busfrequency", "hw.memsize",
        "hw.logicalcpu", "hw.ncpu", "hw.physicalcpu", "hw.packages",
        "machdep.cpu.logical_per_package", "machdep.cpu.brand_string", "hw.l1icachesize",
        "hw.l1dcachesize", "hw.l2cachesize", "hw.l3cachesize"}) {
    check(sysctl, {name, std::monostate()});
  }
}

TEST(SysctlTest, PartialTreesFallBack) {
  TempTree tree("x86_laptop");
  // No DMI product name: the device tree's model stands in; no base
  // frequency: the maximum; an unreadable cache size: no value.
  tree.remove("sys/class/dmi/id/product_name");
  // Eleven bytes with a trailing NUL; the reported text must drop it.
  tree.write("proc/device-tree/model", std::string("Acme Board\0", 11));
  // With base_frequency gone on all four CPUs, hw.cpufrequency falls back to the 4.2 GHz maximum
  // instead of the 1.9 GHz base.
  for (int cpu = 0; cpu < 4; ++cpu) {
    tree.remove("sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/base_frequency");
  }
  // A size that is not a number gives no value rather than zero.
  tree.write("sys/devices/system/cpu/cpu0/cache/index3/size", "lots\n");
  // A blank board name, after which hw.model must also come out as "Acme Board".
  tree.write("sys/class/dmi/id/board_name", "\n");
  platform::LinuxSysctl sysctl(tree.source());
  check(sysctl, {"hw.machine", std::string("Acme Board")});
  check(sysctl, {"hw.model", std::string("Acme Board")});
  check(sysctl, {"hw.cpufrequency", uint64_t{4200000000}});
  check(sysctl, {"hw.l3cachesize", std::monostate()});
}

TEST(SysctlTest, BufferRules) {
  platform::LinuxSysctl sysctl(fake_machines::laptop());
  // Too small for the value: failure, nothing written.
  uint32_t narrow = 7;
  // Four bytes offered for the eight-byte hw.memsize.
  size_t size = sizeof(narrow);
  EXPECT_EQ(sysctl.get("hw.memsize", &narrow, &size), -1);
  EXPECT_EQ(narrow, 7u);
  char text[5] = "abcd";
  // Five bytes offered where "Latitude 7490" needs 14.
  size = sizeof(text);
  EXPECT_EQ(sysctl.get("hw.machine", text, &size), -1);
  EXPECT_STREQ(text, "abcd");
  // A null buffer asks for the length.
  size = 0;
  // A null buffer with size 0 reports the needed length, 14, NUL included.
  EXPECT_EQ(sysctl.get("hw.machine", nullptr, &size), 0);
  EXPECT_EQ(size, sizeof("Latitude 7490"));
  // A null size pointer is a failure.
  EXPECT_EQ(sysctl.get("hw.ncpu", nullptr, nullptr), -1);
}

TEST(SysctlTest, OverrideIsScoped) {
  platform::LinuxSysctl board(fake_machines::arm_board());
  char text[64];
  size_t size = sizeof(text);
  {
    // Only inside this scope does sysctlbyname answer from the board.
    platform::ScopedSysctlOverride scoped(&board);
    ASSERT_EQ(platform::sysctlbyname("hw.machine", text, &size), 0);
    EXPECT_STREQ(text, "Raspberry Pi 4 Model B Rev 1.4");
  }
  uint64_t memory = 0;
  size = sizeof(memory);
  ASSERT_EQ(platform::sysctlbyname("hw.memsize", &memory, &size), 0);
  // Out of scope the answer differs from the board's 1000000 × 4096 bytes.
  EXPECT_NE(memory, uint64_t{fake_machines::kBoardPages} * 4096);
  // A null name fails.
  EXPECT_EQ(platform::sysctlbyname(nullptr, &memory, &size), -1);
}

using test::command_output;

// The live machine: plausibility only.
TEST(SysctlTest, LiveMachineAgreesWithTheKernel) {
  platform::LinuxSysctl sysctl(platform::SystemSource::live());
  int32_t online = 0;
  size_t size = sizeof(online);
  ASSERT_EQ(sysctl.get("hw.logicalcpu", &online, &size), 0);
  // getconf's output is compared as text with its trailing newline trimmed.
  EXPECT_EQ(std::to_string(online), command_output("getconf _NPROCESSORS_ONLN"));

  uint64_t memory = 0;
  size = sizeof(memory);
  ASSERT_EQ(sysctl.get("hw.memsize", &memory, &size), 0);
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t total_kb = 0;
  while (meminfo >> key && key != "MemTotal:")
    meminfo.ignore(1 << 10, '\n');
  meminfo >> total_kb;
  ASSERT_GT(total_kb, 0u);
  // Values within 3% of MemTotal pass.
  double ratio = static_cast<double>(memory) / (static_cast<double>(total_kb) * 1024.0);
  EXPECT_GT(ratio, 0.97);
  EXPECT_LT(ratio, 1.03);

  int32_t packages = 0;
  size = sizeof(packages);
  // hw.packages may be missing on a live machine; when present it must lie between 1 and the
  // number of online CPUs.
  if (sysctl.get("hw.packages", &packages, &size) == 0) {
    EXPECT_GE(packages, 1);
    EXPECT_LE(packages, online);
  }
}

}  // namespace
