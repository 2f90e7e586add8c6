/*
 * Holds processor counts and frequencies read from a document. The element table maps all four
 * members by name, while checksum() joins the three scalars without separators: 8, 0 and 3200 give
 * "803200".
 */
#include "corvalane/document/processor_status_node.h"

const NodeElement ProcessorStatusNode::s_elements[] = {
    node_element<&ProcessorStatusNode::online>("online"),
    node_element<&ProcessorStatusNode::offline>("offline"),
    node_element<&ProcessorStatusNode::maximum_frequency>("maximum_frequency"),
    node_element<&ProcessorStatusNode::frequencies>("frequencies"),
    {},
};

const NodeElement* ProcessorStatusNode::elements() const {
  return s_elements;
}

std::string ProcessorStatusNode::checksum() const {
  return std::to_string(online) + std::to_string(offline) + std::to_string(maximum_frequency);
}
