#ifndef CORVALANE_DOCUMENT_SCORE_MATH_H_
#define CORVALANE_DOCUMENT_SCORE_MATH_H_

#include <cstdint>

namespace internal {

// A double as a score: truncated toward zero (1234.999 gives 1234, -0.5
// gives 0), saturated at the 32-bit bounds, and 0 for not-a-number.
int32_t truncate_score(double value);

// value x 100 / maximum, truncated toward zero: the bar width of a score
// against the document's best. Worked in 64 bits, so it equals the 32-bit
// form wherever that did not overflow; a width beyond 32 bits saturates.
// REQUIRES: maximum != 0.
int32_t percent_of(int32_t value, int32_t maximum);

}  // namespace internal

#endif  // CORVALANE_DOCUMENT_SCORE_MATH_H_
