#ifndef CLOUD_DB_REQUEST_H_
#define CLOUD_DB_REQUEST_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/ref_ptr.h"
#include "base/refcountable.h"
#include "cloud/db_error.h"
#include "cloud/db_service.h"
#include "cloud/json_value.h"
#include "cloud/url_request.h"
#include "platform/http_transport.h"
#include "platform/sequence_checker.h"

namespace cloud {

// Hears of every request's start and stop (one class-wide delegate; the
// application counts them for its activity indicator).
class DBNetworkRequestDelegate {
 public:
  virtual ~DBNetworkRequestDelegate() = default;
  virtual void networkRequestStarted() = 0;
  virtual void networkRequestStopped() = 0;
};

// One HTTP exchange of the client. It starts the moment it is made, keeps
// the reply's body in memory (at most kMaxResultDataSize bytes) or, when
// resultFilename is set, streams a 200 reply's body into a temporary file
// beside that path which replaces the file only when the whole body
// arrived; reads the "X-Dropbox-Metadata" header, turns every failure into
// an error and finally calls exactly one of its completion callbacks.
//
// Ends: finished (selector, or failureSelector when an error is set),
// failed (connection failure), aborted (temporary-file trouble) or
// cancelled (nothing called back). Each end sends networkRequestStopped
// once, matching the networkRequestStarted of its creation.
//
// Reference counted (not atomically). Made, used and released on the
// thread of its context's event loop, where every callback runs (checked in
// debug and sanitizer builds).
class DBRequest : public Refcountable, private platform::HttpListener {
 public:
  using Selector = std::function<void(DBRequest* request)>;

  static constexpr int64_t kMaxResultDataSize = int64_t{64} << 20;

  // initWithURLRequest:andInformTarget:selector:. REQUIRES: called on the
  // context's loop thread.
  static RefPtr<DBRequest> initWithURLRequest(const URLRequest& request,
                                              Selector selector,
                                              const DBNetworkContext& context);

  // Class-wide; not owned. Set it before requests start.
  static void setNetworkRequestDelegate(DBNetworkRequestDelegate* delegate);
  static DBNetworkRequestDelegate* networkRequestDelegate();

  // Stops the exchange; nothing is called back afterwards, not even for
  // events already on their way. Harmless after the end.
  void cancel();

  // The reply's JSON value when it is of that kind; std::nullopt when an
  // error is already set, or (setting error 1004) when it is not.
  std::optional<JsonValue> parseResponseAsType(JsonValue::Kind kind);

  const URLRequest& request() const { return request_; }
  // A number no other request of the process ever has: an answer that
  // outlives its request finds it again by this, never mistaking a later
  // request made at the same address for it.
  uint64_t serial() const { return serial_; }
  int statusCode() const { return response_ ? response_->status : 0; }
  std::string resultString() const { return resultData_; }
  // The body read as a JSON object or array (logs when it is not JSON).
  std::optional<JsonValue> resultJSON() const;
  // "Content-Length" when positive, else the metadata header's "bytes",
  // else 0.
  int64_t responseBodySize() const;

  const JsonObject& userInfo() const { return userInfo_; }
  // The user-info entry `key` when it is a string, else "".
  std::string userInfoString(const char* key) const;
  void setUserInfo(JsonObject userInfo) { userInfo_ = std::move(userInfo); }
  const std::string& sourcePath() const { return sourcePath_; }
  void setSourcePath(std::string path) { sourcePath_ = std::move(path); }
  const std::optional<platform::HttpResponse>& response() const { return response_; }
  const std::optional<JsonValue>& xDropboxMetadataJSON() const { return xDropboxMetadataJSON_; }
  const std::string& resultFilename() const { return resultFilename_; }
  // REQUIRES: set before control returns to the loop after creation.
  void setResultFilename(std::string path) { resultFilename_ = std::move(path); }
  const std::string& resultData() const { return resultData_; }
  const std::optional<DBError>& error() const { return error_; }
  void setFailureSelector(Selector selector) { failureSelector_ = std::move(selector); }
  void setDownloadProgressSelector(Selector selector) {
    downloadProgressSelector_ = std::move(selector);
  }
  void setUploadProgressSelector(Selector selector) {
    uploadProgressSelector_ = std::move(selector);
  }
  double downloadProgress() const { return downloadProgress_; }
  double uploadProgress() const { return uploadProgress_; }
  int64_t bytesDownloaded() const { return bytesDownloaded_; }

  // Keeps the error and logs a warning naming the URL's path (never its
  // query, which holds the signature), except for 304 in the client's
  // domain.
  void setError(DBError error);

 protected:
  ~DBRequest() override;

 private:
  DBRequest(const URLRequest& request, Selector selector, const DBNetworkContext& context);
  void start(const DBNetworkContext& context);

  void http_upload_progress(int64_t bytes_sent,
                            int64_t total_sent,
                            int64_t total_expected) override;
  void http_response(const platform::HttpResponse& response) override;
  void http_data(std::string_view data) override;
  void http_finished() override;
  void http_failed(int code, const std::string& message) override;

  // Ends a request whose temporary file failed: stops the transfer, sets
  // error 1002, calls back and sends the stop.
  void abort_with_file_error();
  void finish_download();
  void call_back();
  void send_stopped();
  void remove_temp_file(const char* failure_message);
  DBError make_error(std::string domain, int code) const;

  const uint64_t serial_;
  URLRequest request_;
  Selector selector_;
  Selector failureSelector_;
  Selector downloadProgressSelector_;
  Selector uploadProgressSelector_;
  std::unique_ptr<platform::HttpTransport::Exchange> exchange_;
  JsonObject userInfo_;
  std::string sourcePath_;
  std::optional<platform::HttpResponse> response_;
  std::optional<JsonValue> xDropboxMetadataJSON_;
  std::string resultFilename_;
  std::string tempFilename_;
  std::FILE* fileHandle_ = nullptr;
  std::string resultData_;
  std::optional<DBError> error_;
  int64_t bytesDownloaded_ = 0;
  double downloadProgress_ = 0.0;
  double uploadProgress_ = 0.0;
  bool stopped_ = false;
  platform::SequenceChecker sequence_checker_;
};

}  // namespace cloud

namespace cloud_internal {

// What the transport sends for a request: its URL, method, headers, body
// (or body file) and timeout.
platform::HttpRequest http_request_for(const cloud::URLRequest& request);

// Lowers the in-memory body limit (tests); 0 restores kMaxResultDataSize.
void set_max_result_data_size_for_testing(int64_t bytes);

}  // namespace cloud_internal

#endif  // CLOUD_DB_REQUEST_H_
