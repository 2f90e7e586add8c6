#ifndef CORVALANE_DOCUMENT_WORKLOAD_DOCUMENT_H_
#define CORVALANE_DOCUMENT_WORKLOAD_DOCUMENT_H_

#include <string>

#include "corvalane/document/document.h"
#include "corvalane/document/workload_node.h"

// The result of a single workload (kind 2): one WorkloadNode beside the
// shared document fields. Only made by Document::create_by_type when a saved
// file of this kind is read. It has no browser record, no page and no
// scores (the score operations are the base's "unavailable" ones).
//
// Used by one thread at a time, as every document.
class WorkloadDocument : public Document {
 public:
  WorkloadDocument();

  // SHA-1 of the salt, the options', metrics' and workload's checksums.
  // Platform, build fields and runtime are not covered.
  std::string checksum() const override;
  const NodeElement* elements() const override;
  // The system information and the workload's text block with empty bars;
  // `html_wrapper` wraps it as a preformatted page, `summary_first` has no
  // effect.
  std::string text(bool html_wrapper, bool summary_first) const override;

  WorkloadNode* workload = nullptr;  // owned; null when the file had none

 protected:
  ~WorkloadDocument() override;

 private:
  static const NodeElement s_elements[];
};

#endif  // CORVALANE_DOCUMENT_WORKLOAD_DOCUMENT_H_
