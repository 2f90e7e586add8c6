/*
 * Runs one HTTP exchange per DBRequest and turns what the transport reports into a result and
 * exactly one completion call. The transport calls the http_* listener methods on the loop thread:
 * http_response records the reply and may open a temporary file, http_data fills that file or the
 * in-memory body, and http_finished or http_failed sets any error and ends the request. Each end
 * goes through call_back, which clears every selector before calling one, and then send_stopped,
 * which the stopped_ flag limits to one notice. cancel and the destructor stop the exchange and
 * remove any temporary file without calling back.
 */
#include "cloud/db_request.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cloud/db_json.h"
#include "cloud/db_json_parser.h"
#include "cloud/db_log.h"
#include "cloud/url.h"
#include "platform/atomic_file.h"
#include "platform/event_loop.h"

namespace cloud {

// Domain of errors the client makes itself, including any HTTP status other than 200, which
// becomes the error code.
const char* const DBErrorDomain = "dropbox.com";

namespace {

// The platform's own domain for file-system errors, as errno values.
const char* const kPOSIXErrorDomain = "NSPOSIXErrorDomain";

// Release on store and acquire on load, so a delegate set on one thread is seen whole on another.
std::atomic<DBNetworkRequestDelegate*> g_network_delegate{nullptr};
// 0, the starting value, means no test limit is set.
std::atomic<int64_t> g_max_result_data{0};
// Serials start at 1, since each constructor adds one to the value fetch_add returns; 0 is never
// given out.
std::atomic<uint64_t> g_last_serial{0};

// A positive test limit wins; 0 or below falls back to kMaxResultDataSize, 64 MiB.
int64_t max_result_data() {
  const int64_t limit = g_max_result_data.load(std::memory_order_relaxed);
  return limit > 0 ? limit : DBRequest::kMaxResultDataSize;
}

// The path of a URL, for log lines: never the query, which carries the
// signature.
std::string url_path(const std::string& url) {
  // A URL that does not parse logs as an empty path.
  std::optional<URL> parsed = URL::URLWithString(url);
  return parsed ? parsed->path() : std::string();
}

}  // namespace

std::string DBError::description() const {
  return "Error Domain=" + domain + " Code=" + std::to_string(code);
}

void DBRequest::setNetworkRequestDelegate(DBNetworkRequestDelegate* delegate) {
  g_network_delegate.store(delegate, std::memory_order_release);
}

DBNetworkRequestDelegate* DBRequest::networkRequestDelegate() {
  return g_network_delegate.load(std::memory_order_acquire);
}

// The exchange starts before the caller gets the request; its callbacks still wait until control
// returns to the loop, so selectors and a result file set right after creation are in place in
// time.
RefPtr<DBRequest> DBRequest::initWithURLRequest(const URLRequest& request,
                                                Selector selector,
                                                const DBNetworkContext& context) {
  RefPtr<DBRequest> made = adopt_ref(new DBRequest(request, std::move(selector), context));
  made->start(context);
  return made;
}

// The context is used only by start, not kept.
DBRequest::DBRequest(const URLRequest& request, Selector selector, const DBNetworkContext&)
    : serial_(g_last_serial.fetch_add(1, std::memory_order_relaxed) + 1),
      request_(request),
      selector_(std::move(selector)) {}

DBRequest::~DBRequest() {
  // A request dropped while running still balances its start.
  if (exchange_)
    exchange_->cancel();
  if (fileHandle_ != nullptr)
    std::fclose(fileHandle_);
  if (!tempFilename_.empty())
    std::remove(tempFilename_.c_str());
  // stopped_ makes this a no-op when an end or cancel already sent the stop.
  send_stopped();
}

void DBRequest::start(const DBNetworkContext& context) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // This request is the exchange's listener, so the transport calls the http_* methods below.
  exchange_ =
      context.transport->start(cloud_internal::http_request_for(request_), *context.loop, this);
  if (DBNetworkRequestDelegate* delegate = networkRequestDelegate()) {
    delegate->networkRequestStarted();
  }
}

