/*
 * Tests the sysinfo text helpers: sysinfo_format turns a value and unit into display text,
 * sysinfo_name maps a metric number to its label, and sysinfo_shown_value decides what a cached
 * metric displays. Formatting is checked on a table of values, including the limits of long long,
 * and under a global locale with a decimal comma, which must not change the output. The label
 * tests point the asset registry at the archive this build packed, so StringTable serves the real
 * English strings. The shown-value test feeds a lookup callback built from a fixed map, so each
 * rule for "unknown" is checked without a real machine.
 */
#include <gtest/gtest.h>

#include <climits>
#include <locale>
#include <map>
#include <set>
#include <string>

#include "base/string_table.h"
#include "support/scoped_archive_path.h"
#include "support/scoped_environment.h"
#include "sysinfo/sysinfo.h"

namespace {

using U = SystemMetricUnitType;

// The unit is kept as a plain int and cast when formatting, so the table can also hold unit
// numbers outside the named ones.
struct FormatCase {
  long long value;
  int unit;
  const char* text;
};

// Decimals follow the magnitude after scaling: up to 10 gives two (10 -> 10.00 Hz), up to 100 one
// (11 -> 11.0 Hz), above that none (101 -> 101 Hz). 9996 scales to 9.996, takes two decimals and
// rounds to 10.00 KHz. Byte sizes step by 1024 and the other units by 1000.
const FormatCase kCases[] = {
    {1300000000, 2, "1.30 GHz"},
    {1849000000, 2, "1.85 GHz"},
    {32768, 3, "32.0 KB"},
    {1073741824, 3, "1.00 GB"},
    {3700, 4, "3.70 V"},
    {1500000, 5, "1.50 Amps"},
    {2, 7, "0x2"},
    {0, 3, "0.00 B"},
    {0, 2, "0.00 Hz"},
    // Digits are chosen on the magnitude before rounding; thresholds are strict above.
    {100, 2, "100.0 Hz"},
    {101, 2, "101 Hz"},
    {10, 2, "10.00 Hz"},
    {11, 2, "11.0 Hz"},
    {9996, 2, "10.00 KHz"},
    // Scaling starts at the divisor itself.
    {999, 2, "999 Hz"},
    {1000, 2, "1.00 KHz"},
    {1023, 3, "1023 B"},
    {1024, 3, "1.00 KB"},
    {-1500, 2, "-1.50 KHz"},
    {500, 5, "0.00 Amps"},
    {25, 6, "25.0 C"},
    {5, 0, "5.00 "},
    {1500, 9, "1.50 K"},
    {LLONG_MAX, 3, "8.00 EB"},
    {LLONG_MAX, 2, "9.22 EHz"},
    {LLONG_MIN, 2, "-9.22 EHz"},
    {4, 1, "4"},
    {-1, 1, "-1"},
    {1073741824, 1, "1073741824"},
    {0, 7, "0x0"},
    {255, 7, "0xff"},
    {-1, 7, "0xffffffffffffffff"},
    {1, 7, "0x1"},
};

TEST(SysinfoFormatTest, Table) {
  // A failure prints the value and unit so the failing row can be found.
  for (const FormatCase& c : kCases) {
    EXPECT_EQ(sysinfo_format(c.value, static_cast<U>(c.unit)), c.text)
        << c.value << " in unit " << c.unit;
  }
}

TEST(SysinfoFormatTest, IgnoresTheGlobalLocale) {
  // A locale with a decimal comma and digit grouping must not leak in.
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  // The global locale is swapped to one with a comma decimal point and dot grouping every three
  // digits.
  std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
  std::string hertz = sysinfo_format(1300000000, U::hertz);
  std::string count = sysinfo_format(1073741824, U::count);
  // The previous locale is restored before the checks, so later tests run under it whatever these
  // results are.
  std::locale::global(previous);
  EXPECT_EQ(hertz, "1.30 GHz");
  EXPECT_EQ(count, "1073741824");
}

TEST(SysinfoNameTest, NumbersWithoutALabel) {
  // Each number here has no label: the gap 33 to 35, 0, -1, 45 and the int extremes all give "".
  for (int number : {33, 34, 35, 0, -1, 45, INT_MIN, INT_MAX}) {
    EXPECT_EQ(sysinfo_name(static_cast<SystemMetricType>(number)), "") << number;
  }
}

TEST(SysinfoNameTest, LabelsFromTheEnglishTable) {
  // The archive this build packed from assets/.
  test::ScopedArchivePath archive(CORVALANE_ARCHIVE_PATH);
  // Indexed by metric number; each non-null entry is the key suffix after "sysinfo_" in the string
  // table, and null marks a number with no label.
  const char* const kNames[] = {
      nullptr,
      "platform",
      "compiler",
      "os",
      "modelid",
      "model",
      "motherboard",
      "processorid",
      "processorbrand",
      "processor",
      "processorcodename",
      "processorpackage",
      "threads",
      "cores",
      "processors",
      "processorfrequency",
      "processorstockfrequency",
      "processorl1i",
      "processorl1icount",
      "processorl1d",
      "processorl1dcount",
      "processorl2",
      "processorl2count",
      "processorl3",
      "processorl3count",
      "busfrequency",
      "busstockfrequency",
      "memory",
      "memorytype",
      "bios",
      "northbridge",
      "southbridge",
      "gpu1",
      nullptr,
      nullptr,
      nullptr,
      "build",
      "build_tags",
      "secure",
      "processorl4",
      "processorl4count",
      "chassis_manufacturer",
      "chassis_type",
      "governor",
      "power_mode",
  };
  std::set<std::string> labels;
  // Number 44 is the last entry, so the loop stays within kNames.
  for (int number = 1; number <= 44; ++number) {
    std::string label = sysinfo_name(static_cast<SystemMetricType>(number));
    if (!kNames[number]) {
      EXPECT_EQ(label, "") << number;
      continue;
    }
    // The label must come from the table under "sysinfo_" plus the key, not from text built into
    // the code.
    EXPECT_EQ(label, StringTable::instance()->get_string(std::string("sysinfo_") + kNames[number]))
        << number;
    EXPECT_FALSE(label.empty()) << number;
    labels.insert(label);
  }
  // 44 numbers less the 3 null entries leave 41 labels, all distinct.
  EXPECT_EQ(labels.size(), 41u);  // one label per metric, none shared
  // Spot checks against the English text itself, so a table serving wrong but consistent strings
  // still fails.
  EXPECT_EQ(sysinfo_name(SystemMetricType::modelid), "Model ID");
  EXPECT_EQ(sysinfo_name(SystemMetricType::model), "Model");
  EXPECT_EQ(sysinfo_name(SystemMetricType::processorl4), "L4 Cache");
}

// One rule for every form: what the machine did not tell reads "unknown".
TEST(SysinfoShownValueTest, ValuesTheMachineDidNotTellAreUnknown) {
  test::ScopedArchivePath archive(CORVALANE_ARCHIVE_PATH);
  using M = SystemMetricType;
  // As the cache holds them on a machine that tells little.
  const std::map<M, SystemMetric> metrics = {
      {M::model, {0, ""}},
      {M::motherboard, {0, " \t "}},
      {M::processor, {0, "  Some CPU \t"}},
      {M::threads, {8, "8"}},
      {M::cores, {0, "0"}},
      {M::processorfrequency, {0, "0.00 Hz"}},
      {M::processorl1d, {49152, "48.0 KB"}},
      {M::processorl1dcount, {8, "8"}},
      {M::processorl2, {0, "0.00 B"}},
      {M::processorl2count, {8, "8"}},
      {M::processorl3count, {1, "1"}},
      {M::processorl4, {-1, "-1.00 B"}},
      {M::memory, {16642998272, "15.5 GB"}},
      {M::governor, {0, "performance"}},
  };
  // shown answers from the metrics map, except that with present true the asked type gets the
  // given metric instead; a type missing from the map makes the callback return false.
  const auto shown = [&metrics](M type, SystemMetric metric = {}, bool present = false) {
    return sysinfo_shown_value(type, [&](M asked, SystemMetric& out) {
      if (present && asked == type) {
        out = metric;
        return true;
      }
      const auto it = metrics.find(asked);
      if (it == metrics.end())
        return false;
      out = it->second;
      return true;
    });
  };
  // Empty or whitespace-only text, a zero or negative integer for sizes, counts and clocks, and a
  // count whose size is unknown all show "unknown". Surrounding whitespace is trimmed ("  Some CPU
  // \t" shows "Some CPU"), and governor shows its text despite its integer of 0.
  const struct {
    M type;
    const char* text;
  } kRows[] = {
      {M::model, "unknown"},
      {M::motherboard, "unknown"},
      {M::processor, "Some CPU"},
      {M::threads, "8"},
      {M::cores, "unknown"},
      {M::processorfrequency, "unknown"},
      {M::processorl1d, "48.0 KB"},
      {M::processorl1dcount, "8"},
      {M::processorl2, "unknown"},
      // A count is only known with its size.
      {M::processorl2count, "unknown"},
      {M::processorl3count, "unknown"},
      {M::processorl4, "unknown"},
      {M::memory, "15.5 GB"},
      {M::governor, "performance"},
      // A metric the lookup does not have.
      {M::bios, "unknown"},
  };
  for (const auto& row : kRows)
    EXPECT_EQ(shown(row.type), row.text) << sysinfo_name(row.type);

  // Power mode 0 is "not supported"; 1 and 2 keep their texts.
  EXPECT_EQ(shown(M::power_mode, {0, "0x0"}, true), "unknown");
  // Only mode 0 turns into "unknown"; other modes keep their cached hex text.
  EXPECT_EQ(shown(M::power_mode, {1, "0x1"}, true), "0x1");
  EXPECT_EQ(shown(M::power_mode, {2, "0x2"}, true), "0x2");
  // The text the rows above expect for a value the machine did not tell.
  EXPECT_EQ(sysinfo_unknown(), "unknown");
}

}  // namespace
