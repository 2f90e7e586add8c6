/*
 * Wraps jansson values in reference-counted handles and reads them by kind. Reference holds one
 * jansson reference and Object, Array and Value reuse it; each accessor returns a new wrapper that
 * takes its own reference to the borrowed child, so the child stays alive after the parent wrapper
 * is destroyed. parse() is the only place a tree is created, and every failed lookup or kind check
 * throws rather than returning an empty wrapper.
 */
#include "base/json.h"

#include <jansson.h>

#include <cstdint>
#include <stdexcept>
#include <utility>

namespace json {

namespace internal {

Reference::Reference(json_t* json) : json_(json) {
  if (json_)
    json_incref(json_);
}

Reference::Reference(const Reference& other) : Reference(other.json_) {}

// Leaves other empty so its destructor drops nothing; the count is unchanged by the move.
Reference::Reference(Reference&& other) noexcept : json_(std::exchange(other.json_, nullptr)) {}

Reference& Reference::operator=(const Reference& other) {
  // Take the new reference first so that self-assignment never frees the value.
  json_t* old = std::exchange(json_, other.json_);
  if (json_)
    json_incref(json_);
  if (old)
    json_decref(old);
  return *this;
}

Reference& Reference::operator=(Reference&& other) noexcept {
  if (this != &other) {
    json_t* old = std::exchange(json_, std::exchange(other.json_, nullptr));
    if (old)
      json_decref(old);
  }
  return *this;
}

Reference::~Reference() {
  if (json_)
    json_decref(json_);
}

}  // namespace internal

Object Object::parse(const std::string& text) {
  json_error_t error;
  // json_loads returns a new reference owned by the caller, so it is adopted rather than counted a
  // second time, which would leave one count that is never released.
  json_t* root = json_loads(text.c_str(), 0, &error);
  if (!root)
    throw std::runtime_error(std::string("json_loads() error: ") + error.text);
  return Object(root, Adopt());
}

std::vector<std::string> Object::keys() const {
  std::vector<std::string> names;
  if (!json_is_object(json()))
    return names;
  names.reserve(json_object_size(json()));
  // Keys are copied into std::string because the iterator's key pointer belongs to the object.
  for (void* it = json_object_iter(json()); it; it = json_object_iter_next(json(), it)) {
    names.emplace_back(json_object_iter_key(it));
  }
  return names;
}

Value Object::value(const std::string& key) const {
  // json_object_get returns a borrowed reference (NULL for a non-object or a missing key), so the
  // Value built from it takes a reference of its own.
  json_t* member = json_object_get(json(), key.c_str());
  if (!member)
    throw std::runtime_error("json_object_get() returned NULL for key '" + key + "'");
  return Value(member);
}

size_t Array::size() const {
  return json_array_size(json());
}

Value Array::value(size_t index) const {
  json_t* element = json_array_get(json(), index);
  if (!element) {
    throw std::runtime_error("json_array_get() returned NULL for offset " + std::to_string(index));
  }
  return Value(element);
}

template <>
std::string Value::get<std::string>() const {
  if (json_is_null(json()))
    return std::string();
  if (!json_is_string(json()))
    throw std::runtime_error("JSON value is not a string");
  return std::string(json_string_value(json()));
}

template <>
int Value::get<int>() const {
  if (!json_is_integer(json()))
    throw std::runtime_error("JSON value is not an integer");
  // Conversion to a narrower type is modular (two's complement) since C++20.
  return static_cast<int>(static_cast<uint32_t>(json_integer_value(json())));
}

template <>
Object Value::get<Object>() const {
  if (!json_is_object(json()))
    throw std::runtime_error("JSON value is not an object");
  // Object(json()) adds a reference, so the returned wrapper and this Value each hold one.
  return Object(json());
}

template <>
Array Value::get<Array>() const {
  if (!json_is_array(json()))
    throw std::runtime_error("JSON value is not an array");
  return Array(json());
}

}  // namespace json
