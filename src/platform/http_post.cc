/*
 * Sends one POST through a transport built for that call. A nonzero transport error code becomes
 * an HttpFailure class and an English sentence about the host. failure_text switches on
 * http_failure_for's mapping, so a code's class and its sentence always agree; two codes get
 * wording of their own.
 */
#include "platform/http_post.h"

#include <utility>

#include "platform/http_transport.h"

namespace platform {

namespace {

HttpPostReply failed(HttpFailure failure, std::string error) {
  HttpPostReply reply;
  reply.failure = failure;
  reply.error = std::move(error);
  return reply;
}

// What happened, in English, for the caller to show: the class's sentence
// about `host`, then the transport's own detail.
std::string failure_text(int code,
                         const std::string& host,
                         const HttpPostRequest& request,
                         const std::string& detail) {
  // Most sentences end with the transport's detail in parentheses; the timeout and too-large cases
  // word it differently.
  const std::string why = " (" + detail + ")";
  switch (http_failure_for(code)) {
    case HttpFailure::kBadUrl:
      return "bad URL '" + request.url + "'" + why;
    case HttpFailure::kNoNetwork:
      // A name that does not resolve and an unreachable network share kNoNetwork but get different
      // sentences.
      return code == kURLErrorCannotFindHost ? "no network: cannot resolve '" + host + "'" + why
                                             : "no network: cannot reach '" + host + "'" + why;
    case HttpFailure::kRefused:
      return "connection refused by '" + host + "'" + why;
    case HttpFailure::kTls:
      return "TLS failure with '" + host + "'" + why;
    case HttpFailure::kTimedOut:
      // The transport's text says which limit ran out: "no data for 30 s (...)".
      return "timed out talking to '" + host + "': " + detail;
    case HttpFailure::kTooLarge:
      return "the reply from '" + host + "' is larger than " +
             std::to_string(request.max_reply_bytes) + " bytes";
    case HttpFailure::kConnectionLost:
      return "'" + host + "' closed the connection before its reply was complete" + why;
    case HttpFailure::kNone:
    // kNone is never reached from http_post, which calls this only for nonzero codes, and only 0
    // maps to kNone.
    case HttpFailure::kOther:
      break;
  }
  // http_failure_for files a bad server response under kOther, but it still gets a sentence of its
  // own here.
  if (code == kURLErrorBadServerResponse)
    return "the reply from '" + host + "' was not HTTP" + why;
  return "HTTP exchange with '" + host + "' failed" + why;
}

}  // namespace

HttpFailure http_failure_for(int url_error_code) {
  switch (url_error_code) {
    // Zero means no error; every code not listed below maps to kOther.
    case 0:
      return HttpFailure::kNone;
    case kURLErrorBadURL:
    case kURLErrorUnsupportedURL:
    case kURLErrorSecureConnectionRequired:
      return HttpFailure::kBadUrl;
    case kURLErrorCannotFindHost:
    case kURLErrorNotConnectedToInternet:
      return HttpFailure::kNoNetwork;
    case kURLErrorCannotConnectToHost:
      return HttpFailure::kRefused;
    case kURLErrorSecureConnectionFailed:
    case kURLErrorServerCertificateUntrusted:
      return HttpFailure::kTls;
    case kURLErrorTimedOut:
      return HttpFailure::kTimedOut;
    case kURLErrorDataLengthExceedsMaximum:
      return HttpFailure::kTooLarge;
    case kURLErrorNetworkConnectionLost:
      return HttpFailure::kConnectionLost;
    default:
      return HttpFailure::kOther;
  }
}

HttpPostReply http_post(const HttpPostRequest& request) {
  HttpRequest exchange;
  exchange.url = request.url;
  exchange.method = "POST";
  if (!request.content_type.empty())
    exchange.headers.emplace_back("Content-Type", request.content_type);
  exchange.body = request.body;
  exchange.connect_timeout = static_cast<double>(request.connect_timeout_seconds);
  exchange.timeout = static_cast<double>(request.stall_timeout_seconds);
  exchange.max_reply_bytes = request.max_reply_bytes;

  HttpTransport::Options options;
  options.ca_file = request.ca_file;
  // The transport lives only for this call; ca_file is the only option set on it here.
  HttpTransport transport(options);
  HttpResult result = transport.exchange_and_wait(exchange);
  if (result.error != 0) {
    // The sentence names the URL's host when split_url can parse it, and otherwise the whole URL.
    const std::optional<UrlParts> parts = split_url(request.url);
    return failed(
        http_failure_for(result.error),
        failure_text(result.error, parts ? parts->host : request.url, request, result.message));
  }
  // Any status counts as a complete reply: a 404 or a 3xx still returns kNone with its status and
  // body.
  HttpPostReply reply;
  reply.failure = HttpFailure::kNone;
  reply.status = result.response.status;
  reply.body = std::move(result.body);
  return reply;
}

}  // namespace platform
