#ifndef CORVALANE_DOCUMENT_BROWSER_NODE_H_
#define CORVALANE_DOCUMENT_BROWSER_NODE_H_

#include <cstdint>
#include <string>

#include "corvalane/document/node.h"

// The result-browser record of an uploaded document. Only the url is saved;
// the claim url lives in memory until the document is released, so a node
// read back from a file has an empty claim_url.
class BrowserNode : public Node {
 public:
  BrowserNode() = default;

  std::string checksum() const override;  // the url
  const NodeElement* elements() const override;
  std::string node_name() const override { return "browser"; }

  // The claim url when there is one (just after an upload), else the url.
  virtual std::string upload_url() const;

  std::string url;        // where the result can be viewed
  std::string claim_url;  // where the uploader can claim it; never saved

 protected:
  ~BrowserNode() override = default;

 private:
  static const NodeElement s_elements[];
};

#endif  // CORVALANE_DOCUMENT_BROWSER_NODE_H_
