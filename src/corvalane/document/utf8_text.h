#ifndef CORVALANE_DOCUMENT_UTF8_TEXT_H_
#define CORVALANE_DOCUMENT_UTF8_TEXT_H_

#include <string>
#include <string_view>

namespace document_internal {

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF), the same rule the JSON library applies.
bool is_valid_utf8(std::string_view text);

// `text` with each maximal ill-formed subsequence replaced by U+FFFD, so the
// JSON library accepts it: "a\xff" gives "a\xef\xbf\xbd". Valid text comes
// back unchanged.
std::string make_valid_utf8(std::string_view text);

}  // namespace document_internal

#endif  // CORVALANE_DOCUMENT_UTF8_TEXT_H_
