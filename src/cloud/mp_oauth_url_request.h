#ifndef CLOUD_MP_OAUTH_URL_REQUEST_H_
#define CLOUD_MP_OAUTH_URL_REQUEST_H_

#include <optional>
#include <string>
#include <vector>

#include "cloud/mp_url_request_parameter.h"
#include "cloud/url.h"
#include "cloud/url_request.h"

namespace cloud {

// A request to be signed: its URL without query, its method ("GET" or
// "POST") and its parameters. Signing sorts the parameters, appends the
// signature and lays them into the query (GET) or a form body (POST).
// One thread at a time.
class MPOAuthURLRequest {
 public:
  // initWithURL:andParameters:, method "GET".
  MPOAuthURLRequest(URL url, std::vector<MPURLRequestParameter> parameters);
  // initWithURLRequest:: the URL without its query, whose pairs become the
  // parameters, and the request's method. REQUIRES: request.url is absolute.
  explicit MPOAuthURLRequest(const URLRequest& request);

  const URL& url() const { return url_; }
  void setUrl(URL url) { url_ = std::move(url); }
  const std::string& HTTPMethod() const { return HTTPMethod_; }
  void setHTTPMethod(std::string method) { HTTPMethod_ = std::move(method); }
  const std::vector<MPURLRequestParameter>& parameters() const { return parameters_; }
  void setParameters(std::vector<MPURLRequestParameter> parameters);
  void addParameters(const std::vector<MPURLRequestParameter>& parameters);
  // The signed request, once urlRequestSignedWithSecret has run.
  const std::optional<URLRequest>& urlRequest() const { return urlRequest_; }

  // Sorts the parameters, signs them with the signing key and the named
  // method ("PLAINTEXT" or "HMAC-SHA1") and returns the request to send,
  // with "oauth_signature" as its last pair. Throws OAuthException for any
  // other signature method ("Unsupported Signature Method") or an HTTP
  // method other than GET and POST ("UnhandledHTTPMethodException").
  // Without parameters the query (or body) holds the signature alone.
  URLRequest urlRequestSignedWithSecret(const std::string& secret, const std::string& method);

 private:
  URL url_;
  std::string HTTPMethod_ = "GET";
  std::vector<MPURLRequestParameter> parameters_;
  std::optional<URLRequest> urlRequest_;
};

// What a reply of the OAuth service carried: the reply's status and headers
// and the "oauth_" fields read from its body. A plain holder.
struct MPOAuthURLResponse {
  int statusCode = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  ParameterDictionary oauthParameters;
};

}  // namespace cloud

#endif  // CLOUD_MP_OAUTH_URL_REQUEST_H_
