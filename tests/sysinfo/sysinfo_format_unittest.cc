#include <gtest/gtest.h>

#include <climits>
#include <locale>

#include "sysinfo/sysinfo.h"

namespace {

using U = SystemMetricUnitType;

struct FormatCase {
  long long value;
  int unit;
  const char* text;
};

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
  std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
  std::string hertz = sysinfo_format(1300000000, U::hertz);
  std::string count = sysinfo_format(1073741824, U::count);
  std::locale::global(previous);
  EXPECT_EQ(hertz, "1.30 GHz");
  EXPECT_EQ(count, "1073741824");
}

TEST(SysinfoNameTest, NumbersWithoutALabel) {
  for (int number : {33, 34, 35, 0, -1, 45, INT_MIN, INT_MAX}) {
    EXPECT_EQ(sysinfo_name(static_cast<SystemMetricType>(number)), "") << number;
  }
}

}  // namespace
