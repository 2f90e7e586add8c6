#ifndef BASE_CHECK_H_
#define BASE_CHECK_H_

#include "base/logging.h"

// Two kinds of checks, chosen per call site:
//
// CV_CHECK(expr): a hard check for conditions that memory safety rests on.
// When it fails it prints the expression, function, file and line to standard
// error and aborts, in every build type (NDEBUG does not remove it).
//
// CV_SOFT_CHECK(expr): an internal consistency check. When it fails it writes
// the FATAL record "Assert failed: <expr>. " and the caller carries on, usually
// with a fallback value. It evaluates to the condition's truth value so a
// caller can branch on it: `if (!CV_SOFT_CHECK(p)) return 0;`.
//
// CV_CHECK_MSG(expr, message) and CV_SOFT_CHECK_MSG(expr, message) do the
// same with `message` (a C string, which may be computed) standing in for the
// expression's text, for a condition whose code says less than its meaning:
//   CV_CHECK_MSG(registered != nullptr, "the image cache keeps what it took");

#define CV_CHECK(expr)           \
  ((expr) ? static_cast<void>(0) \
          : ::base::internal::check_failed(#expr, __func__, __FILE__, __LINE__))

#define CV_SOFT_CHECK(expr) \
  ::base::internal::soft_check(static_cast<bool>(expr), #expr, __FILE__, __LINE__)

#define CV_CHECK_MSG(expr, message) \
  ((expr) ? static_cast<void>(0)    \
          : ::base::internal::check_failed((message), __func__, __FILE__, __LINE__))

#define CV_SOFT_CHECK_MSG(expr, message) \
  ::base::internal::soft_check(static_cast<bool>(expr), (message), __FILE__, __LINE__)

namespace base::internal {

[[noreturn]] void check_failed(const char* expr, const char* function, const char* file, int line);

inline bool soft_check(bool ok, const char* expr, const char* file, int line) {
  if (!ok) {
    logging::LogMessage(file, line, logging::kFatal).stream() << "Assert failed: " << expr << ". ";
  }
  return ok;
}

}  // namespace base::internal

#endif  // BASE_CHECK_H_
