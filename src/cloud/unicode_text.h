#ifndef CLOUD_UNICODE_TEXT_H_
#define CLOUD_UNICODE_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

// Unicode case mapping and normalisation of UTF-8 text (ICU underneath),
// independent of the process locale. Stateless; any thread may call them.

namespace cloud_internal {

// The full Unicode lower-case mapping ("STRASSE" to "strasse", "ÉTÉ" to
// "été"); std::nullopt when text is not UTF-8.
std::optional<std::string> unicode_lowercase(std::string_view text);

// Canonical composition (NFC): "e" followed by U+0301 becomes U+00E9;
// std::nullopt when text is not UTF-8.
std::optional<std::string> unicode_nfc(std::string_view text);

}  // namespace cloud_internal

#endif  // CLOUD_UNICODE_TEXT_H_
