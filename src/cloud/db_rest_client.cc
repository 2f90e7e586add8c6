/*
 * Builds signed requests for the storage service and keeps every request it starts until that
 * request answers or is cancelled. Requests are made by requestWithHost, or for uploads by
 * signatureForParams and requestForParams, and started through start, which files each one in a
 * plain list or in a multimap keyed by path (or path and size for thumbnails). A completion such
 * as requestDidUploadFile reads the request, calls forget to drop it, then reports to the
 * delegate, checking 401 errors so the session can hear of authorization failure. The cancel
 * methods pull requests out of their container before cancelling them, and the destructor cancels
 * everything, so no completion reaches a destroyed client.
 */
#include "cloud/db_rest_client.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/build_info.h"
#include "cloud/db_json.h"
#include "cloud/db_log.h"
#include "cloud/mp_oauth_signature_parameter.h"
#include "cloud/mp_oauth_url_request.h"
#include "platform/event_loop.h"
#include "platform/operation_queue.h"
#include "platform/user_config.h"

namespace cloud {

namespace {

// The application's display name in the User-Agent.
const char* const kBundleDisplayName = "Corvalane";
// The languages the application has string tables for.
const char* const kBundleLocalizations[] = {"en"};

// Appends a path component as the phone's path helpers do: "/" and "r.cv3"
// give "/r.cv3", "/a/" and "b" give "/a/b".
std::string append_path_component(const std::string& folder, const std::string& name) {
  // An empty folder gives the bare name, "" and "b.txt" give "b.txt".
  if (folder.empty())
    return name;
  if (folder.back() == '/')
    return folder + name;
  return folder + "/" + name;
}

}  // namespace

// A null session is refused here because the constructor reads its root.
RefPtr<DBRestClient> DBRestClient::initWithSessionUserId(DBSession* session,
                                                         std::optional<std::string> userId,
                                                         const DBNetworkContext& context) {
  if (session == nullptr) {
    DBLogError("DropboxSDK: cannot initialize a DBRestClient with a nil session");
    return nullptr;
  }
  return adopt_ref(new DBRestClient(session, std::move(userId), context));
}

RefPtr<DBRestClient> DBRestClient::initWithSession(DBSession* session,
                                                   const DBNetworkContext& context) {
  std::optional<std::string> userId;
  if (session != nullptr) {
    // Without an explicit user, the session's first user id is used; a session with no users
    // leaves userId empty, and credentialStore then decides whether requests can be signed.
    std::vector<std::string> ids = session->userIds();
    if (!ids.empty())
      userId = ids.front();
  }
  return initWithSessionUserId(session, std::move(userId), context);
}

DBRestClient::DBRestClient(DBSession* session,
                           std::optional<std::string> userId,
                           const DBNetworkContext& context)
    : session_(session), userId_(std::move(userId)), root_(session->root()), context_(context) {}

// Cancelling stops every callback, which captures this, from running after the client is gone.
DBRestClient::~DBRestClient() {
  cancelAllRequests();
}

RefPtr<MPOAuthCredentialConcreteStore> DBRestClient::credentialStore() const {
  return session_->credentialStoreForUserId(userId_);
}

// ---------------------------------------------------------------------------
// Building requests

std::string DBRestClient::escapePath(const std::string& path) {
  // Letters, digits, "-", "." , "_" and "/" pass unchanged; any other byte, UTF-8 bytes included,
  // becomes "%" and two uppercase hex digits, so "a b" gives "a%20b".
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '/') {
      escaped += static_cast<char>(c);
    } else {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 0xF];
    }
  }
  return escaped;
}

