#include "platform/exception_text.h"

#include <new>

namespace platform {

std::string exception_text(const std::exception& e, std::string_view when_empty) {
  // bad_alloc's what() is the library's own words, not the user's.
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr)
    return "out of memory";
  return *e.what() != '\0' ? std::string(e.what()) : std::string(when_empty);
}

}  // namespace platform
