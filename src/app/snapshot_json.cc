/*
 * Implements a JSON value whose arrays and objects live in shared, copy-on-write storage. parse()
 * lets jansson build a tree, copies it into values through from_jansson with a nesting limit, then
 * frees the tree. The readers hand out references, so a value of the wrong kind gets a shared
 * static empty or null. set() and push() copy a container only while another value still shares
 * it, so copying a snapshot stays cheap until one copy changes. dump_to() writes the text
 * recursively, object members in map order.
 */
#include "app/snapshot_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <jansson.h>

namespace app {

namespace {

// Static empties the readers return by reference for a value of the wrong kind.
const std::string kEmptyString;
const SnapshotJson::Array kEmptyArray;
const SnapshotJson::Object kEmptyObject;
const SnapshotJson kNull;

void dump_string(std::string_view text, std::string* out) {
  out->push_back('"');
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so bytes from 0x80 up compare as positive and multi-byte UTF-8 passes through
    // untouched.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        *out += "\\\"";
        break;
      case '\\':
        *out += "\\\\";
        break;
      case '\n':
        *out += "\\n";
        break;
      case '\r':
        *out += "\\r";
        break;
      case '\t':
        *out += "\\t";
        break;
      case '<':
        *out += "\\u003c";
        break;
      case '>':
        *out += "\\u003e";
        break;
      case '&':
        *out += "\\u0026";
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          *out += escaped;
        } else if (c == 0xE2 && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
          // Line and paragraph separators end a line in older script parsers.
          *out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          // The two continuation bytes were consumed by the escape just written.
          i += 2;
        } else {
          // Copied as is; the bytes are not checked as UTF-8.
          out->push_back(static_cast<char>(c));
        }
    }
  }
  out->push_back('"');
}

// Copies a jansson tree into values, refusing nesting past kMaxDepth so a
// hostile text cannot make the recursive code that walks values run deep.
constexpr int kMaxDepth = 64;

// The root is depth 0, so a text nests at most 65 levels before parsing fails.
std::optional<SnapshotJson> from_jansson(json_t* json, int depth) {
  if (depth > kMaxDepth)
    return std::nullopt;
  switch (json_typeof(json)) {
    case JSON_OBJECT: {
      SnapshotJson object = SnapshotJson::object();
      const char* key;
      json_t* member;
      json_object_foreach(json, key, member) {
        std::optional<SnapshotJson> value = from_jansson(member, depth + 1);
        if (!value)
          return std::nullopt;
        // Members go into a sorted map, so their order in the text is not kept.
        object.set(key, std::move(*value));
      }
      return object;
    }
    case JSON_ARRAY: {
      SnapshotJson array = SnapshotJson::array();
      size_t index;
      json_t* item;
      json_array_foreach(json, index, item) {
        std::optional<SnapshotJson> value = from_jansson(item, depth + 1);
        if (!value)
          return std::nullopt;
        array.push(std::move(*value));
      }
      return array;
    }
    case JSON_STRING:
      // Uses the length, so a NUL inside a string, allowed by JSON_ALLOW_NUL in parse, survives.
      return SnapshotJson(std::string(json_string_value(json), json_string_length(json)));
    case JSON_INTEGER:
      // Converted to double like every number; with JSON_DECODE_INT_AS_REAL, parse's own texts
      // arrive as reals instead.
      return SnapshotJson(static_cast<double>(json_integer_value(json)));
    case JSON_REAL:
      return SnapshotJson(json_real_value(json));
    case JSON_TRUE:
      return SnapshotJson(true);
    case JSON_FALSE:
      return SnapshotJson(false);
    case JSON_NULL:
      return SnapshotJson();
  }
  // A jansson type not handled above fails the whole parse.
  return std::nullopt;
}

}  // namespace

SnapshotJson::SnapshotJson(Array value)
    : kind_(Kind::kArray), array_(std::make_shared<Array>(std::move(value))) {}

SnapshotJson::SnapshotJson(Object value)
    : kind_(Kind::kObject), object_(std::make_shared<Object>(std::move(value))) {}

SnapshotJson SnapshotJson::array(std::initializer_list<SnapshotJson> items) {
  return SnapshotJson(Array(items));
}

SnapshotJson SnapshotJson::object(
    std::initializer_list<std::pair<const std::string, SnapshotJson>> members) {
  return SnapshotJson(Object(members.begin(), members.end()));
}

