/*
 * Implements the single-workload document: a field table that binds the shared document fields by
 * name and "workload" to its member, release of the one owned node, a salted SHA-1 checksum, and a
 * plain-text rendering. Only the options, metrics and workload enter the checksum.
 */
#include "corvalane/document/workload_document.h"

#include <limits>

#include "base/string_table.h"
#include "corvalane/document/checksum_salts.h"
#include "corvalane/document/text_report.h"

// The trailing empty element marks the end of the table that elements() hands to the generic
// document code.
const NodeElement WorkloadDocument::s_elements[] = {
    shared_element("version"),
    shared_element("build"),
    shared_element("commit"),
    shared_element("checksum"),
    shared_element("options"),
    shared_element("platform"),
    shared_element("metrics"),
    shared_element("runtime"),
    shared_element("type"),
    node_element<&WorkloadDocument::workload>("workload"),
    {},
};

WorkloadDocument::WorkloadDocument() : Document(kWorkloadDocument) {}

WorkloadDocument::~WorkloadDocument() {
  // The destructor is protected, so the node's reference is dropped through release() rather than
  // deleted here.
  if (workload != nullptr)
    workload->release();
}

const NodeElement* WorkloadDocument::elements() const {
  return s_elements;
}

std::string WorkloadDocument::checksum() const {
  // The salt comes first, then the parts in a fixed order; reordering them or changing the salt
  // changes every digest.
  std::string text = document_internal::kSectionChecksumSalt;
  if (options != nullptr)
    text += options->checksum();
  for (const SystemNode* metric : metrics)
    text += metric->checksum();
  if (workload != nullptr)
    text += workload->checksum();
  return sha1_hex_digest(text);
}

std::string WorkloadDocument::text(bool html_wrapper, bool /*summary_first*/) const {
  const StringTable* strings = StringTable::instance();
  std::string out = strings->get_string("sysinfo_title") + "\n";
  out += text_metrics() + "\n";
  out += strings->get_string("document.header.score") + "\n";
  // With the largest float as the full-bar score every bar stays empty.
  if (workload != nullptr)
    out += workload->text(std::numeric_limits<float>::max());
  return document_internal::wrap_preformatted(out, html_wrapper);
}
