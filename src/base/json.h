#ifndef BASE_JSON_H_
#define BASE_JSON_H_

#include <cstddef>
#include <string>
#include <vector>

// jansson's value type; the wrappers keep the library out of their users' includes.
struct json_t;

// Typed, throwing read access to jansson values. Each wrapper owns exactly one
// reference to the value it points at (or none when empty): copying takes
// another reference, moving hands the reference over and leaves the source
// empty, destruction drops it. The counts are jansson's own, so a value tree
// and the wrappers on it belong to one thread at a time.
//
// Every failure is a std::runtime_error with a fixed message; nothing is
// logged. The callers decide whether to catch (the string table does not).
//
//   json::Object root = json::Object::parse(R"({"a": [1, "x"]})");
//   json::Array a = root.value("a").get<json::Array>();
//   int one = a.value(0).get<int>();                 // 1
//   a.value(2);  // throws "json_array_get() returned NULL for offset 2"

namespace json {

class Value;

namespace internal {

// The one counted reference shared by the three wrappers.
class Reference {
 public:
  // Takes a reference of its own to `json` (none for null); the caller keeps its own.
  explicit Reference(json_t* json);
  Reference(const Reference& other);
  Reference(Reference&& other) noexcept;
  Reference& operator=(const Reference& other);
  Reference& operator=(Reference&& other) noexcept;
  ~Reference();

  json_t* json() const { return json_; }

 protected:
  struct Adopt {};
  // Takes over the caller's reference instead of adding one.
  Reference(json_t* json, Adopt) : json_(json) {}

 private:
  json_t* json_;
};

}  // namespace internal

// A parsed document or a member that is an object. parse() also accepts a
// top-level array and wraps it all the same; keys() of it is then empty.
class Object : public internal::Reference {
 public:
  explicit Object(json_t* json) : Reference(json) {}

  // Throws "json_loads() error: <the library's text>" when `text` is not JSON.
  static Object parse(const std::string& text);

  // Member names in the library's iteration order (neither document order nor
  // sorted); empty for an empty wrapper or a value that is not an object.
  std::vector<std::string> keys() const;

  // Throws "json_object_get() returned NULL for key '<key>'" when the member is
  // missing (keys are case-sensitive) or the value is not an object.
  Value value(const std::string& key) const;

 private:
  Object(json_t* json, Adopt adopt) : Reference(json, adopt) {}
};

class Array : public internal::Reference {
 public:
  explicit Array(json_t* json) : Reference(json) {}

  // 0 for an empty wrapper or a value that is not an array.
  size_t size() const;

  // Throws "json_array_get() returned NULL for offset <index>" at or past the
  // end, or when the value is not an array.
  Value value(size_t index) const;
};

// One value of any kind, read with get<T>() for T in std::string, int,
// json::Object and json::Array. A kind mismatch (an empty wrapper never
// matches) throws "JSON value is not a string" / "... an integer" /
// "... an object" / "... an array". get<std::string>() accepts null as the
// empty text and stops at the first NUL byte; get<int>() accepts integers only
// (never reals) and keeps the low 32 bits of the 64-bit value.
class Value : public internal::Reference {
 public:
  explicit Value(json_t* json) : Reference(json) {}

  template <typename T>
  T get() const;
};

template <>
std::string Value::get<std::string>() const;
template <>
int Value::get<int>() const;
template <>
Object Value::get<Object>() const;
template <>
Array Value::get<Array>() const;

}  // namespace json

#endif  // BASE_JSON_H_
