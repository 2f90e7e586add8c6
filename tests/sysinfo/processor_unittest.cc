/*
 * Tests Processor, which fills its counts, sizes, clock and names from sysctl answers, and the
 * call_sysctl readers underneath it. Each Processor is built while a ScopedSysctlOverride points
 * the readers at a FakeSysctl, so construction must happen inside that scope. The cases trace the
 * fallback chains: which query wins for threads, cores and packages, what an all-failing machine
 * yields, how wide answers are cut and narrow ones widened, and which source names the processor.
 */
#include "sysinfo/processor.h"

#include <gtest/gtest.h>

#include "sysinfo/sysctl_query.h"
#include "support/fake_sysctl.h"

namespace {

#if defined(__aarch64__) || defined(__arm__)
// The name the processor falls back to when no query answers, chosen by the build architecture.
constexpr const char kFamily[] = "ARM";
#else
constexpr const char kFamily[] = "x86_64";
#endif

// The four numbers a case checks; cache_count stands for every cache level's count.
struct Counts {
  uint32_t threads, cores, packages, cache_count;
};

Counts counts_with(const FakeSysctl& sysctl) {
  // The override lives only inside this function, and the Processor is built while it is active.
  platform::ScopedSysctlOverride scoped(&sysctl);
  Processor processor;
  // Every level follows the same rule while the sharing counts are unknown.
  EXPECT_EQ(processor.l1i_cache_count(), processor.l4_cache_count());
  // The three checks make all five level counts equal, so returning the L2 count covers them all.
  EXPECT_EQ(processor.l1d_cache_count(), processor.l2_cache_count());
  EXPECT_EQ(processor.l3_cache_count(), processor.l1i_cache_count());
  return {processor.thread_count, processor.core_count, processor.package_count,
          processor.l2_cache_count()};
}

// Threads come from hw.logicalcpu, else hw.ncpu, else 1, and cores from hw.physicalcpu, else the
// thread count. Packages come from hw.packages, else ncpu divided by logical_per_package (8 / 4 =
// 2), else physicalcpu, else ncpu. In these cases the cache count is 1 when packages lie between 1
// and threads, and 0 otherwise; a logical_per_package of 0 gives 0 packages rather than a division
// by zero.
TEST(ProcessorTest, CountChains) {
  struct {
    const char* label;
    FakeSysctl sysctl;
    Counts expected;
  } cases[] = {
      {"every query fails", FakeSysctl(), {1, 1, 1, 1}},
      {"packages from ncpu / logical per package",
       FakeSysctl().set("hw.ncpu", int32_t{8}).set("machdep.cpu.logical_per_package", int32_t{4}),
       {8, 8, 2, 1}},
      {"logical per package 0",
       FakeSysctl().set("hw.ncpu", int32_t{8}).set("machdep.cpu.logical_per_package", int32_t{0}),
       {8, 8, 0, 0}},
      {"all given",
       FakeSysctl()
           .set("hw.logicalcpu", int32_t{2})
           .set("hw.ncpu", int32_t{4})
           .set("hw.physicalcpu", int32_t{2})
           .set("hw.packages", int32_t{1}),
       {2, 2, 1, 1}},
      {"packages fall back to physicalcpu",
       FakeSysctl().set("hw.logicalcpu", int32_t{16}).set("hw.physicalcpu", int32_t{8}),
       {16, 8, 8, 1}},
      {"packages fall back to ncpu", FakeSysctl().set("hw.ncpu", int32_t{6}), {6, 6, 6, 1}},
      {"more packages than threads",
       FakeSysctl().set("hw.logicalcpu", int32_t{2}).set("hw.packages", int32_t{4}),
       {2, 2, 4, 0}},
      {"narrow answers are zero-extended",
       FakeSysctl().set("hw.logicalcpu", uint8_t{200}).set("hw.physicalcpu", uint16_t{300}),
       {200, 300, 300, 0}},
  };
  for (const auto& c : cases) {
    // counts_with itself adds an EXPECT per case, which fails without the label, so the labelled
    // checks follow.
    Counts got = counts_with(c.sysctl);
    EXPECT_EQ(got.threads, c.expected.threads) << c.label;
    EXPECT_EQ(got.cores, c.expected.cores) << c.label;
    EXPECT_EQ(got.packages, c.expected.packages) << c.label;
    EXPECT_EQ(got.cache_count, c.expected.cache_count) << c.label;
  }
}

TEST(ProcessorTest, NothingKnown) {
  FakeSysctl sysctl;
  platform::ScopedSysctlOverride scoped(&sysctl);
  // With every query failing, the id, brand and name all take the architecture family, and the
  // sizes and clock stay 0.
  Processor processor;
  EXPECT_EQ(processor.vendor, 5u);
  EXPECT_EQ(processor.id, kFamily);
  EXPECT_EQ(processor.brand, kFamily);
  EXPECT_EQ(processor.name, kFamily);
  EXPECT_EQ(processor.frequency, 0u);
  EXPECT_EQ(processor.l1i_cache_size, 0u);
  EXPECT_EQ(processor.l3_cache_size, 0u);
  EXPECT_EQ(processor.l4_cache_size, 0u);
  // The L4 count is 1 even with no L4 size, matching the all-failing count case.
  EXPECT_EQ(processor.l4_cache_count(), 1u);
}

TEST(ProcessorTest, SizesAndClock) {
  FakeSysctl sysctl;
  sysctl.set("hw.cpufrequency", uint64_t{5000000000})
      .set("hw.l1icachesize", uint64_t{65536})
      .set("hw.l1dcachesize", uint64_t{32768})
      .set("hw.l2cachesize", uint64_t{(uint64_t{1} << 32) + 4194304})  // keeps the low 32 bits
      .set("hw.l3cachesize", uint32_t{16777216});
  platform::ScopedSysctlOverride scoped(&sysctl);
  // The clock keeps all 64 bits (5 GHz exceeds 32), while a cache size keeps only its low 32: (1
  // << 32) + 4194304 reads as 4194304.
  Processor processor;
  EXPECT_EQ(processor.frequency, 5000000000u);
  EXPECT_EQ(processor.l1i_cache_size, 65536u);
  EXPECT_EQ(processor.l1d_cache_size, 32768u);
  EXPECT_EQ(processor.l2_cache_size, 4194304u);
  EXPECT_EQ(processor.l3_cache_size, 16777216u);
  EXPECT_EQ(processor.l4_cache_size, 0u);
}

// An hw.machine listed in the device table gives that device's processor as brand and name, ahead
// of machdep.cpu.brand_string; an identifier not in the table leaves the brand string as both.
TEST(ProcessorTest, BrandSources) {
  {
    // A device of the table: its processor, ahead of any brand string.
    FakeSysctl sysctl;
    sysctl.set_text("hw.machine", "iPhone6,1").set_text("machdep.cpu.brand_string", "Other");
    platform::ScopedSysctlOverride scoped(&sysctl);
    Processor processor;
    EXPECT_EQ(processor.brand, "Apple A7");
    EXPECT_EQ(processor.name, "Apple A7");
  }
  {
    FakeSysctl sysctl;
    sysctl.set_text("hw.machine", "Latitude 7490")
        .set_text("machdep.cpu.brand_string", "Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz");
    platform::ScopedSysctlOverride scoped(&sysctl);
    Processor processor;
    EXPECT_EQ(processor.brand, "Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz");
    EXPECT_EQ(processor.name, processor.brand);
  }
}

// Answers narrower than 64 bits are zero-extended: one byte 0xfe reads 0xfe, and int32 -1 reads
// 0xffffffff, not sign-extended. A missing number reads 0 and a missing string "".
TEST(SysctlQueryTest, WidthsAndFailures) {
  FakeSysctl sysctl;
  // The buffer is zeroed first, so a 4-byte answer has clear upper bits.
  sysctl.set("hw.ncpu", int32_t{2})
      .set("hw.memsize", uint64_t{0x123456789abcdef0})
      .set("one", uint8_t{0xfe})
      .set("two", uint16_t{0xfffe})
      .set("negative", int32_t{-1})
      .set_text("hw.model", "Macmini6,2")
      .set_text("long", std::string(600, 'x'));
  platform::ScopedSysctlOverride scoped(&sysctl);
  EXPECT_EQ(call_sysctl("hw.ncpu"), 2u);
  EXPECT_EQ(call_sysctl("hw.memsize"), 0x123456789abcdef0u);
  EXPECT_EQ(call_sysctl("one"), 0xfeu);
  EXPECT_EQ(call_sysctl("two"), 0xfffeu);
  EXPECT_EQ(call_sysctl("negative"), 0xffffffffu);
  EXPECT_EQ(call_sysctl("hw.nothing"), 0u);
  EXPECT_EQ(call_sysctl_string("hw.model"), "Macmini6,2");
  // sysctlbynamestring gives the same results as call_sysctl_string, for a present and a missing
  // name.
  EXPECT_EQ(sysctlbynamestring("hw.model"), "Macmini6,2");
  EXPECT_EQ(call_sysctl_string("hw.nothing"), "");
  EXPECT_EQ(sysctlbynamestring("hw.nothing"), "");
  EXPECT_EQ(call_sysctl_string("long"), "");  // does not fit in 512 bytes
}

}  // namespace
