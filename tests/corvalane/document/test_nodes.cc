/*
 * Gives the fixture node and its child their element tables, which FixtureNode::elements and
 * FixtureChild::elements return. Each table names one entry per field and ends in an empty entry.
 */
#include "test_nodes.h"

namespace {

const NodeElement kChildElements[] = {
    node_element<&FixtureChild::n>("n"),
    node_element<&FixtureChild::label>("label"),
    {},
};

// Entries follow FixtureNode's field order, and each is named after its field.
const NodeElement kFixtureElements[] = {
    node_element<&FixtureNode::count>("count"),
    node_element<&FixtureNode::big>("big"),
    node_element<&FixtureNode::real>("real"),
    node_element<&FixtureNode::text>("text"),
    node_element<&FixtureNode::reals>("reals"),
    node_element<&FixtureNode::bigs>("bigs"),
    node_element<&FixtureNode::children>("children"),
    node_element<&FixtureNode::none>("none"),
    node_element<&FixtureNode::single>("single"),
    node_element<&FixtureNode::absent>("absent"),
    {},
};

}  // namespace

const NodeElement* FixtureChild::elements() const {
  return kChildElements;
}
const NodeElement* FixtureNode::elements() const {
  return kFixtureElements;
}
