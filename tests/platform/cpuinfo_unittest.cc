/*
 * These tests check the /proc/cpuinfo parser. parse_cpuinfo gives one CpuInfoEntry per "processor"
 * line, ignores lines that come before the first one, and fills optional fields only when their
 * values parse. The helpers parse_cache_size, parse_decimal and strip_text are tested on their
 * own.
 */
#include "platform/cpuinfo.h"

#include <gtest/gtest.h>

namespace {

// Two blocks of /proc/cpuinfo from an 8-thread AMD EPYC guest (kernel 6.18),
// trimmed to the lines that matter and the flags shortened.
constexpr char kEpycGuest[] =
    "processor\t: 0\n"
    "vendor_id\t: AuthenticAMD\n"
    "model name\t: AMD EPYC\n"
    "cpu MHz\t\t: 2096.002\n"
    "cache size\t: 1024 KB\n"
    "physical id\t: 0\n"
    "siblings\t: 8\n"
    "core id\t\t: 0\n"
    "cpu cores\t: 8\n"
    "flags\t\t: fpu vme de pse tsc: msr\n"
    "power management:\n"
    "\n"
    "processor\t: 1\n"
    "vendor_id\t: AuthenticAMD\n"
    "model name\t: AMD EPYC\n"
    "cpu MHz\t\t: 2096.002\n"
    "physical id\t: 0\n"
    "siblings\t: 8\n"
    "core id\t\t: 1\n"
    "power management:\n";

TEST(CpuInfoTest, ParsesX86Blocks) {
  std::vector<platform::CpuInfoEntry> entries = platform::parse_cpuinfo(kEpycGuest);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].processor, 0);
  EXPECT_EQ(entries[0].model_name, "AMD EPYC");
  // Keys are matched after the tabs around them are trimmed, so "cpu MHz\t\t" still fills mhz.
  EXPECT_DOUBLE_EQ(entries[0].mhz.value(), 2096.002);
  EXPECT_EQ(entries[0].physical_id, 0);
  EXPECT_EQ(entries[0].siblings, 8);
  EXPECT_EQ(entries[1].processor, 1);
  // The second block has no model name, cache or core count lines but still gives its own
  // processor and core id.
  EXPECT_EQ(entries[1].core_id, 1);
}

TEST(CpuInfoTest, ArmBlocksLackX86Fields) {
  // arm64 kernels: a block per processor without model name, ids or clock,
  // and a trailer of board lines that belongs to no processor.
  std::vector<platform::CpuInfoEntry> entries = platform::parse_cpuinfo(
      "processor\t: 0\nBogoMIPS\t: 108.00\nCPU part\t: 0xd08\n\n"
      "processor\t: 1\nBogoMIPS\t: 108.00\n\n"
      "Hardware\t: BCM2835\nModel\t\t: Raspberry Pi 4 Model B Rev 1.4\n");
  // The board lines after the last blank line do not create a third entry.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[1].model_name.empty());
  EXPECT_FALSE(entries[1].physical_id.has_value());
  EXPECT_FALSE(entries[1].mhz.has_value());
}

TEST(CpuInfoTest, BrokenTextGivesWhatItCan) {
  EXPECT_TRUE(platform::parse_cpuinfo("").empty());
  EXPECT_TRUE(platform::parse_cpuinfo("model name : before any processor\n").empty());
  std::vector<platform::CpuInfoEntry> entries =
      platform::parse_cpuinfo("processor : x\ncpu MHz : fast\nsiblings : 4 cores");
  ASSERT_EQ(entries.size(), 1u);
  // A block still starts at a processor line whose number does not parse, and it gets -1. Trailing
  // text such as "4 cores" makes a value invalid, and the last line is read even though no line
  // feed ends it.
  EXPECT_EQ(entries[0].processor, -1);
  EXPECT_FALSE(entries[0].mhz.has_value());
  EXPECT_FALSE(entries[0].siblings.has_value());
}

TEST(CpuInfoTest, CacheSizes) {
  struct {
    const char* text;
    std::optional<uint64_t> bytes;
  } cases[] = {
      {"32K\n", 32768},      {"1024K", 1048576},
      {"8M\n", 8388608},     {"512", 512},
      {"1G", 1073741824},    {"", std::nullopt},
      {"K", std::nullopt},   {"-4K", std::nullopt},
      {"12Q", std::nullopt}, {"99999999999999999999K", std::nullopt},
  };
  // The suffixes K, M and G multiply by powers of 1024, so "1024K" is 1024 × 1024 = 1048576, and
  // no suffix means bytes. A bare suffix, a minus sign, an unknown suffix or a value too large
  // give no result.
  for (const auto& c : cases)
    EXPECT_EQ(platform::parse_cache_size(c.text), c.bytes) << c.text;
}

TEST(CpuInfoTest, DecimalsAndStripping) {
  // Whitespace around a number is stripped and a leading sign is accepted, but a space inside the
  // number makes it invalid.
  EXPECT_EQ(platform::parse_decimal(" 42\n"), 42);
  EXPECT_EQ(platform::parse_decimal("-1"), -1);
  EXPECT_EQ(platform::parse_decimal("+7"), 7);
  EXPECT_FALSE(platform::parse_decimal("4 2").has_value());
  EXPECT_FALSE(platform::parse_decimal("").has_value());
  // The length 5 keeps the trailing zero byte in the view, and strip_text removes it along with
  // any whitespace.
  EXPECT_EQ(platform::strip_text(std::string_view("Pi 4\0", 5)), "Pi 4");
}

}  // namespace