void DBRequest::cancel() {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // After an end, selectors and the temporary file are already gone, so there is nothing left to
  // undo.
  if (stopped_)
    return;
  if (exchange_)
    exchange_->cancel();
  // Clearing the selectors is what keeps events already queued from reaching the caller.
  selector_ = nullptr;
  failureSelector_ = nullptr;
  downloadProgressSelector_ = nullptr;
  uploadProgressSelector_ = nullptr;
  if (!tempFilename_.empty()) {
    if (fileHandle_ != nullptr)
      std::fclose(fileHandle_);
    fileHandle_ = nullptr;
    remove_temp_file("DBRequest#cancel Error removing temp file: %s");
  }
  send_stopped();
}

// An error set earlier wins and is kept; only a body that parses to another kind, or not at all,
// sets kDBErrorInvalidResponse, e.g. asking for an object when the body is a JSON array.
std::optional<JsonValue> DBRequest::parseResponseAsType(JsonValue::Kind kind) {
  if (error_)
    return std::nullopt;
  std::optional<JsonValue> value = resultJSON();
  if (value && value->kind() == kind)
    return value;
  setError(make_error(DBErrorDomain, kDBErrorInvalidResponse));
  return std::nullopt;
}

std::optional<JsonValue> DBRequest::resultJSON() const {
  return JSONValue(resultData_);
}

// "1048576" gives 1048576; an absent, "0" or non-numeric length falls through to the metadata
// header's "bytes", then to 0, which callers treat as unknown.
int64_t DBRequest::responseBodySize() const {
  if (response_) {
    const std::string length = response_->header("Content-Length");
    if (!length.empty()) {
      char* end = nullptr;
      const long long value = std::strtoll(length.c_str(), &end, 10);
      if (end != length.c_str() && value > 0)
        return value;
    }
  }
  if (xDropboxMetadataJSON_) {
    if (std::optional<DecimalNumber> bytes = xDropboxMetadataJSON_->get_number("bytes")) {
      return bytes->to_int64();
    }
  }
  return 0;
}

void DBRequest::setError(DBError error) {
  error_ = std::move(error);
  // 304 is set silently; any other error logs its "error" entry (merged from the server's body)
  // or, without one, the domain and code.
  if (error_->domain == DBErrorDomain && error_->code == 304)
    return;
  const JsonValue* message = error_->userInfo.find("error");
  const std::string text =
      message != nullptr && message->is_string() ? message->as_string() : error_->description();
  DBLogWarning("DropboxSDK: error making request to %s - (%ld) %s", url_path(request_.url).c_str(),
               static_cast<long>(error_->code), text.c_str());
}

std::string DBRequest::userInfoString(const char* key) const {
  const JsonValue* value = userInfo_.find(key);
  return value != nullptr && value->is_string() ? value->as_string() : std::string();
}

// The error carries a copy of the request's userInfo, so failure callbacks can tell which request
// failed.
DBError DBRequest::make_error(std::string domain, int code) const {
  return DBError{std::move(domain), code, userInfo_};
}

void DBRequest::http_upload_progress(int64_t, int64_t total_sent, int64_t total_expected) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // The selector may drop the last other reference; keep holds the request until this returns.
  RefPtr<DBRequest> keep(this);
  // An unknown total gives no progress instead of a division by zero.
  if (total_expected <= 0)
    return;
  // 512 bytes of 2048 sent gives 0.25.
  uploadProgress_ = static_cast<double>(total_sent) / static_cast<double>(total_expected);
  if (uploadProgressSelector_)
    uploadProgressSelector_(this);
}

