#ifndef CORVALANE_DOCUMENT_WORKLOAD_NODE_H_
#define CORVALANE_DOCUMENT_WORKLOAD_NODE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "corvalane/document/node.h"
#include "corvalane/document/workload_result_node.h"

// One workload of a result: its name and id, its single-core and multi-core
// scores and their ratio, and its passes (the single-threaded one first, then
// the multi-threaded one, each only when it ran). Owns its results with one
// reference each.
//
// Like every node it belongs to one thread at a time.
class WorkloadNode : public Node {
 public:
  WorkloadNode() = default;

  // id, name, score, multicore_score, then each result's checksum, no
  // separators. multicore_rate and units are not covered.
  std::string checksum() const override;
  const NodeElement* elements() const override;
  std::string node_name() const override { return "workload"; }

  // The workload's text block: a line with the name, then one line per
  // result with its label, its score right-aligned in 7 characters and a bar
  // of score / scale x 40 "|" characters (0 to 40), where `scale` is the
  // score that fills a whole bar:
  //   "  AES\n    <single-core label>        500 ||||||||||||||||||||\n"
  virtual std::string text(float scale) const;

  std::vector<WorkloadResultNode*> results;
  std::string name;             // the workload table's name of the id
  int32_t id = 0;               // the WorkloadType
  int32_t units = 0;            // the WorkloadUnit; the driver leaves 0
  int32_t score = 0;            // single-threaded pass
  int32_t multicore_score = 0;  // multi-threaded pass
  double multicore_rate = 0.0;  // multicore_score / score, when both ran

 protected:
  ~WorkloadNode() override;

 private:
  static const NodeElement s_elements[];
};

#endif  // CORVALANE_DOCUMENT_WORKLOAD_NODE_H_
