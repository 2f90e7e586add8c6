#ifndef CLOUD_DB_REST_CLIENT_H_
#define CLOUD_DB_REST_CLIENT_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ref_ptr.h"
#include "base/refcountable.h"
#include "cloud/db_delta_entry.h"
#include "cloud/db_error.h"
#include "cloud/db_metadata.h"
#include "cloud/db_request.h"
#include "cloud/db_service.h"
#include "cloud/db_session.h"
#include "cloud/mp_url_request_parameter.h"
#include "cloud/url_request.h"
#include "platform/event_loop.h"
#include "platform/sequence_checker.h"

namespace cloud {

class DBRestClient;

// The answers of a DBRestClient. Every member is optional: an empty
// function is a method the delegate does not implement, and the client
// simply does not tell it (or, where a form has a fallback, tells the
// fallback). Strings read from a reply are "" when the reply lacks them.
struct DBRestClientDelegate {
  using Client = DBRestClient*;
  using Path = const std::string&;
  using Error = const DBError&;
  using Metadata = const RefPtr<DBMetadata>&;
  using MetadataList = const std::vector<RefPtr<DBMetadata>>&;

  // files_put
  std::function<void(Client, Path destPath, Path srcPath, Metadata)> uploadedFileFromMetadata;
  std::function<void(Client, Path destPath, Path srcPath)> uploadedFileFrom;
  std::function<void(Client, Error)> uploadFileFailedWithError;
  std::function<void(Client, double progress, Path destPath, Path srcPath)>
      uploadProgressForFileFrom;
  // metadata
  std::function<void(Client, Metadata)> loadedMetadata;
  std::function<void(Client, Path path)> metadataUnchangedAtPath;
  std::function<void(Client, Error)> loadMetadataFailedWithError;
  // delta
  std::function<void(Client,
                     const std::vector<RefPtr<DBDeltaEntry>>& entries,
                     bool reset,
                     const std::string& cursor,
                     bool hasMore)>
      loadedDeltaEntriesResetCursorHasMore;
  std::function<void(Client, Error)> loadDeltaFailedWithError;
  // file download
  std::function<void(Client, Path destPath)> loadedFile;
  std::function<void(Client, Path destPath, const std::string& contentType, Metadata)>
      loadedFileContentTypeMetadata;
  std::function<void(Client, Path destPath, const std::string& contentType)> loadedFileContentType;
  std::function<
      void(Client, Path destPath, const std::string& contentType, const std::string& eTag)>
      loadedFileContentTypeETag;
  std::function<void(Client, double progress, Path destPath)> loadProgressForFile;
  std::function<void(Client, Error)> loadFileFailedWithError;
  // thumbnails
  std::function<void(Client, Path destPath, Metadata)> loadedThumbnailMetadata;
  std::function<void(Client, Path destPath)> loadedThumbnail;
  std::function<void(Client, Error)> loadThumbnailFailedWithError;
  // chunked upload and its commit
  std::function<void(Client,
                     const std::string& uploadId,
                     int64_t newOffset,
                     Path fromPath,
                     const std::optional<DBDate>& expires)>
      uploadedFileChunkNewOffsetFromFileExpires;
  std::function<
      void(Client, double progress, const std::string& uploadId, int64_t offset, Path fromPath)>
      uploadFileChunkProgressForFileOffsetFromPath;
  std::function<void(Client, Error)> uploadFileChunkFailedWithError;
  std::function<void(Client, Path destPath, const std::string& uploadId, Metadata)>
      uploadedFileFromUploadIdMetadata;
  std::function<void(Client, Error)> uploadFromUploadIdFailedWithError;
  // revisions and restore
  std::function<void(Client, MetadataList revisions, Path path)> loadedRevisionsForFile;
  std::function<void(Client, Error)> loadRevisionsFailedWithError;
  std::function<void(Client, Metadata)> restoredFile;
  std::function<void(Client, Error)> restoreFileFailedWithError;
  // file operations
  std::function<void(Client, Path fromPath, Metadata)> movedPathTo;
  std::function<void(Client, Error)> movePathFailedWithError;
  std::function<void(Client, Path fromPath, Metadata)> copiedPathTo;
  std::function<void(Client, Error)> copyPathFailedWithError;
  std::function<void(Client, const std::string& copyRef, Path path)> createdCopyRefForPath;
  std::function<void(Client, const std::string& copyRef)> createdCopyRef;
  std::function<void(Client, Error)> createCopyRefFailedWithError;
  std::function<void(Client, const std::string& copyRef, Metadata)> copiedRefTo;
  std::function<void(Client, Error)> copyFromRefFailedWithError;
  std::function<void(Client, Path path)> deletedPath;
  std::function<void(Client, Error)> deletePathFailedWithError;
  std::function<void(Client, Metadata)> createdFolder;
  std::function<void(Client, Error)> createFolderFailedWithError;
  // account, search, links
  std::function<void(Client, const RefPtr<DBAccountInfo>&)> loadedAccountInfo;
  std::function<void(Client, Error)> loadAccountInfoFailedWithError;
  // results is std::nullopt when the reply was not a JSON array.
  std::function<void(Client,
                     const std::optional<std::vector<RefPtr<DBMetadata>>>& results,
                     Path path,
                     const std::string& keyword)>
      loadedSearchResultsForPathKeyword;
  std::function<void(Client, Error)> searchFailedWithError;
  std::function<void(Client, const std::string& link, Path path)> loadedSharableLinkForFile;
  std::function<void(Client, Error)> loadSharableLinkFailedWithError;
  std::function<void(Client, const std::string& url, Path path)> loadedStreamableURLForFile;
  std::function<void(Client, Error)> loadStreamableURLFailedWithError;
  // desktop linking
  std::function<void(Client)> loadedRequestToken;
  std::function<void(Client, Error)> loadRequestTokenFailedWithError;
  std::function<void(Client)> loadedAccessToken;
  std::function<void(Client, Error)> loadAccessTokenFailedWithError;
};

// The client of the storage service's REST API (version 1) for one session
// and one linked user. Every operation builds a signed request, starts it
// as a DBRequest, keeps it so that it can be counted and cancelled, and on
// its end answers the delegate.
//
// A client whose user is no longer linked (no credential store to sign
// with) fails each operation at once with 401 in DBErrorDomain and sends
// nothing.
//
// Reference counted (not atomically). Made, used and released on the
// thread of its context's event loop, where every answer arrives (checked
// in debug and sanitizer builds); metadata and delta replies are parsed on
// a background thread and handed back there. Going away cancels every request first.
class DBRestClient : public Refcountable {
 public:
  static constexpr int64_t kChunkSize = 2097152;

