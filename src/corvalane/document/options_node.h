#ifndef CORVALANE_DOCUMENT_OPTIONS_NODE_H_
#define CORVALANE_DOCUMENT_OPTIONS_NODE_H_

#include <cstdint>
#include <string>

#include "corvalane/document/node.h"

// The options of the run that produced a document.
class OptionsNode : public Node {
 public:
  OptionsNode() = default;

  // workers then iterations, no separator: workers 12 and iterations 4 give
  // "124".
  std::string checksum() const override;
  const NodeElement* elements() const override;
  std::string node_name() const override { return "options"; }

  int32_t workers = 0;     // worker threads of the multi-threaded passes
  int32_t iterations = 0;  // timed iterations per workload pass

 protected:
  ~OptionsNode() override = default;

 private:
  static const NodeElement s_elements[];
};

#endif  // CORVALANE_DOCUMENT_OPTIONS_NODE_H_
