/*
 * Implements the HTTP transport over libcurl's multi interface, run by one worker thread. start()
 * checks the URL, builds a Worker::Transfer owning an easy handle with read, seek, header, data
 * and progress callbacks, and sends an add command to the worker through a mutex-guarded command
 * queue woken by curl_multi_wakeup. The worker loop runs queued commands, drives
 * curl_multi_perform and hands each completed transfer to finish. Callbacks, which run on the
 * worker thread, post listener events to the exchange's event loop through deliver, which drops
 * them once the shared State is cancelled. Exchange::cancel sets that flag and queues a remove;
 * the transport's destructor stops and joins the worker.
 */
#include "platform/http_transport.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "platform/named_thread.h"

namespace platform {

const char* const kURLErrorDomain = "NSURLErrorDomain";

namespace {

// The length check comes first, so std::equal never reads past the end of b.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Strips leading spaces and tabs and trailing spaces, tabs, CR and LF, so a header line "
// text/plain\r\n" becomes "text/plain".
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// curl_global_init runs one time per process, before the first multi handle is made, even if
// transports are built on several threads at once.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// "30" for 30 seconds, "0.5" for half a second.
std::string seconds_text(std::chrono::steady_clock::duration duration) {
  // %g drops trailing zeros: 30.0 gives "30", 0.5 gives "0.5".
  const double seconds = std::chrono::duration<double>(duration).count();
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// The URL-loading code of a finished transfer's libcurl result.
int url_error_code(CURLcode code, long os_errno) {
  // CURLE_COULDNT_CONNECT is split by the socket error: ENETUNREACH or ENETDOWN means no network
  // at all, anything else (ECONNREFUSED, for one) a host that cannot be reached. Codes not listed,
  // CURLE_WRITE_ERROR among them, give kURLErrorUnknown; finish() replaces some of these with the
  // transport's own codes.
  switch (code) {
    case CURLE_ABORTED_BY_CALLBACK:
      return kURLErrorCancelled;
    case CURLE_URL_MALFORMAT:
      return kURLErrorBadURL;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return kURLErrorUnsupportedURL;
    case CURLE_OPERATION_TIMEDOUT:
      return kURLErrorTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return kURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT:
      if (os_errno == ENETUNREACH || os_errno == ENETDOWN)
        return kURLErrorNotConnectedToInternet;
      return kURLErrorCannotConnectToHost;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return kURLErrorServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
      return kURLErrorSecureConnectionFailed;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      return kURLErrorNetworkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY:
      return kURLErrorBadServerResponse;
    case CURLE_READ_ERROR:
      return kURLErrorCannotOpenFile;
    case CURLE_FILESIZE_EXCEEDED:
      return kURLErrorDataLengthExceedsMaximum;
    default:
      return kURLErrorUnknown;
  }
}

}  // namespace

std::optional<UrlParts> split_url(std::string_view url) {
  CURLU* handle = curl_url();
  if (handle == nullptr)
    return std::nullopt;
  auto get = [handle](CURLUPart part, std::string* out) {
    char* value = nullptr;
    const CURLUcode code = curl_url_get(handle, part, &value, 0);
    if (code == CURLUE_OK)
      *out = value;
    curl_free(value);
    return code;
  };
  // A string_view need not end in NUL, and curl_url_set needs a C string, so the URL is copied
  // first.
  const std::string text(url);
  UrlParts parts;
  // The chain stops at the first failing step; scheme, host and path are each required.
  bool ok = curl_url_set(handle, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
            get(CURLUPART_SCHEME, &parts.scheme) == CURLUE_OK &&
            get(CURLUPART_HOST, &parts.host) == CURLUE_OK &&
            get(CURLUPART_PATH, &parts.path) == CURLUE_OK;
  if (ok) {
    // CURLUE_NO_PORT only says the URL gives no port; parts.port then stays "", since flags 0 asks
    // for no default port.
    const CURLUcode port = get(CURLUPART_PORT, &parts.port);
    ok = port == CURLUE_OK || port == CURLUE_NO_PORT;
  }
  curl_url_cleanup(handle);
  if (!ok)
    return std::nullopt;
  // Lower-casing here lets start() compare against "https" and is_loopback_host see "LOCALHOST" as
  // "localhost".
  for (std::string* s : {&parts.scheme, &parts.host}) {
    std::transform(s->begin(), s->end(), s->begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  }
  return parts;
}

std::string UrlParts::origin() const {
  return scheme + "://" + host + (port.empty() ? "" : ":" + port);
}

std::string HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equal_ignoring_case(key, name))
      return value;
  }
  return "";
}

bool HttpResponse::has_header(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& entry) { return equal_ignoring_case(entry.first, name); });
}

