/*
 * Converts between JSON number text and a sign, a 128-bit mantissa and a power-of-ten exponent,
 * and from that form to text, int64 and double. from_string scans digits into at most 38
 * significant ones while tracking the exponent of the last digit kept. It then normalises: rounds,
 * strips trailing zeros, moves digits between mantissa and exponent to bring the exponent into
 * range, and drops low digits below the minimum. Both constructors and from_string leave the
 * normal form the header describes, so equality can compare the fields directly.
 */
#include "cloud/decimal_number.h"

#include <cstdlib>
#include <limits>

namespace cloud {

namespace {

using uint128 = unsigned __int128;

uint128 power_of_ten(int n) {
  uint128 p = 1;
  for (int i = 0; i < n; ++i)
    p *= 10;
  return p;
}

// Any mantissa below this has at most 38 digits.
const uint128 kMantissaLimit = power_of_ten(DecimalNumber::kMaxDigits);  // 10^38

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::string mantissa_digits(uint128 m) {
  if (m == 0)
    return "0";
  std::string digits;
  while (m != 0) {
    // Digits come out least significant first, so each is put in front.
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  }
  return digits;
}

}  // namespace

DecimalNumber::DecimalNumber(int64_t value) {
  negative_ = value < 0;
  // The magnitude of INT64_MIN does not fit an int64_t; work unsigned.
  mantissa_ = negative_ ? static_cast<uint128>(-(value + 1)) + 1 : static_cast<uint128>(value);
  // Example: 1000 becomes mantissa 1, exponent 3. An int64 has at most 19 digits, so the exponent
  // stays far below the maximum.
  while (mantissa_ != 0 && mantissa_ % 10 == 0) {
    mantissa_ /= 10;
    ++exponent_;
  }
}

std::optional<DecimalNumber> DecimalNumber::from_string(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  uint128 mantissa = 0;
  int kept = 0;           // significant digits in the mantissa
  int64_t exponent = 0;   // of the last kept digit
  bool round_up = false;  // the first dropped digit was 5 or more
  bool dropped = false;
  bool any_digit = false;
  auto take = [&](char c, bool after_point) {
    any_digit = true;
    const int digit = c - '0';
    // Leading zeros are never kept; after the point each still moves the exponent, so "0.001"
    // gives mantissa 1, exponent -3.
    if (kept == 0 && digit == 0) {
      if (after_point)
        --exponent;
      return;
    }
    if (kept < kMaxDigits) {
      mantissa = mantissa * 10 + static_cast<uint128>(digit);
      ++kept;
      if (after_point)
        --exponent;
    } else {
      // Only the first dropped digit decides rounding. Each dropped digit before the point raises
      // the exponent, because the kept digits are worth ten times more.
      if (!dropped)
        round_up = digit >= 5;
      dropped = true;
      if (!after_point)
        ++exponent;
    }
  };
  while (i < text.size() && is_digit(text[i]))
    take(text[i++], false);
  // At least one digit must come before any point: "-" and ".5" are rejected.
  if (!any_digit)
    return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    ++i;
    const size_t start = i;
    while (i < text.size() && is_digit(text[i]))
      take(text[i++], true);
    if (i == start)
      return std::nullopt;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
      exponent_negative = text[i++] == '-';
    const size_t start = i;
    int64_t written = 0;
    while (i < text.size() && is_digit(text[i])) {
      // Far beyond any range we keep; saturate instead of overflowing.
      if (written < 1000000000)
        written = written * 10 + (text[i] - '0');
      ++i;
    }
    if (i == start)
      return std::nullopt;
    exponent += exponent_negative ? -written : written;
  }
  if (i != text.size())
    return std::nullopt;

