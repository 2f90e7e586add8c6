/*
 * Describes the build platform as a node. current() sets the operating system and the word size to
 * fixed values and asks the platform layer only for the architecture. The element table and
 * checksum() cover the same three fields.
 */
#include "corvalane/document/platform_node.h"

#include "platform/os_info.h"

const NodeElement PlatformNode::s_elements[] = {
    node_element<&PlatformNode::os>("os"),
    node_element<&PlatformNode::architecture>("architecture"),
    node_element<&PlatformNode::bits>("bits"),
    {},
};

PlatformNode* PlatformNode::current() {
  auto* node = new PlatformNode;
  node->os = "Linux";
  node->architecture = platform::machine_architecture();
  node->bits = 64;
  return node;
}

const NodeElement* PlatformNode::elements() const {
  return s_elements;
}

std::string PlatformNode::checksum() const {
  return os + architecture + std::to_string(bits);
}
