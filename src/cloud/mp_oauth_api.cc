/*
 * Implements the OAuth 1.0 client. MPOAuthAPI turns each call into an MPOAuthURLRequest and hands
 * it to a reference-counted MPOAuthAPIRequestLoader. The loader signs and sends it through
 * MPOAuthConnection, then either blocks on a private event loop or receives HttpListener events
 * later. When a reply ends, the loader inspects a form-encoded body beginning with "oauth" and
 * moves tokens between the request and access slots of the shared credential store. It posts
 * notifications on the process-wide centre, then calls its target and finally its done callback,
 * which drops it from the API's active list.
 */
#include "cloud/mp_oauth_api.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "cloud/db_request.h"
#include "cloud/oauth_exception.h"
#include "platform/preferences.h"

namespace cloud {

// Each name is its own text; post matches observers by comparing these strings.
const char* const MPOAuthNotificationRequestTokenReceived =
    "MPOAuthNotificationRequestTokenReceived";
const char* const MPOAuthNotificationRequestTokenRejected =
    "MPOAuthNotificationRequestTokenRejected";
const char* const MPOAuthNotificationAccessTokenReceived = "MPOAuthNotificationAccessTokenReceived";
const char* const MPOAuthNotificationAccessTokenRejected = "MPOAuthNotificationAccessTokenRejected";
const char* const MPOAuthNotificationAccessTokenRefreshed =
    "MPOAuthNotificationAccessTokenRefreshed";
const char* const MPOAuthNotificationErrorHasOccurred = "MPOAuthNotificationErrorHasOccurred";

namespace {

// Misuse is reported as an OAuthException named "NSInternalInconsistencyException".
void require(bool condition, const char* message) {
  if (!condition)
    throw OAuthException("NSInternalInconsistencyException", message);
}

bool starts_with(const std::string& text, const char* prefix) {
  // rfind starting at position 0 can only match at the start, so this tests for a prefix without
  // scanning the whole text.
  return text.rfind(prefix, 0) == 0;
}

// Collects one exchange's events for a synchronous load.
class SyncListener : public platform::HttpListener {
 public:
  void http_response(const platform::HttpResponse& response) override { response_ = response; }
  void http_data(std::string_view data) override { data_.append(data); }
  void http_finished() override { done_ = true; }
  // A failure becomes a DBError in the URL error domain carrying the transport's code. It also
  // sets done_, so the wait loop in sendSynchronousRequest ends.
  void http_failed(int code, const std::string&) override {
    error_ = DBError{platform::kURLErrorDomain, code, JsonObject()};
    done_ = true;
  }

