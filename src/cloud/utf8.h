#ifndef CLOUD_UTF8_H_
#define CLOUD_UTF8_H_

#include <string>
#include <string_view>

namespace cloud_internal {

// True when text is well-formed UTF-8: no stray continuation bytes, no
// overlong forms, no encoded surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 form of a code point (REQUIRES: at most U+10FFFF and not
// a surrogate).
void append_utf8(std::string* out, char32_t code_point);

}  // namespace cloud_internal

#endif  // CLOUD_UTF8_H_