bool HttpTransport::is_loopback_url(std::string_view url) {
  const std::optional<UrlParts> parts = split_url(url);
  return parts && is_loopback_host(parts->host);
}

// What an exchange shares between its owner (on the loop) and the worker.
struct HttpTransport::Exchange::State {
  // loop and listener are not owned; the caller of start() keeps them alive for the whole
  // exchange.
  EventLoop* loop = nullptr;
  HttpListener* listener = nullptr;
  // The key of the transfer in Worker::transfers, which cancel() uses to remove it.
  uint64_t id = 0;
  // Set on the loop by cancel(); every event checks it on the loop before
  // it reaches the listener, so nothing queued before the cancel gets
  // through. The worker reads it to stop the transfer early.
  std::atomic<bool> cancelled{false};
  // Weak, so a cancel() after the transport is gone finds no worker and only sets the flag.
  std::weak_ptr<HttpTransport::Worker> worker;
};

// The worker thread and its libcurl multi handle.
struct HttpTransport::Worker : std::enable_shared_from_this<HttpTransport::Worker> {
  // One transfer; touched only by the worker thread.
  struct Transfer {
    // Keeps the State alive for as long as the worker holds the transfer, so callbacks can always
    // reach the flag and the loop.
    std::shared_ptr<Exchange::State> state;
    CURL* easy = nullptr;
    // Must outlive the easy handle's use, since CURLOPT_HTTPHEADER keeps only the pointer; the
    // destructor frees it after the handle.
    curl_slist* headers = nullptr;
    std::string body;
    size_t body_offset = 0;
    // An open body file when one was given; then `body` and body_offset stay unused.
    int body_fd = -1;
    int64_t total_expected = 0;
    // The highest upload count already reported, so each progress event carries only new bytes.
    int64_t last_sent = 0;
    HttpResponse response;
    // Keeps http_response to one call, whichever of on_header, on_data and finish comes first.
    bool response_sent = false;
    // The idle limit: the transfer ends when no byte moved for this long.
    std::chrono::steady_clock::duration idle_limit{};
    std::chrono::steady_clock::duration connect_limit{};
    std::chrono::steady_clock::time_point last_activity;
    // The upload and download counters seen last; on_progress counts a change in either as
    // activity.
    curl_off_t last_up = 0;
    curl_off_t last_down = 0;
    bool timed_out = false;
    // The reply body's cap (0: none) and what came so far.
    size_t max_reply_bytes = 0;
    size_t received = 0;
    bool too_large = false;
    // libcurl writes its detailed message here (CURLOPT_ERRORBUFFER); it lives in the Transfer so
    // it stays valid as long as the easy handle.
    char error[CURL_ERROR_SIZE] = {};

    // The easy handle must already be out of the multi handle; remove() and run() take it out
    // before the last reference goes.
    ~Transfer() {
      if (easy != nullptr)
        curl_easy_cleanup(easy);
      if (headers != nullptr)
        curl_slist_free_all(headers);
      if (body_fd >= 0)
        close(body_fd);
    }
  };