std::string DBRestClient::bestLanguage() {
  // Worked out once per process and kept in a function-local static.
  static const std::string language = [] {
    // The user's first preferred language, as the locale variables name it
    // ("de_CH.UTF-8" is "de").
    std::string preferred = platform::preferred_languages_text();
    // "de_CH.UTF-8:fr" is cut to "de_CH.UTF-8", then to "de".
    preferred = preferred.substr(0, preferred.find(':'));
    preferred = preferred.substr(0, preferred.find_first_of("_.@"));
    for (const char* localization : kBundleLocalizations) {
      if (preferred == localization)
        return preferred;
    }
    // A language without a string table falls back to "en".
    return std::string("en");
  }();
  return language;
}

std::string DBRestClient::userAgent() {
  static const std::string agent = [] {
    std::string name = kBundleDisplayName;
    // Spaces are removed from the display name so it stays one product token.
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name + "/" + build_info::version() + " OfficialDropboxIosSdk/" + kDBSDKVersion;
  }();
  return agent;
}

std::string DBRestClient::url_for(const std::string& host, const std::string& path) const {
  // The path must start with "/", since it is joined right after the API version.
  return context_.endpoints.protocol + "://" + host + "/" + kDBDropboxAPIVersion + escapePath(path);
}

std::optional<URLRequest> DBRestClient::requestWithHost(
    const std::string& host,
    const std::string& path,
    const ParameterDictionary& parameters,
    const std::optional<std::string>& method) const {
  // Without credentials for this user nothing can be signed, so the caller gets std::nullopt.
  RefPtr<MPOAuthCredentialConcreteStore> store = credentialStore();
  if (!store)
    return std::nullopt;
  // "locale" is set first, so a caller's own "locale" parameter replaces it.
  ParameterDictionary params{{"locale", bestLanguage()}};
  for (const auto& [name, value] : parameters)
    params[name] = value;
  // OAuth parameters come first, then the caller's; the signature covers all of them.
  std::vector<MPURLRequestParameter> list = store->oauthParameters();
  for (const MPURLRequestParameter& parameter :
       MPURLRequestParameter::parametersFromDictionary(params)) {
    list.push_back(parameter);
  }
  MPOAuthURLRequest oauthRequest(*URL::URLWithString(url_for(host, path)), std::move(list));
  if (method)
    oauthRequest.setHTTPMethod(*method);
  URLRequest request = oauthRequest.urlRequestSignedWithSecret(
      store->signingKey(), store->signatureMethod().value_or("PLAINTEXT"));
  // Every request made here times out after 20 seconds.
  request.timeoutInterval = 20.0;
  request.setValueForHTTPHeaderField(userAgent(), "User-Agent");
  return request;
}

std::string DBRestClient::signatureForParams(const std::vector<MPURLRequestParameter>& params,
                                             const std::string& url) const {
  RefPtr<MPOAuthCredentialConcreteStore> store = credentialStore();
  if (!store) {
    DBLogWarning("DropboxSDK: the client's user is not linked; nothing was signed");
    return std::string();
  }
  // Sorted the same way as in requestForParams, so the signed parameter string matches the query
  // that is sent.
  std::vector<MPURLRequestParameter> sorted = params;
  std::stable_sort(sorted.begin(), sorted.end());
  const std::string parameterString = MPURLRequestParameter::parameterStringForParameters(sorted);
  MPOAuthURLRequest oauthRequest(*URL::URLWithString(url), sorted);
  oauthRequest.setHTTPMethod("POST");
  const MPOAuthSignatureParameter signature(parameterString, store->signingKey(), oauthRequest,
                                            store->signatureMethod().value_or("PLAINTEXT"));
  // An unlinked client gets an empty string and a logged warning instead.
  return signature.URLEncodedParameterString();
}

URLRequest DBRestClient::requestForParams(const std::vector<MPURLRequestParameter>& params,
                                          const std::string& urlString,
                                          const std::string& signature) {
  std::vector<MPURLRequestParameter> sorted = params;
  std::stable_sort(sorted.begin(), sorted.end());
  // Parameters and signature all go in the query, leaving the body free for a streamed file.
  std::string query = MPURLRequestParameter::parameterStringForParameters(sorted);
  query += "&" + signature;
  URLRequest request;
  request.url = urlString + "?" + query;
  request.HTTPMethod = "POST";
  return request;
}

