/*
 * Defines the single-section document: its saved fields, its checksum and its plain-text or
 * HTML-wrapped report. The element table maps file keys to shared Document fields and to the owned
 * section. checksum() digests the salted checksums of the children. text() sizes the bars from
 * find_maximum_score() and then hands the section block and summary line to the shared report
 * helpers.
 */
#include "corvalane/document/section_document.h"

#include "corvalane/document/checksum_salts.h"
#include "corvalane/document/text_report.h"

// Read in this order; the empty entry ends the table.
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

// Drops the one reference the document holds to its section.
SectionDocument::~SectionDocument() {
  if (section != nullptr)
    section->release();
}

const NodeElement* SectionDocument::elements() const {
  return s_elements;
}

std::string SectionDocument::checksum() const {
  std::string text = document_internal::kSectionChecksumSalt;
  if (options != nullptr)
    text += options->checksum();
  for (const SystemNode* metric : metrics)
    text += metric->checksum();
  if (section != nullptr)
    text += section->checksum();
  return sha1_hex_digest(text);
}

// Scans every result of every workload; the floor of 1 keeps the bar scale that text() passes on
// above zero.
int SectionDocument::find_maximum_score() const {
  int maximum = 0;
  if (section != nullptr) {
    for (const WorkloadNode* workload : section->workloads) {
      for (const WorkloadResultNode* result : workload->results) {
        if (result->score > maximum)
          maximum = result->score;
      }
    }
  }
  return maximum == 0 ? 1 : maximum;
}

std::string SectionDocument::text_summary() const {
  if (section == nullptr)
    return "";
  return document_internal::section_summary_line(*section);
}

std::string SectionDocument::text(bool html_wrapper, bool summary_first) const {
  const float scale = static_cast<float>(find_maximum_score());
  const std::string body =
      section != nullptr ? document_internal::section_block(*section, scale) : "";
  return document_internal::wrap_preformatted(
      document_internal::summary_report(text_metrics(), body, text_summary(), summary_first),
      html_wrapper);
}