void DBRequest::http_response(const platform::HttpResponse& response) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  RefPtr<DBRequest> keep(this);
  response_ = response;
  if (response.has_header("X-Dropbox-Metadata")) {
    xDropboxMetadataJSON_ = JSONValue(response.header("X-Dropbox-Metadata"));
  }
  // Only a 200 reply goes to a file; other replies stay in memory so http_finished can read their
  // JSON error body.
  if (resultFilename_.empty() || response.status != 200)
    return;

  // The temporary file stands beside the destination, so the final rename
  // never crosses file systems and the old file stays until it succeeds.
  int error_number = 0;
  std::string temp_path;
  std::FILE* file = platform::create_file_beside(resultFilename_, &temp_path, &error_number);
  if (file == nullptr) {
    DBLogError("DBRequest#connection:didReceiveData: Error creating temp file: (%d) %s",
               error_number, std::strerror(error_number));
    abort_with_file_error();
    return;
  }
  tempFilename_ = temp_path;
  fileHandle_ = file;
}

void DBRequest::http_data(std::string_view data) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  RefPtr<DBRequest> keep(this);
  if (fileHandle_ != nullptr) {
    if (std::fwrite(data.data(), 1, data.size(), fileHandle_) != data.size()) {
      DBLogError("DBRequest#connection:didReceiveData: error writing temp file: %s",
                 std::strerror(errno));
      abort_with_file_error();
      return;
    }
  } else {
    // Checked before appending: with 10 bytes short of the limit held, a 20-byte chunk ends the
    // request with the URL data-length error instead of growing the body.
    if (static_cast<int64_t>(resultData_.size() + data.size()) > max_result_data()) {
      // A reply kept in memory may not grow without bound.
      if (exchange_)
        exchange_->cancel();
      setError(make_error(platform::kURLErrorDomain, platform::kURLErrorDataLengthExceedsMaximum));
      call_back();
      send_stopped();
      return;
    }
    resultData_.append(data);
  }
  // Counts bytes written to the file and bytes kept in memory alike.
  bytesDownloaded_ += static_cast<int64_t>(data.size());
  const int64_t size = responseBodySize();
  // Without a known size there is no fraction, so the progress selector is not called.
  if (size > 0) {
    downloadProgress_ = static_cast<double>(bytesDownloaded_) / static_cast<double>(size);
    if (downloadProgressSelector_)
      downloadProgressSelector_(this);
  }
}

// The exchange is stopped first so no further data arrives for a file that is already closed.
void DBRequest::abort_with_file_error() {
  if (exchange_)
    exchange_->cancel();
  if (fileHandle_ != nullptr)
    std::fclose(fileHandle_);
  fileHandle_ = nullptr;
  if (!tempFilename_.empty())
    remove_temp_file("DBRequest: error removing temp file: %s");
  setError(make_error(DBErrorDomain, kDBErrorFileWriteFailed));
  call_back();
  send_stopped();
}

void DBRequest::http_finished() {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  RefPtr<DBRequest> keep(this);
  bool flushed = true;
  if (fileHandle_ != nullptr) {
    // fclose flushes buffered data, so its failure means the file may be short even though every
    // fwrite succeeded.
    flushed = std::fclose(fileHandle_) == 0;
    fileHandle_ = nullptr;
  }
  const int status = statusCode();
  if (status != 200) {
    // The HTTP status becomes the error code, e.g. 401 for an unlinked token, which the REST
    // client checks.
    DBError error = make_error(DBErrorDomain, status);
    if (!resultData_.empty()) {
      DBJsonParser parser;
      std::optional<JsonValue> body = parser.objectWithString(resultData_);
      // The reader reports failure instead of raising, so a body that is
      // no JSON object adds nothing.
      if (body && body->is_object()) {
        // Each key of a body like {"error": "..."} joins the userInfo, where setError finds the
        // message it logs.
        for (const auto& [key, value] : body->as_object().entries())
          error.userInfo.set(key, value);
      }
    }
    setError(std::move(error));
  } else if (!tempFilename_.empty()) {
    // A failed flush discards the file and reports kDBErrorFileWriteFailed instead of moving it
    // into place.
    if (!flushed) {
      remove_temp_file("DBRequest: error removing temp file: %s");
      setError(make_error(DBErrorDomain, kDBErrorFileWriteFailed));
    } else {
      finish_download();
    }
  }
  call_back();
  send_stopped();
}