// ---------------------------------------------------------------------------
// Keeping requests

RefPtr<DBRequest> DBRestClient::start(const URLRequest& request,
                                      JsonObject userInfo,
                                      Completion completion,
                                      Bucket bucket,
                                      const std::string& key) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // The exchange has already started, but it calls back only through the loop, so the userInfo set
  // next is in place for every callback.
  RefPtr<DBRequest> made = DBRequest::initWithURLRequest(request, std::move(completion), context_);
  made->setUserInfo(std::move(userInfo));
  switch (bucket) {
    case Bucket::kRequests:
      requests_.push_back(made);
      break;
    case Bucket::kLoads:
      // Keyed buckets are multimaps: two loads of one path are both kept, and both are cancelled
      // together.
      loadRequests_.emplace(key, made);
      break;
    case Bucket::kImageLoads:
      imageLoadRequests_.emplace(key, made);
      break;
    case Bucket::kUploads:
      uploadRequests_.emplace(key, made);
      break;
  }
  return made;
}

void DBRestClient::forget(const DBRequest* request) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // The caller may be running inside this request's callback.
  auto erase_from = [request](std::multimap<std::string, RefPtr<DBRequest>>& map) {
    for (auto it = map.begin(); it != map.end(); ++it) {
      if (it->second.get() == request) {
        map.erase(it);
        return true;
      }
    }
    return false;
  };
  // The plain list is searched first, then the keyed buckets in order; only the first match is
  // removed.
  auto it = std::find_if(requests_.begin(), requests_.end(),
                         [request](const RefPtr<DBRequest>& r) { return r.get() == request; });
  if (it != requests_.end()) {
    requests_.erase(it);
    return;
  }
  if (erase_from(loadRequests_) || erase_from(imageLoadRequests_))
    return;
  erase_from(uploadRequests_);
}

// Finds a held request by serial, which, unlike an address, is never reused by a later request;
// nullptr when it has already been forgotten or cancelled.
DBRequest* DBRestClient::held(uint64_t serial) const {
  for (const RefPtr<DBRequest>& request : requests_) {
    if (request->serial() == serial)
      return request.get();
  }
  for (const auto* map : {&loadRequests_, &imageLoadRequests_, &uploadRequests_}) {
    for (const auto& entry : *map) {
      if (entry.second->serial() == serial)
        return entry.second.get();
    }
  }
  return nullptr;
}

size_t DBRestClient::requestCount() const {
  return requests_.size() + loadRequests_.size() + imageLoadRequests_.size() +
         uploadRequests_.size();
}

void DBRestClient::cancelAllRequests() {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // Moved out first: a cancel calls nothing back, but the lists must not
  // change while they are walked.
  std::vector<RefPtr<DBRequest>> requests;
  // The list is emptied before any cancel, so the client holds nothing afterwards and each request
  // is released when this local copy goes.
  requests.swap(requests_);
  for (const RefPtr<DBRequest>& request : requests)
    request->cancel();
  for (auto* map : {&loadRequests_, &imageLoadRequests_, &uploadRequests_}) {
    std::multimap<std::string, RefPtr<DBRequest>> held;
    held.swap(*map);
    for (const auto& entry : held)
      entry.second->cancel();
  }
}

void DBRestClient::cancel_keyed(std::multimap<std::string, RefPtr<DBRequest>>& requests,
                                const std::string& key) {
  // Every request under the key is taken, not just the first.
  auto [first, last] = requests.equal_range(key);
  std::vector<RefPtr<DBRequest>> held;
  for (auto it = first; it != last; ++it)
    held.push_back(it->second);
  // Erased before cancelling, so the multimap is not changed while a cancel runs.
  requests.erase(first, last);
  for (const RefPtr<DBRequest>& request : held)
    request->cancel();
}

