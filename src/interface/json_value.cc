/*
 * Implements `JsonValue`. A strict recursive-descent `Parser` reads one text into values. Arrays
 * and objects live behind `shared_ptr`, so copies share them until `set` or `push` copies before
 * writing. Readers never throw and fall back to static empty or null values. The writer emits
 * compact text, escaping characters so the output can sit inside a script, and writes numbers
 * either as integers or in shortest round-trip form.
 */
#include "interface/json_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace app {

namespace {

// These static empties are returned by reference from the readers, so the references they give
// stay valid for the whole program.
const std::string kEmptyString;
const JsonValue::Array kEmptyArray;
const JsonValue::Object kEmptyObject;
const JsonValue kNull;

// Encodes one code point as 1 to 4 bytes. For example, U+00E9 (233) is below 0x800, so it becomes
// 0xC0|(233>>6)=0xC3 followed by 0x80|(233&0x3F)=0xA9. The parser passes at most 0x10FFFF.
void append_utf8(std::string* out, uint32_t code) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Bytes are copied through unchanged except for the escaped characters; the input is not checked
// as UTF-8.
void dump_string(std::string_view text, std::string* out) {
  out->push_back('"');
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': *out += "\\\""; break;
      case '\\': *out += "\\\\"; break;
      case '\n': *out += "\\n"; break;
      case '\r': *out += "\\r"; break;
      case '\t': *out += "\\t"; break;
      case '<': *out += "\\u003c"; break;
      case '>': *out += "\\u003e"; break;
      case '&': *out += "\\u0026"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          *out += escaped;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
          // Line and paragraph separators end a line in older script parsers.
          *out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          // The two continuation bytes have already been written as part of the escape, so they
          // are skipped. The `i + 2 < size` test guarantees they exist.
          i += 2;
        } else {
          out->push_back(static_cast<char>(c));
        }
    }
  }
  out->push_back('"');
}

