#ifndef CORVALANE_DOCUMENT_SCORE_MATH_H_
#define CORVALANE_DOCUMENT_SCORE_MATH_H_

#include <cstdint>

namespace document_internal {

// value x 100 / maximum, truncated toward zero: the bar width of a score
// against the document's best. Worked in 64 bits, so it equals the 32-bit
// form wherever that did not overflow; a width beyond 32 bits saturates.
// REQUIRES: maximum != 0.
int32_t percent_of(int32_t value, int32_t maximum);

}  // namespace document_internal

#endif  // CORVALANE_DOCUMENT_SCORE_MATH_H_
