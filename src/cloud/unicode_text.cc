/*
 * Lower-cases and NFC-normalises UTF-8 text with ICU. Each function checks that the bytes are
 * UTF-8, converts them to an ICU UnicodeString, applies the operation and converts back to UTF-8.
 */
#include "cloud/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "cloud/utf8.h"

namespace cloud_internal {

namespace {

std::string to_utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::optional<std::string> unicode_lowercase(std::string_view text) {
  // Checked first because ICU's UTF-8 conversion would silently replace bad bytes with U+FFFD.
  if (!is_valid_utf8(text))
    return std::nullopt;
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale: no Turkish dotless i or other tailoring.
  unicode.toLower(icu::Locale::getRoot());
  return to_utf8(unicode);
}

std::optional<std::string> unicode_nfc(std::string_view text) {
  if (!is_valid_utf8(text))
    return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // ICU owns this shared instance; it is never deleted here.
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status))
    return std::nullopt;
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::UnicodeString composed = nfc->normalize(unicode, status);
  if (U_FAILURE(status))
    return std::nullopt;
  return to_utf8(composed);
}

}  // namespace cloud_internal
