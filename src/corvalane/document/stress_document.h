#ifndef CORVALANE_DOCUMENT_STRESS_DOCUMENT_H_
#define CORVALANE_DOCUMENT_STRESS_DOCUMENT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "corvalane/document/document.h"

// One iteration of a stress run: its score and run time.
class StressResultNode : public Node {
 public:
  StressResultNode() = default;

  // The score in decimal; the run time is not covered.
  std::string checksum() const override;
  const NodeElement* elements() const override;
  std::string node_name() const override { return "result"; }

  int32_t score = 0;
  double runtime = 0.0;  // seconds

 protected:
  ~StressResultNode() override = default;

 private:
  static const NodeElement s_elements[];
};

// The result of a stress run (kind 1): an overall score and one result per
// iteration. It arrives whole as document text from the backend and is only
// parsed, never filled field by field. No browser, options or platform
// records: such members in a file are ignored. score() through the Document
// interface stays the base's "unavailable" one.
//
// Used by one thread at a time, as every document.
class StressDocument : public Document {
 public:
  StressDocument();

  // MD5 of the salt, the score, the metrics' and the results' checksums.
  // Run time, version, build, commit and type are not covered.
  std::string checksum() const override;
  const NodeElement* elements() const override;
  // The Document map plus the statistics of the iteration scores: "median",
  // "mean", "minimum", "maximum", "iterations" and "stddev". Without results
  // the first four are 0 and "stddev" is 0.
  mustache::HashMap* mustache_hash_map() const override;
  // The result page from "html/stress-phone.html.mustache", the same for
  // every layout: the map above with "html_style" "flat", every text
  // escaped. A missing template throws.
  std::string html(HTMLType type) const override;

  int32_t run_score = 0;                   // saved as "score"
  std::vector<StressResultNode*> results;  // owned, in run order

 protected:
  ~StressDocument() override;

 private:
  static const NodeElement s_elements[];
};

namespace document_internal {

// The middle element of the sorted values; for an even count the truncated
// mean of the two middle ones. 0 for no values.
int median(const std::vector<int>& values);
// The sample deviation from the truncated integer mean, in 32-bit wrapping
// arithmetic as saved results were scored: {2, 4, 4, 4, 5, 5, 7, 9} gives
// sqrt(32 / 7). No values give 0; one value gives NaN (0 / 0).
double standard_deviation(const std::vector<int>& values);

}  // namespace document_internal

#endif  // CORVALANE_DOCUMENT_STRESS_DOCUMENT_H_
