/*
 * Holds one processor benchmark run. calculate_scores() folds each section's scores into weighted
 * totals, and recalculate_graphs() sets bar widths against the best single pass score. checksum()
 * digests the totals and the child records behind a salt, so scores must be calculated before the
 * checksum is taken. Widths may be refreshed afterwards because the digest leaves them out. The
 * destructor releases the sections and the processor-status record, which the document owns.
 */
#include "corvalane/document/benchmark_document.h"

#include <cmath>

#include "corvalane/document/checksum_salts.h"
#include "corvalane/document/score_math.h"
#include "corvalane/document/text_report.h"
#include "corvalane/workload/scoring.h"
#include "corvalane/workload/metadata.h"

const NodeElement BenchmarkDocument::s_elements[] = {
    shared_element("version"),
    shared_element("build"),
    shared_element("commit"),
    shared_element("checksum"),
    node_element<&BenchmarkDocument::score_>("score"),
    node_element<&BenchmarkDocument::multicore_score_>("multicore_score"),
    node_element<&BenchmarkDocument::multicore_rate_>("multicore_rate"),
    shared_element("runtime"),
    shared_element("browser"),
    shared_element("options"),
    shared_element("platform"),
    node_element<&BenchmarkDocument::processor_status>("processor_status"),
    shared_element("metrics"),
    node_element<&BenchmarkDocument::sections>("sections"),
    shared_element("type"),
    {},
};

BenchmarkDocument::BenchmarkDocument() : Document(kBenchmarkDocument) {}

BenchmarkDocument::~BenchmarkDocument() {
  release_node_array(sections);
  // Cleared after release so the vector holds no pointers to released sections for the rest of
  // destruction.
  sections.clear();
  if (processor_status != nullptr)
    processor_status->release();
}

const NodeElement* BenchmarkDocument::elements() const {
  return s_elements;
}

int BenchmarkDocument::find_section_score(SectionType section) const {
  // The first match wins; a later section with the same id is never reached.
  for (const SectionNode* node : sections) {
    if (node->id == section)
      return node->score;
  }
  return 0;
}

int BenchmarkDocument::find_maximum_score() const {
  int maximum = 0;
  for (const SectionNode* section : sections) {
    for (const WorkloadNode* workload : section->workloads) {
      for (const WorkloadResultNode* result : workload->results) {
        if (result->score > maximum)
          maximum = result->score;
      }
    }
  }
  // Returning 1 rather than 0 keeps the width division safe; with every score 0, every width comes
  // out 0.
  return maximum == 0 ? 1 : maximum;
}

void BenchmarkDocument::calculate_scores() {
  double score = 0.0;
  double multicore_score = 0.0;
  double rate = 0.0;
  for (SectionNode* section : sections) {
    // Each section totals its own workloads before its scores are weighted here.
    section->calculate_scores();
    // 0.4 and 0.2 as single-precision values widened to double: users
    // compare these scores, so they are computed exactly this way.
    const double weight = Metadata::section_weight(section->id);
    score = std::fma(static_cast<double>(section->score), weight, score);
    multicore_score =
        std::fma(static_cast<double>(section->multicore_score), weight, multicore_score);
    rate = std::fma(section->multicore_rate, weight, rate);
  }
  // Only the two scores are truncated: a sum of 1534.8 is saved as 1534.
  score_ = truncate_score(score);
  multicore_score_ = truncate_score(multicore_score);
  multicore_rate_ = rate;
}

void BenchmarkDocument::recalculate_graphs() {
  const int maximum = find_maximum_score();
  for (SectionNode* section : sections) {
    // Widths are relative to the best single pass result, not the best section: maximum 2000 and
    // section score 1500 give 75.
    section->graph_width = document_internal::percent_of(section->score, maximum);
    for (WorkloadNode* workload : section->workloads) {
      for (WorkloadResultNode* result : workload->results) {
        result->graph_width = document_internal::percent_of(result->score, maximum);
      }
    }
  }
}

bool BenchmarkDocument::ran_pass(bool multicore) const {
  bool other = false;
  for (const SectionNode* section : sections) {
    // With only single-core results, ran_pass(true) finds no multi-core pass, sets other to true
    // and returns false; with no results at all, both calls return true.
    if (document_internal::pass_ran(*section, multicore))
      return true;
    other = other || document_internal::pass_ran(*section, !multicore);
  }
  // Without any result there is nothing to tell the passes by: the scores
  // are shown as they stand.
  return !other;
}

std::string BenchmarkDocument::checksum() const {
  // The append order is fixed: reordering the appends or covering another field changes every
  // digest, so stored checksums no longer match.
  std::string text = document_internal::kBenchmarkChecksumSalt;
  text += std::to_string(score_) + std::to_string(multicore_score_);
  if (const BrowserNode* node = browser())
    text += node->checksum();
  if (options != nullptr)
    text += options->checksum();
  if (platform != nullptr)
    text += platform->checksum();
  if (processor_status != nullptr)
    text += processor_status->checksum();
  for (const SystemNode* metric : metrics)
    text += metric->checksum();
  for (const SectionNode* section : sections)
    text += section->checksum();
  return sha1_hex_digest(text);
}