  explicit Worker(Options options) : options(std::move(options)) {
    global_init();
    multi = curl_multi_init();
  }
  ~Worker() {
    transfers.clear();
    if (multi != nullptr)
      curl_multi_cleanup(multi);
  }

  // Runs `command` on the worker thread soon. Any thread.
  void send(std::function<void()> command) {
    {
      std::lock_guard<std::mutex> guard(lock);
      commands.push_back(std::move(command));
    }
    // Wakes curl_multi_poll, so the command runs now instead of after the poll's one-second wait.
    curl_multi_wakeup(multi);
  }

  // Posts one event to the exchange's loop; it reaches the listener only if
  // the exchange has not been cancelled by then.
  static void deliver(const std::shared_ptr<Exchange::State>& state,
                      std::function<void(HttpListener&)> event) {
    // The lambda holds a shared_ptr to State, so the flag and listener pointer stay reachable
    // until the event runs. The flag is read on the loop when the event runs, so an event posted
    // before cancel() but run after it is dropped.
    state->loop->post([state, event = std::move(event)] {
      if (state->cancelled.load(std::memory_order_acquire))
        return;
      event(*state->listener);
    });
  }

  // Each pass takes every queued command under the lock, runs them, advances all transfers,
  // finishes those libcurl reports done, then waits up to 1000 ms or until a wakeup. Commands
  // taken in the pass that sees stopping are dropped unrun.
  void run() {
    for (;;) {
      std::vector<std::function<void()>> pending;
      {
        std::lock_guard<std::mutex> guard(lock);
        pending.swap(commands);
        if (stopping)
          break;
      }
      for (auto& command : pending)
        command();
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE)
          finish(message->easy_handle, message->data.result);
      }
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Every remaining handle leaves the multi handle before its Transfer is destroyed, and no
    // listener is told.
    for (auto& [id, transfer] : transfers)
      curl_multi_remove_handle(multi, transfer->easy);
    transfers.clear();
  }

  void add(std::shared_ptr<Transfer> transfer) {
    // An exchange cancelled before this command ran is dropped; releasing the command frees the
    // unused easy handle.
    if (transfer->state->cancelled.load(std::memory_order_acquire))
      return;
    // The idle clock starts when the worker adds the transfer, not when start() built it.
    transfer->last_activity = std::chrono::steady_clock::now();
    curl_multi_add_handle(multi, transfer->easy);
    // The map's reference keeps the Transfer alive while libcurl holds the raw pointer given
    // through CURLOPT_PRIVATE and the callback data.
    transfers[transfer->state->id] = transfer;
  }

  void remove(uint64_t id) {
    auto it = transfers.find(id);
    // An id that is gone, finished or never added, is ignored, so a cancel after the end does
    // nothing here.
    if (it == transfers.end())
      return;
    curl_multi_remove_handle(multi, it->second->easy);
    transfers.erase(it);
  }

  void finish(CURL* easy, CURLcode result) {
    Transfer* transfer = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
    // State is copied out first because remove() below may destroy the Transfer.
    const std::shared_ptr<Exchange::State> state = transfer->state;
    if (result == CURLE_OK) {
      // On success the last upload progress, then the response, then finished are posted, keeping
      // the listener's order even for a reply with no body.
      report_sent(transfer, transfer->total_expected);
      report_response(transfer);
      deliver(state, [](HttpListener& l) { l.http_finished(); });
    } else {
      long os_errno = 0;
      curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_errno);
      int code = url_error_code(result, os_errno);
      std::string message =
          transfer->error[0] != '\0' ? transfer->error : curl_easy_strerror(result);
      // A timeout says which limit ran out; the transfers this transport
      // ends itself say why, not "Callback aborted".
      curl_off_t connected = 0;
      curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
      // timed_out is set only by on_progress. With a connection made, the transfer stalled;
      // without one, nothing moved within the idle limit. A libcurl timeout (kURLErrorTimedOut
      // from the connect limit) keeps libcurl's text in parentheses. Example: connect limit 20 s
      // gives "no connection within 20 s (...)".
      if (transfer->timed_out && connected != 0) {
        code = kURLErrorTimedOut;
        message = "no data for " + seconds_text(transfer->idle_limit) + " s (the transfer stalled)";
      } else if (transfer->timed_out || code == kURLErrorTimedOut) {
        const auto limit = transfer->timed_out ? transfer->idle_limit : transfer->connect_limit;
        message = "no connection within " + seconds_text(limit) + " s (" +
                  (transfer->timed_out ? std::string("nothing moved") : message) + ")";
        code = kURLErrorTimedOut;
      } else if (result == CURLE_UNSUPPORTED_PROTOCOL && reached_host(easy)) {
        // The URL was fine: the host answered in something other than HTTP
        // ("Received HTTP/0.9 when not allowed").
        code = kURLErrorBadServerResponse;
      } else if (transfer->too_large || result == CURLE_FILESIZE_EXCEEDED) {
        code = kURLErrorDataLengthExceedsMaximum;
        message =
            "the reply is larger than " + std::to_string(transfer->max_reply_bytes) + " bytes";
      }
      // A cancelled transfer's failure (on_data returned 0 or on_progress returned 1) still goes
      // through deliver, which drops it on the loop.
      deliver(state, [code, message](HttpListener& l) { l.http_failed(code, message); });
    }
    // The Transfer may be destroyed here; `transfer` must not be used after this.
    remove(state->id);
  }

  // Whether the transfer got as far as a connection to its host.
  static bool reached_host(CURL* easy) {
    // libcurl fills the primary IP once it has connected; an empty or missing address means no
    // connection was made.
    char* address = nullptr;
    return curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &address) == CURLE_OK &&
           address != nullptr && address[0] != '\0';
  }

  // Reports the body bytes sent so far when they grew.
  static void report_sent(Transfer* transfer, int64_t total_sent) {
    // Nothing is reported without a body, or when the count did not grow. Example: 1000 reported,
    // 4096 now: the event carries 3096, 4096 and the expected total.
    if (total_sent <= transfer->last_sent || transfer->total_expected <= 0)
      return;
    const int64_t piece = total_sent - transfer->last_sent;
    const int64_t expected = transfer->total_expected;
    transfer->last_sent = total_sent;
    deliver(transfer->state, [piece, total_sent, expected](HttpListener& l) {
      l.http_upload_progress(piece, total_sent, expected);
    });
  }

  static void report_response(Transfer* transfer) {
    if (transfer->response_sent)
      return;
    transfer->response_sent = true;
    curl_off_t sent = 0;
    // The upload count is reported before the response, so upload progress never follows
    // http_response.
    if (curl_easy_getinfo(transfer->easy, CURLINFO_SIZE_UPLOAD_T, &sent) == CURLE_OK) {
      report_sent(transfer, sent);
    }
    deliver(transfer->state,
            [response = transfer->response](HttpListener& l) { l.http_response(response); });
  }

  // libcurl calls this once per header line, the status line and the closing blank line included.
  // "HTTP/1.1 204 No Content\r\n" gives the three characters after the first space, "204"; "HTTP/2
  // 200" gives 200. At the blank line after a 1xx reply the status is below 200, so nothing is
  // reported and the next status line starts afresh. Lines without a colon are skipped.
  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
      // A new status line (after a 1xx reply) starts the headers afresh.
      transfer->response = HttpResponse{};
      const size_t space = line.find(' ');
      if (space != std::string_view::npos) {
        transfer->response.status = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
      }
    } else if (trim(line).empty()) {
      if (transfer->response.status >= 200)
        report_response(transfer);
    } else {
      const size_t colon = line.find(':');
      if (colon != std::string_view::npos) {
        transfer->response.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                                std::string(trim(line.substr(colon + 1))));
      }
    }
    return size * count;
  }

  static size_t on_data(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    // Returning 0 makes libcurl stop the transfer at once.
    if (transfer->state->cancelled.load(std::memory_order_acquire))
      return 0;
    const size_t bytes = size * count;
    // A cap of 0 means none. received never passes the cap, so the subtraction cannot wrap.
    // Example: cap 1000, 900 received, a 200-byte chunk: 200 > 100, the reply is refused.
    if (transfer->max_reply_bytes > 0 && bytes > transfer->max_reply_bytes - transfer->received) {
      transfer->too_large = true;
      return 0;  // short of `bytes`: libcurl stops with CURLE_WRITE_ERROR
    }
    transfer->received += bytes;
    report_response(transfer);
    deliver(transfer->state,
            [piece = std::string(data, size * count)](HttpListener& l) { l.http_data(piece); });
    return size * count;
  }

  static size_t on_read(char* buffer, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t room = size * count;
    if (transfer->body_fd >= 0) {
      for (;;) {
        // A return of 0 at end of file ends the body; an interrupted read is retried, any other
        // error aborts the transfer.
        const ssize_t got = read(transfer->body_fd, buffer, room);
        if (got >= 0)
          return static_cast<size_t>(got);
        if (errno != EINTR)
          return CURL_READFUNC_ABORT;
      }
    }
    // Hands out the next slice of the in-memory body; 0 once body_offset reaches the end.
    const size_t n = std::min(room, transfer->body.size() - transfer->body_offset);
    std::memcpy(buffer, transfer->body.data() + transfer->body_offset, n);
    transfer->body_offset += n;
    return n;
  }

  // libcurl sends a body again when a kept-alive connection closed under the
  // request, or when it retries one: it rewinds the body here first.
  static int on_seek(void* user, curl_off_t offset, int origin) {
    auto* transfer = static_cast<Transfer*>(user);
    // Only absolute positions from the start are supported.
    if (origin != SEEK_SET || offset < 0)
      return CURL_SEEKFUNC_CANTSEEK;
    if (transfer->body_fd >= 0) {
      return lseek(transfer->body_fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? CURL_SEEKFUNC_FAIL
                                                                                : CURL_SEEKFUNC_OK;
    }
    // Seeking to exactly the body's size is allowed; the next read then returns 0.
    if (static_cast<uint64_t>(offset) > transfer->body.size())
      return CURL_SEEKFUNC_FAIL;
    transfer->body_offset = static_cast<size_t>(offset);
    return CURL_SEEKFUNC_OK;
  }

  // Called by libcurl at least once a second, also while nothing moves.
  static int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->state->cancelled.load(std::memory_order_acquire))
      return 1;
    const auto now = std::chrono::steady_clock::now();
    if (ulnow != transfer->last_up || dlnow != transfer->last_down) {
      transfer->last_up = ulnow;
      transfer->last_down = dlnow;
      transfer->last_activity = now;
    } else if (now - transfer->last_activity > transfer->idle_limit) {
      transfer->timed_out = true;
      return 1;
    }
    // Before the reply the body is still going out; after it, the reply's
    // own moment reported what was sent.
    if (!transfer->response_sent)
      report_sent(transfer, ulnow);
    return 0;
  }

  // A copy of the transport's options, fixed for the worker's life.
  const Options options;
  CURLM* multi = nullptr;
  std::map<uint64_t, std::shared_ptr<Transfer>> transfers;  // Worker thread only.
  std::mutex lock;
  std::vector<std::function<void()>> commands;  // Guarded by lock.
  bool stopping = false;                        // Guarded by lock.
  // Atomic because start() may be called on any thread.
  std::atomic<uint64_t> next_id{1};
  // Set by HttpTransport's constructor right after the Worker is made, joined by its destructor.
  std::thread thread;
};

