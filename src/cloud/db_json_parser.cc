/*
 * Parses JSON text into a JsonValue by recursive descent, moving a cursor through the caller's
 * buffer. fragmentWithString resets the trace and the depth and checks the input as a whole. It
 * then calls scan_value, which dispatches on the first character to the string, array, object,
 * literal or number scanner. The container scanners call scan_value again for each element and
 * count nesting through enter_container. Each failing level appends its own error after the inner
 * one, so a trace reads innermost first. objectWithString adds the rule that the top level must be
 * an array or an object.
 */
#include "cloud/db_json_parser.h"

#include <cstring>

#include "base/string_util.h"
#include "cloud/utf8.h"

namespace cloud {

namespace {

bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Returns -1 for a byte that is not a hex digit; scan_hex_quad tests for it.
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<JsonValue> DBJsonParser::fragmentWithString(std::optional<std::string_view> text) {
  // Each call starts with an empty trace, so errorTrace describes this call only.
  clearErrorTrace();
  if (!text) {
    addErrorWithCode(kDBJsonErrorNoInput, "Input was 'nil'");
    return std::nullopt;
  }
  std::string_view input = *text;
  // Input stops at the first NUL byte, so "[1]\0junk" parses as [1].
  const size_t nul = input.find('\0');
  if (nul != std::string_view::npos)
    input = input.substr(0, nul);
  if (input.size() > kMaxInputLength) {
    addErrorWithCode(kDBJsonErrorParse, "Input too long");
    return std::nullopt;
  }
  // Checked once up front, so the string scanner can copy runs of bytes without checking their
  // encoding.
  if (!cloud_internal::is_valid_utf8(input)) {
    addErrorWithCode(kDBJsonErrorParse, "Input is not valid UTF-8");
    return std::nullopt;
  }
  // Reset here so each parse counts nesting from zero, whatever a previous call left.
  depth_ = 0;
  cursor_ = input.data();
  end_ = input.data() + input.size();
  JsonValue value;
  if (!scan_value(&value))
    return std::nullopt;
  skip_whitespace();
  // Only whitespace may follow the value; "[1] x" fails with code 10.
  if (!at_end()) {
    addErrorWithCode(kDBJsonErrorGarbage, "Garbage after JSON");
    return std::nullopt;
  }
  return value;
}

std::optional<JsonValue> DBJsonParser::objectWithString(std::optional<std::string_view> text) {
  std::optional<JsonValue> value = fragmentWithString(text);
  // A valid scalar such as "42" is rejected with code 4, and the trace then holds only that error.
  if (value && !value->is_object() && !value->is_array()) {
    addErrorWithCode(kDBJsonErrorFragment, "Valid fragment, but not JSON");
    return std::nullopt;
  }
  return value;
}

void DBJsonParser::skip_whitespace() {
  while (!at_end()) {
    const unsigned char c = peek();
    // Skips six ASCII whitespace bytes: space, tab, line feed, vertical tab, form feed and
    // carriage return.
    if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r')
      return;
    ++cursor_;
  }
}

bool DBJsonParser::scan_value(JsonValue* out) {
  skip_whitespace();
  if (at_end()) {
    addErrorWithCode(kDBJsonErrorEndOfInput, "Unexpected end of string");
    return false;
  }
  const unsigned char c = peek();
  // The first character is consumed before dispatch, so every scanner reached here starts just
  // after it.
  ++cursor_;
  switch (c) {
    case '"': {
      std::string text;
      if (!scan_rest_of_string(&text))
        return false;
      *out = JsonValue(std::move(text));
      return true;
    }
    case '[':
      return scan_rest_of_array(out);
    case '{':
      return scan_rest_of_object(out);
    case 't':
      if (!scan_rest_of_literal("rue", "Expected 'true'"))
        return false;
      *out = JsonValue(true);
      return true;
    case 'f':
      if (!scan_rest_of_literal("alse", "Expected 'false'"))
        return false;
      *out = JsonValue(false);
      return true;
    case 'n':
      if (!scan_rest_of_literal("ull", "Expected 'null'"))
        return false;
      *out = JsonValue();
      return true;
    case '+':
      // A leading plus gets its own number error rather than the generic code 3.
      addErrorWithCode(kDBJsonErrorNumber, "Leading + disallowed in number");
      return false;
    default:
      if (c == '-' || is_digit(c)) {
        // Numbers are the exception: the cursor steps back so scan_number reads the sign or first
        // digit itself.
        --cursor_;
        return scan_number(out);
      }
      addErrorWithCode(kDBJsonErrorParse, "Unrecognised leading character");
      return false;
  }
}

bool DBJsonParser::scan_rest_of_literal(const char* rest, const char* message) {
  const size_t length = std::strlen(rest);
  // The length check comes first so memcmp never reads past the end; "tru" fails with "Expected
  // 'true'".
  if (static_cast<size_t>(end_ - cursor_) < length || std::memcmp(cursor_, rest, length) != 0) {
    addErrorWithCode(kDBJsonErrorParse, message);
    return false;
  }
  cursor_ += length;
  return true;
}

bool DBJsonParser::scan_rest_of_array(JsonValue* out) {
  // Each open container raises the depth; failing here adds code 7 and ends the parse.
  if (!enter_container())
    return false;
  JsonArray array;
  array.reserve(8);
  for (;;) {
    if (at_end()) {
      addErrorWithCode(kDBJsonErrorEndOfInput, "End of input while parsing array");
      return false;
    }
    skip_whitespace();
    if (peek() == ']') {
      ++cursor_;
      break;
    }
    JsonValue element;
    // The element's own error stays in the trace and this one is appended after it, so "[01]"
    // gives code 2 and then code 3.
    if (!scan_value(&element)) {
      addErrorWithCode(kDBJsonErrorParse, "Expected value while parsing array");
      return false;
    }
    array.push_back(std::move(element));
    skip_whitespace();
    // A missing comma is no error: the next element is simply read.
    if (peek() == ',') {
      ++cursor_;
      skip_whitespace();
      // A comma must be followed by another element; "[1,]" fails with code 9.
      if (peek() == ']') {
        addErrorWithCode(kDBJsonErrorTrailingComma, "Trailing comma disallowed in array");
        return false;
      }
    }
  }
  leave_container();
  *out = JsonValue(std::move(array));
  return true;
}

bool DBJsonParser::scan_rest_of_object(JsonValue* out) {
  if (!enter_container())
    return false;
  JsonObject object;
  for (;;) {
    if (at_end()) {
      addErrorWithCode(kDBJsonErrorEndOfInput, "End of input while parsing object");
      return false;
    }
    skip_whitespace();
    if (peek() == '}') {
      ++cursor_;
      break;
    }
    // Keys must be strings; "{1:2}" fails with code 3 at the 1.
    if (peek() != '"') {
      addErrorWithCode(kDBJsonErrorParse, "Object key string expected");
      return false;
    }
    ++cursor_;
    std::string key;
    if (!scan_rest_of_string(&key)) {
      addErrorWithCode(kDBJsonErrorParse, "Object key string expected");
      return false;
    }
    skip_whitespace();
    if (peek() != ':') {
      addErrorWithCode(kDBJsonErrorParse, "Expected ':' separating key and value");
      return false;
    }
    ++cursor_;
    JsonValue value;
    if (!scan_value(&value)) {
      // The key goes into the message, so {"a":} reports "Object value expected for key: a".
      addErrorWithCode(kDBJsonErrorParse, "Object value expected for key: " + key);
      return false;
    }
    object.set(key, std::move(value));
    skip_whitespace();
    if (peek() == ',') {
      ++cursor_;
      skip_whitespace();
      if (peek() == '}') {
        addErrorWithCode(kDBJsonErrorTrailingComma, "Trailing comma disallowed in object");
        return false;
      }
    }
  }
  leave_container();
  *out = JsonValue(std::move(object));
  return true;
}

bool DBJsonParser::scan_rest_of_string(std::string* out) {
  out->reserve(16);
  for (;;) {
    // run marks the start of the plain bytes, which are copied in one append once a quote, a
    // backslash or a control byte stops the loop.
    const char* run = cursor_;
    while (!at_end()) {
      const unsigned char c = peek();
      if (c == '"' || c == '\\' || c < 0x20)
        break;
      ++cursor_;
    }
    out->append(run, static_cast<size_t>(cursor_ - run));
    const unsigned char c = peek();
    if (c == '"' && !at_end()) {
      ++cursor_;
      return true;
    }
    // Raw bytes below 0x20 must be escaped; a literal tab inside a string gives "Unescaped control
    // character '0x9'".
    if (c < 0x20) {
      addErrorWithCode(kDBJsonErrorControl, string_format("Unescaped control character '0x%x'", c));
      return false;
    }
    // A backslash.
    ++cursor_;
    if (at_end()) {
      addErrorWithCode(kDBJsonErrorEndOfInput, "Unexpected EOF while parsing string");
      return false;
    }
    const unsigned char escaped = peek();
    ++cursor_;
    // Each JSON escape maps to its single byte. Any other escaped byte fails with code 8; "\x",
    // for example, reports '0x78'.
    switch (escaped) {
      case '"':
      case '\\':
      case '/':
        *out += static_cast<char>(escaped);
        break;
      case 'b':
        *out += '\b';
        break;
      case 'f':
        *out += '\f';
        break;
      case 'n':
        *out += '\n';
        break;
      case 'r':
        *out += '\r';
        break;
      case 't':
        *out += '\t';
        break;
      case 'u':
        if (!scan_unicode_escape(out)) {
          addErrorWithCode(kDBJsonErrorUnicode, "Broken unicode character");
          return false;
        }
        break;
      default:
        addErrorWithCode(kDBJsonErrorEscape,
                         string_format("Illegal escape sequence '0x%x'", escaped));
        return false;
    }
  }
}

bool DBJsonParser::scan_hex_quad(char32_t* unit) {
  char32_t value = 0;
  // Reads exactly four hex digits in either case, most significant first, so "00e9" gives 0xE9.
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_value(peek());
    if (digit < 0) {
      addErrorWithCode(kDBJsonErrorUnicode, "Missing hex digit in quad");
      return false;
    }
    ++cursor_;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  *unit = value;
  return true;
}

bool DBJsonParser::scan_unicode_escape(std::string* out) {
  char32_t high;
  if (!scan_hex_quad(&high)) {
    addErrorWithCode(kDBJsonErrorUnicode, "Missing hex quad");
    return false;
  }
  // Units outside the surrogate range D800 to DFFF are code points as they stand and are appended
  // as UTF-8.
  if (high < 0xD800 || high >= 0xE000) {
    cloud_internal::append_utf8(out, high);
    return true;
  }
  // DC00 to DFFF is a low surrogate, which cannot open a pair.
  if (high >= 0xDC00) {
    addErrorWithCode(kDBJsonErrorUnicode, "Invalid high character in surrogate pair");
    return false;
  }
  if (end_ - cursor_ < 2 || cursor_[0] != '\\' || cursor_[1] != 'u') {
    addErrorWithCode(kDBJsonErrorUnicode, "Missing low character in surrogate pair");
    return false;
  }
  cursor_ += 2;
  char32_t low;
  if (!scan_hex_quad(&low)) {
    addErrorWithCode(kDBJsonErrorUnicode, "Missing hex quad");
    return false;
  }
  if (low < 0xDC00 || low > 0xDFFF) {
    addErrorWithCode(kDBJsonErrorUnicode, "Invalid low surrogate char");
    return false;
  }
  cloud_internal::append_utf8(out, 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
  return true;
}

bool DBJsonParser::scan_number(JsonValue* out) {
  const char* start = cursor_;
  if (peek() == '-')
    ++cursor_;
  // A lone 0 may start the integer part, but "01" fails with code 2.
  if (peek() == '0') {
    ++cursor_;
    if (is_digit(peek())) {
      addErrorWithCode(kDBJsonErrorNumber, "Leading 0 disallowed in number");
      return false;
    }
  } else if (is_digit(peek())) {
    while (is_digit(peek()))
      ++cursor_;
  } else {
    // Reached when a minus is not followed by a digit, as in "-a".
    addErrorWithCode(kDBJsonErrorNumber, "No digits after initial minus");
    return false;
  }
  if (peek() == '.') {
    ++cursor_;
    if (!is_digit(peek())) {
      addErrorWithCode(kDBJsonErrorNumber, "No digits after decimal point");
      return false;
    }
    while (is_digit(peek()))
      ++cursor_;
  }
  // The exponent sign is optional: "1e5", "1E+5" and "1e-5" are accepted, but "1e" is not.
  if (peek() == 'e' || peek() == 'E') {
    ++cursor_;
    if (peek() == '+' || peek() == '-')
      ++cursor_;
    if (!is_digit(peek())) {
      addErrorWithCode(kDBJsonErrorNumber, "No digits after exponent");
      return false;
    }
    while (is_digit(peek()))
      ++cursor_;
  }
  // The whole matched span, from sign to last exponent digit, is handed to DecimalNumber as text,
  // so "-1.5e3" passes in exactly that form.
  std::optional<DecimalNumber> number =
      DecimalNumber::from_string(std::string_view(start, static_cast<size_t>(cursor_ - start)));
  if (!number) {
    addErrorWithCode(kDBJsonErrorNumber, "Failed creating decimal instance");
    return false;
  }
  *out = JsonValue(*number);
  return true;
}

}  // namespace cloud
