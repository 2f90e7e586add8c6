#ifndef CORVALANE_DOCUMENT_BENCHMARK_DOCUMENT_H_
#define CORVALANE_DOCUMENT_BENCHMARK_DOCUMENT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "corvalane/document/document.h"
#include "corvalane/document/processor_status_node.h"
#include "corvalane/document/section_node.h"
#include "corvalane/workload/workload_types.h"
#include "mustache/hash_map.h"

// Which score a comparison chart ranks by.
enum HTMLChartType : int32_t {
  kHTMLChartSingleCore = 0,
  kHTMLChartMultiCore = 1,
};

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
  // Whether the single-core (false) or multi-core (true) pass ran: some
  // workload holds a result of it (WorkloadNode::ran_pass), or no workload
  // holds any result. The renderings show "-" for the scores of a pass that
  // did not run, and its chart leaves this device out.
  bool ran_pass(bool multicore) const;

  // The report: system information, each section's workloads with bars
  // against the best result, and the score summary before or after them;
  // `html_wrapper` makes it a preformatted page (its text escaped).
  std::string text(bool html_wrapper, bool summary_first) const override;
  // One line per section, an empty line and the total line, each
  // "  <label, 24 wide><score, 7 wide><multi-core score, 7 wide>".
  std::string text_summary() const override;
  // The e-mail page, from "html/benchmark-email.html.mustache", with the
  // widths as they stand.
  std::string email_summary() const override;
  // The result page for the layout: "html/benchmark-phone.html.mustache" for
  // a phone, "html/benchmark.html.mustache" otherwise, with "form_factor"
  // and "border_style" set. Refreshes the graph widths first.
  //
  // The pages escape every text of the document (the engine escapes
  // nothing). They throw std::runtime_error when a template asset or, for
  // the charts, the device list is missing or malformed.
  std::string html(HTMLType type) const override;

  // min(value / maximum x 40, 40) bars "|", in single precision; none for a
  // negative or not-a-number quotient.
  virtual std::string text_graph(float value, float maximum) const;
  // Adds "this_device" (model "Your Device", the processor and frequency
  // metrics, the own score and its width) and "devices" (the comparison
  // list sorted by the chart's score, descending, each with its width) to
  // `map`. Widths are score x 100 / the greatest of all scores. The device
  // list is read from "compare/ios.json" on the first call and kept, sorted
  // as the last chart left it.
  virtual void chart_mustache_map(HTMLChartType type, mustache::HashMap* map) const;

  // Has every section compute its scores, then sums score x weight per
  // section (fused multiply-adds in double, the weights as the section table
  // gives them) and truncates the two score sums toward zero; the rate sum
  // is kept as it is.
  virtual void calculate_scores();
  // Sets every section's and every pass's graph_width to score x 100 / the
  // best pass score, truncated.
  virtual void recalculate_graphs();
  // The comparison chart page, "html/chart.html.mustache", titled
  // "Single-Core Comparison" or "Multi-Core Comparison".
  virtual std::string html_chart(HTMLChartType type) const;

  std::vector<SectionNode*> sections;               // owned, in run order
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
