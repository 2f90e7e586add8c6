// Linking an account: the link request and the reply that comes back as a
// URL of the application's own scheme.

#include <cstdio>

#include "base/crypto/sha1.h"
#include "cloud/db_connect_controller.h"
#include "cloud/db_link_helpers.h"
#include "cloud/db_log.h"
#include "cloud/db_service.h"
#include "cloud/db_session.h"
#include "cloud/url.h"
#include "platform/preferences.h"
#include "platform/random.h"

namespace cloud {

namespace {

// Written by linkUserId before the request leaves and consumed by the next "connect" reply in
// handleOpenURL.
const char* const kNonceKey = "dropbox.sync.nonce";

// A failed save of the user defaults is only logged; the caller carries on.
void synchronize(platform::Preferences& defaults) {
  std::string error;
  if (!defaults.synchronize(&error)) {
    DBLogWarning("DropboxSDK: error saving user defaults: %s", error.c_str());
  }
}

}  // namespace

std::string DBSession::appScheme() const {
  // Example: app key "abc" gives "db-abc". The constructor always sets the consumer key, so at()
  // finds it.
  return "db-" + baseCredentials_.at(kMPOAuthCredentialConsumerKey);
}

bool DBSession::appConformsToScheme(const DBApplication& application) const {
  const std::string scheme = appScheme();
  // Exact, case-sensitive comparison against each registered scheme.
  for (const std::string& registered : application.urlSchemes) {
    if (registered == scheme)
      return true;
  }
  return false;
}

std::map<std::string, std::string> DBSession::parseURLParams(
    const std::optional<std::string>& query) {
  return dictionaryWithQueryString(query);
}

std::string DBSession::connectTag(const std::string& appSecret) {
  unsigned char digest[crypto::kSha1DigestLength];
  crypto::sha1(reinterpret_cast<const unsigned char*>(appSecret.data()),
               static_cast<unsigned int>(appSecret.size()), digest);
  // The last four digest bytes, read big-endian, are the low 32 bits of the SHA-1 value.
  const unsigned value = (unsigned{digest[16]} << 24) | (unsigned{digest[17]} << 16) |
                         (unsigned{digest[18]} << 8) | unsigned{digest[19]};
  char text[16];
  // "%x" has no zero padding, so the tag can be shorter than eight characters; 16 bytes hold eight
  // digits and the terminator.
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

bool DBSession::handleOpenURL(const std::string& url) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  const std::string prefix = appScheme() + "://" + kDBDropboxAPIVersion + "/";
  if (url.compare(0, prefix.size(), prefix) != 0)
    return false;
  std::optional<URL> parsed = URL::URLWithString(url);
  const std::vector<std::string> components = dbPathComponents(url);
  // With fewer than two components the action is empty and falls through to return true.
  const std::string action = components.size() >= 2 ? components[1] : std::string();

  if (action == "connect") {
    std::map<std::string, std::string> fields =
        parseURLParams(parsed ? parsed->query() : std::nullopt);
    auto field = [&fields](const char* name) -> std::optional<std::string> {
      auto it = fields.find(name);
      return it == fields.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    // The nonce is consumed before the comparison, so a reply can match
    // at most once.
    const std::optional<std::string> nonce = defaults_->string_for_key(kNonceKey);
    defaults_->remove_key(kNonceKey);
    // Synchronised before checking the state, so the nonce is gone from storage even when
    // verification fails.
    synchronize(*defaults_);
    const std::optional<std::string> state = field("state");
    // The !nonce test matters: with no stored nonce and no state field, the two empty optionals
    // would otherwise compare equal.
    if (!nonce || nonce != state) {
      DBLogError("unable to verify link request");
      return false;
    }
    // Missing fields reach store_pair, which refuses them with a warning; the reply still counts
    // as handled.
    updateAccessToken(field("oauth_token"), field("oauth_token_secret"), field("uid"));
    return true;
  }
  if (action == "cancel")
    DBLogInfo("DropboxSDK: user cancelled Dropbox link");
  // "cancel" and every other action under the prefix are treated as handled.
  return true;
}

void DBSession::linkFromController(DBRootController* root,
                                   DBConnectEnvironment& env,
                                   const ServiceEndpoints& endpoints) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // No user id, so the request names no user.
  linkUserId(std::nullopt, root, env, endpoints);
}

void DBSession::linkUserId(const std::optional<std::string>& userId,
                           DBRootController* root,
                           DBConnectEnvironment& env,
                           const ServiceEndpoints& endpoints) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  DBApplication* app = env.application;
  // Without an application registered for its scheme, the reply could not come back, so nothing is
  // started and no nonce is written.
  if (app == nullptr || !appConformsToScheme(*app)) {
    DBLogError("DropboxSDK: unable to link; app isn't registered for correct URL scheme (%s)",
               appScheme().c_str());
    return;
  }
  // Only a real id adds "&u="; "unknown" is an account saved before ids existed and names no user.
  const std::string userPart =
      userId && *userId != kDBDropboxUnknownUserId ? "&u=" + *userId : std::string();
  const std::string& appKey = baseCredentials_.at(kMPOAuthCredentialConsumerKey);
  const std::string tag = connectTag(baseCredentials_.at(kMPOAuthCredentialConsumerSecret));
  // A fresh nonce for every request replaces any earlier one, so only the latest request's reply
  // can match.
  const std::string nonce = platform::random_uuid_string();
  defaults_->set_string_for_key(kNonceKey, nonce);
  synchronize(*defaults_);

  const std::string appEntry = std::string("dbapi-2://") + kDBDropboxAPIVersion + "/connect";
  // When the application can open its connect URL, that path is taken; if openURL is missing,
  // nothing is opened and no web login follows.
  if (app->canOpenURL && app->canOpenURL(appEntry)) {
    if (app->openURL) {
      app->openURL(appEntry + "?k=" + appKey + "&s=" + tag + "&state=" + nonce + userPart);
    }
    return;
  }
  const std::string page = endpoints.protocol + "://" + endpoints.webHost + "/" +
                           kDBDropboxAPIVersion + "/connect_login?k=" + appKey + "&s=" + tag +
                           "&state=" + nonce + "&easl=1" + userPart;
  RefPtr<DBConnectController> login = DBConnectController::initWithUrl(page, root, this, env);
  // Without a root controller, the login controller is made but never presented.
  if (root)
    root->presentLogin(login, app->isPad, true);
}

}  // namespace cloud
