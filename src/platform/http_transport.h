#ifndef PLATFORM_HTTP_TRANSPORT_H_
#define PLATFORM_HTTP_TRANSPORT_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/event_loop.h"
#include "platform/loopback_host.h"

// HTTP exchanges for the cloud-storage client: the stand-in of the phone's
// URL connections. One worker thread drives every transfer (libcurl's multi
// interface); each exchange reports back through its listener, on the event
// loop the caller names.
//
// Every libcurl option the program's HTTP exchanges depend on is set here,
// in one place; the synchronous post (http_post.h) is a helper over it.
// What it never does: turn off TLS peer or host checks (there is no switch),
// speak plain http to anything but a loopback host (is_loopback_host), let
// a proxy see loopback traffic, follow a redirect, ask for a compressed
// reply, or send "Expect: 100-continue". Timeouts are idle limits: the
// connect phase, and any stretch with no byte moving either way, may last
// the request's timeout at most.

namespace platform {

// The URL-loading error domain and the codes the transport reports.
extern const char* const kURLErrorDomain;  // "NSURLErrorDomain"
constexpr int kURLErrorUnknown = -1;
constexpr int kURLErrorCancelled = -999;
constexpr int kURLErrorBadURL = -1000;
constexpr int kURLErrorTimedOut = -1001;
constexpr int kURLErrorUnsupportedURL = -1002;
constexpr int kURLErrorCannotFindHost = -1003;
constexpr int kURLErrorCannotConnectToHost = -1004;
constexpr int kURLErrorNetworkConnectionLost = -1005;
constexpr int kURLErrorNotConnectedToInternet = -1009;
constexpr int kURLErrorBadServerResponse = -1011;
constexpr int kURLErrorSecureConnectionRequired = -1022;
constexpr int kURLErrorDataLengthExceedsMaximum = -1103;
constexpr int kURLErrorSecureConnectionFailed = -1200;
constexpr int kURLErrorServerCertificateUntrusted = -1202;
constexpr int kURLErrorCannotOpenFile = -3000;

// A plain value.
struct HttpRequest {
  std::string url;
  std::string method = "GET";
  // Sent in this order. "Content-Length" is worked out by the transport from
  // the body and never taken from here; a body without "Content-Type" goes
  // out without one.
  std::vector<std::pair<std::string, std::string>> headers;
  // The body: body_file's contents when it is set (streamed, never read
  // whole; its size is taken when the exchange starts), else `body`.
  std::string body;
  std::string body_file;
  // Idle limit in seconds (connect phase, and no progress either way).
  double timeout = 60.0;
  // When positive, the connect phase's own limit instead of `timeout`.
  double connect_timeout = 0.0;
  // When positive, a reply body longer than this ends the exchange with
  // kURLErrorDataLengthExceedsMaximum.
  size_t max_reply_bytes = 0;
};

// A reply's status line and headers. A plain value.
struct HttpResponse {
  int status = 0;
  // Header names as the server wrote them, in order.
  std::vector<std::pair<std::string, std::string>> headers;

  // The first header of that name (compared ignoring case), or "" .
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

// One exchange's whole outcome, for a caller that waits for it. A plain
// value.
struct HttpResult {
  // 0 when a whole reply came back (whatever its status), else the
  // kURLError code the exchange failed with and the transport's text.
  int error = 0;
  std::string message;
  HttpResponse response;
  std::string body;
};

// A URL's parts as libcurl reads them, so what is checked is what a
// transfer would reach. A plain value.
//   "HTTPS://user@Example.COM:08443/a/../b?q#f" gives "https",
//   "example.com", "8443" and "/b".
struct UrlParts {
  std::string scheme;  // lower-cased
  // Lower-cased; an IPv6 address in brackets, as libcurl writes it: "[::1]".
  std::string host;
  // The port the URL gives, in decimal; "" when it gives none (no default
  // is filled in).
  std::string port;
  // Dot segments resolved; "/" when the URL gives none; no query or
  // fragment.
  std::string path;

  // "scheme://host", with ":port" when there is one.
  std::string origin() const;
};

// The parts of `url`; nothing when libcurl cannot parse it (no scheme or
// one it does not know, no host, a bad port, spaces). A user name, query or
// fragment is left out. Pure; any thread.
std::optional<UrlParts> split_url(std::string_view url);

// What the transport tells about one exchange, in this order: any number of
// upload_progress calls, then response, then any number of data calls, then
// exactly one of finished or failed. After cancel() nothing more is called,
// not even an event that was already on its way. All calls come on the
// event loop given to start().
class HttpListener {
 public:
  virtual ~HttpListener() = default;
  virtual void http_upload_progress(int64_t bytes_sent,
                                    int64_t total_sent,
                                    int64_t total_expected) {}
  virtual void http_response(const HttpResponse& response) {}
  virtual void http_data(std::string_view data) {}
  virtual void http_finished() {}
  // code is one of the kURLError codes; message is libcurl's text, or the
  // transport's own for the limits it keeps ("no data for 30 s (...)",
  // "no connection within 20 s (...)", "the reply is larger than N bytes").
  virtual void http_failed(int code, const std::string& message) {}
};

class HttpTransport {
 public:
  struct Options {
    // CA certificates to trust instead of the system's (tests).
    std::string ca_file;
    // When positive, no idle limit is longer than this (tests).
    double max_idle_timeout = 0.0;
  };

  // One exchange in flight; cancel() stops it. Owned by whoever started it;
  // used only on the event loop the exchange reports to.
  class Exchange {
   public:
    ~Exchange();
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;
    // Stops the transfer; from now on the listener hears nothing. Harmless
    // after the end or a second time.
    void cancel();

   private:
    friend class HttpTransport;
    struct State;
    explicit Exchange(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };

  explicit HttpTransport(Options options);
  HttpTransport() : HttpTransport(Options{}) {}
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;
  // Ends every transfer without telling anyone and joins the worker.
  ~HttpTransport();

  // Starts the exchange at once. The listener must stay alive until the
  // exchange ended or was cancelled; loop must outlive the exchange. A
  // request the transport refuses (plain http to a non-loopback host, a body
  // file that cannot be opened, a URL that is not http or https) fails
  // through the listener, on the loop, without contacting anyone.
  // Any thread; the events come on `loop`.
  std::unique_ptr<Exchange> start(const HttpRequest& request,
                                  EventLoop& loop,
                                  HttpListener* listener);

  // Runs one exchange to its end and returns it whole: the calling thread
  // waits on an event loop of its own. Any thread that is not running the
  // loop of another exchange of this transport's listeners.
  HttpResult exchange_and_wait(const HttpRequest& request);

  // Whether the host of a URL is a loopback host (is_loopback_host), where
  // plain http is accepted.
  static bool is_loopback_url(std::string_view url);

  const Options& options() const { return options_; }

 private:
  struct Worker;
  Options options_;
  std::shared_ptr<Worker> worker_;
};

}  // namespace platform

#endif  // PLATFORM_HTTP_TRANSPORT_H_
