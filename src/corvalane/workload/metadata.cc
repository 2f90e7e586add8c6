/*
 * Holds fixed tables of the scored sections and of the workloads, each ending in a row with id 0,
 * and answers every Metadata query by a linear scan of one table. A lookup that misses returns a
 * default for that query (a name, null, 0.0, section 0 or -1.0) instead of failing. The localised
 * section name and description go through the string table and stop the program for an unknown
 * section.
 */
#include "corvalane/workload/metadata.h"

#include "base/check.h"
#include "base/string_table.h"
#include "corvalane/workload/aes_workload.h"
#include "corvalane/workload/blackscholes_workload.h"
#include "corvalane/workload/fft_workload.h"
#include "corvalane/workload/gemm_workload.h"
#include "corvalane/workload/mandelbrot_workload.h"
#include "corvalane/workload/sha_workload.h"
#include "corvalane/workload/nbody_workload.h"
#include "corvalane/workload/bicubic_workload.h"
#include "corvalane/workload/bzip2_workloads.h"
#include "corvalane/workload/codec_workloads.h"
#include "corvalane/workload/image_filter_workloads.h"
#include "corvalane/workload/sobel_workload.h"
#include "corvalane/workload/dijkstra_workload.h"
#include "corvalane/workload/lua_workload.h"
#include "corvalane/workload/raytrace_workload.h"
#include "corvalane/workload/stream_workload.h"
#include "corvalane/workload/twofish_workload.h"

namespace {

// One scored section: its id, its English name and the weight its score carries in the total.
struct SectionRow {
  SectionType id;
  std::string name;
  double weight;
};

// The section of a workload that is in none (Bicubic).
constexpr SectionType kNoSection = static_cast<SectionType>(0);

// One workload: its id, its English name, the factory that builds it and the section it is scored
// in.
struct WorkloadRow {
  WorkloadType id;
  std::string name;
  WorkloadFactory factory;
  SectionType section;
  // The rate that scores 2500, in the workload's unit; 0.0 for a workload
  // the benchmark does not score.
  double baseline;
};

// The factory of a workload whose constructor reads the size class itself.
template <typename T>
Workload* plain_factory(const WorkloadParameters* params, const WorkloadOptions* options) {
  // Never returns null, unlike the factories that check the size class first. A failure surfaces
  // from the constructor instead, as with the filter workloads' std::runtime_error.
  return new T(params, options);
}

// Scores depend on the weights being 0.4 and 0.2 rounded to single precision
// and widened, not the doubles nearest to 0.4 and 0.2.
const SectionRow kSections[] = {
    {kSectionInteger, "Integer", static_cast<double>(0.4f)},
    {kSectionFloatingPoint, "Floating Point", static_cast<double>(0.4f)},
    {kSectionMemory, "Memory", static_cast<double>(0.2f)},
    {static_cast<SectionType>(0), "", 0.0},
};

// In table order, which is not id order. Each row holds everything the
// benchmark knows of its workload: name, factory, section and baseline rate.
//
// A new workload is its files, its WorkloadType enumerator
// (workload_types.h), its row here, its place in the run order
// (benchmark_driver.cc) and the inputs it reads from the asset archive, if
// any (assets/).
const WorkloadRow kWorkloads[] = {
    {kWorkloadAES, "AES", &AESWorkload::factory, kSectionInteger, 2297304827.712579},
    {kWorkloadTwofish, "Twofish", &TwofishWorkload::factory, kSectionInteger, 147104771.2752039},
    {kWorkloadSHA1, "SHA1", &SHA1Workload::factory, kSectionInteger, 284535727.5317147},
    {kWorkloadSHA2, "SHA2", &SHA2Workload::factory, kSectionInteger, 113421232.21088956},
    {kWorkloadBZip2Compress, "BZip2 Compress", &plain_factory<BZip2CompressWorkload>,
     kSectionInteger, 10655380.829907415},
    {kWorkloadBZip2Decompress, "BZip2 Decompress", &plain_factory<BZip2DecompressWorkload>,
     kSectionInteger, 14207477.374253012},
    {kWorkloadJPEGCompress, "JPEG Compress", &plain_factory<JPEGCompressWorkload>, kSectionInteger,
     34828193.30901489},
    {kWorkloadJPEGDecompress, "JPEG Decompress", &plain_factory<JPEGDecompressWorkload>,
     kSectionInteger, 61799226.229028925},
    {kWorkloadPNGCompress, "PNG Compress", &plain_factory<PNGCompressWorkload>, kSectionInteger,
     1995970.1507709173},
    {kWorkloadPNGDecompress, "PNG Decompress", &plain_factory<PNGDecompressWorkload>,
     kSectionInteger, 28823191.43475692},
    {kWorkloadLua, "Lua", &LuaWorkload::factory, kSectionInteger, 2355476.4774805442},
    {kWorkloadDijkstra, "Dijkstra", &DijkstraWorkload::factory, kSectionInteger, 8971474.748035867},
    {kWorkloadMandelbrot, "Mandelbrot", &MandelbrotWorkload::factory, kSectionFloatingPoint,
     2561771045.08415},
    {kWorkloadBlackScholes, "BlackScholes", &BlackScholesWorkload::factory, kSectionFloatingPoint,
     11124707.579848604},
    {kWorkloadSGEMM, "SGEMM", &GEMMWorkload<float>::factory, kSectionFloatingPoint,
     7001462936.999326},
    {kWorkloadDGEMM, "DGEMM", &GEMMWorkload<double>::factory, kSectionFloatingPoint,
     3673032244.756834},
    {kWorkloadSFFT, "SFFT", &FFT1DWorkload<float>::factory, kSectionFloatingPoint,
     2635951419.4330635},
    {kWorkloadDFFT, "DFFT", &FFT1DWorkload<double>::factory, kSectionFloatingPoint,
     2276728468.11824},
    {kWorkloadNBody, "N-Body", &NBodyWorkload::factory, kSectionFloatingPoint, 927967.5877615509},
    {kWorkloadSobel, "Sobel", &plain_factory<SobelWorkload>, kSectionInteger, 90973382.70326369},
    {kWorkloadSharpen, "Sharpen Filter", &plain_factory<SharpenImageWorkload>,
     kSectionFloatingPoint, 1852822632.527193},
    {kWorkloadBlur, "Blur Filter", &plain_factory<BlurImageWorkload>, kSectionFloatingPoint,
     2382099498.994065},
    {kWorkloadRaytrace, "Ray Trace", &RaytraceWorkload::factory, kSectionFloatingPoint,
     2947755.511608884},
    {kWorkloadBicubic, "Bicubic", &plain_factory<BicubicWorkload>, kNoSection, 0.0},
    {kWorkloadStreamCopy, "Stream Copy", &StreamWorkload::factory, kSectionMemory,
     10709056870.933207},
    {kWorkloadStreamScale, "Stream Scale", &StreamWorkload::factory, kSectionMemory,
     10717018032.487293},
    {kWorkloadStreamAdd, "Stream Add", &StreamWorkload::factory, kSectionMemory,
     12138602680.677034},
    {kWorkloadStreamTriad, "Stream Triad", &StreamWorkload::factory, kSectionMemory,
     11796840626.258623},
    {static_cast<WorkloadType>(0), "", nullptr, kNoSection, 0.0},
};

// Linear scans up to the id-0 row, which is never matched.
const WorkloadRow* find_workload(WorkloadType type) {
  // The id-0 row stops the scan, so a lookup for id 0, or for any id not in the table, walks every
  // row and returns null.
  for (const WorkloadRow* row = kWorkloads; row->id != 0; ++row) {
    if (row->id == type)
      return row;
  }
  return nullptr;
}

const SectionRow* find_section(SectionType type) {
  // Uses the same sentinel scan over the three sections. kNoSection is 0, so a workload in no
  // section has no section row: section_weight(workload_section(kWorkloadBicubic)) is -1.0 and its
  // section name is "Unknown Section".
  for (const SectionRow* row = kSections; row->id != 0; ++row) {
    if (row->id == type)
      return row;
  }
  return nullptr;
}

std::string localized(const char* key) {
  // Looks the key up in the process-wide string table at each call; nothing is cached here.
  return StringTable::instance()->get_string(key);
}

}  // namespace

