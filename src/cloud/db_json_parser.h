#ifndef CLOUD_DB_JSON_PARSER_H_
#define CLOUD_DB_JSON_PARSER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cloud/db_json_base.h"
#include "cloud/json_value.h"

namespace cloud {

// The client's strict JSON reader: no leading "+" or leading zeros in
// numbers, no trailing commas, no unescaped control characters in strings,
// nesting limited by maxDepth (512 by default). Numbers become decimal
// numbers. Every failure leaves a trace of errors, innermost first.
//
// Input must be UTF-8; it is read up to its first NUL byte, and text that is
// not well-formed UTF-8 fails with code 3. Input longer than kMaxInputLength
// fails with code 3 before anything is read, which bounds the memory a reply
// can make the reader take.
//
// Reusable: every call clears the trace and resets the depth and the cursor.
// One thread at a time.
class DBJsonParser : public DBJsonBase {
 public:
  static constexpr size_t kMaxInputLength = size_t{64} << 20;

  DBJsonParser() = default;

  // Any JSON value, or std::nullopt; std::nullopt as the input (the phone's
  // nil string) fails with code 12.
  std::optional<JsonValue> fragmentWithString(std::optional<std::string_view> text);
  // An object or an array; any other value fails with code 4.
  std::optional<JsonValue> objectWithString(std::optional<std::string_view> text);

 private:
  bool scan_value(JsonValue* out);
  bool scan_rest_of_array(JsonValue* out);
  bool scan_rest_of_object(JsonValue* out);
  bool scan_rest_of_string(std::string* out);
  bool scan_rest_of_literal(const char* rest, const char* message);
  bool scan_unicode_escape(std::string* out);
  bool scan_hex_quad(char32_t* unit);
  bool scan_number(JsonValue* out);
  void skip_whitespace();
  bool at_end() const { return cursor_ == end_; }
  // The byte at the cursor, 0 at the end of the input.
  unsigned char peek() const { return at_end() ? 0 : static_cast<unsigned char>(*cursor_); }

  const char* cursor_ = nullptr;
  const char* end_ = nullptr;
};

}  // namespace cloud

#endif  // CLOUD_DB_JSON_PARSER_H_