HttpTransport::Exchange::~Exchange() {
  // Dropping an Exchange stops its transfer and silences its listener.
  cancel();
}

void HttpTransport::Exchange::cancel() {
  // exchange returns the old value, so only the first call goes on; a second call returns here.
  if (state_->cancelled.exchange(true, std::memory_order_acq_rel))
    return;
  if (std::shared_ptr<Worker> worker = state_->worker.lock()) {
    const uint64_t id = state_->id;
    Worker* w = worker.get();
    // The remove runs on the worker thread, the only one that touches transfers and the multi
    // handle.
    worker->send([w, id] { w->remove(id); });
  }
}

HttpTransport::HttpTransport(Options options) : options_(std::move(options)) {
  auto worker = std::make_shared<Worker>(options_);
  // The thread gets a raw pointer; worker_ keeps the Worker alive until the destructor has joined
  // the thread.
  worker->thread = start_thread("HTTP transport", [w = worker.get()] { w->run(); });
  worker_ = std::move(worker);
}

HttpTransport::~HttpTransport() {
  {
    // stopping is set under the lock and the poll woken, so run() leaves its loop on its next
    // pass.
    std::lock_guard<std::mutex> guard(worker_->lock);
    worker_->stopping = true;
  }
  curl_multi_wakeup(worker_->multi);
  worker_->thread.join();
}

