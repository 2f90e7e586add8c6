#include "corvalane/workload/metadata.h"

#include "base/check.h"
#include "base/string_table.h"
#include "corvalane/workload/blackscholes_workload.h"
#include "corvalane/workload/dijkstra_workload.h"
#include "corvalane/workload/lua_workload.h"
#include "corvalane/workload/mandelbrot_workload.h"
#include "corvalane/workload/raytrace_workload.h"
#include "corvalane/workload/stream_workload.h"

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
const WorkloadRow kWorkloads[] = {
    {kWorkloadAES, "AES", nullptr},
    {kWorkloadTwofish, "Twofish", nullptr},
    {kWorkloadSHA1, "SHA1", nullptr},
    {kWorkloadSHA2, "SHA2", nullptr},
    {kWorkloadBZip2Compress, "BZip2 Compress", nullptr},
    {kWorkloadBZip2Decompress, "BZip2 Decompress", nullptr},
    {kWorkloadJPEGCompress, "JPEG Compress", nullptr},
    {kWorkloadJPEGDecompress, "JPEG Decompress", nullptr},
    {kWorkloadPNGCompress, "PNG Compress", nullptr},
    {kWorkloadPNGDecompress, "PNG Decompress", nullptr},
    {kWorkloadLua, "Lua", &LuaWorkload::factory},
    {kWorkloadDijkstra, "Dijkstra", &DijkstraWorkload::factory},
    {kWorkloadMandelbrot, "Mandelbrot", &MandelbrotWorkload::factory},
    {kWorkloadBlackScholes, "BlackScholes", &BlackScholesWorkload::factory},
    {kWorkloadSGEMM, "SGEMM", nullptr},
    {kWorkloadDGEMM, "DGEMM", nullptr},
    {kWorkloadSFFT, "SFFT", nullptr},
    {kWorkloadDFFT, "DFFT", nullptr},
    {kWorkloadNBody, "N-Body", nullptr},
    {kWorkloadSobel, "Sobel", nullptr},
    {kWorkloadSharpen, "Sharpen Filter", nullptr},
    {kWorkloadBlur, "Blur Filter", nullptr},
    {kWorkloadRaytrace, "Ray Trace", &RaytraceWorkload::factory},
    {kWorkloadBicubic, "Bicubic", nullptr},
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
  return StringTable::instance()->get_string(key, "", "", "", "");
}

}  // namespace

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
