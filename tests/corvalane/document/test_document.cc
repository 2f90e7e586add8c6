/*
 * Gives the test document kind its element table and checksum, and builds metric nodes for the
 * tests. The table lists the shared records plus the covered label and the uncovered samples, and
 * ends in an empty entry. checksum joins a fixed salt, type, version, build, commit and label with
 * the checksum of each non-null child and of every metric, then hands the string to
 * sha1_hex_digest.
 */
#include "test_document.h"

const NodeElement TestDocument::s_elements[] = {
    shared_element("version"),
    shared_element("build"),
    shared_element("commit"),
    shared_element("checksum"),
    shared_element("type"),
    node_element<&TestDocument::label>("label"),
    node_element<&TestDocument::samples>("samples"),
    shared_element("runtime"),
    shared_element("browser"),
    shared_element("options"),
    shared_element("platform"),
    shared_element("metrics"),
    {},
};

const NodeElement* TestDocument::elements() const {
  return s_elements;
}

std::string TestDocument::checksum() const {
  // type and build go through std::to_string with no separators, so type 2 with build 1047 adds
  // "2" and then "1047" right after the version text.
  std::string text =
      "test-salt" + std::to_string(type) + version + std::to_string(build) + commit + label;
  if (browser() != nullptr)
    text += browser()->checksum();
  if (options != nullptr)
    text += options->checksum();
  if (platform != nullptr)
    text += platform->checksum();
  for (const SystemNode* metric : metrics)
    text += metric->checksum();
  return sha1_hex_digest(text);
}

SystemNode* make_metric(int32_t id,
                        const std::string& value,
                        uint64_t ivalue,
                        const std::string& name) {
  auto* node = new SystemNode;
  node->id = id;
  node->name = name;
  node->value = value;
  node->ivalue = ivalue;
  return node;
}
