// Desktop linking: the three-step OAuth 1 flow of a program without the
// service's application (request token, authorisation page, access token).

#include "cloud/db_log.h"
#include "cloud/db_rest_client.h"

namespace cloud {

// When requestWithHost yields no request, nothing is sent and the delegate's request-token failure
// callback, if any, goes to fail_unlinked.
void DBRestClient::loadRequestToken() {
  std::optional<URLRequest> request =
      requestWithHost(context_.endpoints.apiHost, "/oauth/request_token", {});
  if (!request) {
    fail_unlinked(JsonObject(), false,
                  delegate_ ? delegate_->loadRequestTokenFailedWithError : ErrorCallback());
    return;
  }
  start(*request, JsonObject(), [this](DBRequest* r) { requestDidLoadRequestToken(r); });
}

void DBRestClient::requestDidLoadRequestToken(DBRequest* request) {
  // keep holds a reference across forget, so request stays usable for the rest of this method.
  RefPtr<DBRequest> keep(request);
  forget(request);
  if (request->error()) {
    report_failure(request, false,
                   delegate_ ? delegate_->loadRequestTokenFailedWithError : ErrorCallback());
    return;
  }
  std::optional<std::string> token;
  std::optional<std::string> secret;
  // The uid argument is null, so a uid in the reply is ignored. For example,
  // "oauth_token=t&oauth_token_secret=s" gives token "t" and secret "s". A field missing from the
  // reply stays nullopt and is stored as nullopt.
  parse(request->resultString(), &token, &secret, nullptr);
  // Without a credential store the parsed pair is dropped, yet loadedRequestToken is still called
  // below.
  if (RefPtr<MPOAuthCredentialConcreteStore> store = credentialStore()) {
    store->setRequestToken(token);
    store->setRequestTokenSecret(secret);
  }
  if (delegate_ && delegate_->loadedRequestToken)
    delegate_->loadedRequestToken(this);
}

bool DBRestClient::requestTokenLoaded() const {
  RefPtr<MPOAuthCredentialConcreteStore> store = credentialStore();
  return store && store->requestToken().has_value();
}

std::optional<std::string> DBRestClient::authorizeURL() const {
  RefPtr<MPOAuthCredentialConcreteStore> store = credentialStore();
  if (!store || !store->requestToken()) {
    DBLogError("DBRestClient: You must get a request token before creating the authorize url");
    return std::nullopt;
  }
  return context_.endpoints.protocol + "://" + context_.endpoints.webHost + "/" +
         kDBDropboxAPIVersion + "/oauth/authorize?oauth_token=" + *store->requestToken() +
         "&osx_protocol=db-" + store->consumerKey().value_or("") + "&embedded=1";
}

void DBRestClient::loadAccessToken() {
  // Only the presence of a request token is checked here. Whether the user authorised it is
  // settled by the server's reply.
  if (!requestTokenLoaded()) {
    DBLogError(
        "DBRestClient: You must get a request token and authorize it before getting an "
        "access token");
    return;
  }
  std::optional<URLRequest> request =
      requestWithHost(context_.endpoints.apiHost, "/oauth/access_token", {});
  start(*request, JsonObject(), [this](DBRequest* r) { requestDidLoadAccessToken(r); });
}

void DBRestClient::requestDidLoadAccessToken(DBRequest* request) {
  RefPtr<DBRequest> keep(request);
  forget(request);
  RefPtr<MPOAuthCredentialConcreteStore> store = credentialStore();
  if (request->error()) {
    // A refused request token cannot be used again: the flow starts over.
    if ((request->statusCode() == 401 || request->statusCode() == 403) && store) {
      store->setRequestToken(std::nullopt);
      store->setRequestTokenSecret(std::nullopt);
    }
    report_failure(request, false,
                   delegate_ ? delegate_->loadAccessTokenFailedWithError : ErrorCallback());
    return;
  }
  // After a successful exchange the request token is cleared, so the next link must start again
  // from loadRequestToken.
  if (store) {
    store->setRequestToken(std::nullopt);
    store->setRequestTokenSecret(std::nullopt);
  }
  std::optional<std::string> token;
  std::optional<std::string> secret;
  std::optional<std::string> userId;
  parse(request->resultString(), &token, &secret, &userId);
  session_->updateAccessToken(token, secret, userId);
  // A user id already held is kept, and the uid from this reply is used only when none is set yet.
  if (!userId_)
    userId_ = userId;
  if (delegate_ && delegate_->loadedAccessToken)
    delegate_->loadedAccessToken(this);
}

// Splits the body on '&' and reads each piece as name=value. A piece without exactly one '=' logs
// and stops, keeping the fields already set; for example, "oauth_token=t&x" sets token and then
// stops at "x". An empty body stops at once. Unknown names are logged and skipped, and a repeated
// name keeps its last value.
void DBRestClient::parse(const std::string& result,
                         std::optional<std::string>* token,
                         std::optional<std::string>* secret,
                         std::optional<std::string>* userId) {
  size_t start = 0;
  for (;;) {
    const size_t end = result.find('&', start);
    // The last piece has no '&' after it, so npos as the length takes the rest of the string.
    const std::string piece = result.substr(start, end == std::string::npos ? end : end - start);
    const size_t equals = piece.find('=');
    if (equals == std::string::npos || piece.find('=', equals + 1) != std::string::npos) {
      DBLogError("DBRestClient+OSX: error parsing oauth result");
      return;
    }
    const std::string name = piece.substr(0, equals);
    const std::string value = piece.substr(equals + 1);
    if (name == "oauth_token") {
      *token = value;
    } else if (name == "oauth_token_secret") {
      *secret = value;
    } else if (name == "uid") {
      if (userId != nullptr)
        *userId = value;
    } else {
      DBLogError("DBRestClient+Dropbox: unknown parameter received");
    }
    if (end == std::string::npos)
      return;
    start = end + 1;
  }
}

}  // namespace cloud
