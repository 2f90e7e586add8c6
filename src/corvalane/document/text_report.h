#ifndef CORVALANE_DOCUMENT_TEXT_REPORT_H_
#define CORVALANE_DOCUMENT_TEXT_REPORT_H_

#include <cstdint>
#include <string>

#include "corvalane/document/section_node.h"

// Pieces the text reports of the benchmark, section and workload documents
// share.
namespace document_internal {

// "  <label, left-aligned in 24><score, right-aligned in 7><multi-core score,
// right-aligned in 7>\n"; a longer label or number is written whole.
std::string summary_line(const std::string& label, int32_t score, int32_t multicore_score);
// The same with the two cells given as text.
std::string summary_line(const std::string& label,
                         const std::string& score,
                         const std::string& multicore_score);

// Whether some workload of the section holds a result of the pass
// (WorkloadNode::ran_pass). A saved result's options do not say which passes
// ran, and its thread counts do not either: a one-thread run's multi-core
// pass has one thread.
bool pass_ran(const SectionNode& section, bool multicore);

// The score as text, or "-" for a pass that did not run, so it never reads
// as a score of 0.
std::string score_cell(bool ran, int32_t score);

// The summary line of a section, labelled with its unlocalised name; "-" for
// a pass the section has no result of.
std::string section_summary_line(const SectionNode& section);

// The section's performance title, its workloads' text blocks with bars
// against `scale`, and an empty line.
std::string section_block(const SectionNode& section, float scale);

// `text` as a preformatted HTML page when `html_wrapper` is set, else as it
// is. The report holds the result file's texts, so it is escaped inside the
// page.
std::string wrap_preformatted(const std::string& text, bool html_wrapper);

// A report of `body` (the sections' blocks) with the summary title and
// `summary` before or after it and the system information in between.
std::string summary_report(const std::string& text_metrics,
                           const std::string& body,
                           const std::string& summary,
                           bool summary_first);

}  // namespace document_internal

#endif  // CORVALANE_DOCUMENT_TEXT_REPORT_H_
