#ifndef CORVALANE_DOCUMENT_PLATFORM_NODE_H_
#define CORVALANE_DOCUMENT_PLATFORM_NODE_H_

#include <cstdint>
#include <string>

#include "corvalane/document/node.h"

// The platform for which the running program was built.
class PlatformNode : public Node {
 public:
  PlatformNode() = default;

  // A new node (count 1, owned by the caller) describing this build: os
  // "Linux", the architecture as `uname -m` spells it ("x86_64",
  // "aarch64"), 64 bits.
  static PlatformNode* current();

  // os, architecture, bits: "Linuxx86_6464".
  std::string checksum() const override;
  const NodeElement* elements() const override;
  std::string node_name() const override { return "platform"; }

  std::string os;
  std::string architecture;
  int32_t bits = 0;

 protected:
  ~PlatformNode() override = default;

 private:
  static const NodeElement s_elements[];
};

#endif  // CORVALANE_DOCUMENT_PLATFORM_NODE_H_
