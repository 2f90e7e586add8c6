#ifndef CORVALANE_DOCUMENT_THERMAL_DOCUMENT_H_
#define CORVALANE_DOCUMENT_THERMAL_DOCUMENT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "corvalane/document/document.h"

// One report of a thermal run: the processor's frequencies and how well the
// run kept its cycle time since the previous report.
class ThermalResultNode : public Node {
 public:
  ThermalResultNode() = default;

  // Always empty: nothing of a report is covered.
  std::string checksum() const override { return ""; }
  const NodeElement* elements() const override;
  std::string node_name() const override { return "result"; }
  // The Node map plus "timestamp_string", the time as "hh:mm:ss".
  mustache::HashMap* mustache_hash_map() const override;

  double timestamp = 0.0;  // seconds since the run started
  uint64_t frequency = 0;  // highest of frequencies / 1,000,000 (MHz for Hz)
  int32_t core = -1;       // first core at that frequency; -1 when none was read
  std::string core_type;
  std::vector<uint64_t> frequencies;  // one per core
  double runtime_target = 0.0;        // cycle period aimed at, seconds
  double runtime_mean = 0.0;          // measured cycle times since the last report
  double runtime_stddev = 0.0;
  int32_t iterations = 0;  // iterations the report covers; not saved

 protected:
  ~ThermalResultNode() override = default;

 private:
  static const NodeElement s_elements[];
};

// The result of a thermal run (kind 5): a report every few seconds and the
// run's total time. No browser, options or platform records.
//
// Its checksum is the MD5 of nothing, a constant: a thermal result is
// genuine exactly when it stores that constant, and nothing it holds can be
// checked, so its renderings say so instead of calling it genuine.
//
// Used by one thread at a time, as every document.
class ThermalDocument : public Document {
 public:
  ThermalDocument();

  std::string checksum() const override;
  // False: the checksum is the same for every thermal result.
  bool checksum_covers_contents() const override { return false; }
  const NodeElement* elements() const override;
  // The reports as comma-separated lines under a header of localised
  // headings; the per-core columns of the header follow the first report.
  std::string csv() const override;
  // The Document map plus "runtime_string", the run time as "hh:mm:ss".
  mustache::HashMap* mustache_hash_map() const override;
  // The result page from "html/thermal-phone.html.mustache", the same for
  // every layout: the Document map with "html_style" "flat", every text
  // escaped. A missing template throws.
  std::string html(HTMLType type) const override;

  std::vector<ThermalResultNode*> results;  // owned, in the order taken
  // Saved as "runtime"; the Document run time stays 0 for this kind.
  double thermal_runtime = 0.0;  // seconds
  int64_t iterations = 0;        // of the whole run; not saved

 protected:
  ~ThermalDocument() override;

 private:
  static const NodeElement s_elements[];
};

#endif  // CORVALANE_DOCUMENT_THERMAL_DOCUMENT_H_