std::vector<WorkloadType> Metadata::workload_types() {
  std::vector<WorkloadType> types;
  // Stops before the sentinel, so the result has 28 entries, Bicubic included even though it is
  // scored in no section.
  for (const WorkloadRow* row = kWorkloads; row->id != 0; ++row)
    types.push_back(row->id);
  return types;
}

bool Metadata::has_workload(WorkloadType type) {
  return find_workload(type) != nullptr;
}

std::string Metadata::workload_name(WorkloadType type) {
  const WorkloadRow* row = find_workload(type);
  // The ternary converts the literal to std::string, and the row's name is copied, so callers may
  // keep the result.
  return row ? row->name : "Unknown Benchmark";
}

WorkloadFactory Metadata::workload_factory(WorkloadType type) {
  const WorkloadRow* row = find_workload(type);
  // The four Stream rows share StreamWorkload::factory, so a factory pointer alone does not tell
  // which Stream workload it came from.
  return row ? row->factory : nullptr;
}

SectionType Metadata::workload_section(WorkloadType type) {
  const WorkloadRow* row = find_workload(type);
  return row ? row->section : kNoSection;
}

double Metadata::workload_baseline(WorkloadType type) {
  const WorkloadRow* row = find_workload(type);
  // Bicubic's row stores 0.0 itself, so a 0.0 result does not on its own mean the id is missing.
  return row ? row->baseline : 0.0;
}

std::string Metadata::section_name(SectionType type) {
  const SectionRow* row = find_section(type);
  return row ? row->name : "Unknown Section";
}

double Metadata::section_weight(SectionType type) {
  const SectionRow* row = find_section(type);
  // The weights are 0.4f, 0.4f and 0.2f widened, so Integer returns 0.4000000059604645 rather than
  // 0.4. No real weight is -1.0, so that value marks a miss.
  return row ? row->weight : -1.0;
}

std::string Metadata::l10n_section_name(SectionType type) {
  // Only the three real sections have strings; section 0 and any unknown id fall through the
  // switch to the check.
  switch (type) {
    case kSectionInteger:
      return localized("document.section.integer");
    case kSectionFloatingPoint:
      return localized("document.section.floating");
    case kSectionMemory:
      return localized("document.section.memory");
  }
  // The return after the check only gives every path a value.
  CV_CHECK(false);
  return "";
}

std::string Metadata::section_description(SectionType type) {
  // Mirrors l10n_section_name, with the .description form of each key and the same check for any
  // other id.
  switch (type) {
    case kSectionInteger:
      return localized("document.section.integer.description");
    case kSectionFloatingPoint:
      return localized("document.section.floating.description");
    case kSectionMemory:
      return localized("document.section.memory.description");
  }
  CV_CHECK(false);
  return "";
}
