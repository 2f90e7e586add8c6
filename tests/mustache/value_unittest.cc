/*
 * These tests check that Value<T> writes its content in the stream's default format. render writes
 * into whatever ostream it is given, while ono() returns the default-format text, which matches
 * render on a fresh stream.
 */
#include "mustache/object.h"

#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace mustache {
namespace {

// Every call also checks that ono() agrees with render on a default stream and that type() is
// kValueObject for each T.
template <typename T>
std::string rendered(const T& v) {
  Value<T> value(v);
  std::ostringstream out;
  value.render(&out);
  EXPECT_EQ(value.ono(), out.str());
  EXPECT_EQ(value.type(), kValueObject);
  return out.str();
}

TEST(ValueTest, WritesWithTheDefaultStreamFormat) {
  // With the default precision of six significant digits, 1234567.0 becomes "1.23457e+06", while
  // 100.0 and 0.5 are written without exponent or trailing zeros.
  EXPECT_EQ(rendered(1234567.0), "1.23457e+06");
  EXPECT_EQ(rendered(100.0), "100");
  EXPECT_EQ(rendered(0.5), "0.5");
  EXPECT_EQ(rendered(-7), "-7");
  EXPECT_EQ(rendered(std::numeric_limits<unsigned long long>::max()), "18446744073709551615");
  EXPECT_EQ(rendered(18446744073709551615UL), "18446744073709551615");
  EXPECT_EQ(rendered(std::string("a<b & \"c\"")), "a<b & \"c\"");
}

TEST(ValueTest, RenderFollowsTheGivenStreamsFormatting) {
  Value<double> value(2.5);
  std::ostringstream out;
  out.precision(3);
  out << std::fixed;
  value.render(&out);
  EXPECT_EQ(out.str(), "2.500");
  // The caller's precision and fixed settings affect only render into that stream. ono() keeps the
  // default form.
  EXPECT_EQ(value.ono(), "2.5");
}

}  // namespace
}  // namespace mustache
