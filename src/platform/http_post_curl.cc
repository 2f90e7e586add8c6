/*
 * Sends one synchronous POST with libcurl's easy interface and turns the outcome into an
 * HttpPostReply. http_post first reads the URL's scheme and host the way libcurl parses them
 * (split_url), refuses anything but https, or http to a loopback host, then configures a single
 * easy handle whose reply body streams into a capped BodySink through write_body. A libcurl error
 * goes to classify, which picks an HttpFailure and a readable message. The easy handle, the header
 * list and the parsed URL are held by unique_ptr deleters, so every return path frees them.
 */
#include "platform/http_post.h"

#include <curl/curl.h>

#include <cerrno>
#include <charconv>
#include <memory>
#include <mutex>

// Every libcurl option the program's synchronous requests depend on is set
// here, in one place.

namespace platform {

namespace {

// curl_global_init must run before any easy handle is made; call_once runs it one time even when
// several threads make their first request together.
void initialize_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Where the reply body goes, stopping at the cap.
struct BodySink {
  // Points at the reply's own body string, so bytes land in the reply that http_post returns.
  std::string* body;
  size_t cap;
  bool too_large = false;
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const size_t bytes = size * count;
  // The body never grows past cap, so the subtraction cannot wrap. Example: cap 1000, 900 bytes
  // kept, a 200-byte chunk: 200 > 100, so the transfer stops and nothing of that chunk is kept.
  if (bytes > sink->cap - sink->body->size()) {
    sink->too_large = true;
    return 0;  // anything short of `bytes` makes libcurl stop with CURLE_WRITE_ERROR
  }
  sink->body->append(data, bytes);
  return bytes;
}

// The URL's scheme and host as libcurl itself reads them, so the loopback
// check looks at the host libcurl will connect to.
bool split_url(const std::string& url, std::string* scheme, std::string* host) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  // Any parse failure, including a failed allocation of the URL handle, reports false; the callers
  // treat that as a bad URL.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  for (auto [part, out] : {std::pair{CURLUPART_SCHEME, scheme}, std::pair{CURLUPART_HOST, host}}) {
    char* text = nullptr;
    if (curl_url_get(parsed.get(), part, &text, 0) != CURLUE_OK) return false;
    *out = text;
    curl_free(text);
  }
  return true;
}

bool is_ipv4_loopback(std::string_view host) {
  int parts = 0;
  int first = -1;
  while (true) {
    unsigned value = 256;
    const char* begin = host.data();
    const char* end = host.data() + host.size();
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop == begin || stop - begin > 3 || value > 255) return false;
    if (first < 0) first = static_cast<int>(value);
    ++parts;
    host.remove_prefix(static_cast<size_t>(stop - begin));
    if (host.empty()) break;
    if (host.front() != '.') return false;
    host.remove_prefix(1);
  }
  return parts == 4 && first == 127;
}

// Only `a` is lower-cased, so `b` must already be lower case; the one caller passes "localhost".
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

HttpPostReply failed(HttpFailure failure, std::string error) {
  HttpPostReply reply;
  reply.failure = failure;
  reply.error = std::move(error);
  return reply;
}

