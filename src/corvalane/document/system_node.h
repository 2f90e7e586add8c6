#ifndef CORVALANE_DOCUMENT_SYSTEM_NODE_H_
#define CORVALANE_DOCUMENT_SYSTEM_NODE_H_

#include <cstdint>
#include <string>

#include "corvalane/document/node.h"

// One system-information metric of the device a document was made on.
class SystemNode : public Node {
 public:
  SystemNode() = default;

  // id, value, ivalue (unsigned): id 3, value "abc" and ivalue 7 give
  // "3abc7". The display name is not covered.
  std::string checksum() const override;
  const NodeElement* elements() const override;
  std::string node_name() const override { return "metric"; }

  int32_t id = 0;       // the metric's SystemMetricType number
  std::string name;     // the metric's display label
  std::string value;    // the metric's value as display text
  uint64_t ivalue = 0;  // the metric's value as a number

 protected:
  ~SystemNode() override = default;

 private:
  static const NodeElement s_elements[];
};

#endif  // CORVALANE_DOCUMENT_SYSTEM_NODE_H_
