#ifndef MUSTACHE_OBJECT_H_
#define MUSTACHE_OBJECT_H_

#include <cstdint>
#include <sstream>
#include <string>

namespace mustache {

// What a template value is; the renderer decides what to do with a value by
// this tag alone.
enum ObjectType : uint32_t {
  kValueObject = 0,
  kArrayObject = 1,
  kHashMapObject = 2,
};

// Base of every template value. A value belongs to the one array or map that
// holds it (or to whoever built the top map) and is deleted through this
// class's virtual destructor. Values are built, rendered and deleted on one
// thread; nothing here locks.
class Object {
 public:
  explicit Object(ObjectType type) : type_(type) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  ObjectType type() const { return type_; }

  // A diagnostic text of the value.
  virtual std::string ono() const = 0;

 private:
  const ObjectType type_;
};

namespace detail {

// Base of the scalar values (tag 0).
class Value : public Object {
 public:
  Value() : Object(kValueObject) {}

  // Writes the value to `out` in whatever formatting `out` has.
  virtual void render(std::ostringstream* out) const = 0;
};

}  // namespace detail

// One scalar of type T, written with the stream's own insertion for T:
// strings as they are (nothing escaped), integers in decimal, doubles in the
// default stream format (1234567.0 gives "1.23457e+06", 100.0 gives "100").
template <typename T>
class Value : public detail::Value {
 public:
  explicit Value(const T& value) : value_(value) {}

  const T& value() const { return value_; }

  std::string ono() const override {
    std::ostringstream out;
    out << value_;
    return out.str();
  }

  void render(std::ostringstream* out) const override { *out << value_; }

 private:
  const T value_;
};

}  // namespace mustache

#endif  // MUSTACHE_OBJECT_H_
