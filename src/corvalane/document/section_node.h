#ifndef CORVALANE_DOCUMENT_SECTION_NODE_H_
#define CORVALANE_DOCUMENT_SECTION_NODE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "corvalane/document/node.h"
#include "corvalane/document/workload_node.h"
#include "corvalane/workload/workload_types.h"

// One section of a processor benchmark (integer, floating point, memory):
// its workloads in run order, and the section scores computed from them as
// geometric means. Owns its workloads with one reference each.
//
// Like every node it belongs to one thread at a time.
class SectionNode : public Node {
 public:
  SectionNode() = default;

  // Recomputes score, multicore_score and multicore_rate as the geometric
  // means of the workloads' values (scores truncated toward zero: 1000, 1000
  // and 1000 give 999), then graph_width = score / 100, at most 100. With no
  // workloads only graph_width is recomputed.
  void calculate_scores();

  // id, name, score, multicore_score, then each workload's checksum, no
  // separators: id 1, "Integer", 1234 and 4321 give "1Integer12344321".
  std::string checksum() const override;
  const NodeElement* elements() const override;
  // The table's map plus "section_title", "score_title" and "description".
  mustache::HashMap* mustache_hash_map() const override;
  std::string node_name() const override { return "section"; }

  std::vector<WorkloadNode*> workloads;
  std::string name;  // the section table's name
  SectionType id = static_cast<SectionType>(0);
  int32_t score = 0;
  int32_t multicore_score = 0;
  double multicore_rate = 0.0;
  int32_t graph_width = 0;  // percent

 protected:
  ~SectionNode() override;

 private:
  static const NodeElement s_elements[];
};

#endif  // CORVALANE_DOCUMENT_SECTION_NODE_H_
