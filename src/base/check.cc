/*
 * Reports a failed hard check on standard error and ends the process.
 */
#include "base/check.h"

#include <cstdio>
#include <cstdlib>

namespace base::internal {

void check_failed(const char* expr, const char* function, const char* file, int line) {
  std::fprintf(stderr, "Check failed: (%s), function %s, file %s, line %d.\n", expr, function, file,
               line);
  // Flushed first, since abort() ends the process at once.
  std::fflush(stderr);
  std::abort();
}

}  // namespace base::internal