void DBRestClient::cancelFileUpload(const std::string& path) {
  cancel_keyed(uploadRequests_, path);
}

void DBRestClient::cancelFileLoad(const std::string& path) {
  cancel_keyed(loadRequests_, path);
}

void DBRestClient::cancelThumbnailLoad(const std::string& path, const std::string& size) {
  // Needs the same path and size the load was keyed with.
  cancel_keyed(imageLoadRequests_, thumbnailKeyForPath(path, size));
}

std::string DBRestClient::thumbnailKeyForPath(const std::string& path, const std::string& size) {
  // "/a.jpg" at "small" gives "/a.jpg##small".
  return path + "##" + size;
}

// ---------------------------------------------------------------------------
// Failures

void DBRestClient::checkForAuthenticationFailure(const DBRequest* request) {
  const std::optional<DBError>& error = request->error();
  // Only HTTP 401, which DBRequest files under the client's domain, counts as an authorization
  // failure; a transport error coded 401 in another domain does not.
  if (!error || error->code != 401 || error->domain != DBErrorDomain)
    return;
  if (DBSessionDelegate* delegate = session_->delegate()) {
    delegate->sessionDidReceiveAuthorizationFailure(session_.get(), userId_);
  }
}

void DBRestClient::report_failure(DBRequest* request,
                                  bool check401,
                                  const ErrorCallback& callback) {
  if (check401)
    checkForAuthenticationFailure(request);
  // Nothing is reported when the request ended without an error.
  if (callback && request->error())
    callback(this, *request->error());
}

void DBRestClient::fail_unlinked(JsonObject userInfo,
                                 bool check401,
                                 const ErrorCallback& callback) {
  DBLogWarning("DropboxSDK: the client's user is not linked; nothing was sent");
  // Made without any request, with the userInfo the request would have carried.
  const DBError error{DBErrorDomain, 401, std::move(userInfo)};
  // Uploads pass false, so a missing credential store alone does not tell the session delegate.
  if (check401) {
    if (DBSessionDelegate* delegate = session_->delegate()) {
      delegate->sessionDidReceiveAuthorizationFailure(session_.get(), userId_);
    }
  }
  if (callback)
    callback(this, error);
}

// ---------------------------------------------------------------------------
// files_put

void DBRestClient::uploadFile(const std::string& filename,
                              const std::string& toPath,
                              const std::optional<std::string>& parentRev,
                              const std::string& fromPath) {
  // A parent revision asks the service not to overwrite a changed file; without one, only
  // "overwrite" is sent as false.
  ParameterDictionary params{{"overwrite", "false"}};
  if (parentRev)
    params["parent_rev"] = *parentRev;
  uploadFile(filename, toPath, fromPath, params);
}

void DBRestClient::uploadFile(const std::string& filename,
                              const std::string& toPath,
                              const std::string& fromPath) {
  // No extra parameters: the service's default overwrite behaviour applies.
  uploadFile(filename, toPath, fromPath, ParameterDictionary{});
}

