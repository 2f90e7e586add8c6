#ifndef SUPPORT_HEX_H_
#define SUPPORT_HEX_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// "0aff" -> {0x0a, 0xff}. REQUIRES: an even number of hex digits.
inline std::vector<uint8_t> bytes_from_hex(std::string_view hex) {
  const auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
  }
  return bytes;
}

// Lower-case hex of size bytes.
inline std::string hex_of(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < size; ++i) {
    hex += kDigits[data[i] >> 4];
    hex += kDigits[data[i] & 15];
  }
  return hex;
}

inline std::string hex_of(const std::vector<uint8_t>& bytes) {
  return hex_of(bytes.data(), bytes.size());
}

}  // namespace test

#endif  // SUPPORT_HEX_H_