// A strict reader of one JSON text; nesting is bounded so hostile input
// cannot exhaust the stack.
class Parser {
 public:
  // Only a view is held, so the text must outlive the parser; `parse` keeps both within one call.
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<JsonValue> parse_document() {
    JsonValue value;
    if (!parse_value(&value, 0)) return std::nullopt;
    skip_space();
    // Text left over after the value fails the whole parse, so "1 2" or "{} x" gives nullopt.
    if (pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  // Depth grows by one for each array element or object member. A value deeper than 64 fails,
  // while an empty innermost container never calls `parse_value` and so adds no depth.
  static constexpr int kMaxDepth = 64;

  void skip_space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  // `substr` clamps at the end of the text, so a cut-off word such as "tru" compares unequal
  // without reading past the end.
  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool parse_value(JsonValue* out, int depth) {
    if (depth > kMaxDepth) return false;
    skip_space();
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    if (c == '{') return parse_object(out, depth);
    if (c == '[') return parse_array(out, depth);
    if (c == '"') {
      std::string s;
      if (!parse_string(&s)) return false;
      *out = JsonValue(std::move(s));
      return true;
    }
    // Literals match by prefix. A trailing letter, as in "truex", is caught afterwards by the
    // separator or trailing-text checks.
    if (literal("true")) { *out = JsonValue(true); return true; }
    if (literal("false")) { *out = JsonValue(false); return true; }
    if (literal("null")) { *out = JsonValue(); return true; }
    return parse_number(out);
  }

  // The scan accepts any run of digits, '.', 'e', 'E', '+' and '-', and then `strtod` must consume
  // all of it. So "1-2" fails because strtod stops at '-', and "1e400" fails because the result is
  // infinite. ".5" and a lone "-" fail the first-digit test.
  bool parse_number(JsonValue* out) {
    const size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    const size_t digits = pos_;
    while (pos_ < text_.size() && ((text_[pos_] >= '0' && text_[pos_] <= '9') || text_[pos_] == '.' ||
                                   text_[pos_] == 'e' || text_[pos_] == 'E' || text_[pos_] == '+' ||
                                   text_[pos_] == '-')) {
      ++pos_;
    }
    if (pos_ == digits || text_[digits] < '0' || text_[digits] > '9') return false;
    const std::string number(text_.substr(start, pos_ - start));
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || !std::isfinite(value)) return false;
    *out = JsonValue(value);
    return true;
  }

  // `pos_` moves even on failure, which is harmless because any failure ends the whole parse.
  bool parse_hex4(uint32_t* code) {
    if (pos_ + 4 > text_.size()) return false;
    *code = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[pos_++];
      *code <<= 4;
      if (h >= '0' && h <= '9') *code |= static_cast<uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') *code |= static_cast<uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') *code |= static_cast<uint32_t>(h - 'A' + 10);
      else return false;
    }
    return true;
  }

  bool parse_string(std::string* out) {
    // Precondition: `pos_` is on the opening quote, which every caller checks first.
    ++pos_;  // the opening quote
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      // Raw control characters inside a string are rejected; they must be escaped.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) return false;
      const char e = text_[pos_++];
      switch (e) {
        case '"': out->push_back('"'); break;
        case '\\': out->push_back('\\'); break;
        case '/': out->push_back('/'); break;
        case 'b': out->push_back('\b'); break;
        case 'f': out->push_back('\f'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case 'u': {
          uint32_t code = 0;
          if (!parse_hex4(&code)) return false;
          if (code >= 0xD800 && code < 0xDC00) {
            uint32_t low = 0;
            if (!literal("\\u") || !parse_hex4(&low) || low < 0xDC00 || low >= 0xE000) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code < 0xE000) {
            // A low surrogate with no high surrogate before it is rejected.
            return false;
          }
          append_utf8(out, code);
          break;
        }
        default:
          return false;
      }
    }
    // The text ended before the closing quote.
    return false;
  }

  bool parse_array(JsonValue* out, int depth) {
    ++pos_;
    JsonValue array = JsonValue::array();
    skip_space();
    // The empty array is handled before the loop. Inside the loop a value is required, so a
    // trailing comma as in "[1,]" fails when `parse_value` meets ']'.
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      *out = std::move(array);
      return true;
    }
    while (true) {
      JsonValue item;
      if (!parse_value(&item, depth + 1)) return false;
      array.push(std::move(item));
      skip_space();
      if (pos_ >= text_.size()) return false;
      if (text_[pos_] == ',') { ++pos_; continue; }
      if (text_[pos_] == ']') { ++pos_; *out = std::move(array); return true; }
      return false;
    }
  }

  bool parse_object(JsonValue* out, int depth) {
    ++pos_;
    JsonValue object = JsonValue::object();
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      *out = std::move(object);
      return true;
    }
    while (true) {
      skip_space();
      if (pos_ >= text_.size() || text_[pos_] != '"') return false;
      std::string key;
      if (!parse_string(&key)) return false;
      skip_space();
      if (pos_ >= text_.size() || text_[pos_] != ':') return false;
      ++pos_;
      JsonValue value;
      if (!parse_value(&value, depth + 1)) return false;
      // A repeated key overwrites the earlier one, so the last value wins. The new object is not
      // shared, so `set` makes no copy here.
      object.set(std::move(key), std::move(value));
      skip_space();
      if (pos_ >= text_.size()) return false;
      if (text_[pos_] == ',') { ++pos_; continue; }
      if (text_[pos_] == '}') { ++pos_; *out = std::move(object); return true; }
      return false;
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

// Containers are held through `shared_ptr`, so copying a `JsonValue` is cheap, and copies share
// storage until one of them is mutated.
JsonValue::JsonValue(Array value)
    : kind_(Kind::kArray), array_(std::make_shared<Array>(std::move(value))) {}

JsonValue::JsonValue(Object value)
    : kind_(Kind::kObject), object_(std::make_shared<Object>(std::move(value))) {}

JsonValue JsonValue::array(std::initializer_list<JsonValue> items) { return JsonValue(Array(items)); }

// Built with the map's range constructor, which keeps the first of any repeated names.
JsonValue JsonValue::object(std::initializer_list<std::pair<const std::string, JsonValue>> members) {
  return JsonValue(Object(members.begin(), members.end()));
}

std::optional<JsonValue> JsonValue::parse(std::string_view text) {
  return Parser(text).parse_document();
}

bool JsonValue::as_bool(bool fallback) const { return kind_ == Kind::kBool ? bool_ : fallback; }

double JsonValue::as_number(double fallback) const {
  return kind_ == Kind::kNumber ? number_ : fallback;
}

const std::string& JsonValue::as_string() const {
  return kind_ == Kind::kString ? string_ : kEmptyString;
}

const JsonValue::Array& JsonValue::items() const {
  return kind_ == Kind::kArray ? *array_ : kEmptyArray;
}

const JsonValue::Object& JsonValue::members() const {
  return kind_ == Kind::kObject ? *object_ : kEmptyObject;
}

// The transparent comparator `std::less<>` lets `find` take a `string_view` without building a
// `std::string`.
const JsonValue& JsonValue::operator[](std::string_view key) const {
  if (kind_ != Kind::kObject) return kNull;
  const auto it = object_->find(key);
  return it == object_->end() ? kNull : it->second;
}

bool JsonValue::has(std::string_view key) const {
  return kind_ == Kind::kObject && object_->find(key) != object_->end();
}

// A value of another kind is replaced entirely: the number 5 after set("a", 1) becomes {"a":1}.
// Shared storage is copied first, so other values sharing it keep the old members.
JsonValue& JsonValue::set(std::string key, JsonValue value) {
  if (kind_ != Kind::kObject) {
    *this = JsonValue(Object());
  } else if (object_.use_count() > 1) {
    object_ = std::make_shared<Object>(*object_);  // copy on write
  }
  (*object_)[std::move(key)] = std::move(value);
  return *this;
}

// Follows the same rules as `set`: another kind becomes a new array, and shared storage is copied
// before appending.
JsonValue& JsonValue::push(JsonValue value) {
  if (kind_ != Kind::kArray) {
    *this = JsonValue(Array());
  } else if (array_.use_count() > 1) {
    array_ = std::make_shared<Array>(*array_);
  }
  array_->push_back(std::move(value));
  return *this;
}

std::string JsonValue::dump() const {
  std::string out;
  dump_to(&out);
  return out;
}

void JsonValue::dump_to(std::string* out) const {
  switch (kind_) {
    case Kind::kNull: *out += "null"; break;
    case Kind::kBool: *out += bool_ ? "true" : "false"; break;
    // A non-finite value is written as null. An integral value below 1e15 in magnitude is printed
    // through int64, so 3.0 gives "3". 1e15 itself falls through to `to_chars` and is written as
    // "1e+15".
    case Kind::kNumber: {
      if (!std::isfinite(number_)) {
        *out += "null";
      } else if (number_ == std::floor(number_) && std::fabs(number_) < 1e15) {
        *out += std::to_string(static_cast<int64_t>(number_));
      } else {
        // 32 bytes hold the longest shortest-form text of a double.
        char text[32];
        // The shortest text that reads back as the same double.
        const auto result = std::to_chars(text, text + sizeof text, number_);
        out->append(text, result.ptr);
      }
      break;
    }
    case Kind::kString: dump_string(string_, out); break;
    case Kind::kArray: {
      out->push_back('[');
      bool first = true;
      for (const JsonValue& item : *array_) {
        if (!first) out->push_back(',');
        first = false;
        item.dump_to(out);
      }
      out->push_back(']');
      break;
    }
    case Kind::kObject: {
      out->push_back('{');
      bool first = true;
      // The map iterates in key order, so members appear sorted by the bytes of their names.
      for (const auto& [key, value] : *object_) {
        if (!first) out->push_back(',');
        first = false;
        dump_string(key, out);
        out->push_back(':');
        value.dump_to(out);
      }
      out->push_back('}');
      break;
    }
  }
}

// Values of different kinds are never equal, so the number 1 and the string "1" differ. Numbers
// compare with `==`, so NaN is not equal to itself. Arrays and objects compare element by element.
bool JsonValue::operator==(const JsonValue& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::kNull: return true;
    case Kind::kBool: return bool_ == other.bool_;
    case Kind::kNumber: return number_ == other.number_;
    case Kind::kString: return string_ == other.string_;
    case Kind::kArray: return *array_ == *other.array_;
    case Kind::kObject: return *object_ == *other.object_;
  }
  // Reached only if `kind_` holds none of the listed enumerators.
  return false;
}

}  // namespace app
