#ifndef CORVALANE_DOCUMENT_SECTION_DOCUMENT_H_
#define CORVALANE_DOCUMENT_SECTION_DOCUMENT_H_

#include <string>

#include "corvalane/document/document.h"
#include "corvalane/document/section_node.h"

// The result of a single section (kind 3): one SectionNode beside the shared
// document fields, without browser and platform records. The program reads
// and renders such files but builds none itself.
//
// Used by one thread at a time, as every document.
class SectionDocument : public Document {
 public:
  SectionDocument();

  // SHA-1 of the salt (the workload document's), the options', metrics' and
  // section's checksums.
  std::string checksum() const override;
  const NodeElement* elements() const override;
  // The system information, the section's workloads with bars against the
  // best result, and the summary line, before or after the rest.
  std::string text(bool html_wrapper, bool summary_first) const override;
  // "  <section score label, 24 wide><score, 7 wide><multi-core score, 7
  // wide>\n"; "" for a file without a section.
  std::string text_summary() const override;
  // The best result score of the section's workloads; 1 when there is none
  // above 0.
  int find_maximum_score() const override;

  SectionNode* section = nullptr;  // owned; null when the file had none

 protected:
  ~SectionDocument() override;

 private:
  static const NodeElement s_elements[];
};

#endif  // CORVALANE_DOCUMENT_SECTION_DOCUMENT_H_
