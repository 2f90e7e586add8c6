/*
 * Turns measured rates into scores and display text. score_pass scales a rate against a baseline
 * from get_baseline into a 2500-based score through truncate_score and derives the bar width.
 * format_workload_rate scales a rate by powers of 1000 or 1024 and appends localised prefix and
 * unit strings.
 */
#include "corvalane/workload/scoring.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/string_table.h"
#include "corvalane/workload/metadata.h"

namespace {

std::string localized(const char* key) {
  return StringTable::instance()->get_string(key);
}

// Null for a unit outside the switch; the rate text then ends after the prefix.
const char* unit_key(WorkloadUnit unit) {
  switch (unit) {
    case kWorkloadUnitFlops:
      return "unit_flops";
    case kWorkloadUnitBytesPerSecond:
      return "unit_bytes_second";
    case kWorkloadUnitAllocsPerSecond:
      return "unit_allocs_sec";
    case kWorkloadUnitPixelsPerSecond:
      return "unit_pixels_sec";
    case kWorkloadUnitNodesPerSecond:
      return "unit_nodes_sec";
    case kWorkloadUnitPairsPerSecond:
      return "unit_pairs_sec";
  }
  return nullptr;
}

}  // namespace

int32_t truncate_score(double value) {
  if (std::isnan(value))
    return 0;
  // The range tests come before the cast because converting an out-of-range double to int32_t is
  // undefined.
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(value);
}

double get_baseline(WorkloadType type) {
  return Metadata::workload_baseline(type);
}

PassScore score_pass(double rate, double baseline) {
  PassScore pass;
  if (baseline == 0.0)
    return pass;
  pass.score = truncate_score(rate / baseline * 2500.0);
  // A rate of 1.5 times the baseline scores 3750, width 15. A score of 25249 already gives 100 by
  // division, so both branches meet at 100.
  if (pass.score > 25249) {
    pass.graph_width = 100;
  } else {
    pass.graph_width = pass.score < 0 ? 0 : pass.score / 250;
  }
  return pass;
}

std::string format_workload_rate(float rate, WorkloadUnit unit) {
  // Built once; later changes of the string table do not reach it.
  static const std::array<std::string, 5> prefixes = {
      "", localized("prefix_kilo"), localized("prefix_mega"), localized("prefix_giga"),
      localized("prefix_tera")};

  const float divisor = unit == kWorkloadUnitBytesPerSecond ? 1024.0f : 1000.0f;
  float value = rate;
  int index = 0;
  // For example, 1.5e9 flops divides three times to 1.5 with index 3, giga. The cap at 4 keeps
  // index inside the five prefixes.
  while (value >= divisor && index < 4) {
    value /= divisor;
    ++index;
  }

  // to_chars is independent of the process locale.
  const double shown = value;
  char number[64];
  const auto written = std::to_chars(number, number + sizeof(number), shown,
                                     std::chars_format::fixed, shown > 10.0 ? 1 : 2);
  std::string text(number, written.ptr);
  text += ' ';
  text += prefixes[index];
  if (const char* key = unit_key(unit))
    text += localized(key);
  return text;
}
