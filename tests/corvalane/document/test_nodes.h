/*
 * Declares the node fixtures that the document tests share. NodeReleaser lets std::unique_ptr hold
 * one node reference. FixtureChild has nonzero defaults, and FixtureNode has one field of each
 * element kind. FixtureNode's destructor releases every child it holds, so tests give it freshly
 * made children and must not release those children themselves.
 */
#ifndef TESTS_CORVALANE_DOCUMENT_TEST_NODES_H_
#define TESTS_CORVALANE_DOCUMENT_TEST_NODES_H_

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "corvalane/document/node.h"

// Owns one reference to a node and releases it.
struct NodeReleaser {
  void operator()(Node* node) const {
    if (node != nullptr)
      node->release();
  }
};
// ScopedNode releases the node rather than deleting it; the node destructors here are protected,
// so plain delete would not compile.
template <typename T>
using ScopedNode = std::unique_ptr<T, NodeReleaser>;

// A small child class for the child records.
class FixtureChild : public Node {
 public:
  // Count and label are joined with no separator, so the defaults give "9fresh".
  std::string checksum() const override { return std::to_string(n) + label; }
  const NodeElement* elements() const override;
  std::string node_name() const override { return "child"; }

  int32_t n = 9;
  std::string label = "fresh";

 protected:
  ~FixtureChild() override = default;
};

// One field of every element type.
class FixtureNode : public Node {
 public:
  std::string checksum() const override { return ""; }
  const NodeElement* elements() const override;
  std::string node_name() const override { return "fixture"; }

  int32_t count = 0;
  uint64_t big = 0;
  double real = 0.0;
  std::string text;
  std::vector<double> reals;
  std::vector<uint64_t> bigs;
  std::vector<FixtureChild*> children;
  std::vector<FixtureChild*> none;
  FixtureChild* single = nullptr;
  FixtureChild* absent = nullptr;

 protected:
  ~FixtureNode() override {
    release_node_array(children);
    release_node_array(none);
    if (single != nullptr)
      single->release();
    if (absent != nullptr)
      absent->release();
  }
};

#endif  // TESTS_CORVALANE_DOCUMENT_TEST_NODES_H_
