/*
 * Builds the "oauth_signature" parameter of an MPOAuthURLRequest. The constructor picks the method
 * by name. The base string joins the request's method, its normalised URL and the sorted parameter
 * string, and an HMAC-SHA1 digest of it is Base64-encoded.
 */
#include "cloud/mp_oauth_signature_parameter.h"

#include "cloud/db_base64.h"
#include "cloud/hmac_sha1.h"
#include "cloud/mp_oauth_url_request.h"
#include "cloud/mp_url_escaping.h"
#include "cloud/oauth_exception.h"

namespace cloud {

MPOAuthSignatureParameter::MPOAuthSignatureParameter(const std::string& text,
                                                     const std::string& secret,
                                                     const MPOAuthURLRequest& request,
                                                     const std::string& method) {
  setName("oauth_signature");
  // Method names are compared exactly, so "hmac-sha1" in lower case is rejected as well.
  if (method == "HMAC-SHA1") {
    setValue(
        HMAC_SHA1SignatureForText(signatureBaseStringUsingParameterString(text, request), secret));
  } else if (method == "PLAINTEXT") {
    setValue(secret);
  } else {
    throw OAuthException(
        "Unsupported Signature Method",
        "The signature method \"" + method + "\" is not currently support by MPOAuthConnection");
  }
}

std::string MPOAuthSignatureParameter::signatureBaseStringUsingParameterString(
    const std::string& parameterString,
    const MPOAuthURLRequest& request) {
  // The parameter string is already escaped and is escaped again here: "b=x y" became "b=x%20y"
  // and enters the base string as "b%3Dx%2520y".
  return request.HTTPMethod() + "&" +
         stringByAddingURIPercentEscapes(absoluteNormalizedString(request.url())) + "&" +
         stringByAddingURIPercentEscapes(parameterString);
}

std::string MPOAuthSignatureParameter::HMAC_SHA1SignatureForText(const std::string& text,
                                                                 const std::string& secret) {
  const std::array<unsigned char, 20> digest = cloud_internal::hmac_sha1(secret, text);
  // A 20-byte digest encodes to 28 Base64 characters, which fits in 32 bytes. length goes in as
  // the buffer size and is read back as the encoded length. A failed encoding gives an empty
  // value.
  char encoded[32];
  size_t length = sizeof encoded;
  if (!DBBase64EncodeData(digest.data(), digest.size(), encoded, &length))
    return std::string();
  return std::string(encoded, length);
}

}  // namespace cloud