void DBRestClient::uploadFile(const std::string& filename,
                              const std::string& toPath,
                              const std::string& fromPath,
                              const ParameterDictionary& params) {
  // "/docs" and "a.txt" give "/docs/a.txt", which keys the upload, so cancelFileUpload needs this
  // full destination.
  const std::string destPath = append_path_component(toPath, filename);
  JsonObject info;
  info.set("sourcePath", JsonValue(fromPath));
  info.set("destinationPath", JsonValue(destPath));

  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(fromPath, code);
  // A status that cannot be read counts as no folder, so it is reported as a missing file.
  const bool is_folder = !code && std::filesystem::is_directory(status);
  uintmax_t size = 0;
  bool readable = !code && std::filesystem::exists(status) && !is_folder;
  if (readable) {
    size = std::filesystem::file_size(fromPath, code);
    // The size is taken now for Content-Length; a file that changes size before it is sent is not
    // noticed here.
    readable = !code;
  }
  // Folders and missing or unreadable files fail at once, before anything is signed or sent.
  if (!readable) {
    DBLogWarning("DropboxSDK: %s (%s)",
                 is_folder ? "Unable to upload folders" : "File does not exist", fromPath.c_str());
    const DBError error{DBErrorDomain, is_folder ? kDBErrorIsDirectory : kDBErrorFileNotFound,
                        std::move(info)};
    if (delegate_ && delegate_->uploadFileFailedWithError) {
      delegate_->uploadFileFailedWithError(this, error);
    }
    return;
  }

  RefPtr<MPOAuthCredentialConcreteStore> store = credentialStore();
  if (!store) {
    fail_unlinked(std::move(info), false,
                  delegate_ ? delegate_->uploadFileFailedWithError : ErrorCallback());
    return;
  }
  // Uploads go to the content host and put the root and escaped destination in the path, unlike
  // requestWithHost.
  const std::string urlString = context_.endpoints.protocol + "://" +
                                context_.endpoints.apiContentHost + "/" + kDBDropboxAPIVersion +
                                "/files_put/" + root_ + escapePath(destPath);
  std::vector<MPURLRequestParameter> list = store->oauthParameters();
  for (const MPURLRequestParameter& parameter :
       MPURLRequestParameter::parametersFromDictionary(params)) {
    list.push_back(parameter);
  }
  URLRequest request = requestForParams(list, urlString, signatureForParams(list, urlString));
  char length[32];
  // The full file size in decimal, e.g. 1048576.
  std::snprintf(length, sizeof length, "%ju", size);
  request.setValueForHTTPHeaderField(length, "Content-Length");
  request.setValueForHTTPHeaderField("application/octet-stream", "Content-Type");
  // The body is streamed from the source file instead of being read into memory.
  request.HTTPBodyStreamPath = fromPath;

  RefPtr<DBRequest> made = start(
      request, std::move(info), [this](DBRequest* r) { requestDidUploadFile(r); }, Bucket::kUploads,
      destPath);
  // Progress is wired after start; the first progress event still arrives only through the loop.
  made->setUploadProgressSelector([this](DBRequest* r) { requestUploadProgress(r); });
  made->setSourcePath(fromPath);
}

void DBRestClient::requestDidUploadFile(DBRequest* request) {
  // forget drops the client's reference, and report_failure reads the request afterwards, so this
  // keeps it alive.
  RefPtr<DBRequest> keep(request);
  std::optional<JsonValue> result = request->parseResponseAsType(JsonValue::Kind::kObject);
  // Read before forget; a missing entry gives "".
  const std::string destPath = request->userInfoString("destinationPath");
  const std::string srcPath = request->userInfoString("sourcePath");
  forget(request);
  if (result) {
    // Made before the delegate check, though it is used only when a delegate takes metadata.
    RefPtr<DBMetadata> metadata = DBMetadata::initWithDictionary(*result);
    if (!delegate_)
      return;
    // A delegate with both callbacks gets only the one with metadata.
    if (delegate_->uploadedFileFromMetadata) {
      delegate_->uploadedFileFromMetadata(this, destPath, srcPath, metadata);
    } else if (delegate_->uploadedFileFrom) {
      delegate_->uploadedFileFrom(this, destPath, srcPath);
    }
  } else {
    // A failure here includes a 401, which also tells the session delegate.
    report_failure(request, true, delegate_ ? delegate_->uploadFileFailedWithError : nullptr);
  }
}

void DBRestClient::requestUploadProgress(DBRequest* request) {
  if (delegate_ && delegate_->uploadProgressForFileFrom) {
    // The fraction runs from 0 to 1, computed by DBRequest from bytes sent over bytes expected.
    delegate_->uploadProgressForFileFrom(this, request->uploadProgress(),
                                         request->userInfoString("destinationPath"),
                                         request->userInfoString("sourcePath"));
  }
}

}  // namespace cloud