std::optional<SnapshotJson> SnapshotJson::parse(std::string_view text) {
  // Any value at the top; integers as reals, as every number here is one.
  json_error_t error;
  // JSON_DECODE_ANY accepts a bare scalar such as 3 or "x" at the top, not only an object or
  // array.
  json_t* root = json_loadb(text.data(), text.size(),
                            JSON_DECODE_ANY | JSON_DECODE_INT_AS_REAL | JSON_ALLOW_NUL, &error);
  if (root == nullptr)
    return std::nullopt;
  std::optional<SnapshotJson> value = from_jansson(root, 0);
  // Freed whether or not the copy succeeded; values keep no pointer into jansson's tree.
  json_decref(root);
  return value;
}

bool SnapshotJson::as_bool(bool fallback) const {
  return kind_ == Kind::kBool ? bool_ : fallback;
}

double SnapshotJson::as_number(double fallback) const {
  return kind_ == Kind::kNumber ? number_ : fallback;
}

const std::string& SnapshotJson::as_string() const {
  return kind_ == Kind::kString ? string_ : kEmptyString;
}

const SnapshotJson::Array& SnapshotJson::items() const {
  return kind_ == Kind::kArray ? *array_ : kEmptyArray;
}

const SnapshotJson::Object& SnapshotJson::members() const {
  return kind_ == Kind::kObject ? *object_ : kEmptyObject;
}

const SnapshotJson& SnapshotJson::operator[](std::string_view key) const {
  if (kind_ != Kind::kObject)
    return kNull;
  // std::less<> in Object lets a string_view key be looked up without making a std::string.
  const auto it = object_->find(key);
  return it == object_->end() ? kNull : it->second;
}

bool SnapshotJson::has(std::string_view key) const {
  return kind_ == Kind::kObject && object_->find(key) != object_->end();
}

SnapshotJson& SnapshotJson::set(std::string key, SnapshotJson value) {
  // A value of another kind is replaced by an empty object, so the number 3 after set("a", 1) is
  // {"a":1}.
  if (kind_ != Kind::kObject) {
    *this = SnapshotJson(Object());
  } else if (object_.use_count() > 1) {
    object_ = std::make_shared<Object>(*object_);  // copy on write
  }
  (*object_)[std::move(key)] = std::move(value);
  return *this;
}

SnapshotJson& SnapshotJson::push(SnapshotJson value) {
  if (kind_ != Kind::kArray) {
    *this = SnapshotJson(Array());
  } else if (array_.use_count() > 1) {
    // Copy on write, as in set(): other values sharing this array keep the old items.
    array_ = std::make_shared<Array>(*array_);
  }
  array_->push_back(std::move(value));
  return *this;
}

std::string SnapshotJson::dump() const {
  std::string out;
  dump_to(&out);
  return out;
}

void SnapshotJson::dump_to(std::string* out) const {
  switch (kind_) {
    case Kind::kNull:
      *out += "null";
      break;
    case Kind::kBool:
      *out += bool_ ? "true" : "false";
      break;
    case Kind::kNumber: {
      // JSON has no NaN or infinity, so they are written as null.
      if (!std::isfinite(number_)) {
        *out += "null";
      } else if (number_ == std::floor(number_) && std::fabs(number_) < 1e15) {
        *out += std::to_string(static_cast<int64_t>(number_));
      } else {
        char text[32];
        // The shortest text that reads back as the same double.
        const auto result = std::to_chars(text, text + sizeof text, number_);
        // to_chars gives text with no terminator, so only up to result.ptr is appended; 0.5 gives
        // "0.5".
        out->append(text, result.ptr);
      }
      break;
    }
    case Kind::kString:
      dump_string(string_, out);
      break;
    case Kind::kArray: {
      out->push_back('[');
      bool first = true;
      for (const SnapshotJson& item : *array_) {
        if (!first)
          out->push_back(',');
        first = false;
        item.dump_to(out);
      }
      out->push_back(']');
      break;
    }
    case Kind::kObject: {
      out->push_back('{');
      bool first = true;
      for (const auto& [key, value] : *object_) {
        if (!first)
          out->push_back(',');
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

bool SnapshotJson::operator==(const SnapshotJson& other) const {
  // Kinds must match first, so the number 1 never equals true.
  if (kind_ != other.kind_)
    return false;
  switch (kind_) {
    case Kind::kNull:
      return true;
    case Kind::kBool:
      return bool_ == other.bool_;
    case Kind::kNumber:
      // Plain double comparison, so a NaN number never equals itself.
      return number_ == other.number_;
    case Kind::kString:
      return string_ == other.string_;
    case Kind::kArray:
      // Deep comparison; a value of kind kArray or kObject always holds its container, since only
      // the container constructors set those kinds.
      return *array_ == *other.array_;
    case Kind::kObject:
      return *object_ == *other.object_;
  }
  // Reached only for a Kind value outside the enumerators.
  return false;
}

}  // namespace app
