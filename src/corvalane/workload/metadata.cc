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

struct SectionRow {
  SectionType id;
  std::string name;
  double weight;
};

struct WorkloadRow {
  WorkloadType id;
  std::string name;
  WorkloadFactory factory;
};

// The factory of a workload whose constructor reads the size class itself.
template <typename T>
Workload* plain_factory(const WorkloadParameters* params, const WorkloadOptions* options) {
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

// In table order, which is not id order. A null factory stands for a
// workload not built yet.
//
// A new workload touches these tables as well: its WorkloadType enumerator
// (workload_types.h), its baseline rate (kBaselines in scoring.cc), its place
// in its section's run order (benchmark_driver.cc), and the inputs it reads
// from the asset archive, if any (assets/).
const WorkloadRow kWorkloads[] = {
    {kWorkloadAES, "AES", &AESWorkload::factory},
    {kWorkloadTwofish, "Twofish", &TwofishWorkload::factory},
    {kWorkloadSHA1, "SHA1", &SHA1Workload::factory},
    {kWorkloadSHA2, "SHA2", &SHA2Workload::factory},
    {kWorkloadBZip2Compress, "BZip2 Compress", &plain_factory<BZip2CompressWorkload>},
    {kWorkloadBZip2Decompress, "BZip2 Decompress", &plain_factory<BZip2DecompressWorkload>},
    {kWorkloadJPEGCompress, "JPEG Compress", &plain_factory<JPEGCompressWorkload>},
    {kWorkloadJPEGDecompress, "JPEG Decompress", &plain_factory<JPEGDecompressWorkload>},
    {kWorkloadPNGCompress, "PNG Compress", &plain_factory<PNGCompressWorkload>},
    {kWorkloadPNGDecompress, "PNG Decompress", &plain_factory<PNGDecompressWorkload>},
    {kWorkloadLua, "Lua", &LuaWorkload::factory},
    {kWorkloadDijkstra, "Dijkstra", &DijkstraWorkload::factory},
    {kWorkloadMandelbrot, "Mandelbrot", &MandelbrotWorkload::factory},
    {kWorkloadBlackScholes, "BlackScholes", &BlackScholesWorkload::factory},
    {kWorkloadSGEMM, "SGEMM", &GEMMWorkload<float>::factory},
    {kWorkloadDGEMM, "DGEMM", &GEMMWorkload<double>::factory},
    {kWorkloadSFFT, "SFFT", &FFT1DWorkload<float>::factory},
    {kWorkloadDFFT, "DFFT", &FFT1DWorkload<double>::factory},
    {kWorkloadNBody, "N-Body", &NBodyWorkload::factory},
    {kWorkloadSobel, "Sobel", &plain_factory<SobelWorkload>},
    {kWorkloadSharpen, "Sharpen Filter", &plain_factory<SharpenImageWorkload>},
    {kWorkloadBlur, "Blur Filter", &plain_factory<BlurImageWorkload>},
    {kWorkloadRaytrace, "Ray Trace", &RaytraceWorkload::factory},
    {kWorkloadBicubic, "Bicubic", &plain_factory<BicubicWorkload>},
    {kWorkloadStreamCopy, "Stream Copy", &StreamWorkload::factory},
    {kWorkloadStreamScale, "Stream Scale", &StreamWorkload::factory},
    {kWorkloadStreamAdd, "Stream Add", &StreamWorkload::factory},
    {kWorkloadStreamTriad, "Stream Triad", &StreamWorkload::factory},
    {static_cast<WorkloadType>(0), "", nullptr},
};

// Linear scans up to the id-0 row, which is never matched.
const WorkloadRow* find_workload(WorkloadType type) {
  for (const WorkloadRow* row = kWorkloads; row->id != 0; ++row) {
    if (row->id == type) return row;
  }
  return nullptr;
}

const SectionRow* find_section(SectionType type) {
  for (const SectionRow* row = kSections; row->id != 0; ++row) {
    if (row->id == type) return row;
  }
  return nullptr;
}

std::string localized(const char* key) {
  return StringTable::instance()->get_string(key);
}

}  // namespace

std::vector<WorkloadType> Metadata::workload_types() {
  std::vector<WorkloadType> types;
  for (const WorkloadRow* row = kWorkloads; row->id != 0; ++row) types.push_back(row->id);
  return types;
}

bool Metadata::has_workload(WorkloadType type) { return find_workload(type) != nullptr; }

std::string Metadata::workload_name(WorkloadType type) {
  const WorkloadRow* row = find_workload(type);
  return row ? row->name : "Unknown Benchmark";
}

WorkloadFactory Metadata::workload_factory(WorkloadType type) {
  const WorkloadRow* row = find_workload(type);
  return row ? row->factory : nullptr;
}

std::string Metadata::section_name(SectionType type) {
  const SectionRow* row = find_section(type);
  return row ? row->name : "Unknown Section";
}

double Metadata::section_weight(SectionType type) {
  const SectionRow* row = find_section(type);
  return row ? row->weight : -1.0;
}

std::string Metadata::l10n_section_name(SectionType type) {
  switch (type) {
    case kSectionInteger:
      return localized("document.section.integer");
    case kSectionFloatingPoint:
      return localized("document.section.floating");
    case kSectionMemory:
      return localized("document.section.memory");
  }
  CV_CHECK(false);
  return "";
}

std::string Metadata::section_description(SectionType type) {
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
