/*
 * Binds each field of one workload pass to its saved name and builds the text that the pass adds
 * to its workload's checksum. The table ends in an empty element, and elements() returns it to the
 * generic node code.
 */
#include "corvalane/document/workload_result_node.h"

const NodeElement WorkloadResultNode::s_elements[] = {
    node_element<&WorkloadResultNode::threads>("threads"),
    node_element<&WorkloadResultNode::score>("score"),
    node_element<&WorkloadResultNode::graph_width>("graph_width"),
    node_element<&WorkloadResultNode::factory_runtime>("factory_runtime"),
    node_element<&WorkloadResultNode::runtime>("runtime"),
    node_element<&WorkloadResultNode::runtime_max>("runtime_max"),
    node_element<&WorkloadResultNode::runtime_mean>("runtime_mean"),
    node_element<&WorkloadResultNode::runtime_median>("runtime_median"),
    node_element<&WorkloadResultNode::runtime_stddev>("runtime_stddev"),
    node_element<&WorkloadResultNode::runtimes>("runtimes"),
    node_element<&WorkloadResultNode::workload_rate>("workload_rate"),
    node_element<&WorkloadResultNode::work>("work"),
    node_element<&WorkloadResultNode::rate_string>("rate_string"),
    {},
};

const NodeElement* WorkloadResultNode::elements() const {
  return s_elements;
}

std::string WorkloadResultNode::checksum() const {
  // Only these four fields feed the workload's checksum, so rescaling graph_width or changing any
  // timing leaves the document's digest unchanged.
  return std::to_string(threads) + std::to_string(score) + std::to_string(work) + rate_string;
}
