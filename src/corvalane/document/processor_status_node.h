#ifndef CORVALANE_DOCUMENT_PROCESSOR_STATUS_NODE_H_
#define CORVALANE_DOCUMENT_PROCESSOR_STATUS_NODE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "corvalane/document/node.h"

// A processor status record. Only read from files; nothing fills one.
class ProcessorStatusNode : public Node {
 public:
  ProcessorStatusNode() = default;

  // online, offline, maximum_frequency; the frequencies are not covered.
  std::string checksum() const override;
  const NodeElement* elements() const override;
  std::string node_name() const override { return "processor_status"; }

  int32_t online = 0;
  int32_t offline = 0;
  uint64_t maximum_frequency = 0;
  std::vector<uint64_t> frequencies;

 protected:
  ~ProcessorStatusNode() override = default;

 private:
  static const NodeElement s_elements[];
};

#endif  // CORVALANE_DOCUMENT_PROCESSOR_STATUS_NODE_H_
