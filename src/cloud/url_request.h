#ifndef CLOUD_URL_REQUEST_H_
#define CLOUD_URL_REQUEST_H_

#include <string>
#include <utility>
#include <vector>

namespace cloud {

// An HTTP request ready to send: what signing produces and the transport
// takes. A plain value.
struct URLRequest {
  std::string url;
  std::string HTTPMethod = "GET";
  // In the order they were set; setting a name again replaces its value.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // When set, the body is this file's contents, streamed as it is sent
  // (the phone's body stream on a file); `body` is then not used.
  std::string HTTPBodyStreamPath;
  double timeoutInterval = 60.0;

  void setValueForHTTPHeaderField(const std::string& value, const std::string& field);
  // The header's value, "" when it is not set (names compared ignoring case).
  std::string valueForHTTPHeaderField(const std::string& field) const;
};

}  // namespace cloud

#endif  // CLOUD_URL_REQUEST_H_
