/*
 * Frees the array's elements and joins each element's ono() text, with a trailing separator.
 */
#include "mustache/array.h"

namespace mustache {

Array::~Array() {
  for (Object* value : values_)
    delete value;
}

std::string Array::ono() const {
  std::string text;
  for (const Object* value : values_) {
    if (value != nullptr)
      text += value->ono();
    text += ", ";
  }
  return text;
}

}  // namespace mustache
