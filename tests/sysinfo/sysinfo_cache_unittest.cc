#include "sysinfo/sysinfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sysinfo/linux_system.h"
#include "support/fake_machines.h"
#include "support/fake_sysctl.h"

namespace {

using M = SystemMetricType;

const std::vector<int> kCachedNumbers = {1,  2,  3,  4,  5,  6,  7,  8,  9,  12, 13, 14, 15, 17,
                                         18, 19, 20, 21, 22, 23, 24, 25, 27, 28, 39, 40, 44};

std::vector<int> cached_numbers() {
  std::vector<int> numbers;
  SystemMetric metric;
  for (int number = -2; number <= 50; ++number) {
    if (sysinfo_value(static_cast<M>(number), metric))
      numbers.push_back(number);
  }
  return numbers;
}

// Under CTest each test runs in its own process and starts with an empty
// cache. Run whole, the binary shares one cache between all its tests, so
// every test here leaves it filled from this machine again, as the program
// has it; the live tests read it after these. The installed system objects
// are never deleted, as in the program, and stay reachable here.
class SysinfoCacheTest : public ::testing::Test {
 protected:
  void TearDown() override {
    scoped_.reset();
    install(new LinuxSystem());
  }

  // Makes system the system object and refills the cache from it.
  static void install(LinuxSystem* system) {
    // Never destroyed, so the leak checker at exit still sees them held.
    static auto* retired = new std::vector<LinuxSystem*>;
    retired->push_back(system_instance());
    initialize_system_instance(system);
  }

  void install_laptop() {
    static platform::LinuxSysctl sysctl(fake_machines::laptop());
    scoped_ = std::make_unique<platform::ScopedSysctlOverride>(&sysctl);
    install(new LinuxSystem(fake_machines::laptop()));
  }

  std::unique_ptr<platform::ScopedSysctlOverride> scoped_;
};

TEST_F(SysinfoCacheTest, FillsTwentySevenMetricsFromTheSystem) {
  install_laptop();
  EXPECT_EQ(cached_numbers(), kCachedNumbers);

  struct {
    M metric;
    int64_t integer;
    const char* text;
  } cases[] = {
      {M::os, 0, "Fedora Linux 40 (Workstation Edition) (kernel 6.8.5-301.fc40.x86_64)"},
      {M::modelid, 0, "Latitude 7490"},
      {M::model, 0, "Latitude 7490"},
      {M::motherboard, 0, "0KP0FT"},
      {M::processor, 0, "Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz"},
      {M::processorbrand, 0, "Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz"},
      {M::memorytype, 0, ""},
      {M::threads, 4, "4"},
      {M::cores, 2, "2"},
      {M::processors, 1, "1"},
      {M::processorfrequency, 1900000000, "1.90 GHz"},
      {M::processorl1i, 32768, "32.0 KB"},
      {M::processorl1d, 32768, "32.0 KB"},
      {M::processorl2, 262144, "256 KB"},
      {M::processorl3, 8388608, "8.00 MB"},
      {M::processorl4, 0, "0.00 B"},
      {M::processorl1icount, 1, "1"},
      {M::processorl4count, 1, "1"},
      {M::busfrequency, 0, "0.00 Hz"},
      {M::memory, fake_machines::kLaptopPages * 4096, "15.3 GB"},
      {M::power_mode, 1, "0x1"},
  };
  for (const auto& c : cases) {
    SystemMetric metric;
    ASSERT_TRUE(sysinfo_value(c.metric, metric)) << static_cast<int>(c.metric);
    EXPECT_EQ(metric.integer, c.integer) << static_cast<int>(c.metric);
    EXPECT_EQ(metric.string, c.text) << static_cast<int>(c.metric);
    EXPECT_EQ(sysinfo_value_string(c.metric), c.text);
    EXPECT_EQ(sysinfo_value_integer(c.metric), c.integer);
  }
  EXPECT_EQ(sysinfo_value_integer(M::platform), 0);
  EXPECT_EQ(cached_numbers(), kCachedNumbers);
}

TEST_F(SysinfoCacheTest, AbsentMetrics) {
  install_laptop();
  SystemMetric metric{7, "untouched"};
  EXPECT_FALSE(sysinfo_value(M::processorcodename, metric));
  EXPECT_EQ(metric.integer, 7);
  EXPECT_EQ(metric.string, "untouched");
  EXPECT_EQ(cached_numbers().size(), 27u);

  // The inserting readers add a default entry, which then reads as present.
  EXPECT_EQ(sysinfo_value_string(M::processorcodename), "");
  EXPECT_EQ(sysinfo_value_integer(M::bios), 0);
  EXPECT_TRUE(sysinfo_value(M::processorcodename, metric));
  EXPECT_EQ(metric.integer, 0);
  EXPECT_EQ(metric.string, "");
  EXPECT_EQ(cached_numbers().size(), 29u);

  // Refilling keeps the added entries and rewrites the 27.
  initialize_system_instance(system_instance());
  EXPECT_EQ(cached_numbers().size(), 29u);
  EXPECT_EQ(sysinfo_value_string(M::threads), "4");
}

TEST_F(SysinfoCacheTest, PowerModes) {
  fake_machines::TempTree tree("x86_laptop");
  platform::LinuxSysctl sysctl(tree.source());
  platform::ScopedSysctlOverride scoped(&sysctl);
  struct {
    const char* profile;  // null: no profile file
    int64_t mode;
    const char* text;
  } cases[] = {{nullptr, 0, "0x0"}, {"balanced\n", 1, "0x1"}, {"low-power\n", 2, "0x2"}};
  static std::vector<std::unique_ptr<LinuxSystem>> systems;
  for (const auto& c : cases) {
    if (c.profile) {
      tree.write("sys/firmware/acpi/platform_profile", c.profile);
    } else {
      tree.remove("sys/firmware/acpi/platform_profile");
    }
    // Each object replaces the one before; the test keeps them all alive.
    systems.push_back(std::make_unique<LinuxSystem>(tree.source()));
    install(systems.back().get());
    EXPECT_EQ(sysinfo_value_integer(M::power_mode), c.mode);
    EXPECT_EQ(sysinfo_value_string(M::power_mode), c.text);
  }
}

TEST_F(SysinfoCacheTest, NullSystemIsCreatedByTheFill) {
  FakeSysctl sysctl;
  sysctl.set("hw.cpufrequency", uint64_t{3000000000}).set("hw.logicalcpu", int32_t{6});
  platform::ScopedSysctlOverride scoped(&sysctl);
  install(nullptr);
  ASSERT_NE(system_instance(), nullptr);
  EXPECT_EQ(sysinfo_value_integer(M::threads), 6);
  EXPECT_EQ(sysinfo_value_string(M::processorfrequency), "3.00 GHz");
  EXPECT_EQ(sysinfo_value_string(M::busfrequency), "0.00 Hz");
}

TEST(SysinfoQueriesTest, ThreadsAndMemory) {
  {
    FakeSysctl none;
    platform::ScopedSysctlOverride scoped(&none);
    EXPECT_EQ(threads_available(), 1u);
    EXPECT_EQ(memory_size(), 0u);
  }
  {
    FakeSysctl sysctl;
    sysctl.set("hw.ncpu", int32_t{12}).set("hw.memsize", uint64_t{68719476736});
    platform::ScopedSysctlOverride scoped(&sysctl);
    EXPECT_EQ(threads_available(), 12u);
    EXPECT_EQ(memory_size(), 68719476736u);
    sysctl.set("hw.logicalcpu", uint16_t{10});
    EXPECT_EQ(threads_available(), 10u);
  }
}

}  // namespace
