#include "corvalane/workload/scoring.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/string_table.h"

namespace {

struct Baseline {
  WorkloadType id;
  double rate;
};

// The rate that scores 2500, in the workload's unit. Ended by the id-0 row,
// whose rate is what an unknown id gets. A new workload adds its row here.
constexpr Baseline kBaselines[] = {
    {kWorkloadAES, 2297304827.712579},
    {kWorkloadTwofish, 147104771.2752039},
    {kWorkloadSHA1, 284535727.5317147},
    {kWorkloadSHA2, 113421232.21088956},
    {kWorkloadBZip2Compress, 10655380.829907415},
    {kWorkloadBZip2Decompress, 14207477.374253012},
    {kWorkloadJPEGCompress, 34828193.30901489},
    {kWorkloadJPEGDecompress, 61799226.229028925},
    {kWorkloadPNGCompress, 1995970.1507709173},
    {kWorkloadPNGDecompress, 28823191.43475692},
    {kWorkloadSobel, 90973382.70326369},
    {kWorkloadLua, 2355476.4774805442},
    {kWorkloadDijkstra, 8971474.748035867},
    {kWorkloadBlackScholes, 11124707.579848604},
    {kWorkloadMandelbrot, 2561771045.08415},
    {kWorkloadSharpen, 1852822632.527193},
    {kWorkloadBlur, 2382099498.994065},
    {kWorkloadSGEMM, 7001462936.999326},
    {kWorkloadDGEMM, 3673032244.756834},
    {kWorkloadSFFT, 2635951419.4330635},
    {kWorkloadDFFT, 2276728468.11824},
    {kWorkloadNBody, 927967.5877615509},
    {kWorkloadRaytrace, 2947755.511608884},
    {kWorkloadStreamCopy, 10709056870.933207},
    {kWorkloadStreamScale, 10717018032.487293},
    {kWorkloadStreamAdd, 12138602680.677034},
    {kWorkloadStreamTriad, 11796840626.258623},
    {static_cast<WorkloadType>(0), 0.0},
};

std::string localized(const char* key) { return StringTable::instance()->get_string(key); }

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
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(value);
}

double get_baseline(WorkloadType type) {
  const Baseline* row = kBaselines;
  while (row->id != type && row->id != 0) ++row;
  return row->rate;
}

PassScore score_pass(double rate, double baseline) {
  PassScore pass;
  if (baseline == 0.0) return pass;
  pass.score = truncate_score(rate / baseline * 2500.0);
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
  if (const char* key = unit_key(unit)) text += localized(key);
  return text;
}
