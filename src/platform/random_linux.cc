/*
 * Draws random bytes from OpenSSL and shapes sixteen of them into a version-4 UUID string.
 */
#include "platform/random.h"

#include <openssl/rand.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace platform {

bool random_bytes(unsigned char* out, size_t length) {
  while (length > 0) {
    // RAND_bytes takes an int count, so longer requests are filled in pieces of at most INT_MAX
    // bytes each.
    const int piece = length > INT_MAX ? INT_MAX : static_cast<int>(length);
    if (RAND_bytes(out, piece) != 1)
      return false;
    out += piece;
    length -= static_cast<size_t>(piece);
  }
  return true;
}

std::string random_uuid_string() {
  unsigned char bytes[16];
  if (!random_bytes(bytes, sizeof bytes)) {
    std::fputs("random_uuid_string: RAND_bytes failed\n", stderr);
    std::abort();
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  // For example, 0xFF becomes 0xBF: the top two bits are forced to 10.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10)
      text += '-';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0f];
  }
  return text;
}

}  // namespace platform
