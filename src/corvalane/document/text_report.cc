/*
 * Builds the plain-text report pieces that the benchmark, section and workload documents share.
 * These are fixed-width summary lines, a section's summary line and block, the report's order of
 * summary, system information and body, and the optional HTML wrapper. A section's summary line
 * decides for each pass, from the workloads' results, whether to print the score or "-".
 */
#include "corvalane/document/text_report.h"

#include <iomanip>
#include <locale>
#include <sstream>

#include "base/string_table.h"
#include "base/string_util.h"
#include "corvalane/document/html_escape.h"
#include "corvalane/workload/metadata.h"

namespace document_internal {

namespace {

// Looks up a string-table entry filled with one argument, empty by default.
std::string label(const char* key, const std::string& argument = std::string()) {
  return StringTable::instance()->get_string(key, argument, "", "", "");
}

}  // namespace

std::string summary_line(const std::string& label, int32_t score, int32_t multicore_score) {
  return summary_line(label, std::to_string(score), std::to_string(multicore_score));
}

std::string summary_line(const std::string& label,
                         const std::string& score,
                         const std::string& multicore_score) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  // setw applies to one output only, so it is set before each field: "Integer Score", 1234 and
  // 4321 give the label padded to 24, then "   1234   4321".
  out << "  " << std::left << std::setw(24) << label << std::right << std::setw(7) << score
      << std::setw(7) << multicore_score << "\n";
  return out.str();
}

bool pass_ran(const SectionNode& section, bool multicore) {
  for (const WorkloadNode* workload : section.workloads) {
    if (workload->ran_pass(multicore))
      return true;
  }
  return false;
}

std::string score_cell(bool ran, int32_t score) {
  return ran ? std::to_string(score) : "-";
}

std::string section_summary_line(const SectionNode& section) {
  // A section without any result shows its scores as they stand.
  const bool single = pass_ran(section, false);
  const bool multi = pass_ran(section, true);
  // When only the single-core pass ran this gives the score and "-"; when only the multi-core pass
  // ran, "-" and the multi-core score; when both or neither ran, both numbers.
  return summary_line(label("document.section.score", Metadata::section_name(section.id)),
                      score_cell(single || !multi, section.score),
                      score_cell(multi || !single, section.multicore_score));
}

std::string section_block(const SectionNode& section, float scale) {
  std::string out = label("document.title.performance", section.name) + "\n";
  for (const WorkloadNode* workload : section.workloads)
    out += workload->text(scale);
  return out + "\n";
}

std::string wrap_preformatted(const std::string& text, bool html_wrapper) {
  if (!html_wrapper)
    return text;
  return "<html>\n<head>\n</head>\n<body>\n<code><pre>\n" + escape_html(text) +
         "</pre></code>\n</body>\n</html>\n";
}

std::string summary_report(const std::string& text_metrics,
                           const std::string& body,
                           const std::string& summary,
                           bool summary_first) {
  const std::string titled_summary = label("document.title.summary") + "\n" + summary;
  std::string out;
  // With summary_first the summary comes first and an empty line separates it from the system
  // information; otherwise it follows the body directly.
  if (summary_first)
    out += titled_summary + "\n";
  out += label("sysinfo_title") + "\n" + text_metrics + "\n" + body;
  if (!summary_first)
    out += titled_summary;
  return out;
}

}  // namespace document_internal
