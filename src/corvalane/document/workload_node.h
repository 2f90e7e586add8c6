#ifndef CORVALANE_DOCUMENT_WORKLOAD_NODE_H_
#define CORVALANE_DOCUMENT_WORKLOAD_NODE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "corvalane/document/node.h"
#include "corvalane/document/workload_result_node.h"

// One workload of a result: its name and id, its single-core and multi-core
// scores and their ratio, and its passes (the single-core one first, then the
// multi-core one, each only when it ran). Owns its results with one reference
// each.
//
// Which pass a result is follows from how the driver builds the node, never
// from its thread count (a run with one thread has a multi-core pass of one
// thread): two results are both passes; a lone result is the pass whose score
// is not 0, since a pass that did not run leaves its score 0.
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

  // Whether result `index` is the multi-core pass: the second of two, or a
  // lone result when multicore_score is not 0 and score is. What the driver
  // never makes (a lone result whose scores are both 0 or both not, more
  // than two results) goes by the thread count.
  // REQUIRES: index < results.size()
  bool result_is_multicore(size_t index) const;
  // Whether the single-core (false) or multi-core (true) pass has a result.
  bool ran_pass(bool multicore) const;

  // The table's map, each result's with "description" and
  // "mobile_description", both the single-core or multi-core label of its
  // pass.
  mustache::HashMap* mustache_hash_map() const override;

  // The workload's text block: a line with the name, then one line per
  // result with its pass's label, its score right-aligned in 7 characters and a bar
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
