#ifndef CLOUD_DECIMAL_NUMBER_H_
#define CLOUD_DECIMAL_NUMBER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cloud {

// A decimal number as the service's JSON numbers are read: up to 38
// significant decimal digits times a power of ten from -128 to 127, with a
// sign. Text is converted without passing through binary floating point, so
// 12.50 is exactly 12.5 and compares equal to it.
//
// A plain value; any thread may use its own copies.
class DecimalNumber {
 public:
  static constexpr int kMaxDigits = 38;
  static constexpr int kMinExponent = -128;
  static constexpr int kMaxExponent = 127;

  DecimalNumber() = default;  // zero
  explicit DecimalNumber(int64_t value);

  // Reads a number in JSON's grammar ("-12.5e3"); digits beyond the 38th are
  // rounded half up. std::nullopt when the text is not such a number, or its
  // magnitude lies outside the range above (too large, or a non-zero value
  // too small to keep any digit).
  static std::optional<DecimalNumber> from_string(std::string_view text);

  // Plain decimal notation with no exponent and no trailing zeros after the
  // point: 12.5, -3, 0.00015, 1000. Zero is "0", never "-0".
  std::string to_string() const;
  // The value truncated toward zero, saturated to the 64-bit range.
  int64_t to_int64() const;
  double to_double() const;
  bool is_zero() const { return mantissa_ == 0; }

  friend bool operator==(const DecimalNumber& a, const DecimalNumber& b) {
    return a.negative_ == b.negative_ && a.mantissa_ == b.mantissa_ && a.exponent_ == b.exponent_;
  }

 private:
  // Normalised: zero has exponent 0 and is not negative; otherwise the
  // mantissa has no trailing zero unless the exponent is at its maximum.
  unsigned __int128 mantissa_ = 0;
  int exponent_ = 0;
  bool negative_ = false;
};

}  // namespace cloud

#endif  // CLOUD_DECIMAL_NUMBER_H_
