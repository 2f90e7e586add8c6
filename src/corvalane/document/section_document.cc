#include "corvalane/document/section_document.h"

#include <iomanip>
#include <locale>
#include <sstream>

#include "base/string_table.h"
#include "corvalane/document/checksum_salts.h"
#include "corvalane/workload/metadata.h"

const NodeElement SectionDocument::s_elements[] = {
    shared_element("version"),
    shared_element("build"),
    shared_element("commit"),
    shared_element("checksum"),
    shared_element("options"),
    shared_element("metrics"),
    shared_element("runtime"),
    shared_element("type"),
    node_element<&SectionDocument::section>("section"),
    {},
};

SectionDocument::SectionDocument() : Document(kSectionDocument) {}

SectionDocument::~SectionDocument() {
  if (section != nullptr) section->release();
}

const NodeElement* SectionDocument::elements() const { return s_elements; }

std::string SectionDocument::checksum() const {
  std::string text = internal::kSectionChecksumSalt;
  if (options != nullptr) text += options->checksum();
  for (const SystemNode* metric : metrics) text += metric->checksum();
  if (section != nullptr) text += section->checksum();
  return sha1_hex_digest(text);
}

int SectionDocument::find_maximum_score() const {
  int maximum = 0;
  if (section != nullptr) {
    for (const WorkloadNode* workload : section->workloads) {
      for (const WorkloadResultNode* result : workload->results) {
        if (result->score > maximum) maximum = result->score;
      }
    }
  }
  return maximum == 0 ? 1 : maximum;
}

std::string SectionDocument::text_summary() const {
  if (section == nullptr) return "";
  std::ostringstream out;
  out.imbue(std::locale::classic());
  const std::string label = StringTable::instance()->get_string(
      "document.section.score", Metadata::section_name(section->id), "", "", "");
  out << "  " << std::left << std::setw(24) << label << std::right << std::setw(7) << section->score
      << std::setw(7) << section->multicore_score << "\n";
  return out.str();
}

std::string SectionDocument::text(bool html_wrapper, bool summary_first) const {
  const StringTable* strings = StringTable::instance();
  const float scale = static_cast<float>(find_maximum_score());
  const std::string summary = strings->get_string("document.title.summary", "", "", "", "") + "\n" + text_summary();
  std::string out;
  if (html_wrapper) out += "<html>\n<head>\n</head>\n<body>\n<code><pre>\n";
  if (summary_first) out += summary + "\n";
  out += strings->get_string("sysinfo_title", "", "", "", "") + "\n";
  out += text_metrics() + "\n";
  if (section != nullptr) {
    out += strings->get_string("document.title.performance", section->name, "", "", "") + "\n";
    for (const WorkloadNode* workload : section->workloads) out += workload->text(scale);
    out += "\n";
  }
  if (!summary_first) out += summary;
  if (html_wrapper) out += "</pre></code>\n</body>\n</html>\n";
  return out;
}