  platform::HttpResponse response_;
  std::string data_;
  std::optional<DBError> error_;
  // Set by finish or failure; sendSynchronousRequest polls it.
  bool done_ = false;
};

// Copies status and headers only; oauthParameters stays empty until inspect_reply fills it.
MPOAuthURLResponse wrap(const platform::HttpResponse& response) {
  MPOAuthURLResponse wrapped;
  wrapped.statusCode = response.status;
  wrapped.headers = response.headers;
  return wrapped;
}

}  // namespace

// ---------------------------------------------------------------------------
// Notifications

MPOAuthNotificationCenter& MPOAuthNotificationCenter::defaultCenter() {
  // Allocated once and never deleted, so the returned reference stays valid for the rest of the
  // process.
  static auto* center = new MPOAuthNotificationCenter;
  return *center;
}

MPOAuthNotificationCenter::Token MPOAuthNotificationCenter::addObserver(const std::string& name,
                                                                        Observer observer) {
  // Tokens start at 1 and only grow, so a removed observer's token is not handed out again.
  const Token token = next_++;
  observers_[token] = Entry{name, std::move(observer)};
  return token;
}

void MPOAuthNotificationCenter::removeObserver(Token token) {
  observers_.erase(token);
}

void MPOAuthNotificationCenter::post(const std::string& name, const ParameterDictionary& userInfo) {
  // Copied first: an observer may add or remove observers.
  std::vector<Observer> matching;
  // The map is ordered by token, so observers of a name run in the order they were added.
  for (const auto& [token, entry] : observers_) {
    if (entry.name == name)
      matching.push_back(entry.observer);
  }
  for (const Observer& observer : matching)
    observer(userInfo);
}

// ---------------------------------------------------------------------------
// Connection

std::unique_ptr<platform::HttpTransport::Exchange> MPOAuthConnection::connectionWithRequest(
    MPOAuthURLRequest& request,
    platform::HttpListener* delegate,
    MPOAuthCredentialConcreteStore& credentials,
    const DBNetworkContext& context) {
  // The protocol parameters are added before signing so the signature covers them. The request is
  // changed in place.
  request.addParameters(credentials.oauthParameters());
  const URLRequest signed_request = request.urlRequestSignedWithSecret(
      credentials.signingKey(), credentials.signatureMethod().value_or("HMAC-SHA1"));
  return context.transport->start(cloud_internal::http_request_for(signed_request), *context.loop,
                                  delegate);
}

std::string MPOAuthConnection::sendSynchronousRequest(MPOAuthURLRequest& request,
                                                      MPOAuthCredentialConcreteStore& credentials,
                                                      const DBNetworkContext& context,
                                                      MPOAuthURLResponse* response,
                                                      std::optional<DBError>* error) {
  // The events come to a loop of this call's own, run here until the end.
  platform::EventLoop loop;
  SyncListener listener;
  // A copy of the context with its loop replaced, so the exchange's events arrive on the private
  // loop and not the caller's.
  DBNetworkContext own = context;
  own.loop = &loop;
  std::unique_ptr<platform::HttpTransport::Exchange> exchange =
      connectionWithRequest(request, &listener, credentials, own);
  while (!listener.done_) {
    // A zero return from run_until_idle leads to a 1 ms sleep before polling again, rather than
    // spinning.
    if (loop.run_until_idle() == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The exchange ends before the results are copied out of the listener.
  exchange.reset();
  *response = wrap(listener.response_);
  *error = listener.error_;
  return listener.data_;
}

// ---------------------------------------------------------------------------
// Loader

RefPtr<MPOAuthAPIRequestLoader> MPOAuthAPIRequestLoader::initWithRequest(
    MPOAuthURLRequest request) {
  // adopt_ref takes over the single initial reference, so the returned RefPtr is the only owner.
  return adopt_ref(new MPOAuthAPIRequestLoader(std::move(request)));
}

RefPtr<MPOAuthAPIRequestLoader> MPOAuthAPIRequestLoader::initWithURL(const URL& url) {
  return initWithRequest(MPOAuthURLRequest(url, {}));
}

MPOAuthAPIRequestLoader::MPOAuthAPIRequestLoader(MPOAuthURLRequest request)
    : oauthRequest_(std::move(request)) {}

void MPOAuthAPIRequestLoader::loadSynchronously(bool synchronously,
                                                const DBNetworkContext& context) {
  // Both checks throw before any network work starts.
  require(credentials_ != nullptr, "Unable to load without valid credentials");
  require(credentials_->consumerKey().has_value(),
          "Unable to load, credentials contain no consumer key");
  if (!synchronously) {
    // Asynchronous: the loader itself is the listener. The exchange is kept in connection_ so
    // cancel can reach it.
    connection_ =
        MPOAuthConnection::connectionWithRequest(oauthRequest_, this, *credentials_, context);
    return;
  }
  // The extra reference keeps the loader alive even if done_, which makes the API drop its
  // reference, runs before this call returns.
  RefPtr<MPOAuthAPIRequestLoader> keep(this);
  std::optional<DBError> error;
  data_ = MPOAuthConnection::sendSynchronousRequest(oauthRequest_, *credentials_, context,
                                                    &oauthResponse_, &error);
  // On a network failure the body is not inspected and neither action is called; only the failure
  // callback and done_ run.
  if (error) {
    finished_ = true;
    if (target_.didFailWithError)
      target_.didFailWithError(this, *error);
    if (done_)
      done_(this);
    return;
  }
  finish_loading();
}

// Clearing target_ and done_ means a later finish or failure event calls neither. The API's
// destructor relies on this so no loader calls back into it.
void MPOAuthAPIRequestLoader::cancel() {
  if (connection_)
    connection_->cancel();
  target_ = MPOAuthTarget();
  done_ = nullptr;
}

void MPOAuthAPIRequestLoader::http_response(const platform::HttpResponse& response) {
  // Each response event replaces the previous one, while body chunks are appended in arrival
  // order.
  oauthResponse_ = wrap(response);
}

void MPOAuthAPIRequestLoader::http_data(std::string_view data) {
  data_.append(data);
}

void MPOAuthAPIRequestLoader::http_finished() {
  // The reference keeps the loader alive through done_. The exchange is released before the reply
  // is handled.
  RefPtr<MPOAuthAPIRequestLoader> keep(this);
  connection_.reset();
  finish_loading();
}

void MPOAuthAPIRequestLoader::http_failed(int code, const std::string&) {
  RefPtr<MPOAuthAPIRequestLoader> keep(this);
  connection_.reset();
  finished_ = true;
  if (target_.didFailWithError) {
    target_.didFailWithError(this, DBError{platform::kURLErrorDomain, code, JsonObject()});
  }
  if (done_)
    done_(this);
}

// Tokens are inspected before the target runs, so the target sees updated credentials.
// loaderAction takes precedence over action, and done_ always runs last.
void MPOAuthAPIRequestLoader::finish_loading() {
  finished_ = true;
  inspect_reply();
  if (target_.loaderAction) {
    target_.loaderAction(this, data_);
  } else if (target_.action) {
    target_.action(oauthRequest_.url().absoluteString(), responseString());
  }
  if (done_)
    done_(this);
}

void MPOAuthAPIRequestLoader::inspect_reply() {
  const std::string& body = data_;
  // Bodies shorter than 6 bytes or not beginning with "oauth" are ignored; a JSON reply, for
  // example, returns here at once.
  if (body.size() < 6 || !starts_with(body, "oauth"))
    return;
  const ParameterDictionary pairs = MPURLRequestParameter::parameterDictionaryFromString(body);
  oauthResponse_.oauthParameters = pairs;
  MPOAuthNotificationCenter& center = MPOAuthNotificationCenter::defaultCenter();
  MPOAuthCredentialConcreteStore& store = *credentials_;

  // A 401 status, or a body beginning "oauth_problem", takes this branch. It returns without
  // looking for tokens, even when the body also carries an oauth_token.
  if (oauthResponse_.statusCode == 401 ||
      (body.size() >= 14 && starts_with(body, "oauth_problem"))) {
    auto problem = pairs.find("oauth_problem");
    // Which token was rejected follows from which slot is filled. With only a request token, it is
    // cleared and a rejection posted. With only an access token, a rejection is posted but the
    // token is kept. With both or neither filled, no rejection is posted.
    if (problem != pairs.end() && problem->second == "token_rejected") {
      if (store.requestToken() && !store.accessToken()) {
        store.setRequestToken(std::nullopt);
        store.setRequestTokenSecret(std::nullopt);
        center.post(MPOAuthNotificationRequestTokenRejected, pairs);
      } else if (store.accessToken() && !store.requestToken()) {
        center.post(MPOAuthNotificationAccessTokenRejected, pairs);
      }
    }
    // Posted whenever an oauth_problem key is present, including right after a rejection notice.
    if (problem != pairs.end())
      center.post(MPOAuthNotificationErrorHasOccurred, pairs);
    return;
  }
  // A token reply must begin with "oauth_token", which needs at least 12 bytes.
  if (body.size() < 12 || !starts_with(body, "oauth_token"))
    return;
  auto token = pairs.find("oauth_token");
  if (token == pairs.end())
    return;
  auto secret = pairs.find("oauth_token_secret");
  // A reply without oauth_token_secret stores no secret.
  const std::optional<std::string> secret_value =
      secret == pairs.end() ? std::nullopt : std::optional<std::string>(secret->second);
  // The slots drive the flow. An empty store takes a request token; a store holding only a request
  // token swaps it for an access token; a store holding only an access token refreshes it. With
  // both slots filled, nothing is stored and nothing is posted. For example,
  // "oauth_token=a&oauth_token_secret=b" arriving at an empty store sets request token a with
  // secret b.
  if (!store.requestToken() && !store.accessToken()) {
    store.setRequestToken(token->second);
    store.setRequestTokenSecret(secret_value);
    center.post(MPOAuthNotificationRequestTokenReceived, pairs);
  } else if (store.requestToken() && !store.accessToken()) {
    store.setRequestToken(std::nullopt);
    store.setRequestTokenSecret(std::nullopt);
    store.setAccessToken(token->second);
    store.setAccessTokenSecret(secret_value);
    center.post(MPOAuthNotificationAccessTokenReceived, pairs);
  } else if (store.accessToken() && !store.requestToken()) {
    store.setAccessToken(token->second);
    store.setAccessTokenSecret(secret_value);
    center.post(MPOAuthNotificationAccessTokenRefreshed, pairs);
  }
}

// ---------------------------------------------------------------------------
// API

MPOAuthAPI::MPOAuthAPI(const MPOAuthCredentialConcreteStore::Credentials& credentials,
                       const URL& authenticationURL,
                       const URL& baseURL,
                       bool autoStart,
                       const DBNetworkContext& context,
                       std::optional<JsonObject> configuration,
                       platform::Preferences* defaults,
                       std::function<void(const std::string&)> openURL,
                       MPOAuthAuthenticationMethodOAuthDelegate* delegate)
    : context_(context),
      defaults_(defaults ? defaults : &platform::standard_preferences()),
      openURL_(std::move(openURL)),
      credentials_(MPOAuthCredentialConcreteStore::create(credentials, baseURL, authenticationURL)),
      baseURL_(baseURL),
      authenticationURL_(authenticationURL) {
  // Created in the body, after every member is initialised, because the method receives this and
  // may use the API's credentials.
  authenticationMethod_ =
      MPOAuthAuthenticationMethod::create(this, authenticationURL, configuration, delegate);
  // Writes "HMAC-SHA1" into the store as the starting signature method.
  setSignatureScheme(kSignatureSchemeHMACSHA1);
  activeLoaders_.reserve(10);
  // With autoStart, the constructor throws when the credentials lack a consumer key.
  if (autoStart)
    authenticate();
}

MPOAuthAPI::~MPOAuthAPI() {
  // Cancelling clears each loader's done_, so none of them erases from activeLoaders_ while it is
  // being iterated or destroyed.
  for (const RefPtr<MPOAuthAPIRequestLoader>& loader : activeLoaders_)
    loader->cancel();
  // The method goes first: its observers and timer refer to this object.
  authenticationMethod_.reset();
}

void MPOAuthAPI::setSignatureScheme(int scheme) {
  signatureScheme_ = scheme;
  credentials_->setSignatureMethod(scheme == kSignatureSchemePlainText ? "PLAINTEXT"
                                   : scheme == kSignatureSchemeRSASHA1 ? "RSA-SHA1"
                                                                       : "HMAC-SHA1");
}

void MPOAuthAPI::authenticate() {
  require(credentials_->consumerKey().has_value(), "A Consumer Key is required for use of OAuth.");
  authenticationMethod_->authenticate();
}

URL MPOAuthAPI::resolve(const std::string& method, const URL& url) {
  // A method that already parses as a URL is used as it is.
  if (std::optional<URL> absolute = URL::URLWithString(method))
    return *absolute;
  const std::string& text = url.absoluteString();
  const size_t authority = text.find("://") + 3;
  // path_start is the first '/', '?' or '#' after the authority, or the end of the text, so
  // text.substr(0, path_start) is the scheme and host part.
  size_t path_start = text.find_first_of("/?#", authority);
  if (path_start == std::string::npos)
    path_start = text.size();
  if (!method.empty() && method[0] == '/') {
    return *URL::URLWithString(text.substr(0, path_start) + method);
  }
  const std::string& path = url.path();
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  return *URL::URLWithString(text.substr(0, path_start) + (folder.empty() ? "/" : folder) + method);
}

void MPOAuthAPI::performMethod(const std::optional<std::string>& method,
                               const URL& url,
                               const std::vector<MPURLRequestParameter>& parameters,
                               MPOAuthTarget target,
                               const std::string& httpMethod) {
  URL requestURL = url;
  if (method) {
    requestURL = resolve(*method, url);
  } else if (url.path().empty() && !url.query()) {
    throw OAuthException("MPOAuthNilMethodRequestException",
                         "Nil was passed as the method to be performed on " + url.absoluteString());
  }
  // The asynchronous perform returns an empty string, which is not used here.
  perform(requestURL, parameters, std::move(target), httpMethod, false);
}

void MPOAuthAPI::performMethod(const std::optional<std::string>& method, MPOAuthTarget target) {
  performMethod(method, baseURL_, {}, std::move(target), "GET");
}

void MPOAuthAPI::performPOSTMethod(const std::optional<std::string>& method,
                                   const URL& url,
                                   const std::vector<MPURLRequestParameter>& parameters,
                                   MPOAuthTarget target) {
  performMethod(method, url, parameters, std::move(target), "POST");
}

void MPOAuthAPI::performURLRequest(const URLRequest& request, MPOAuthTarget target) {
  // The same exception name as a nil method is used when the request's URL text does not parse.
  if (!URL::URLWithString(request.url)) {
    throw OAuthException("MPOAuthNilMethodRequestException",
                         "Nil was passed as the method to be performed on " + request.url);
  }
  MPOAuthURLRequest oauthRequest(request);
  perform(oauthRequest.url(), oauthRequest.parameters(), std::move(target),
          oauthRequest.HTTPMethod(), false);
}

std::string MPOAuthAPI::dataForMethod(const std::string& method) {
  return dataForURL(baseURL_, method, {});
}

std::string MPOAuthAPI::dataForMethod(const std::string& method,
                                      const std::vector<MPURLRequestParameter>& parameters) {
  return dataForURL(baseURL_, method, parameters);
}

std::string MPOAuthAPI::dataForURL(const URL& url,
                                   const std::optional<std::string>& method,
                                   const std::vector<MPURLRequestParameter>& parameters) {
  // On a network failure, the result is whatever bytes arrived before it, possibly none.
  return perform(method ? resolve(*method, url) : url, parameters, MPOAuthTarget(), "GET", true);
}

std::string MPOAuthAPI::perform(const URL& url,
                                const std::vector<MPURLRequestParameter>& parameters,
                                MPOAuthTarget target,
                                const std::string& httpMethod,
                                bool synchronously) {
  // Every call gets a fresh loader sharing the API's credential store, so token changes from any
  // reply reach all later calls.
  MPOAuthURLRequest request(url, parameters);
  request.setHTTPMethod(httpMethod);
  RefPtr<MPOAuthAPIRequestLoader> loader = MPOAuthAPIRequestLoader::initWithRequest(request);
  loader->setCredentials(credentials_);
  loader->setTarget(std::move(target));
  // A synchronous loader is never added to activeLoaders_ and gets no done_; the local RefPtr
  // keeps it alive until the data is returned.
  if (synchronously) {
    loader->loadSynchronously(true, context_);
    return loader->data();
  }
  // The list holds a reference while the exchange runs. The done_ callback removes the first entry
  // with the same pointer.
  activeLoaders_.push_back(loader);
  loader->setOnDone([this](MPOAuthAPIRequestLoader* done) {
    for (auto it = activeLoaders_.begin(); it != activeLoaders_.end(); ++it) {
      if (it->get() == done) {
        activeLoaders_.erase(it);
        break;
      }
    }
  });
  loader->loadSynchronously(false, context_);
  return std::string();
}

std::optional<std::string> MPOAuthAPI::credentialNamed(const std::string& name) const {
  return credentials_->credentialNamed(name);
}

void MPOAuthAPI::setCredential(const std::string& value, const std::string& name) {
  credentials_->setCredential(value, name);
}

void MPOAuthAPI::removeCredentialNamed(const std::string& name) {
  credentials_->removeCredentialNamed(name);
}

// Clears the OAuth tokens and marks the API unauthenticated; loaders already running are left to
// finish.
void MPOAuthAPI::discardCredentials() {
  credentials_->discardOAuthCredentials();
  authenticationState_ = kAuthenticationStateUnauthenticated;
}

}  // namespace cloud
