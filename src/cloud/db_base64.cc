/*
 * Encodes bytes as padded Base64 into a caller's buffer, inserting "\r\n" after each full 72
 * output characters.
 */
#include "cloud/db_base64.h"

namespace cloud {

bool DBBase64EncodeData(const unsigned char* data,
                        size_t length,
                        char* output,
                        size_t* output_length) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The size is checked first, so a short buffer returns false before anything is written. For
  // example, 108 bytes give 144 characters and two breaks, 148 in all.
  const size_t characters = 4 * ((length + 2) / 3);
  const size_t required = characters + 2 * (characters / 72);
  if (*output_length < required)
    return false;
  *output_length = required;

  size_t out = 0;
  size_t line = 0;
  // Runs after every 4 output characters. A break follows each full 72, including one at the very
  // end when the output is an exact multiple of 72, and the size formula counts it.
  auto after_group = [&] {
    line += 4;
    if (line == 72) {
      output[out++] = '\r';
      output[out++] = '\n';
      line = 0;
    }
  };
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    // Packs three bytes into 24 bits and reads them back as four 6-bit alphabet indexes.
    const unsigned group = (unsigned{data[i]} << 16) | (unsigned{data[i + 1]} << 8) | data[i + 2];
    output[out++] = kAlphabet[(group >> 18) & 0x3f];
    output[out++] = kAlphabet[(group >> 12) & 0x3f];
    output[out++] = kAlphabet[(group >> 6) & 0x3f];
    output[out++] = kAlphabet[group & 0x3f];
    after_group();
  }
  // One leftover byte gives two characters and "=="; two leftover bytes give three characters and
  // "=".
  const size_t rest = length - i;
  if (rest > 0) {
    // The missing byte or bytes count as zero, so the unused low bits of the last character come
    // out as zero.
    const unsigned group = (unsigned{data[i]} << 16) | (rest == 2 ? unsigned{data[i + 1]} << 8 : 0);
    output[out++] = kAlphabet[(group >> 18) & 0x3f];
    output[out++] = kAlphabet[(group >> 12) & 0x3f];
    output[out++] = rest == 2 ? kAlphabet[(group >> 6) & 0x3f] : '=';
    output[out++] = '=';
    after_group();
  }
  return true;
}

}  // namespace cloud
