#ifndef CLOUD_MP_OAUTH_SIGNATURE_PARAMETER_H_
#define CLOUD_MP_OAUTH_SIGNATURE_PARAMETER_H_

#include <string>

#include "cloud/mp_url_request_parameter.h"

namespace cloud {

class MPOAuthURLRequest;

// The "oauth_signature" parameter of a request. Its value is a secret
// (with PLAINTEXT it is the signing key itself): never log it.
class MPOAuthSignatureParameter : public MPURLRequestParameter {
 public:
  // text: the joined, sorted parameter string; secret: the signing key
  // ("<escaped consumer secret>&<escaped token secret>"); method: "HMAC-SHA1"
  // or "PLAINTEXT". Throws OAuthException ("Unsupported Signature Method")
  // for any other method, "RSA-SHA1" included.
  MPOAuthSignatureParameter(const std::string& text,
                            const std::string& secret,
                            const MPOAuthURLRequest& request,
                            const std::string& method);

  // "<METHOD>&<escaped normalised URL>&<escaped parameter string>".
  static std::string signatureBaseStringUsingParameterString(const std::string& parameterString,
                                                             const MPOAuthURLRequest& request);
  // Base64 of HMAC-SHA1 keyed with secret over text: 28 characters.
  static std::string HMAC_SHA1SignatureForText(const std::string& text, const std::string& secret);
};

}  // namespace cloud

#endif  // CLOUD_MP_OAUTH_SIGNATURE_PARAMETER_H_
