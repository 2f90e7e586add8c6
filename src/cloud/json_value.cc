/*
 * Implements JsonObject and JsonValue. JsonObject keeps its entries in a vector in first-insertion
 * order, with an unordered_map from each key to its vector index for look-up. JsonValue's as_*
 * accessors hard-check the variant alternative before reading it. The get_* helpers instead return
 * nullopt or null for a missing key, a non-object or a wrong kind. Arrays and objects live in Box,
 * so copying a JsonValue copies the whole tree.
 */
#include "cloud/json_value.h"

#include "base/check.h"

namespace cloud {

// The base class offers no proxy, so a subclass that does not override this cannot be written.
std::optional<JsonValue> JsonConvertible::proxy_for_json() const {
  return std::nullopt;
}

JsonObject::JsonObject() = default;
JsonObject::JsonObject(const JsonObject& other) = default;
JsonObject::JsonObject(JsonObject&& other) noexcept = default;
JsonObject& JsonObject::operator=(const JsonObject& other) = default;
JsonObject& JsonObject::operator=(JsonObject&& other) noexcept = default;
JsonObject::~JsonObject() = default;

// Replacing an existing key keeps its position. For example, setting a, b, then a again leaves the
// order a, b, with the new value under a.
void JsonObject::set(const std::string& key, JsonValue value) {
  auto it = index_.find(key);
  if (it != index_.end()) {
    entries_[it->second].second = std::move(value);
    return;
  }
  // The index is stored before the push, so entries_.size() is the position the new entry will
  // take.
  index_.emplace(key, entries_.size());
  entries_.emplace_back(key, std::move(value));
}

const JsonValue* JsonObject::find(const std::string& key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &entries_[it->second].second;
}

bool JsonObject::remove(const std::string& key) {
  auto it = index_.find(key);
  if (it == index_.end())
    return false;
  // Erasing shifts every later entry down one slot, which makes their stored indices stale.
  // rebuild_index therefore recomputes the whole map, at a cost linear in the size.
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
  rebuild_index();
  return true;
}

void JsonObject::rebuild_index() {
  index_.clear();
  for (size_t i = 0; i < entries_.size(); ++i)
    index_.emplace(entries_[i].first, i);
}

// Keys are unique within each object, so equal sizes plus every key of a being found in b with an
// equal value means both hold the same set of pairs, in any order.
bool operator==(const JsonObject& a, const JsonObject& b) {
  if (a.size() != b.size())
    return false;
  for (const auto& [key, value] : a.entries_) {
    const JsonValue* other = b.find(key);
    if (!other || !(*other == value))
      return false;
  }
  return true;
}

JsonValue::JsonValue(JsonArray value) : value_(cloud_internal::Box<JsonArray>(std::move(value))) {}
JsonValue::JsonValue(JsonObject value)
    : value_(cloud_internal::Box<JsonObject>(std::move(value))) {}
// A null pointer becomes a null value, so a kForeign value always holds a non-null object and
// as_foreign may dereference it.
JsonValue::JsonValue(std::shared_ptr<const JsonConvertible> value) : value_(std::move(value)) {
  if (!std::get<std::shared_ptr<const JsonConvertible>>(value_))
    value_ = std::monostate();
}

bool JsonValue::as_bool() const {
  CV_CHECK(is_bool());
  return std::get<bool>(value_);
}

const DecimalNumber& JsonValue::as_number() const {
  CV_CHECK(is_number());
  return std::get<DecimalNumber>(value_);
}

const std::string& JsonValue::as_string() const {
  CV_CHECK(is_string());
  return std::get<std::string>(value_);
}

const JsonArray& JsonValue::as_array() const {
  CV_CHECK(is_array());
  return *std::get<cloud_internal::Box<JsonArray>>(value_);
}

JsonArray& JsonValue::as_array() {
  CV_CHECK(is_array());
  return *std::get<cloud_internal::Box<JsonArray>>(value_);
}

const JsonObject& JsonValue::as_object() const {
  CV_CHECK(is_object());
  return *std::get<cloud_internal::Box<JsonObject>>(value_);
}

JsonObject& JsonValue::as_object() {
  CV_CHECK(is_object());
  return *std::get<cloud_internal::Box<JsonObject>>(value_);
}

const JsonConvertible& JsonValue::as_foreign() const {
  CV_CHECK(kind() == Kind::kForeign);
  return *std::get<std::shared_ptr<const JsonConvertible>>(value_);
}

// Every typed get_* helper goes through this, so a non-object yields null or nullopt rather than
// failing the check.
const JsonValue* JsonValue::get(const std::string& key) const {
  return is_object() ? as_object().find(key) : nullptr;
}

std::optional<std::string> JsonValue::get_string(const std::string& key) const {
  const JsonValue* value = get(key);
  if (!value || !value->is_string())
    return std::nullopt;
  // Returns a copy of the string, not a reference into the object.
  return value->as_string();
}

std::optional<bool> JsonValue::get_bool(const std::string& key) const {
  const JsonValue* value = get(key);
  if (!value || !value->is_bool())
    return std::nullopt;
  return value->as_bool();
}

std::optional<DecimalNumber> JsonValue::get_number(const std::string& key) const {
  const JsonValue* value = get(key);
  if (!value || !value->is_number())
    return std::nullopt;
  return value->as_number();
}

const JsonObject* JsonValue::get_object(const std::string& key) const {
  const JsonValue* value = get(key);
  return value && value->is_object() ? &value->as_object() : nullptr;
}

const JsonArray* JsonValue::get_array(const std::string& key) const {
  const JsonValue* value = get(key);
  return value && value->is_array() ? &value->as_array() : nullptr;
}

bool operator==(const JsonValue& a, const JsonValue& b) {
  // Kinds are compared first, so the as_* calls in the switch never fail their checks.
  if (a.kind() != b.kind())
    return false;
  switch (a.kind()) {
    case JsonValue::Kind::kNull:
      return true;
    case JsonValue::Kind::kBool:
      return a.as_bool() == b.as_bool();
    case JsonValue::Kind::kNumber:
      return a.as_number() == b.as_number();
    case JsonValue::Kind::kString:
      return a.as_string() == b.as_string();
    case JsonValue::Kind::kArray:
      return a.as_array() == b.as_array();
    case JsonValue::Kind::kObject:
      return a.as_object() == b.as_object();
    case JsonValue::Kind::kForeign:
      // Foreign values are equal only when both refer to the very same object.
      return &a.as_foreign() == &b.as_foreign();
  }
  // Reached only when kind() is not one of the enumerators.
  return false;
}

}  // namespace cloud