// Moves the finished temporary file over resultFilename, unless its size disagrees with the
// reply's announced size.
void DBRequest::finish_download() {
  std::error_code code;
  const uintmax_t size = std::filesystem::file_size(tempFilename_, code);
  if (code) {
    DBLogError("DBRequest#connectionDidFinishLoading: error getting file attrs: %s",
               code.message().c_str());
    remove_temp_file("DBRequest: error removing temp file: %s");
    setError(make_error(kPOSIXErrorDomain, code.value()));
    return;
  }
  const int64_t expected = responseBodySize();
  // An expected size of 0 is unknown and skips the check; 1000 announced and 998 on disk removes
  // the file with kDBErrorFileSizeMismatch.
  if (expected != 0 && static_cast<uintmax_t>(expected) != size) {
    remove_temp_file("DBRequest: error removing temp file: %s");
    setError(make_error(DBErrorDomain, kDBErrorFileSizeMismatch));
    return;
  }
  // rename() replaces the old file in one step: it is never missing.
  if (std::rename(tempFilename_.c_str(), resultFilename_.c_str()) != 0) {
    const int error_number = errno;
    DBLogError(
        "DBRequest#connectionDidFinishLoading: error moving temp file to desired "
        "location: %s",
        std::strerror(error_number));
    remove_temp_file("DBRequest: error removing temp file: %s");
    setError(make_error(kPOSIXErrorDomain, error_number));
    return;
  }
  // The file now lives at resultFilename, so the destructor must not remove it.
  tempFilename_.clear();
}

void DBRequest::http_failed(int code, const std::string&) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  RefPtr<DBRequest> keep(this);
  if (fileHandle_ != nullptr)
    std::fclose(fileHandle_);
  fileHandle_ = nullptr;
  // The transport's code is kept in the URL error domain.
  setError(make_error(platform::kURLErrorDomain, code));
  // Progress goes back to zero, as nothing received can be used.
  bytesDownloaded_ = 0;
  downloadProgress_ = 0.0;
  uploadProgress_ = 0.0;
  if (!tempFilename_.empty()) {
    remove_temp_file("DBRequest#connection:didFailWithError: error removing temporary file: %s");
  }
  call_back();
  send_stopped();
}

void DBRequest::call_back() {
  // The exchange has ended, so it is released before any callback runs.
  exchange_.reset();
  // Without a failureSelector an error still goes to selector, which must check error().
  Selector selector = error_ && failureSelector_ ? failureSelector_ : selector_;
  // All selectors are cleared before the call, so no selector can fire twice and whatever they
  // hold is released afterward.
  selector_ = nullptr;
  failureSelector_ = nullptr;
  downloadProgressSelector_ = nullptr;
  uploadProgressSelector_ = nullptr;
  if (selector)
    selector(this);
}

void DBRequest::send_stopped() {
  if (stopped_)
    return;
  stopped_ = true;
  if (DBNetworkRequestDelegate* delegate = networkRequestDelegate()) {
    delegate->networkRequestStopped();
  }
}

void DBRequest::remove_temp_file(const char* failure_message) {
  // A file that is already gone is not logged as an error.
  if (std::remove(tempFilename_.c_str()) != 0 && errno != ENOENT) {
    DBLogError(failure_message, std::strerror(errno));
  }
  tempFilename_.clear();
}

}  // namespace cloud

namespace cloud_internal {

// Copies the request field by field; a body file path lets the transport stream the body.
platform::HttpRequest http_request_for(const cloud::URLRequest& request) {
  platform::HttpRequest http;
  http.url = request.url;
  http.method = request.HTTPMethod;
  http.headers = request.headers;
  http.body = request.body;
  http.body_file = request.HTTPBodyStreamPath;
  http.timeout = request.timeoutInterval;
  return http;
}

// Relaxed ordering; the value is read again on each chunk.
void set_max_result_data_size_for_testing(int64_t bytes) {
  cloud::g_max_result_data.store(bytes, std::memory_order_relaxed);
}

}  // namespace cloud_internal
