// The REST client's operations other than files_put: each builds its
// request, keeps it, and on its end answers the delegate and forgets it.

#include <cstdio>
#include <fstream>
#include <mutex>

#include "cloud/db_json.h"
#include "cloud/db_log.h"
#include "cloud/db_rest_client.h"
#include "platform/event_loop.h"
#include "platform/operation_queue.h"

namespace cloud {

namespace {

// Copies each request parameter into the userInfo. This lets completion handlers read fields such
// as "from_path" back through userInfoString.
JsonObject info_from(const ParameterDictionary& params) {
  JsonObject info;
  for (const auto& [name, value] : params)
    info.set(name, JsonValue(value));
  return info;
}

// Returns 0 when the key is absent or holds something other than a number.
int64_t info_number(const DBRequest* request, const char* key) {
  const JsonValue* value = request->userInfo().find(key);
  return value != nullptr && value->is_number() ? value->as_number().to_int64() : 0;
}

// Returns "" when there is no value or the key is missing.
std::string json_string(const std::optional<JsonValue>& value, const char* key) {
  if (!value)
    return std::string();
  return value->get_string(key).value_or(std::string());
}

// A record from a reply read without checking its kind: anything but an
// object gives an empty record.
RefPtr<DBMetadata> metadata_from(const std::optional<JsonValue>& value) {
  return DBMetadata::initWithDictionary(value ? *value : JsonValue());
}

// Builds one record per array element, in order, without checking each element's kind.
std::vector<RefPtr<DBMetadata>> metadata_list(const JsonValue& array) {
  std::vector<RefPtr<DBMetadata>> list;
  for (const JsonValue& element : array.as_array()) {
    list.push_back(DBMetadata::initWithDictionary(element));
  }
  return list;
}

// The background parses of metadata and delta replies.
platform::OperationQueue& parse_queue() {
  // Built once on first use with new and never deleted, so it lives for the whole process.
  static auto* queue = new platform::OperationQueue(2);
  return *queue;
}

std::mutex g_parse_gate_lock;
cloud_internal::ParseGate g_parse_gate;  // Guarded by g_parse_gate_lock.

// Copies the gate under the lock, so the caller runs it without holding g_parse_gate_lock.
cloud_internal::ParseGate parse_gate() {
  std::lock_guard<std::mutex> hold(g_parse_gate_lock);
  return g_parse_gate;
}

// Uppercases byte by byte; the cast to unsigned char keeps toupper defined for bytes above 127.
std::string upper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// The common shapes

void DBRestClient::simple_operation(const std::string& host,
                                    const std::string& path,
                                    const ParameterDictionary& params,
                                    const std::string& method,
                                    JsonObject userInfo,
                                    bool check401,
                                    ErrorCallback DBRestClientDelegate::*failure,
                                    std::optional<JsonValue::Kind> kind,
                                    Success success) {
  // When requestWithHost gives nothing, the chosen failure member of the delegate is looked up
  // through the member pointer and handed to fail_unlinked.
  std::optional<URLRequest> request = requestWithHost(host, path, params, method);
  if (!request) {
    fail_unlinked(std::move(userInfo), check401, delegate_ ? delegate_->*failure : ErrorCallback());
    return;
  }
  start(*request, std::move(userInfo),
        [this, check401, failure, kind, success = std::move(success)](DBRequest* r) {
          // keep holds a reference across forget so r stays usable inside the handler.
          RefPtr<DBRequest> keep(r);
          forget(r);
          std::optional<JsonValue> value;
          // The reply is parsed only when a kind is given. Operations passed std::nullopt read
          // r->resultJSON() themselves in their success handler.
          if (kind)
            value = r->parseResponseAsType(*kind);
          // An error takes the failure path even if parsing produced a value. Success runs only
          // with a delegate set, which is why success handlers use delegate_ without a null test.
          if (r->error()) {
            report_failure(r, check401, delegate_ ? delegate_->*failure : ErrorCallback());
          } else if (delegate_) {
            success(r, value);
          }
        });
}

// Must run on the client's sequence. Parsing happens on parse_queue, and the returned closure runs
// on context_.loop through a weak pointer to the client.
void DBRestClient::parse_off_thread(
    DBRequest* request,
    std::function<std::function<void()>(const std::string& body)> parse) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // The request stays held until the answer is back; a cancel meanwhile
  // forgets it, and then the answer is dropped.
  platform::WeakPtr<DBRestClient> weak = weak_factory_.get_weak_ptr();
  platform::EventLoop* loop = context_.loop;
  // The init-capture copies the body into the task, so the background parse never touches the
  // request.
  parse_queue().add([body = request->resultData(), parse = std::move(parse), weak, loop] {
    auto parse_and_answer = [&] {
      std::function<void()> answer = parse(body);
      platform::post_while(*loop, weak, [answer = std::move(answer)](DBRestClient&) { answer(); });
    };
    // With a gate set for testing, the gate receives the parse-and-answer step. Otherwise it runs
    // directly on the queue.
    if (const cloud_internal::ParseGate gate = parse_gate()) {
      gate(parse_and_answer);
    } else {
      parse_and_answer();
    }
  });
}

// ---------------------------------------------------------------------------
// Metadata and delta

void DBRestClient::loadMetadata(const std::string& path) {
  loadMetadata(path, ParameterDictionary{});
}

// The hash goes to the server, and a matching listing comes back as 304 and reaches
// metadataUnchangedAtPath.
void DBRestClient::loadMetadataWithHash(const std::string& path, const std::string& hash) {
  loadMetadata(path, ParameterDictionary{{"hash", hash}});
}

void DBRestClient::loadMetadataAtRev(const std::string& path,
                                     const std::optional<std::string>& rev) {
  ParameterDictionary params;
  // A null rev sends no rev parameter, which is the same as plain loadMetadata.
  if (rev)
    params["rev"] = *rev;
  loadMetadata(path, params);
}

void DBRestClient::loadMetadata(const std::string& path, const ParameterDictionary& params) {
  // The userInfo carries the parameters plus "path", which the 304 branch and the failure reports
  // read back.
  JsonObject info = info_from(params);
  info.set("path", JsonValue(path));
  std::optional<URLRequest> request =
      requestWithHost(context_.endpoints.apiHost, "/metadata/" + root_ + path, params);
  if (!request) {
    fail_unlinked(std::move(info), true,
                  delegate_ ? delegate_->loadMetadataFailedWithError : ErrorCallback());
    return;
  }
  start(*request, std::move(info), [this](DBRequest* r) { requestDidLoadMetadata(r); });
}

void DBRestClient::requestDidLoadMetadata(DBRequest* request) {
  RefPtr<DBRequest> keep(request);
  // Tested before error(), so a 304 reply always goes to metadataUnchangedAtPath, whatever error()
  // says for it.
  if (request->statusCode() == 304) {
    forget(request);
    if (delegate_ && delegate_->metadataUnchangedAtPath) {
      delegate_->metadataUnchangedAtPath(this, request->userInfoString("path"));
    }
    return;
  }
  if (request->error()) {
    forget(request);
    report_failure(request, true,
                   delegate_ ? delegate_->loadMetadataFailedWithError : ErrorCallback());
    return;
  }
  // Only the serial crosses threads. The answer looks the request up again with held, because a
  // cancel may forget it meanwhile.
  const uint64_t serial = request->serial();
  parse_off_thread(request, [this, serial](const std::string& body) -> std::function<void()> {
    std::optional<JsonValue> value = JSONValue(body);
    RefPtr<DBMetadata> metadata;
    // A body that is not a JSON object leaves metadata null, which the answer reports as
    // kDBErrorInvalidResponse.
    if (value && value->is_object())
      metadata = DBMetadata::initWithDictionary(*value);
    return [this, serial, metadata] {
      // A null result means the request was forgotten, for example by a cancel, so the parsed
      // answer is dropped unseen.
      RefPtr<DBRequest> keep(held(serial));
      if (!keep)
        return;
      forget(keep.get());
      if (metadata) {
        if (delegate_ && delegate_->loadedMetadata)
          delegate_->loadedMetadata(this, metadata);
        return;
      }
      DBLogWarning("DropboxSDK: error parsing metadata");
      if (delegate_ && delegate_->loadMetadataFailedWithError) {
        delegate_->loadMetadataFailedWithError(
            this, DBError{DBErrorDomain, kDBErrorInvalidResponse, keep->userInfo()});
      }
    };
  });
}

// A null cursor asks for the delta from the start.
void DBRestClient::loadDelta(const std::optional<std::string>& cursor) {
  ParameterDictionary params;
  if (cursor)
    params["cursor"] = *cursor;
  JsonObject info = info_from(params);
  std::optional<URLRequest> request =
      requestWithHost(context_.endpoints.apiHost, "/delta", params, std::string("POST"));
  if (!request) {
    fail_unlinked(std::move(info), true,
                  delegate_ ? delegate_->loadDeltaFailedWithError : ErrorCallback());
    return;
  }
  start(*request, std::move(info), [this](DBRequest* r) { requestDidLoadDelta(r); });
}

void DBRestClient::requestDidLoadDelta(DBRequest* request) {
  RefPtr<DBRequest> keep(request);
  if (request->error()) {
    forget(request);
    report_failure(request, true,
                   delegate_ ? delegate_->loadDeltaFailedWithError : ErrorCallback());
    return;
  }
  const uint64_t serial = request->serial();
  parse_off_thread(request, [this, serial](const std::string& body) -> std::function<void()> {
    std::optional<JsonValue> value = JSONValue(body);
    if (!value || !value->is_object()) {
      return [this, serial] {
        RefPtr<DBRequest> keep(held(serial));
        if (!keep)
          return;
        forget(keep.get());
        DBLogWarning("DropboxSDK: error parsing metadata");
        if (delegate_ && delegate_->loadDeltaFailedWithError) {
          delegate_->loadDeltaFailedWithError(
              this, DBError{DBErrorDomain, kDBErrorInvalidResponse, keep->userInfo()});
        }
      };
    }
    std::vector<RefPtr<DBDeltaEntry>> entries;
    // Only array elements of "entries" become entries; any other element is skipped.
    if (const JsonArray* list = value->get_array("entries")) {
      for (const JsonValue& pair : *list) {
        if (pair.is_array())
          entries.push_back(DBDeltaEntry::initWithArray(pair.as_array()));
      }
    }
    // Missing fields fall back to reset false, an empty cursor and has_more false.
    const bool reset = value->get_bool("reset").value_or(false);
    const std::string cursor = value->get_string("cursor").value_or("");
    const bool hasMore = value->get_bool("has_more").value_or(false);
    return [this, serial, entries, reset, cursor, hasMore] {
      RefPtr<DBRequest> keep(held(serial));
      if (!keep)
        return;
      forget(keep.get());
      if (delegate_ && delegate_->loadedDeltaEntriesResetCursorHasMore) {
        delegate_->loadedDeltaEntriesResetCursorHasMore(this, entries, reset, cursor, hasMore);
      }
    };
  });
}

// ---------------------------------------------------------------------------
// Downloads

void DBRestClient::loadFile(const std::string& path, const std::string& destPath) {
  loadFile(path, std::nullopt, destPath);
}

void DBRestClient::loadFile(const std::string& path,
                            const std::optional<std::string>& rev,
                            const std::string& destPath) {
  ParameterDictionary params;
  if (rev)
    params["rev"] = *rev;
  JsonObject info;
  info.set("path", JsonValue(path));
  info.set("destinationPath", JsonValue(destPath));
  if (rev)
    info.set("rev", JsonValue(*rev));
  std::optional<URLRequest> request =
      requestWithHost(context_.endpoints.apiContentHost, "/files/" + root_ + path, params);
  if (!request) {
    fail_unlinked(std::move(info), true,
                  delegate_ ? delegate_->loadFileFailedWithError : ErrorCallback());
    return;
  }
  // Registered in the kLoads bucket under the remote path. The result file and progress hook are
  // set on the returned request after start.
  RefPtr<DBRequest> made = start(
      *request, std::move(info), [this](DBRequest* r) { requestDidLoadFile(r); }, Bucket::kLoads,
      path);
  made->setResultFilename(destPath);
  made->setDownloadProgressSelector([this](DBRequest* r) { requestLoadProgress(r); });
}

// Reports progress against the local destination path, not the remote one.
void DBRestClient::requestLoadProgress(DBRequest* request) {
  if (delegate_ && delegate_->loadProgressForFile) {
    delegate_->loadProgressForFile(this, request->downloadProgress(),
                                   request->userInfoString("destinationPath"));
  }
}

void DBRestClient::requestDidLoadFile(DBRequest* request) {
  RefPtr<DBRequest> keep(request);
  forget(request);
  if (request->error()) {
    report_failure(request, true, delegate_ ? delegate_->loadFileFailedWithError : ErrorCallback());
    return;
  }
  if (!delegate_)
    return;
  const std::string destPath = request->userInfoString("destinationPath");
  const std::string contentType = request->response()->header("Content-Type");
  // Only the first set callback is called, in this order: loadedFile, then with content type and
  // metadata, then with content type, then with content type and ETag.
  if (delegate_->loadedFile) {
    delegate_->loadedFile(this, destPath);
  } else if (delegate_->loadedFileContentTypeMetadata) {
    delegate_->loadedFileContentTypeMetadata(this, destPath, contentType,
                                             metadata_from(request->xDropboxMetadataJSON()));
  } else if (delegate_->loadedFileContentType) {
    delegate_->loadedFileContentType(this, destPath, contentType);
  } else if (delegate_->loadedFileContentTypeETag) {
    delegate_->loadedFileContentTypeETag(this, destPath, contentType,
                                         request->response()->header("Etag"));
  }
}

void DBRestClient::loadThumbnail(const std::string& path,
                                 const std::string& size,
                                 const std::string& destPath) {
  ParameterDictionary params;
  // Paths ending in .png or .gif, in any case, ask for PNG and all others for JPEG. For example,
  // "/a/b.Gif" gives ".GIF" and so PNG. A path of four or fewer characters, such as ".png", gets
  // JPEG.
  const bool png = path.size() > 4 && (upper(path.substr(path.size() - 4)) == ".PNG" ||
                                       upper(path.substr(path.size() - 4)) == ".GIF");
  params["format"] = png ? "PNG" : "JPEG";
  // An empty size sends no size parameter, but the userInfo still stores it.
  if (!size.empty())
    params["size"] = size;
  JsonObject info;
  info.set("root", JsonValue(root_));
  info.set("path", JsonValue(path));
  info.set("destinationPath", JsonValue(destPath));
  info.set("size", JsonValue(size));
  std::optional<URLRequest> request =
      requestWithHost(context_.endpoints.apiContentHost, "/thumbnails/" + root_ + path, params);
  if (!request) {
    fail_unlinked(std::move(info), true,
                  delegate_ ? delegate_->loadThumbnailFailedWithError : ErrorCallback());
    return;
  }
  // Keyed by thumbnailKeyForPath(path, size) in the kImageLoads bucket, so the same path at two
  // sizes gets two keys.
  RefPtr<DBRequest> made = start(
      *request, std::move(info), [this](DBRequest* r) { requestDidLoadThumbnail(r); },
      Bucket::kImageLoads, thumbnailKeyForPath(path, size));
  made->setResultFilename(destPath);
}

void DBRestClient::requestDidLoadThumbnail(DBRequest* request) {
  RefPtr<DBRequest> keep(request);
  forget(request);
  if (request->error()) {
    report_failure(request, true,
                   delegate_ ? delegate_->loadThumbnailFailedWithError : ErrorCallback());
    return;
  }
  if (!delegate_)
    return;
  const std::string destPath = request->userInfoString("destinationPath");
  // loadedThumbnailMetadata wins over loadedThumbnail when both are set.
  if (delegate_->loadedThumbnailMetadata) {
    delegate_->loadedThumbnailMetadata(this, destPath,
                                       metadata_from(request->xDropboxMetadataJSON()));
  } else if (delegate_->loadedThumbnail) {
    delegate_->loadedThumbnail(this, destPath);
  }
}

// ---------------------------------------------------------------------------
// Chunked upload and its commit

void DBRestClient::uploadFileChunk(const std::optional<std::string>& uploadId,
                                   int64_t offset,
                                   const std::string& fromPath) {
  JsonObject info;
  info.set("offset", JsonValue(offset));
  info.set("fromPath", JsonValue(fromPath));
  if (uploadId)
    info.set("upload_id", JsonValue(*uploadId));

  std::ifstream file(fromPath, std::ios::binary);
  // A file that cannot be opened goes to the chunk failure callback as kDBErrorFileNotFound, or is
  // only logged when there is no callback.
  if (!file) {
    if (delegate_ && delegate_->uploadFileChunkFailedWithError) {
      delegate_->uploadFileChunkFailedWithError(
          this, DBError{DBErrorDomain, kDBErrorFileNotFound, std::move(info)});
    } else {
      DBLogWarning(
          "DropboxSDK: unable to read file in -[DBRestClient uploadFileChunk:offset:"
          "fromPath:] (fromPath=%s)",
          fromPath.c_str());
    }
    return;
  }
  // At most one chunk is ever held in memory.
  std::string chunk(static_cast<size_t>(kChunkSize), '\0');
  file.seekg(offset);
  file.read(chunk.data(), kChunkSize);
  // A read that hits end of file leaves the stream false, and gcount gives the bytes read. For
  // example, a 10-byte file at offset 4 yields a 6-byte chunk.
  chunk.resize(file ? static_cast<size_t>(kChunkSize) : static_cast<size_t>(file.gcount()));
  // An empty chunk, for example from an offset at or past the end, is only logged and is still
  // sent.
  if (chunk.empty()) {
    DBLogWarning("DropboxSDK: did not read any data from file (fromPath=%s)", fromPath.c_str());
  }

  RefPtr<MPOAuthCredentialConcreteStore> store = credentialStore();
  if (!store) {
    fail_unlinked(std::move(info), false,
                  delegate_ ? delegate_->uploadFileChunkFailedWithError : ErrorCallback());
    return;
  }
  // The offset goes out as unsigned decimal text, and upload_id is added only from the second
  // chunk on.
  ParameterDictionary params{{"offset", std::to_string(static_cast<uint64_t>(offset))}};
  if (uploadId)
    params["upload_id"] = *uploadId;
  const std::string urlString = context_.endpoints.protocol + "://" +
                                context_.endpoints.apiContentHost + "/" + kDBDropboxAPIVersion +
                                "/chunked_upload";
  // The request is signed by hand here rather than through requestWithHost. The signed list holds
  // the store's OAuth parameters followed by offset and upload_id.
  std::vector<MPURLRequestParameter> list = store->oauthParameters();
  for (const MPURLRequestParameter& parameter :
       MPURLRequestParameter::parametersFromDictionary(params)) {
    list.push_back(parameter);
  }
  URLRequest request = requestForParams(list, urlString, signatureForParams(list, urlString));
  // The header matches the chunk's real size, which is below kChunkSize on the last chunk.
  request.setValueForHTTPHeaderField(std::to_string(chunk.size()), "Content-Length");
  request.body = std::move(chunk);
  RefPtr<DBRequest> made =
      start(request, std::move(info), [this](DBRequest* r) { requestDidUploadChunk(r); });
  made->setUploadProgressSelector([this](DBRequest* r) { requestChunkedUploadProgress(r); });
}

void DBRestClient::requestChunkedUploadProgress(DBRequest* request) {
  if (delegate_ && delegate_->uploadFileChunkProgressForFileOffsetFromPath) {
    delegate_->uploadFileChunkProgressForFileOffsetFromPath(
        this, request->uploadProgress(), request->userInfoString("upload_id"),
        info_number(request, "offset"), request->userInfoString("fromPath"));
  }
}

void DBRestClient::requestDidUploadChunk(DBRequest* request) {
  RefPtr<DBRequest> keep(request);
  forget(request);
  // Success or failure is decided by whether the reply parses as an object, not by error().
  std::optional<JsonValue> result = request->parseResponseAsType(JsonValue::Kind::kObject);
  if (!result) {
    report_failure(request, false,
                   delegate_ ? delegate_->uploadFileChunkFailedWithError : ErrorCallback());
    return;
  }
  if (delegate_ && delegate_->uploadedFileChunkNewOffsetFromFileExpires) {
    std::optional<DBDate> expires;
    if (std::optional<std::string> text = result->get_string("expires")) {
      expires = DBMetadata::parseDate(*text);
    }
    // A missing offset is reported as 0, a missing upload_id as "", and a missing expires as
    // nullopt.
    const std::optional<DecimalNumber> offset = result->get_number("offset");
    delegate_->uploadedFileChunkNewOffsetFromFileExpires(
        this, json_string(result, "upload_id"), offset ? offset->to_int64() : 0,
        request->userInfoString("fromPath"), expires);
  }
}

void DBRestClient::uploadFileFromUploadId(const std::string& filename,
                                          const std::string& toPath,
                                          const std::optional<std::string>& parentRev,
                                          const std::string& uploadId) {
  // Joins folder and name with exactly one slash. For example, "/docs" and "a.txt" give
  // "/docs/a.txt", and an empty toPath gives "/a.txt".
  std::string folder = toPath;
  if (folder.empty() || folder.back() != '/')
    folder += "/";
  const std::string destPath = folder + filename;
  // overwrite is always "false" here, and parent_rev is sent only when given.
  ParameterDictionary params{{"upload_id", uploadId}, {"overwrite", "false"}};
  if (parentRev)
    params["parent_rev"] = *parentRev;
  JsonObject info;
  info.set("uploadId", JsonValue(uploadId));
  info.set("destPath", JsonValue(destPath));
  if (parentRev)
    info.set("parentRev", JsonValue(*parentRev));
  simple_operation(
      context_.endpoints.apiContentHost, "/commit_chunked_upload/" + root_ + destPath, params,
      "POST", std::move(info), false, &DBRestClientDelegate::uploadFromUploadIdFailedWithError,
      JsonValue::Kind::kObject, [this](DBRequest* r, const std::optional<JsonValue>& result) {
        if (!delegate_->uploadedFileFromUploadIdMetadata)
          return;
        delegate_->uploadedFileFromUploadIdMetadata(this, r->userInfoString("destPath"),
                                                    r->userInfoString("uploadId"),
                                                    metadata_from(result));
      });
}

// ---------------------------------------------------------------------------
// Revisions, restore, file operations

void DBRestClient::loadRevisionsForFile(const std::string& path) {
  // Without a limit, at most 10 revisions are asked for.
  loadRevisionsForFile(path, 10);
}

void DBRestClient::loadRevisionsForFile(const std::string& path, long limit) {
  JsonObject info;
  info.set("path", JsonValue(path));
  info.set("limit", JsonValue(static_cast<int64_t>(limit)));
  // The reply is parsed as an array, and its elements become the list handed to
  // loadedRevisionsForFile.
  simple_operation(context_.endpoints.apiHost, "/revisions/" + root_ + path,
                   {{"rev_limit", std::to_string(limit)}}, "GET", std::move(info), false,
                   &DBRestClientDelegate::loadRevisionsFailedWithError, JsonValue::Kind::kArray,
                   [this](DBRequest* r, const std::optional<JsonValue>& result) {
                     if (!delegate_->loadedRevisionsForFile)
                       return;
                     delegate_->loadedRevisionsForFile(this, metadata_list(*result),
                                                       r->userInfoString("path"));
                   });
}

void DBRestClient::restoreFile(const std::string& path, const std::string& rev) {
  JsonObject info;
  info.set("path", JsonValue(path));
  info.set("rev", JsonValue(rev));
  simple_operation(context_.endpoints.apiHost, "/restore/" + root_ + path, {{"rev", rev}}, "GET",
                   std::move(info), false, &DBRestClientDelegate::restoreFileFailedWithError,
                   JsonValue::Kind::kObject,
                   [this](DBRequest*, const std::optional<JsonValue>& result) {
                     if (delegate_->restoredFile)
                       delegate_->restoredFile(this, metadata_from(result));
                   });
}

void DBRestClient::moveFrom(const std::string& fromPath, const std::string& toPath) {
  const ParameterDictionary params{{"root", root_}, {"from_path", fromPath}, {"to_path", toPath}};
  // No kind is given, so the reply is not parsed here. The handler reads resultJSON and takes the
  // moved record from it.
  simple_operation(context_.endpoints.apiHost, "/fileops/move", params, "POST", info_from(params),
                   true, &DBRestClientDelegate::movePathFailedWithError, std::nullopt,
                   [this](DBRequest* r, const std::optional<JsonValue>&) {
                     if (!delegate_->movedPathTo)
                       return;
                     delegate_->movedPathTo(this, r->userInfoString("from_path"),
                                            metadata_from(r->resultJSON()));
                   });
}

void DBRestClient::copyFrom(const std::string& fromPath, const std::string& toPath) {
  const ParameterDictionary params{{"root", root_}, {"from_path", fromPath}, {"to_path", toPath}};
  simple_operation(context_.endpoints.apiHost, "/fileops/copy", params, "POST", info_from(params),
                   true, &DBRestClientDelegate::copyPathFailedWithError, std::nullopt,
                   [this](DBRequest* r, const std::optional<JsonValue>&) {
                     if (!delegate_->copiedPathTo)
                       return;
                     delegate_->copiedPathTo(this, r->userInfoString("from_path"),
                                             metadata_from(r->resultJSON()));
                   });
}

void DBRestClient::createCopyRef(const std::string& path) {
  JsonObject info;
  info.set("path", JsonValue(path));
  simple_operation(context_.endpoints.apiHost, "/copy_ref/" + root_ + path, {}, "POST",
                   std::move(info), true, &DBRestClientDelegate::createCopyRefFailedWithError,
                   JsonValue::Kind::kObject,
                   [this](DBRequest* r, const std::optional<JsonValue>& result) {
                     // A reply without "copy_ref" gives an empty string.
                     const std::string copyRef = json_string(result, "copy_ref");
                     // createdCopyRefForPath wins over createdCopyRef when both are set.
                     if (delegate_->createdCopyRefForPath) {
                       delegate_->createdCopyRefForPath(this, copyRef, r->userInfoString("path"));
                     } else if (delegate_->createdCopyRef) {
                       delegate_->createdCopyRef(this, copyRef);
                     }
                   });
}

void DBRestClient::copyFromRef(const std::string& copyRef, const std::string& toPath) {
  const ParameterDictionary params{
      {"from_copy_ref", copyRef}, {"root", root_}, {"to_path", toPath}};
  // This path ends with a slash, unlike "/fileops/copy" in copyFrom.
  simple_operation(
      context_.endpoints.apiHost, "/fileops/copy/", params, "POST", info_from(params), true,
      &DBRestClientDelegate::copyFromRefFailedWithError, JsonValue::Kind::kObject,
      [this](DBRequest* r, const std::optional<JsonValue>& result) {
        if (!delegate_->copiedRefTo)
          return;
        delegate_->copiedRefTo(this, r->userInfoString("from_copy_ref"), metadata_from(result));
      });
}

void DBRestClient::deletePath(const std::string& path) {
  const ParameterDictionary params{{"root", root_}, {"path", path}};
  simple_operation(context_.endpoints.apiHost, "/fileops/delete", params, "POST", info_from(params),
                   true, &DBRestClientDelegate::deletePathFailedWithError, std::nullopt,
                   [this](DBRequest* r, const std::optional<JsonValue>&) {
                     if (delegate_->deletedPath)
                       delegate_->deletedPath(this, r->userInfoString("path"));
                   });
}

void DBRestClient::createFolder(const std::string& path) {
  const ParameterDictionary params{{"root", root_}, {"path", path}};
  simple_operation(context_.endpoints.apiHost, "/fileops/create_folder", params, "POST",
                   info_from(params), true, &DBRestClientDelegate::createFolderFailedWithError,
                   std::nullopt, [this](DBRequest* r, const std::optional<JsonValue>&) {
                     if (delegate_->createdFolder) {
                       delegate_->createdFolder(this, metadata_from(r->resultJSON()));
                     }
                   });
}

// ---------------------------------------------------------------------------
// Account, search, links

void DBRestClient::loadAccountInfo() {
  JsonObject info;
  info.set("root", JsonValue(root_));
  simple_operation(context_.endpoints.apiHost, "/account/info", {}, "GET", std::move(info), true,
                   &DBRestClientDelegate::loadAccountInfoFailedWithError, std::nullopt,
                   [this](DBRequest* r, const std::optional<JsonValue>&) {
                     if (!delegate_->loadedAccountInfo)
                       return;
                     std::optional<JsonValue> result = r->resultJSON();
                     // A reply that fails to parse is passed on as an empty JsonValue rather than
                     // skipped.
                     delegate_->loadedAccountInfo(
                         this, DBAccountInfo::initWithDictionary(result ? *result : JsonValue()));
                   });
}

void DBRestClient::searchPath(const std::string& path, const std::string& keyword) {
  JsonObject info;
  info.set("path", JsonValue(path));
  info.set("keyword", JsonValue(keyword));
  simple_operation(context_.endpoints.apiHost, "/search/" + root_ + path, {{"query", keyword}},
                   "GET", std::move(info), true, &DBRestClientDelegate::searchFailedWithError,
                   std::nullopt, [this](DBRequest* r, const std::optional<JsonValue>&) {
                     if (!delegate_->loadedSearchResultsForPathKeyword)
                       return;
                     std::optional<JsonValue> result = r->resultJSON();
                     std::optional<std::vector<RefPtr<DBMetadata>>> list;
                     // A reply that is not an array reaches the delegate as a null list, not an
                     // empty one.
                     if (result && result->is_array())
                       list = metadata_list(*result);
                     delegate_->loadedSearchResultsForPathKeyword(
                         this, list, r->userInfoString("path"), r->userInfoString("keyword"));
                   });
}

void DBRestClient::loadSharableLinkForFile(const std::string& path) {
  // Without a choice, a short URL is asked for.
  loadSharableLinkForFile(path, true);
}

void DBRestClient::loadSharableLinkForFile(const std::string& path, bool shortUrl) {
  JsonObject info;
  info.set("path", JsonValue(path));
  simple_operation(context_.endpoints.apiHost, "/shares/" + root_ + path,
                   {{"short_url", shortUrl ? "true" : "false"}}, "GET", std::move(info), true,
                   &DBRestClientDelegate::loadSharableLinkFailedWithError, std::nullopt,
                   [this](DBRequest* r, const std::optional<JsonValue>&) {
                     if (!delegate_->loadedSharableLinkForFile)
                       return;
                     // A missing "url" or unparsable reply gives "".
                     delegate_->loadedSharableLinkForFile(this, json_string(r->resultJSON(), "url"),
                                                          r->userInfoString("path"));
                   });
}

void DBRestClient::loadStreamableURLForFile(const std::string& path) {
  JsonObject info;
  info.set("path", JsonValue(path));
  simple_operation(context_.endpoints.apiHost, "/media/" + root_ + path, {}, "GET", std::move(info),
                   true, &DBRestClientDelegate::loadStreamableURLFailedWithError, std::nullopt,
                   [this](DBRequest* r, const std::optional<JsonValue>&) {
                     if (!delegate_->loadedStreamableURLForFile)
                       return;
                     delegate_->loadedStreamableURLForFile(
                         this, json_string(r->resultJSON(), "url"), r->userInfoString("path"));
                   });
}

}  // namespace cloud

namespace cloud_internal {

// Replaces the gate under the lock. An empty gate makes later parses run directly on the queue.
void set_parse_gate_for_testing(ParseGate gate) {
  std::lock_guard<std::mutex> hold(cloud::g_parse_gate_lock);
  cloud::g_parse_gate = std::move(gate);
}

}  // namespace cloud_internal
