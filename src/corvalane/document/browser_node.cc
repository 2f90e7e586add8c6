/*
 * Saves only the url field; the checksum is the url itself, and uploads prefer the in-memory claim
 * url.
 */
#include "corvalane/document/browser_node.h"

const NodeElement BrowserNode::s_elements[] = {
    node_element<&BrowserNode::url>("url"),
    {},
};

const NodeElement* BrowserNode::elements() const {
  return s_elements;
}

std::string BrowserNode::checksum() const {
  return url;
}

std::string BrowserNode::upload_url() const {
  return claim_url.empty() ? url : claim_url;
}
