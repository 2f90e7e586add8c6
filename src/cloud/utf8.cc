/*
 * Checks and writes UTF-8 by hand. is_valid_utf8 takes the sequence length and the starting bits
 * from each lead byte, folds in six bits from each continuation byte, then rejects overlong forms,
 * encoded surrogates and values above U+10FFFF. append_utf8 picks the one-to-four-byte form from
 * the code point's range.
 */
#include "cloud/utf8.h"

namespace cloud_internal {

bool is_valid_utf8(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra;
    char32_t code_point;
    char32_t minimum;
    if ((c & 0xE0) == 0xC0) {
      extra = 1, code_point = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, code_point = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, code_point = c & 0x07, minimum = 0x10000;
    } else {
      // Continuation bytes 0x80 to 0xBF used as a lead, and 0xF8 and above, end up here.
      return false;
    }
    // The lead byte must be followed by extra more bytes; n - i counts the lead too, so equality
    // means the sequence is cut short.
    if (n - i <= static_cast<size_t>(extra))
      return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80)
        return false;
      code_point = (code_point << 6) | (next & 0x3F);
    }
    // minimum rejects overlong forms: the pair C0 80 decodes to 0, below the two-byte minimum of
    // 0x80, so it fails.
    if (code_point < minimum || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF)) {
      return false;
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

void append_utf8(std::string* out, char32_t cp) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace cloud_internal
