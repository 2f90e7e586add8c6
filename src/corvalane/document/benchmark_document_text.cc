// The benchmark document's text renderings: the report, its summary and a
// text bar.

#include <cmath>

#include "base/string_table.h"
#include "corvalane/document/benchmark_document.h"
#include "corvalane/document/text_report.h"

namespace {

constexpr unsigned kTextGraphLength = 40;

}  // namespace

std::string BenchmarkDocument::text(bool html_wrapper, bool summary_first) const {
  const float scale = static_cast<float>(find_maximum_score());
  std::string body;
  for (const SectionNode* section : sections)
    body += document_internal::section_block(*section, scale);
  return document_internal::wrap_preformatted(
      document_internal::summary_report(text_metrics(), body, text_summary(), summary_first),
      html_wrapper);
}

std::string BenchmarkDocument::text_summary() const {
  std::string out;
  for (const SectionNode* section : sections)
    out += document_internal::section_summary_line(*section);
  const std::string total =
      StringTable::instance()->get_string("document.header.corvalane.score", "", "", "", "");
  return out + "\n" +
         document_internal::summary_line(
             total, document_internal::score_cell(ran_pass(false), score_),
             document_internal::score_cell(ran_pass(true), multicore_score_));
}

std::string BenchmarkDocument::text_graph(float value, float maximum) const {
  // In single precision, as the bars of the other reports; a negative or
  // not-a-number quotient draws nothing.
  const float n = value / maximum * 40.0f;
  if (!(n >= 1.0f))
    return "";
  const unsigned bars =
      n >= static_cast<float>(kTextGraphLength) ? kTextGraphLength : static_cast<unsigned>(n);
  return std::string(bars, '|');
}