  // initWithSession:userId:. Null (with an error line) for a null session.
  // The context must outlive the client.
  static RefPtr<DBRestClient> initWithSessionUserId(DBSession* session,
                                                    std::optional<std::string> userId,
                                                    const DBNetworkContext& context);
  // initWithSession:: the session's first linked user, or none.
  static RefPtr<DBRestClient> initWithSession(DBSession* session, const DBNetworkContext& context);

  // Not owned; it must outlive the client or be cleared.
  void setDelegate(DBRestClientDelegate* delegate) { delegate_ = delegate; }
  DBRestClientDelegate* delegate() const { return delegate_; }
  const std::optional<std::string>& userId() const { return userId_; }
  const std::string& root() const { return root_; }
  DBSession* session() const { return session_.get(); }
  const DBNetworkContext& context() const { return context_; }
  // The session's store for the user, looked up anew on every call; null
  // once the user has been unlinked.
  RefPtr<MPOAuthCredentialConcreteStore> credentialStore() const;

  // files_put: the application's upload ("overwrite" = "false", and
  // "parent_rev" when given).
  void uploadFile(const std::string& filename,
                  const std::string& toPath,
                  const std::optional<std::string>& parentRev,
                  const std::string& fromPath);
  // files_put with no parameters at all.
  void uploadFile(const std::string& filename,
                  const std::string& toPath,
                  const std::string& fromPath);
  void uploadFile(const std::string& filename,
                  const std::string& toPath,
                  const std::string& fromPath,
                  const ParameterDictionary& params);
  void cancelFileUpload(const std::string& path);

