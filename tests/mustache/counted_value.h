#ifndef TESTS_MUSTACHE_COUNTED_VALUE_H_
#define TESTS_MUSTACHE_COUNTED_VALUE_H_

#include <string>
#include <vector>

#include "mustache/object.h"

namespace mustache {

// A scalar that records its own destruction, so tests can see which values a
// container deleted and in what order.
class CountedValue : public detail::Value {
 public:
  CountedValue(std::string name, std::vector<std::string>* deleted)
      : name_(std::move(name)), deleted_(deleted) {}
  ~CountedValue() override { deleted_->push_back(name_); }

  std::string ono() const override { return name_; }
  void render(std::ostringstream* out) const override { *out << name_; }

 private:
  std::string name_;
  std::vector<std::string>* deleted_;
};

}  // namespace mustache

#endif  // TESTS_MUSTACHE_COUNTED_VALUE_H_
