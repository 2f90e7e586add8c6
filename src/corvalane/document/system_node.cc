/*
 * Defines a system-information metric node: its four saved fields and a checksum that joins id,
 * value and ivalue without the display name.
 */
#include "corvalane/document/system_node.h"

const NodeElement SystemNode::s_elements[] = {
    node_element<&SystemNode::id>("id"),
    node_element<&SystemNode::name>("name"),
    node_element<&SystemNode::value>("value"),
    node_element<&SystemNode::ivalue>("ivalue"),
    {},
};

const NodeElement* SystemNode::elements() const {
  return s_elements;
}

std::string SystemNode::checksum() const {
  return std::to_string(id) + value + std::to_string(ivalue);
}