  void loadMetadata(const std::string& path);
  void loadMetadata(const std::string& path, const ParameterDictionary& params);
  void loadMetadataWithHash(const std::string& path, const std::string& hash);
  void loadMetadataAtRev(const std::string& path, const std::optional<std::string>& rev);
  void loadDelta(const std::optional<std::string>& cursor);
  void loadFile(const std::string& path, const std::string& destPath);
  void loadFile(const std::string& path,
                const std::optional<std::string>& rev,
                const std::string& destPath);
  void cancelFileLoad(const std::string& path);
  void loadThumbnail(const std::string& path, const std::string& size, const std::string& destPath);
  void cancelThumbnailLoad(const std::string& path, const std::string& size);
  static std::string thumbnailKeyForPath(const std::string& path, const std::string& size);
  void uploadFileChunk(const std::optional<std::string>& uploadId,
                       int64_t offset,
                       const std::string& fromPath);
  void uploadFileFromUploadId(const std::string& filename,
                              const std::string& toPath,
                              const std::optional<std::string>& parentRev,
                              const std::string& uploadId);
  void loadRevisionsForFile(const std::string& path);
  void loadRevisionsForFile(const std::string& path, long limit);
  void restoreFile(const std::string& path, const std::string& rev);
  void moveFrom(const std::string& fromPath, const std::string& toPath);
  void copyFrom(const std::string& fromPath, const std::string& toPath);
  void createCopyRef(const std::string& path);
  void copyFromRef(const std::string& copyRef, const std::string& toPath);
  void deletePath(const std::string& path);
  void createFolder(const std::string& path);
  void loadAccountInfo();
  void searchPath(const std::string& path, const std::string& keyword);
  void loadSharableLinkForFile(const std::string& path);
  void loadSharableLinkForFile(const std::string& path, bool shortUrl);
  void loadStreamableURLForFile(const std::string& path);

  // Desktop linking: the three steps of the OAuth 1 flow.
  void loadRequestToken();
  bool requestTokenLoaded() const;
  // The authorisation page; std::nullopt (with an error line) without a
  // request token.
  std::optional<std::string> authorizeURL() const;
  void loadAccessToken();
  // Reads "oauth_token=..&oauth_token_secret=..&uid=.." by name; values
  // as they stand. Stops at a piece without exactly one "=".
  static void parse(const std::string& result,
                    std::optional<std::string>* token,
                    std::optional<std::string>* secret,
                    std::optional<std::string>* userId);

  // Cancels every request, in the order requests, file loads, thumbnail
  // loads, uploads.
  void cancelAllRequests();
  size_t requestCount() const;

  // The general signed request (GET unless a method is given); std::nullopt
  // when the user is no longer linked.
  std::optional<URLRequest> requestWithHost(
      const std::string& host,
      const std::string& path,
      const ParameterDictionary& parameters,
      const std::optional<std::string>& method = std::nullopt) const;
  // "oauth_signature=<escaped signature>" of the sorted list for a POST to
  // url; empty (with a warning) when the client's user is no longer linked.
  std::string signatureForParams(const std::vector<MPURLRequestParameter>& params,
                                 const std::string& url) const;
  // A POST whose query is the sorted list followed by the signature.
  static URLRequest requestForParams(const std::vector<MPURLRequestParameter>& params,
                                     const std::string& urlString,
                                     const std::string& signature);
  // Tells the session's delegate when the request failed with 401 in
  // DBErrorDomain.
  void checkForAuthenticationFailure(const DBRequest* request);

  // The path percent-escaped for a URL: everything but the letters, the
  // digits, "-", ".", "_" and "/".
  static std::string escapePath(const std::string& path);
  // The language sent as "locale"; worked out once per process.
  static std::string bestLanguage();
  // The "User-Agent" value; worked out once per process.
  static std::string userAgent();

