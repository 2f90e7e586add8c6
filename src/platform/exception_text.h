#ifndef PLATFORM_EXCEPTION_TEXT_H_
#define PLATFORM_EXCEPTION_TEXT_H_

#include <exception>
#include <string>
#include <string_view>

namespace platform {

// What a caught failure says to the user: "out of memory" for
// std::bad_alloc, otherwise what(), or `when_empty` when what() is empty.
// Every catch that turns a failure into text comes here, so the words are
// changed in one place; each caller keeps its own `when_empty`.
std::string exception_text(const std::exception& e, std::string_view when_empty);

}  // namespace platform

#endif  // PLATFORM_EXCEPTION_TEXT_H_
