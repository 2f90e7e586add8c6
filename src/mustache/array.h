#ifndef MUSTACHE_ARRAY_H_
#define MUSTACHE_ARRAY_H_

#include <cstddef>
#include <string>
#include <vector>

#include "mustache/object.h"

namespace mustache {

// An ordered list of template values (tag 1). The array owns what it holds
// and deletes every non-null element, first to last, when it is destroyed.
class Array : public Object {
 public:
  Array() : Object(kArrayObject) {}
  ~Array() override;

  // Adds `value` at the end; the array takes it over.
  void append(Object* value) { values_.push_back(value); }

  // REQUIRES: index < size(). Not checked: callers compare with size() first.
  Object* get(size_t index) const { return values_[index]; }

  size_t size() const { return values_.size(); }

  // Each element's ono() followed by ", ", the last one included:
  // [1, 2] gives "1, 2, "; an empty array gives "".
  std::string ono() const override;

 private:
  std::vector<Object*> values_;
};

}  // namespace mustache

#endif  // MUSTACHE_ARRAY_H_