 protected:
  ~DBRestClient() override;

 private:
  using Completion = std::function<void(DBRequest*)>;
  using ErrorCallback = std::function<void(DBRestClient*, const DBError&)>;
  enum class Bucket { kRequests, kLoads, kImageLoads, kUploads };

  DBRestClient(DBSession* session,
               std::optional<std::string> userId,
               const DBNetworkContext& context);

  // Starts the request and keeps it in its collection.
  RefPtr<DBRequest> start(const URLRequest& request,
                          JsonObject userInfo,
                          Completion completion,
                          Bucket bucket = Bucket::kRequests,
                          const std::string& key = "");
  // Removes this request (and only it) from whichever collection holds it.
  void forget(const DBRequest* request);
  // The held request with this serial; null once it was forgotten.
  DBRequest* held(uint64_t serial) const;
  // Fails an operation of an unlinked client: 401, nothing sent.
  void fail_unlinked(JsonObject userInfo, bool check401, const ErrorCallback& callback);
  // The failure road of an operation: the 401 check when marked, then the
  // delegate's failure callback.
  void report_failure(DBRequest* request, bool check401, const ErrorCallback& callback);
  std::string url_for(const std::string& host, const std::string& path) const;
  using Success = std::function<void(DBRequest*, const std::optional<JsonValue>& reply)>;
  // A general request's operation: starts it and, at its end, forgets it
  // and answers. With a kind the reply must be JSON of that kind (else error
  // 1004) and success gets it; without one only a failed request fails.
  void simple_operation(const std::string& host,
                        const std::string& path,
                        const ParameterDictionary& params,
                        const std::string& method,
                        JsonObject userInfo,
                        bool check401,
                        ErrorCallback DBRestClientDelegate::*failure,
                        std::optional<JsonValue::Kind> kind,
                        Success success);
  // Cancels and forgets every request held under the key.
  static void cancel_keyed(std::multimap<std::string, RefPtr<DBRequest>>& requests,
                           const std::string& key);
  void parse_off_thread(DBRequest* request,
                        std::function<std::function<void()>(const std::string& body)> parse);

  void requestDidUploadFile(DBRequest* request);
  void requestUploadProgress(DBRequest* request);
  void requestDidLoadMetadata(DBRequest* request);
  void requestDidLoadDelta(DBRequest* request);
  void requestDidLoadFile(DBRequest* request);
  void requestLoadProgress(DBRequest* request);
  void requestDidLoadThumbnail(DBRequest* request);
  void requestDidUploadChunk(DBRequest* request);
  void requestChunkedUploadProgress(DBRequest* request);
  void requestDidLoadRequestToken(DBRequest* request);
  void requestDidLoadAccessToken(DBRequest* request);

  RefPtr<DBSession> session_;
  std::optional<std::string> userId_;
  std::string root_;
  DBNetworkContext context_;
  DBRestClientDelegate* delegate_ = nullptr;
  std::vector<RefPtr<DBRequest>> requests_;
  // Keyed collections: a second request under the same key does not push
  // the first out, so both stay counted and cancellable.
  std::multimap<std::string, RefPtr<DBRequest>> loadRequests_;
  std::multimap<std::string, RefPtr<DBRequest>> imageLoadRequests_;
  std::multimap<std::string, RefPtr<DBRequest>> uploadRequests_;
  platform::SequenceChecker sequence_checker_;
  // Last: answers from the background parse reach only a client that is
  // still there (checked on the loop thread).
  platform::WeakPtrFactory<DBRestClient> weak_factory_{this};
};

}  // namespace cloud

namespace cloud_internal {

// Runs every background parse of a metadata or delta reply (with the post
// of its answer to the loop) as gate(parse_and_answer), on the parse's
// thread, so a test can hold a parse in flight. An empty gate (the default)
// runs it at once.
using ParseGate = std::function<void(const std::function<void()>& parse_and_answer)>;
void set_parse_gate_for_testing(ParseGate gate);

}  // namespace cloud_internal

#endif  // CLOUD_DB_REST_CLIENT_H_