  DecimalNumber result;
  // "-0" and "0e999" both give plain zero, never negative.
  if (mantissa == 0)
    return result;  // zero, whatever its exponent
  if (round_up) {
    mantissa += 1;
    // Example: 39 nines keep 38 nines with exponent 1. Rounding up reaches 10^38, which becomes
    // 10^37 with exponent 2, and stripping gives 1e39.
    if (mantissa == kMantissaLimit) {
      mantissa /= 10;
      ++exponent;
    }
  }
  // Trailing zeros move into the exponent, but never past its maximum.
  while (mantissa % 10 == 0 && exponent < kMaxExponent) {
    mantissa /= 10;
    ++exponent;
  }
  // Example: "1e130" becomes mantissa 1000, exponent 127, instead of being rejected.
  while (exponent > kMaxExponent && mantissa * 10 < kMantissaLimit) {
    mantissa *= 10;
    --exponent;
  }
  if (exponent > kMaxExponent)
    return std::nullopt;
  // Too many places after the point: give up low digits, rounding half up.
  bool half = false;
  while (exponent < kMinExponent && mantissa != 0) {
    // Only the last digit dropped decides the rounding. Example: 15e-129 becomes 2e-128, while
    // 1e-130 rounds to nothing and is rejected.
    half = mantissa % 10 >= 5;
    mantissa /= 10;
    ++exponent;
  }
  if (half)
    mantissa += 1;
  if (mantissa == 0)
    return std::nullopt;
  // Rounding may create a trailing zero again: 95e-129 becomes 10e-128, then 1e-127.
  while (mantissa % 10 == 0 && exponent < kMaxExponent) {
    mantissa /= 10;
    ++exponent;
  }
  result.mantissa_ = mantissa;
  result.exponent_ = static_cast<int>(exponent);
  result.negative_ = negative;
  return result;
}

std::string DecimalNumber::to_string() const {
  std::string digits = mantissa_digits(mantissa_);
  std::string text = negative_ ? "-" : "";
  if (exponent_ >= 0) {
    text += digits;
    // Zero prints as "0"; anything else gets exponent_ zeros after its digits, 125e2 giving
    // "12500".
    if (mantissa_ != 0)
      text.append(static_cast<size_t>(exponent_), '0');
    return text;
  }
  const size_t places = static_cast<size_t>(-exponent_);
  // Example: mantissa 15, exponent -5 gives "0." plus three zeros plus "15", which is 0.00015.
  if (digits.size() <= places) {
    text += "0.";
    text.append(places - digits.size(), '0');
    text += digits;
  } else {
    text += digits.substr(0, digits.size() - places);
    text += '.';
    text += digits.substr(digits.size() - places);
  }
  return text;
}

int64_t DecimalNumber::to_int64() const {
  uint128 magnitude = mantissa_;
  // The negative limit is 2^63, one more than the positive, so INT64_MIN is reachable.
  const uint128 limit = negative_ ? static_cast<uint128>(std::numeric_limits<int64_t>::max()) + 1
                                  : static_cast<uint128>(std::numeric_limits<int64_t>::max());
  if (exponent_ < 0) {
    // Dividing per place truncates toward zero: 125e-1 gives 12, -125e-1 gives -12.
    for (int i = 0; i < -exponent_ && magnitude != 0; ++i)
      magnitude /= 10;
  } else {
    for (int i = 0; i < exponent_ && magnitude != 0; ++i) {
      // Multiplication stops once past the limit, so the 128-bit value cannot overflow before it
      // saturates.
      if (magnitude > limit)
        break;
      magnitude *= 10;
    }
  }
  if (magnitude > limit)
    magnitude = limit;
  if (!negative_)
    return static_cast<int64_t>(magnitude);
  if (magnitude == limit)
    return std::numeric_limits<int64_t>::min();
  return -static_cast<int64_t>(magnitude);
}

double DecimalNumber::to_double() const {
  // strtod reads the exact decimal text, such as "125e-1", so the only rounding is the library's
  // own to the nearest double.
  const std::string text =
      (negative_ ? "-" : "") + mantissa_digits(mantissa_) + "e" + std::to_string(exponent_);
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace cloud
