#ifndef CORVALANE_WORKLOAD_SCORING_H_
#define CORVALANE_WORKLOAD_SCORING_H_

#include <cstdint>
#include <string>

#include "corvalane/workload/workload_types.h"

// Baseline rates, pass scores and rate texts. A pass that runs exactly as
// fast as its workload's baseline scores 2500.

// The baseline rate of a workload in its unit; 0.0 for an id without one
// (2009, 2012 and unknown ids).
double get_baseline(WorkloadType type);

// A double as a score: truncated toward zero (1234.999 gives 1234, -0.5
// gives 0), saturated at the 32-bit bounds, and 0 for not-a-number.
int32_t truncate_score(double value);

// Score and provisional bar width of one pass.
struct PassScore {
  int32_t score = -1;
  int32_t graph_width = -1;
};

// rate / baseline x 2500, truncated toward zero (saturating at the int32
// bounds; NaN gives 0), and its bar width: 100 above 25249, else score / 250,
// never below 0. A baseline of 0.0 gives -1 for both.
PassScore score_pass(double rate, double baseline);

// The text of a rate: e.g. "1.50 " + prefix_giga + unit_flops. The value is
// divided by 1024 (bytes per second) or 1000 (other units) at most four times
// while it is at least that base, then written with one decimal above 10 and
// two otherwise. Localised prefixes are read from the string table on the
// first call and kept; the unit text is read at every call.
std::string format_workload_rate(float rate, WorkloadUnit unit);

#endif  // CORVALANE_WORKLOAD_SCORING_H_
