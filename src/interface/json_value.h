#ifndef INTERFACE_JSON_VALUE_H_
#define INTERFACE_JSON_VALUE_H_

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

// A JSON value the screens build their snapshots from and read their taps'
// arguments with: null, a boolean, a number, a string, an array or an object
// (members kept sorted by name, so a snapshot's text is stable).
//
//   JsonValue row = JsonValue::object({{"title", "Model"}, {"value", "x"}});
//   row.set("selected", true);
//   row.dump();  // {"selected":true,"title":"Model","value":"x"}
//
// A plain value type; one thread at a time.
class JsonValue {
 public:
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  using Array = std::vector<JsonValue>;
  using Object = std::map<std::string, JsonValue, std::less<>>;

  JsonValue() = default;
  JsonValue(std::nullptr_t) {}
  JsonValue(bool value) : kind_(Kind::kBool), bool_(value) {}
  JsonValue(int value) : kind_(Kind::kNumber), number_(value) {}
  JsonValue(int64_t value) : kind_(Kind::kNumber), number_(static_cast<double>(value)) {}
  JsonValue(uint64_t value) : kind_(Kind::kNumber), number_(static_cast<double>(value)) {}
  JsonValue(double value) : kind_(Kind::kNumber), number_(value) {}
  JsonValue(const char* value) : kind_(Kind::kString), string_(value) {}
  JsonValue(std::string value) : kind_(Kind::kString), string_(std::move(value)) {}
  JsonValue(std::string_view value) : kind_(Kind::kString), string_(value) {}
  JsonValue(Array value);
  JsonValue(Object value);

  static JsonValue array(std::initializer_list<JsonValue> items = {});
  static JsonValue object(std::initializer_list<std::pair<const std::string, JsonValue>> members = {});
  // std::nullopt when `text` is not one JSON value.
  static std::optional<JsonValue> parse(std::string_view text);

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::kNull; }
  bool is_object() const { return kind_ == Kind::kObject; }
  bool is_array() const { return kind_ == Kind::kArray; }
  bool is_string() const { return kind_ == Kind::kString; }
  bool is_number() const { return kind_ == Kind::kNumber; }

  // Readers that never throw: a value of another kind gives the fallback.
  bool as_bool(bool fallback = false) const;
  double as_number(double fallback = 0.0) const;
  const std::string& as_string() const;  // empty for a non-string
  const Array& items() const;            // empty for a non-array
  const Object& members() const;         // empty for a non-object
  // The member, or a null value when absent or this is not an object.
  const JsonValue& operator[](std::string_view key) const;
  bool has(std::string_view key) const;

  // Makes this an object (dropping another kind) and sets the member.
  JsonValue& set(std::string key, JsonValue value);
  // Makes this an array (dropping another kind) and appends.
  JsonValue& push(JsonValue value);

  // Compact text; strings escaped so the text is safe inside <script> too
  // ("<", ">", "&" and U+2028/U+2029 written as \u escapes).
  std::string dump() const;

  bool operator==(const JsonValue& other) const;

 private:
  void dump_to(std::string* out) const;

  Kind kind_ = Kind::kNull;
  bool bool_ = false;
  double number_ = 0.0;
  std::string string_;
  std::shared_ptr<Array> array_;
  std::shared_ptr<Object> object_;
};

}  // namespace app

#endif  // INTERFACE_JSON_VALUE_H_
