#include "corvalane/document/utf8_text.h"

#include <cstddef>

namespace document_internal {
namespace {

// Length of the well-formed sequence starting at `i`, or the length of the
// maximal ill-formed prefix there (at least 1) with *valid = false.
size_t sequence_length(std::string_view text, size_t i, bool* valid) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  *valid = true;
  if (lead < 0x80)
    return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xbf;  // allowed range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0)
      low = 0xa0;  // overlong
    if (lead == 0xed)
      high = 0x9f;  // surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0)
      low = 0x90;  // overlong
    if (lead == 0xf4)
      high = 0x8f;  // above U+10FFFF
  } else {
    *valid = false;
    return 1;
  }
  for (size_t k = 1; k < length; ++k) {
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xbf;
    if (i + k >= text.size() || byte(i + k) < lo || byte(i + k) > hi) {
      *valid = false;
      return k;
    }
  }
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    bool valid;
    i += sequence_length(text, i, &valid);
    if (!valid)
      return false;
  }
  return true;
}

std::string make_valid_utf8(std::string_view text) {
  if (is_valid_utf8(text))
    return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size();) {
    bool valid;
    const size_t length = sequence_length(text, i, &valid);
    if (valid) {
      out.append(text.substr(i, length));
    } else {
      out.append("\xef\xbf\xbd");
    }
    i += length;
  }
  return out;
}

}  // namespace document_internal
