#ifndef CORVALANE_DOCUMENT_BENCHMARK_DOCUMENT_H_
#define CORVALANE_DOCUMENT_BENCHMARK_DOCUMENT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "corvalane/document/document.h"
#include "corvalane/document/processor_status_node.h"
#include "corvalane/document/section_node.h"
#include "corvalane/workload/workload_types.h"

// The result of one processor benchmark run (kind 0): its sections in run
// order, the overall single-core and multi-core scores (the sections' scores
// weighted by the section table, truncated), the overall multi-core rate, and
// a processor-status record that only files carry.
//
// The driver creates it, fills options, platform, metrics and sections, then
// calls calculate_scores(), generate_checksum() and recalculate_graphs() in
// that order. Bar widths, run times and rates are not covered by the
// checksum, so recalculating the widths keeps a stored checksum valid.
//
// Used by one thread at a time, as every document.
class BenchmarkDocument : public Document {
 public:
  BenchmarkDocument();

  // SHA-1 of the salt, the two scores, the browser, options, platform and
  // processor-status checksums (those present), then every metric's and
  // every section's.
  std::string checksum() const override;
  const NodeElement* elements() const override;

  int score() const override { return score_; }
  int multicore_score() const override { return multicore_score_; }
  double multicore_rate() const override { return multicore_rate_; }
  // The score of the first section with the id; 0 when none has it.
  int find_section_score(SectionType section) const override;
  // The best pass score of the whole document; 1 when none is above 0, so it
  // can divide.
  int find_maximum_score() const override;

  // Has every section compute its scores, then sums score x weight per
  // section (fused multiply-adds in double, the weights as the section table
  // gives them) and truncates the two score sums toward zero; the rate sum
  // is kept as it is.
  virtual void calculate_scores();
  // Sets every section's and every pass's graph_width to score x 100 / the
  // best pass score, truncated.
  virtual void recalculate_graphs();

  std::vector<SectionNode*> sections;                // owned, in run order
  ProcessorStatusNode* processor_status = nullptr;  // owned; files only

 protected:
  ~BenchmarkDocument() override;

 private:
  static const NodeElement s_elements[];

  int32_t score_ = 0;
  int32_t multicore_score_ = 0;
  double multicore_rate_ = 0.0;
};

#endif  // CORVALANE_DOCUMENT_BENCHMARK_DOCUMENT_H_