// The reply for a transfer libcurl ended with `code`.
HttpPostReply classify(CURLcode code, CURL* handle, const HttpPostRequest& request,
                       const std::string& host, const char* detail, const BodySink& sink) {
  // The error buffer holds libcurl's more specific text when it wrote one; when it stayed empty
  // the generic text for the code is used.
  const std::string why = std::string(" (") + (*detail ? detail : curl_easy_strerror(code)) + ")";
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return failed(HttpFailure::kBadUrl, "bad URL" + why);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return failed(HttpFailure::kNoNetwork, "no network: cannot resolve '" + host + "'" + why);
    case CURLE_COULDNT_CONNECT: {
      long os_error = 0;
      // ECONNREFUSED means the host answered and refused, which is told apart from a host that
      // cannot be reached at all.
      curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &os_error);
      if (os_error == ECONNREFUSED) {
        return failed(HttpFailure::kRefused, "connection refused by '" + host + "'" + why);
      }
      return failed(HttpFailure::kNoNetwork, "no network: cannot reach '" + host + "'" + why);
    }
    case CURLE_OPERATION_TIMEDOUT: {
      // Which limit ran out: no connection yet, or a connection gone quiet.
      curl_off_t connected = 0;
      // A connect time of 0 means no connection was ever made, so the connect limit ran out;
      // otherwise the stall limit did.
      curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connected);
      const std::string waited =
          connected == 0
              ? "no connection within " + std::to_string(request.connect_timeout_seconds) + " s"
              : "no data for " + std::to_string(request.stall_timeout_seconds) + " s";
      return failed(HttpFailure::kTimedOut, "timed out talking to '" + host + "': " + waited + why);
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
      return failed(HttpFailure::kTls, "TLS failure with '" + host + "'" + why);
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
      // A write error that write_body did not cause by the cap falls through to kOther.
      if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED) {
        return failed(HttpFailure::kTooLarge, "the reply from '" + host + "' is larger than " +
                                                  std::to_string(sink.cap) + " bytes");
      }
      break;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return failed(HttpFailure::kConnectionLost,
                    "'" + host + "' closed the connection before its reply was complete" + why);
    default:
      break;
  }
  return failed(HttpFailure::kOther, "HTTP exchange with '" + host + "' failed" + why);
}

}  // namespace

// Brackets around an IPv6 host are stripped first, so "[::1]" is compared as "::1".
bool is_loopback_host(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return equals_ignoring_case(host, "localhost") || host == "::1" || is_ipv4_loopback(host);
}

HttpPostReply http_post(const HttpPostRequest& request) {
  initialize_curl_once();
  std::string scheme, host;
  if (!split_url(request.url, &scheme, &host)) {
    return failed(HttpFailure::kBadUrl, "bad URL '" + request.url + "'");
  }
  const bool loopback = is_loopback_host(host);
  if (scheme == "http" && !loopback) {
    return failed(HttpFailure::kBadUrl, "plain http is allowed only to this machine, not to '" + host + "'");
  }
  if (scheme != "https" && scheme != "http") {
    return failed(HttpFailure::kBadUrl, "unsupported scheme '" + scheme + "' in '" + request.url + "'");
  }

  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return failed(HttpFailure::kOther, "curl_easy_init failed");
  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const std::string& line : {"Content-Type: " + request.content_type,
                                  // no "100 Continue" round trip before the body
                                  std::string("Expect:")}) {
    // curl_slist_append returns the list's head, which after the first append is the pointer
    // already owned. Releasing before reset keeps reset from freeing the list just grown; on
    // failure the old list is still owned and is freed.
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (!grown) return failed(HttpFailure::kOther, "out of memory");
    headers.release();
    headers.reset(grown);
  }

  HttpPostReply reply;
  // reply.body receives the bytes, so reply must not be copied or moved before curl_easy_perform
  // returns.
  BodySink sink{&reply.body, request.max_reply_bytes};
  char detail[CURL_ERROR_SIZE] = "";
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  // Only the scheme already checked above, and never another by a redirect.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, scheme.c_str());
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.ca_file.empty()) {
    curl_easy_setopt(h, CURLOPT_CAINFO, request.ca_file.c_str());
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  }
  // A proxy cannot reach this machine's own services.
  if (loopback) curl_easy_setopt(h, CURLOPT_PROXY, "");
  // Stops libcurl from using signals, so the call may run on any thread.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, request.connect_timeout_seconds);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, request.stall_timeout_seconds);
  // A reply announcing a length above the cap is stopped before its body; write_body catches
  // replies that do not announce one.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_reply_bytes));
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  // libcurl uses this pointer without copying it; request.body outlives the synchronous perform
  // below.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);

  const CURLcode code = curl_easy_perform(h);
  // On failure a fresh reply is built, so any partial body received is dropped.
  if (code != CURLE_OK) return classify(code, h, request, host, detail, sink);
  reply.failure = HttpFailure::kNone;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

}  // namespace platform
