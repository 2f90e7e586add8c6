/*
 * Turns an unsigned request into the URLRequest to send. Parameters come from the caller or from a
 * URL's query. They are sorted, signed through MPOAuthSignatureParameter and written into the
 * query or a form body, and the result is also kept in urlRequest_.
 */
#include "cloud/mp_oauth_url_request.h"

#include <algorithm>

#include "cloud/mp_oauth_signature_parameter.h"
#include "cloud/mp_url_escaping.h"
#include "cloud/oauth_exception.h"

namespace cloud {

MPOAuthURLRequest::MPOAuthURLRequest(URL url, std::vector<MPURLRequestParameter> parameters)
    : url_(std::move(url)), parameters_(std::move(parameters)) {
  if (parameters_.empty())
    parameters_.reserve(10);
}

// The URL text is parsed twice: once to drop the query from the address, and once to read that
// query into parameters.
MPOAuthURLRequest::MPOAuthURLRequest(const URLRequest& request)
    : url_(urlByRemovingQuery(*URL::URLWithString(request.url))),
      HTTPMethod_(request.HTTPMethod),
      parameters_(
          MPURLRequestParameter::parametersFromString(URL::URLWithString(request.url)->query())) {}

void MPOAuthURLRequest::setParameters(std::vector<MPURLRequestParameter> parameters) {
  parameters_ = std::move(parameters);
}

void MPOAuthURLRequest::addParameters(const std::vector<MPURLRequestParameter>& parameters) {
  parameters_.insert(parameters_.end(), parameters.begin(), parameters.end());
}

URLRequest MPOAuthURLRequest::urlRequestSignedWithSecret(const std::string& secret,
                                                         const std::string& method) {
  // Sorts parameters_ in place, so parameters() shows the signing order afterwards. The signature
  // itself never enters parameters_, so signing again does not sign an old signature.
  std::stable_sort(parameters_.begin(), parameters_.end());
  std::string parameterString = MPURLRequestParameter::parameterStringForParameters(parameters_);
  const MPOAuthSignatureParameter signature(parameterString, secret, *this, method);
  // The signature is always the last pair and takes no part in the sort.
  if (!parameterString.empty())
    parameterString += "&";
  // Pairs b=2 and a=1 give "a=1&b=2&oauth_signature=...".
  parameterString += signature.URLEncodedParameterString();

  URLRequest request;
  request.HTTPMethod = HTTPMethod_;
  if (HTTPMethod_ == "GET") {
    request.url = url_.absoluteString() + "?" + parameterString;
  } else if (HTTPMethod_ == "POST") {
    request.url = url_.absoluteString();
    request.body = parameterString;
    // Content-Length counts the body's bytes.
    request.setValueForHTTPHeaderField(std::to_string(request.body.size()), "Content-Length");
    request.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
  } else {
    throw OAuthException("UnhandledHTTPMethodException",
                         "The requested HTTP method, " + HTTPMethod_ + ", is not supported");
  }
  // Kept only when nothing was thrown; a throw still leaves parameters_ sorted.
  urlRequest_ = request;
  return request;
}

}  // namespace cloud
