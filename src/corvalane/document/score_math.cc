/*
 * Computes a score's bar width as a percentage of a maximum, working in 64 bits so that value x
 * 100 cannot wrap before the division.
 */
#include "corvalane/document/score_math.h"

#include <limits>

#include "base/check.h"

namespace document_internal {

int32_t percent_of(int32_t value, int32_t maximum) {
  CV_CHECK(maximum != 0);
  // Value 2147483647 against maximum 1 gives 214748364700, which is clamped to INT32_MAX.
  const int64_t width = static_cast<int64_t>(value) * 100 / maximum;
  if (width > std::numeric_limits<int32_t>::max())
    return std::numeric_limits<int32_t>::max();
  if (width < std::numeric_limits<int32_t>::min())
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(width);
}

}  // namespace document_internal
