#ifndef CLOUD_OAUTH_EXCEPTION_H_
#define CLOUD_OAUTH_EXCEPTION_H_

#include <stdexcept>
#include <string>

namespace cloud {

// The OAuth layer's programming-error and keychain failures, each with a
// fixed name ("Unsupported Signature Method", "UnhandledHTTPMethodException",
// "Keychain Not Available", ...) and a reason, which what() returns. Thrown
// by request signing and the credential store's keychain operations; nothing
// in the client catches it. Its texts never hold a secret.
class OAuthException : public std::runtime_error {
 public:
  OAuthException(std::string name, const std::string& reason)
      : std::runtime_error(reason), name_(std::move(name)) {}

  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace cloud

#endif  // CLOUD_OAUTH_EXCEPTION_H_
