#ifndef PLATFORM_HTTP_POST_H_
#define PLATFORM_HTTP_POST_H_

#include <cstddef>
#include <string>

#include "platform/loopback_host.h"

// One synchronous HTTP POST: a helper over the transport
// (http_transport.h), which sets every policy.
//
// What it always does, with no switch to do otherwise: the TLS peer's
// certificate chain and its host name are verified; redirects are not
// followed (a 3xx reply is handed back as it came); plain http is refused
// unless the host is this machine (see is_loopback_host), so nothing leaves
// the machine unencrypted; a connection that takes too long to open, or a
// transfer that stalls, is abandoned; a reply body larger than the cap is
// refused.
//
// Any thread may call it; each call uses its own connection and blocks the
// caller until the exchange ends.

namespace platform {

// How an exchange ended.
enum class HttpFailure {
  kNone,            // a complete reply came back, whatever its status
  kBadUrl,          // malformed, a scheme other than https, or http to another machine
  kNoNetwork,       // the host name did not resolve, or its network is unreachable
  kRefused,         // nothing accepts connections at the address
  kTls,             // the TLS handshake failed or the certificate was not trusted
  kTimedOut,        // the connection did not open in time, or the transfer stalled
  kTooLarge,        // the reply body passed the cap
  kConnectionLost,  // the server closed the connection before its reply was complete
  kOther,           // anything else; the error text says what
};

struct HttpPostRequest {
  std::string url;
  std::string content_type;
  std::string body;
  // A PEM file of the certificate authorities to trust instead of the
  // system's; empty trusts the system's.
  std::string ca_file;
  // Seconds to resolve, connect and finish the TLS handshake.
  long connect_timeout_seconds = 20;
  // The transfer is abandoned when no byte moves either way for this many
  // seconds.
  long stall_timeout_seconds = 30;
  size_t max_reply_bytes = size_t{1} << 20;
};

struct HttpPostReply {
  HttpFailure failure = HttpFailure::kOther;
  // The reply's status and body when failure is kNone.
  long status = 0;
  std::string body;
  // When failure is not kNone: what happened, in English, ending with the
  // transport's own detail, e.g. "connection refused by '127.0.0.1' (Failed
  // to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server)".
  std::string error;
};

HttpPostReply http_post(const HttpPostRequest& request);

// The failure class of a transport's kURLError code (0: kNone).
HttpFailure http_failure_for(int url_error_code);

}  // namespace platform

#endif  // PLATFORM_HTTP_POST_H_
