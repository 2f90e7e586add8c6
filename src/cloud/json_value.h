#ifndef CLOUD_JSON_VALUE_H_
#define CLOUD_JSON_VALUE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "cloud/decimal_number.h"

namespace cloud_internal {

// Holds a T on the heap and copies it deeply, so a JsonValue stays small
// (containers are rare next to strings and numbers) yet behaves as a value.
template <typename T>
class Box {
 public:
  explicit Box(T value) : p_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : p_(std::make_unique<T>(*other.p_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other)
      p_ = std::make_unique<T>(*other.p_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;

  T& operator*() const { return *p_; }

 private:
  std::unique_ptr<T> p_;
};

}  // namespace cloud_internal

namespace cloud {

class JsonValue;

// An object that is no JSON value itself but may offer one to stand in its
// place when written (a date, a record). The writer asks for the proxy; an
// object without one cannot be written, and the writer's error names its
// type_name().
class JsonConvertible {
 public:
  virtual ~JsonConvertible() = default;
  virtual std::string type_name() const = 0;
  // The value to write instead; std::nullopt when the object offers none.
  virtual std::optional<JsonValue> proxy_for_json() const;
};

// The keys of a JSON object in the order they were first stored; storing an
// existing key replaces its value in place.
class JsonObject {
 public:
  using Entry = std::pair<std::string, JsonValue>;

  JsonObject();
  JsonObject(const JsonObject& other);
  JsonObject(JsonObject&& other) noexcept;
  JsonObject& operator=(const JsonObject& other);
  JsonObject& operator=(JsonObject&& other) noexcept;
  ~JsonObject();

  void set(const std::string& key, JsonValue value);
  // The value under key, or null when there is none.
  const JsonValue* find(const std::string& key) const;
  bool remove(const std::string& key);
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::vector<Entry>& entries() const { return entries_; }

  // Same keys with equal values, whatever their order.
  friend bool operator==(const JsonObject& a, const JsonObject& b);

 private:
  void rebuild_index();

  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t> index_;
};

using JsonArray = std::vector<JsonValue>;

// One JSON value: null, a boolean, a decimal number, a UTF-8 string, an array
// or an object, or (for writing only) a foreign object that may convert. A
// plain value: copies are deep, and any thread may use its own copies.
class JsonValue {
 public:
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject, kForeign };

  JsonValue() = default;  // null
  explicit JsonValue(bool value) : value_(value) {}
  explicit JsonValue(DecimalNumber value) : value_(value) {}
  explicit JsonValue(int64_t value) : value_(DecimalNumber(value)) {}
  explicit JsonValue(int value) : value_(DecimalNumber(int64_t{value})) {}
  explicit JsonValue(std::string value) : value_(std::move(value)) {}
  explicit JsonValue(const char* value) : value_(std::string(value)) {}
  explicit JsonValue(JsonArray value);
  explicit JsonValue(JsonObject value);
  explicit JsonValue(std::shared_ptr<const JsonConvertible> value);

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  bool is_null() const { return kind() == Kind::kNull; }
  bool is_bool() const { return kind() == Kind::kBool; }
  bool is_number() const { return kind() == Kind::kNumber; }
  bool is_string() const { return kind() == Kind::kString; }
  bool is_array() const { return kind() == Kind::kArray; }
  bool is_object() const { return kind() == Kind::kObject; }

  // REQUIRES: the value is of that kind (a hard check).
  bool as_bool() const;
  const DecimalNumber& as_number() const;
  const std::string& as_string() const;
  const JsonArray& as_array() const;
  JsonArray& as_array();
  const JsonObject& as_object() const;
  JsonObject& as_object();
  const JsonConvertible& as_foreign() const;

  // Typed look-ups in an object: std::nullopt (or null) when this is no
  // object, the key is missing or its value is of another kind.
  const JsonValue* get(const std::string& key) const;
  std::optional<std::string> get_string(const std::string& key) const;
  std::optional<bool> get_bool(const std::string& key) const;
  std::optional<DecimalNumber> get_number(const std::string& key) const;
  const JsonObject* get_object(const std::string& key) const;
  const JsonArray* get_array(const std::string& key) const;

  friend bool operator==(const JsonValue& a, const JsonValue& b);

 private:
  // The alternatives are in the order of Kind.
  std::variant<std::monostate,
               bool,
               DecimalNumber,
               std::string,
               cloud_internal::Box<JsonArray>,
               cloud_internal::Box<JsonObject>,
               std::shared_ptr<const JsonConvertible>>
      value_;
};

}  // namespace cloud

#endif  // CLOUD_JSON_VALUE_H_