std::unique_ptr<HttpTransport::Exchange> HttpTransport::start(const HttpRequest& request,
                                                              EventLoop& loop,
                                                              HttpListener* listener) {
  auto state = std::make_shared<Exchange::State>();
  state->loop = &loop;
  state->listener = listener;
  state->id = worker_->next_id.fetch_add(1);
  state->worker = worker_;
  std::unique_ptr<Exchange> exchange(new Exchange(state));

  // A refusal is posted to the loop like any other event, so the listener never hears from inside
  // start(). The Exchange is still returned, and cancelling it drops the posted failure.
  auto refuse = [&](int code, std::string message) {
    Worker::deliver(state, [code, message](HttpListener& l) { l.http_failed(code, message); });
    return std::move(exchange);
  };

  const std::optional<UrlParts> parts = split_url(request.url);
  if (!parts) {
    return refuse(kURLErrorBadURL, "malformed URL");
  }
  if (parts->scheme != "https" && parts->scheme != "http") {
    return refuse(kURLErrorUnsupportedURL, "unsupported URL scheme");
  }
  const bool loopback = is_loopback_host(parts->host);
  if (parts->scheme == "http" && !loopback) {
    return refuse(kURLErrorSecureConnectionRequired,
                  "plain http is allowed for loopback hosts only");
  }

  auto transfer = std::make_shared<Worker::Transfer>();
  transfer->state = state;
  if (!request.body_file.empty()) {
    transfer->body_fd = open(request.body_file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // Only a regular file is accepted, since its size is taken once, here. A descriptor opened but
    // refused is closed by the Transfer's destructor when the transfer is released.
    if (transfer->body_fd < 0 || fstat(transfer->body_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      return refuse(kURLErrorCannotOpenFile, "cannot open the body file");
    }
    transfer->total_expected = info.st_size;
  } else {
    transfer->body = request.body;
    transfer->total_expected = static_cast<int64_t>(request.body.size());
  }

  CURL* easy = curl_easy_init();
  if (easy == nullptr)
    return refuse(kURLErrorUnknown, "curl_easy_init failed");
  transfer->easy = easy;
  // finish() reads this back to find the Transfer from the easy handle libcurl reports done.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  // Only the scheme checked above, and never another by a redirect.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, parts->scheme.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.ca_file.empty()) {
    // Instead of the system's authorities, not beside them.
    curl_easy_setopt(easy, CURLOPT_CAINFO, options_.ca_file.c_str());
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  }
  // A proxy from the environment must never see loopback traffic, nor
  // could it reach this machine's own services.
  if (loopback)
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);

  // A timeout of 0 or less means 60 s. Example: timeout 60, max_idle_timeout 5 gives idle 5; with
  // no connect_timeout the connect limit is also 5.
  double idle = request.timeout > 0 ? request.timeout : 60.0;
  if (options_.max_idle_timeout > 0)
    idle = std::min(idle, options_.max_idle_timeout);
  double connect = request.connect_timeout > 0 ? request.connect_timeout : idle;
  if (options_.max_idle_timeout > 0)
    connect = std::min(connect, options_.max_idle_timeout);
  // Rounding up keeps a small positive limit at 1 ms or more: 0.0005 s gives 1 ms.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(connect * 1000.0)));
  transfer->connect_limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(connect));
  // libcurl's own low-speed limit averages over several seconds, so a
  // stall right after a fast upload would go unseen for that long; the
  // progress callback measures idleness itself.
  transfer->idle_limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(idle));

  transfer->max_reply_bytes = request.max_reply_bytes;
  if (request.max_reply_bytes > 0) {
    // A reply that says its length up front is refused before its body.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(request.max_reply_bytes));
  }

  const bool has_body = !request.body_file.empty() || !request.body.empty();
  // GET always uses HTTPGET. POST, or any other method with a body, uses libcurl's POST with the
  // body read through on_read; a method other than POST replaces the verb, so "PUT" with a body
  // sends PUT. A method without a body only replaces the verb.
  if (request.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "POST" || has_body) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // The declared size is the one taken at start, from the file's stat or the in-memory body.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(transfer->total_expected));
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Worker::on_read);
    curl_easy_setopt(easy, CURLOPT_READDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &Worker::on_seek);
    curl_easy_setopt(easy, CURLOPT_SEEKDATA, transfer.get());
    if (request.method != "POST") {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  for (const auto& [name, value] : request.headers) {
    // Content-Length comes from the size given to libcurl, never from the caller's headers.
    if (equal_ignoring_case(name, "Content-Length"))
      continue;
    transfer->headers = curl_slist_append(transfer->headers, (name + ": " + value).c_str());
  }
  // A header name with nothing after the colon removes the header libcurl would add, here "Expect:
  // 100-continue".
  transfer->headers = curl_slist_append(transfer->headers, "Expect:");
  // libcurl would call any POST body a form; a body goes out with the type
  // its request names, or none.
  const bool typed = std::any_of(request.headers.begin(), request.headers.end(), [](const auto& h) {
    return equal_ignoring_case(h.first, "Content-Type");
  });
  if (has_body && !typed)
    transfer->headers = curl_slist_append(transfer->headers, "Content-Type:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Worker::on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Worker::on_data);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  // 0 turns the progress callback on; on_progress depends on it for the idle limit and upload
  // progress.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Worker::on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());

  Worker* w = worker_.get();
  // The command holds the Transfer until add() puts it in the map.
  w->send([w, transfer] { w->add(transfer); });
  return exchange;
}

namespace {

// Gathers one exchange and ends the loop it waits on.
class WaitingListener : public HttpListener {
 public:
  explicit WaitingListener(EventLoop& loop) : loop_(loop) {}
  void http_response(const HttpResponse& response) override { result.response = response; }
  void http_data(std::string_view data) override { result.body.append(data); }
  // The loop ends after finished or failed, the last event an exchange sends.
  void http_finished() override { loop_.quit(); }
  void http_failed(int code, const std::string& message) override {
    result.error = code;
    result.message = message;
    loop_.quit();
  }

  HttpResult result;

 private:
  EventLoop& loop_;
};

}  // namespace

HttpResult HttpTransport::exchange_and_wait(const HttpRequest& request) {
  EventLoop loop;
  WaitingListener listener(loop);
  // A refused request has already posted its failure, so run() handles it and returns.
  const std::unique_ptr<Exchange> exchange = start(request, loop, &listener);
  loop.run();
  // The Exchange is destroyed on return; its cancel() then finds the transfer already removed.
  return std::move(listener.result);
}

}  // namespace platform
