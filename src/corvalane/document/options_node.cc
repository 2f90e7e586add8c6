/*
 * Describes a run's options as a node: the element table maps names to the two counts, and
 * checksum() joins them as text.
 */
#include "corvalane/document/options_node.h"

// The empty entry at the end marks where the table stops.
const NodeElement OptionsNode::s_elements[] = {
    node_element<&OptionsNode::workers>("workers"),
    node_element<&OptionsNode::iterations>("iterations"),
    {},
};

const NodeElement* OptionsNode::elements() const {
  return s_elements;
}

std::string OptionsNode::checksum() const {
  return std::to_string(workers) + std::to_string(iterations);
}
