#include "sysinfo/linux_system.h"

#include <gtest/gtest.h>

#include "sysinfo/processor_clock.h"
#include "support/fake_machines.h"
#include "support/fake_sysctl.h"

namespace {

#if defined(__aarch64__)
constexpr const char kPlatform[] = "Linux AArch64";
#else
constexpr const char kPlatform[] = "Linux x86_64";
#endif

// A LinuxSystem that sees one fake machine through every reader.
class FakeMachine {
 public:
  explicit FakeMachine(const platform::SystemSource& source)
      : sysctl_(source), scoped_(&sysctl_), system_(source) {}
  const LinuxSystem& system() const { return system_; }

 private:
  platform::LinuxSysctl sysctl_;
  platform::ScopedSysctlOverride scoped_;
  LinuxSystem system_;
};

TEST(LinuxSystemTest, X86Laptop) {
  FakeMachine machine(fake_machines::laptop());
  const LinuxSystem& system = machine.system();
  EXPECT_EQ(system.platform(), kPlatform);
  EXPECT_EQ(system.os(), "Fedora Linux 40 (Workstation Edition) (kernel 6.8.5-301.fc40.x86_64)");
  EXPECT_EQ(system.model_id(), "Latitude 7490");
  EXPECT_EQ(system.model(), "Latitude 7490");  // not in the device table
  EXPECT_EQ(system.motherboard(), "0KP0FT");
  EXPECT_EQ(system.cpu_name(), "Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz");
  EXPECT_EQ(system.cpu_brand(), system.cpu_name());
  EXPECT_EQ(system.thread_count(), 4u);
  EXPECT_EQ(system.core_count(), 2u);
  EXPECT_EQ(system.processor_count(), 1u);
  EXPECT_EQ(system.cpu_frequency(), 1900000000u);
  EXPECT_EQ(system.cpu_current_frequency(1), 2200000000u);
  EXPECT_EQ(system.cpu_l1_inst_cache(), 32768u);
  EXPECT_EQ(system.cpu_l1_data_cache(), 32768u);
  EXPECT_EQ(system.cpu_l2_cache(), 262144u);
  EXPECT_EQ(system.cpu_l3_cache(), 8388608u);
  EXPECT_EQ(system.cpu_l4_cache(), 0u);
  EXPECT_EQ(system.cpu_l3_cache_count(), 1u);
  EXPECT_EQ(system.cpu_l4_cache_count(), 1u);
  EXPECT_EQ(system.bus_frequency(), 0u);
  EXPECT_EQ(system.memory_size(), uint64_t{fake_machines::kLaptopPages} * 4096);
  EXPECT_EQ(system.power_mode(), 1);
  EXPECT_EQ(system.battery_level(), 87);
  EXPECT_EQ(system.battery_state(), 1);
}

TEST(LinuxSystemTest, ArmBoard) {
  FakeMachine machine(fake_machines::arm_board());
  const LinuxSystem& system = machine.system();
  EXPECT_EQ(system.os(), "Debian GNU/Linux 12 (bookworm) (kernel 6.6.31+rpt-rpi-v8)");
  EXPECT_EQ(system.model_id(), "Raspberry Pi 4 Model B Rev 1.4");
  EXPECT_EQ(system.model(), "Raspberry Pi 4 Model B Rev 1.4");
  EXPECT_EQ(system.motherboard(), "Raspberry Pi 4 Model B Rev 1.4");
  EXPECT_EQ(system.cpu_frequency(), 1800000000u);
  EXPECT_EQ(system.cpu_current_frequency(3), 600000000u);
  EXPECT_EQ(system.core_count(), 4u);
  EXPECT_EQ(system.cpu_l2_cache(), 1048576u);
  EXPECT_EQ(system.cpu_l3_cache(), 0u);
  EXPECT_EQ(system.power_mode(), 0);
  EXPECT_EQ(system.battery_level(), -1);
  EXPECT_EQ(system.battery_state(), 0);
}

TEST(LinuxSystemTest, VmFallsBackToTheTimedClock) {
  FakeMachine machine(fake_machines::vm());
  const LinuxSystem& system = machine.system();
  EXPECT_EQ(system.os(), "Linux 6.1.0-21-amd64");
  EXPECT_EQ(system.model_id(), "");
  EXPECT_EQ(system.model(), "");
  EXPECT_EQ(system.motherboard(), "");
  EXPECT_EQ(system.cpu_name(), "QEMU Virtual CPU version 2.5+");
  EXPECT_EQ(system.cpu_l1_data_cache(), 0u);
  EXPECT_EQ(system.cpu_current_frequency(0), 2994374000u);
  // Neither the kernel nor the device table knows the clock: it is measured
  // on this machine, so only its shape is checked.
  uint64_t hertz = system.cpu_frequency();
  EXPECT_GT(hertz, 0u);
  EXPECT_EQ(hertz % 1000000, 0u);
  // No cpufreq and no "cpu MHz" for processor 7: measured too (it read 0).
  hertz = system.cpu_current_frequency(7);
  EXPECT_GT(hertz, 0u);
  EXPECT_EQ(hertz % 1000000, 0u);
  EXPECT_EQ(system.cpu_current_frequency(-1), 0u);
}

// A board without a frequency driver, whose cpuinfo has no clock either: the
// current clock is the timed estimate, not 0.
TEST(LinuxSystemTest, BoardWithoutAFrequencyDriverMeasuresTheCurrentClock) {
  fake_machines::TempTree tree("arm_board");
  tree.remove("sys/devices/system/cpu/cpu0/cpufreq");
  FakeMachine machine(tree.source());
  const uint64_t hertz = machine.system().cpu_current_frequency(0);
  EXPECT_GT(hertz, 0u);
  EXPECT_EQ(hertz % 1000000, 0u);
  EXPECT_EQ(machine.system().cpu_current_frequency(1), 600000000u);  // its cpufreq still tells
}

TEST(LinuxSystemTest, DeviceTableClock) {
  // No kernel clock: the device table's, as a 32-bit product of megahertz.
  FakeSysctl sysctl;
  sysctl.set_text("hw.machine", "iPad6,7").set_text("hw.model", "J98aAP");
  platform::ScopedSysctlOverride scoped(&sysctl);
  LinuxSystem system(fake_machines::vm());
  EXPECT_EQ(system.model(), "iPad Pro");
  EXPECT_EQ(system.model_id(), "iPad6,7");
  EXPECT_EQ(system.motherboard(), "J98aAP");
  EXPECT_EQ(system.cpu_name(), "Apple A9X");
  EXPECT_EQ(system.cpu_frequency(), 2238000000u);
}

TEST(LinuxSystemTest, FixedAnswers) {
  FakeSysctl sysctl;
  platform::ScopedSysctlOverride scoped(&sysctl);
  LinuxSystem system(fake_machines::vm());
  const std::string compiler = system.compiler();
  EXPECT_TRUE(compiler.rfind("GCC ", 0) == 0 || compiler.rfind("Clang ", 0) == 0) << compiler;
  EXPECT_EQ(system.bios(), "");
  EXPECT_EQ(system.chassis_manufacturer(), "");
  EXPECT_EQ(system.chassis_type(), 2u);
  EXPECT_EQ(system.memory_type(), "");
  EXPECT_EQ(system.memory_size(), 0u);
  EXPECT_EQ(system.bus_frequency(), 0u);
  EXPECT_EQ(system.battery_current(), 0);
  EXPECT_EQ(system.battery_health(), 0);
  EXPECT_EQ(system.battery_technology(), "");
  EXPECT_EQ(system.battery_temperature(), 0);
  EXPECT_EQ(system.battery_voltage(), 0);
  EXPECT_TRUE(system.gpu_models().empty());
  EXPECT_EQ(fetch_smbios(), nullptr);
  EXPECT_EQ(LinuxSystem::system_name(), "Linux");
}

// The defaults the Linux object replaces, on a system object that keeps them.
class PlainSystem : public DarwinSystem {};

TEST(LinuxSystemTest, BaseDefaults) {
  FakeSysctl sysctl;
  sysctl.set_text("hw.model", "MacBookAir4,1")
      .set_text("machdep.cpu.brand_string", "       Intel(R) Core(TM) i5-2467M CPU @ 1.60GHz")
      .set("hw.memsize", uint64_t{4294967296})
      .set("hw.busfrequency", uint64_t{100000000});
  platform::ScopedSysctlOverride scoped(&sysctl);
  PlainSystem system;
  EXPECT_EQ(system.cpu_current_frequency(0), 0u);
  EXPECT_EQ(system.cpu_current_frequency(-5), 0u);
  EXPECT_EQ(system.battery_level(), -1);
  EXPECT_EQ(system.battery_state(), 0);
  EXPECT_EQ(system.power_mode(), 0);
  EXPECT_EQ(system.os(), "");
  // The Darwin answers: the Mac table by hw.model and the kernel's brand.
  EXPECT_EQ(system.model_id(), "MacBookAir4,1");
  EXPECT_EQ(system.motherboard(), "MacBookAir4,1");
  EXPECT_EQ(system.model(), "MacBook Air (11-inch Mid 2011)");
  EXPECT_EQ(system.memory_size(), 4294967296u);
  EXPECT_EQ(system.bus_frequency(), 100000000u);
}

TEST(ProcessorClockTest, EstimateFromBestTime) {
  EXPECT_EQ(processor_clock_from_time(0.005), 2001000000u);  // 10.009 / 0.005 = 2001.8
  EXPECT_EQ(processor_clock_from_time(10.009), 1000000u);
  EXPECT_EQ(processor_clock_from_time(20.0), 0u);
  EXPECT_EQ(processor_clock_from_time(0.0), 0u);
  EXPECT_EQ(processor_clock_from_time(-1.0), 0u);
  EXPECT_EQ(processor_clock_from_time(1e-30), 0u);
}

TEST(ProcessorClockTest, TheChainReallyRuns) {
  // Ten million dependent additions take milliseconds on any real processor.
  // A compiler that folded the chain would finish in nanoseconds and claim a
  // clock of terahertz; this bound catches that without timing anything
  // tighter than a plausibility range.
  uint64_t hertz = estimate_processor_clock(3);
  EXPECT_GT(hertz, 50000000u);
  EXPECT_LT(hertz, 20000000000u);
}

}  // namespace
