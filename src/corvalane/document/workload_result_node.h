#ifndef CORVALANE_DOCUMENT_WORKLOAD_RESULT_NODE_H_
#define CORVALANE_DOCUMENT_WORKLOAD_RESULT_NODE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "corvalane/document/node.h"

// One timed pass of a workload: its score, bar width, timing statistics and
// rate. The benchmark driver fills it from the workload's result block; the
// benchmark document rescales graph_width against its best result.
//
// Like every node it belongs to one thread at a time.
class WorkloadResultNode : public Node {
 public:
  WorkloadResultNode() = default;

  // threads, score, work (unsigned) and rate_string, no separators: threads
  // 4, score 1234, work 1048576 and "abc" give "412341048576abc". Timings,
  // the rate and the bar width are not covered.
  std::string checksum() const override;
  const NodeElement* elements() const override;
  std::string node_name() const override { return "result"; }

  int32_t threads = 1;           // threads the pass ran on
  int32_t score = 0;             // -1 when the workload has no baseline
  int32_t graph_width = 0;       // percent of the document's best score
  double factory_runtime = 0.0;  // seconds spent preparing the workload
  double runtime = 0.0;          // fastest iteration, seconds
  double runtime_max = 0.0;
  double runtime_mean = 0.0;
  double runtime_median = 0.0;
  double runtime_stddev = 0.0;
  std::vector<double> runtimes;  // every iteration, in run order
  double workload_rate = 0.0;    // work per second of the fastest iteration
  uint64_t work = 0;             // work of one iteration, in the unit
  std::string rate_string;       // the rate with its unit, for display

 protected:
  ~WorkloadResultNode() override = default;

 private:
  static const NodeElement s_elements[];
};

#endif  // CORVALANE_DOCUMENT_WORKLOAD_RESULT_NODE_H_
