/*
 * Keeps the application's consumer credentials and one credential store per linked user, in link
 * order, and persists them as a single versioned item through DBKeychain. create runs
 * migrate_and_load once. It reads the two older user-defaults entries, then the stored item, and
 * funnels every pair found through setAccessToken or updateAccessToken. Both of those go through
 * store_pair, which refuses incomplete pairs and makes a real user id displace the "unknown"
 * account. saveCredentials rewrites the whole item from credentialStores_ after every change, and
 * unlinkAll deletes it. All methods except the static shared-session accessors check that they run
 * on the session's sequence.
 */
#include "cloud/db_session.h"

#include "cloud/db_json_parser.h"
#include "cloud/db_keychain.h"
#include "cloud/db_log.h"
#include "platform/preferences.h"

namespace cloud {

const char* const kDBRootAppFolder = "sandbox";
const char* const kDBDropboxUnknownUserId = "unknown";

namespace {

// Field and entry names of the stored forms; the first three name fields inside the stored item
// and its user entries, the last two the older user-defaults entries.
const char* const kDBCredentialVersion = "DBCredentialVersion";
const char* const kDBDropboxUserCredentials = "kDBDropboxUserCredentials";
const char* const kDBDropboxUserId = "kDBDropboxUserId";
const char* const kDBDropboxSavedCredentialsKey = "kDBDropboxSavedCredentialsKey";
const char* const kDBDropboxSavedCredentials = "kDBDropboxSavedCredentials";
// The version saveCredentials always writes; items stored with a lower version are rewritten by
// migrate_and_load.
constexpr int64_t kCurrentCredentialVersion = 3;

// The installed session; kept until the process ends, never destroyed at exit.
RefPtr<DBSession>& shared_session() {
  // Allocated and never deleted, so no static destructor releases the session during process exit.
  static auto* session = new RefPtr<DBSession>;
  return *session;
}

// A user-defaults entry read as a dictionary; std::nullopt when it is absent
// or holds anything else.
std::optional<JsonValue> defaults_dictionary(const platform::Preferences& defaults,
                                             const char* key) {
  // The entry is read as JSON text and parsed here, so a string, array or unparsable value all
  // count as absent.
  std::optional<std::string> json = defaults.json_for_key(key);
  if (!json)
    return std::nullopt;
  DBJsonParser parser;
  std::optional<JsonValue> value = parser.objectWithString(*json);
  if (!value || !value->is_object())
    return std::nullopt;
  return value;
}

// The removal is synchronised at once so a migrated entry is not read again; a failed save is only
// logged.
void remove_and_synchronize(platform::Preferences& defaults, const char* key) {
  defaults.remove_key(key);
  std::string error;
  if (!defaults.synchronize(&error)) {
    DBLogWarning("DropboxSDK: error saving user defaults: %s", error.c_str());
  }
}

// Absent and empty strings both count as missing for store_pair.
bool is_present(const std::optional<std::string>& text) {
  return text && !text->empty();
}

}  // namespace

DBSession::DBSession(const std::string& appKey,
                     const std::string& appSecret,
                     const std::string& root)
    : root_(root) {
  // Every credential store, anonymous or per user, is created from these three base credentials.
  baseCredentials_[kMPOAuthCredentialConsumerKey] = appKey;
  baseCredentials_[kMPOAuthCredentialConsumerSecret] = appSecret;
  baseCredentials_[kMPOAuthSignatureMethod] = "PLAINTEXT";
}

RefPtr<DBSession> DBSession::create(const std::string& appKey,
                                    const std::string& appSecret,
                                    const std::string& root,
                                    platform::Preferences* defaults) {
  RefPtr<DBSession> session = adopt_ref(new DBSession(appKey, appSecret, root));
  // defaults_ is kept for the link nonce; migrate_and_load runs before create returns, so a new
  // session already holds its saved accounts.
  session->defaults_ = defaults ? defaults : &platform::standard_preferences();
  session->migrate_and_load(*session->defaults_);
  return session;
}

DBSession* DBSession::sharedSession() {
  return shared_session().get();
}

void DBSession::setSharedSession(DBSession* session) {
  // Installing the session already held does nothing; any other pointer, null included, replaces
  // the held reference.
  if (session != shared_session().get())
    shared_session() = RefPtr<DBSession>(session);
}

void DBSession::migrate_and_load(platform::Preferences& defaults) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // Each stored form carries the consumer key it was made with; forms made under another key are
  // not loaded.
  const std::string& appKey = baseCredentials_[kMPOAuthCredentialConsumerKey];

  // The oldest form: one account in the user defaults.
  if (std::optional<JsonValue> saved =
          defaults_dictionary(defaults, kDBDropboxSavedCredentialsKey)) {
    // This form had no user id, so its pair is kept under "unknown" and updateAccessToken writes
    // the item at once.
    if (saved->get_string(kMPOAuthCredentialConsumerKey) == appKey) {
      updateAccessToken(saved->get_string(kMPOAuthCredentialAccessToken),
                        saved->get_string(kMPOAuthCredentialAccessTokenSecret),
                        std::string(kDBDropboxUnknownUserId));
    }
  }
  // Removed whenever present, even if it was not a dictionary or belonged to another key, so the
  // migration runs once.
  if (defaults.json_for_key(kDBDropboxSavedCredentialsKey)) {
    remove_and_synchronize(defaults, kDBDropboxSavedCredentialsKey);
  }

  // Then several accounts in the user defaults.
  if (std::optional<JsonValue> saved = defaults_dictionary(defaults, kDBDropboxSavedCredentials)) {
    if (saved->get_string(kMPOAuthCredentialConsumerKey) == appKey) {
      if (const JsonArray* users = saved->get_array(kDBDropboxUserCredentials)) {
        for (const JsonValue& user : *users) {
          // Only kept in memory per user; the single saveCredentials after the loop writes them
          // all together.
          setAccessToken(user.get_string(kMPOAuthCredentialAccessToken),
                         user.get_string(kMPOAuthCredentialAccessTokenSecret),
                         user.get_string(kDBDropboxUserId));
        }
      }
      saveCredentials();
    }
  }
  if (defaults.json_for_key(kDBDropboxSavedCredentials)) {
    remove_and_synchronize(defaults, kDBDropboxSavedCredentials);
  }

  // The stored item.
  std::optional<JsonObject> stored = DBKeychain::credentials();
  // No stored item means no linked account beyond what the older entries gave.
  if (!stored)
    return;
  const JsonValue item(std::move(*stored));
  if (item.get_string(kMPOAuthCredentialConsumerKey) != appKey) {
    // Made with another app key: none of it can sign for this one.
    DBKeychain::deleteCredentials();
    return;
  }
  // A missing version reads as 0, which is handled like version 2: a user array rewritten in the
  // current version.
  std::optional<DecimalNumber> number = item.get_number(kDBCredentialVersion);
  const int64_t version = number ? number->to_int64() : 0;
  // Version 1 held one pair at the top level with no user id.
  if (version == 1) {
    updateAccessToken(item.get_string(kMPOAuthCredentialAccessToken),
                      item.get_string(kMPOAuthCredentialAccessTokenSecret),
                      std::string(kDBDropboxUnknownUserId));
    return;
  }
  const JsonArray* users = item.get_array(kDBDropboxUserCredentials);
  if (!users)
    return;
  for (const JsonValue& user : *users) {
    const std::optional<std::string> token = user.get_string(kMPOAuthCredentialAccessToken);
    const std::optional<std::string> secret = user.get_string(kMPOAuthCredentialAccessTokenSecret);
    const std::optional<std::string> userId = user.get_string(kDBDropboxUserId);
    // Older versions are rewritten: each updateAccessToken saves the whole item, so after the last
    // user it holds every user as version 3.
    if (version < kCurrentCredentialVersion) {
      updateAccessToken(token, secret, userId);  // rewrites the item as version 3
    } else {
      // Already current, so the pairs are only loaded and nothing is written.
      setAccessToken(token, secret, userId);
    }
  }
}

std::vector<std::string> DBSession::userIds() const {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  std::vector<std::string> ids;
  // The ids come out in vector order, which is the order store_pair appended them.
  ids.reserve(credentialStores_.size());
  for (const auto& [id, store] : credentialStores_)
    ids.push_back(id);
  return ids;
}

// Linear search of the vector; the returned pointer is valid only until credentialStores_ next
// changes.
RefPtr<MPOAuthCredentialConcreteStore>* DBSession::find_store(const std::string& userId) {
  for (auto& [id, store] : credentialStores_) {
    if (id == userId)
      return &store;
  }
  return nullptr;
}

RefPtr<MPOAuthCredentialConcreteStore> DBSession::credentialStoreForUserId(
    const std::optional<std::string>& userId) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // No user id gives the anonymous store, created on first request and reused afterwards.
  if (!userId) {
    if (!anonymousStore_)
      anonymousStore_ = MPOAuthCredentialConcreteStore::create(baseCredentials_);
    return anonymousStore_;
  }
  RefPtr<MPOAuthCredentialConcreteStore>* store = find_store(*userId);
  // Never creates a store: an id that is not linked gives null.
  return store ? *store : nullptr;
}

bool DBSession::store_pair(const std::optional<std::string>& token,
                           const std::optional<std::string>& secret,
                           const std::optional<std::string>& userId) {
  if (!is_present(userId) || !is_present(token) || !is_present(secret)) {
    // Which part is missing is enough to go on; the values stay out of logs.
    DBLogWarning("DropboxSDK: refusing to store credentials without %s",
                 !is_present(userId)  ? "a user id"
                 : !is_present(token) ? "a token"
                                      : "a secret");
    return false;
  }
  // An id already linked keeps its position and has its token and secret overwritten.
  RefPtr<MPOAuthCredentialConcreteStore>* found = find_store(*userId);
  if (!found) {
    credentialStores_.emplace_back(*userId,
                                   MPOAuthCredentialConcreteStore::create(baseCredentials_));
    found = &credentialStores_.back().second;
    // Example: [("unknown",A)] plus user "42" becomes [("unknown",A),("42",B)], then [("42",B)].
    // Linking "unknown" again erases nothing.
    if (*userId != kDBDropboxUnknownUserId) {
      // A real user id replaces the account saved without one.
      for (auto it = credentialStores_.begin(); it != credentialStores_.end(); ++it) {
        if (it->first == kDBDropboxUnknownUserId) {
          credentialStores_.erase(it);
          // The erase shifts the elements after it, so the pointer taken before is looked up
          // again.
          found = find_store(*userId);
          break;
        }
      }
    }
  }
  (*found)->setAccessToken(*token);
  (*found)->setAccessTokenSecret(*secret);
  return true;
}

void DBSession::setAccessToken(const std::optional<std::string>& token,
                               const std::optional<std::string>& secret,
                               const std::optional<std::string>& userId) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // The result is dropped; a refused pair leaves only the warning.
  store_pair(token, secret, userId);
}

void DBSession::updateAccessToken(const std::optional<std::string>& token,
                                  const std::optional<std::string>& secret,
                                  const std::optional<std::string>& userId) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // Saves only when the pair was kept, so a refused pair never rewrites the item.
  if (store_pair(token, secret, userId))
    saveCredentials();
}

void DBSession::unlinkUserId(const std::string& userId) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // Ids are unique because store_pair looks before appending, so erasing the first match removes
  // the user.
  for (auto it = credentialStores_.begin(); it != credentialStores_.end(); ++it) {
    if (it->first == userId) {
      credentialStores_.erase(it);
      break;
    }
  }
  // Saves even when the id was not linked, rewriting the item unchanged.
  saveCredentials();
}

void DBSession::unlinkAll() {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // The anonymous store is kept; the stored item is deleted rather than rewritten with no users.
  credentialStores_.clear();
  DBKeychain::deleteCredentials();
}

void DBSession::saveCredentials() {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  JsonObject item;
  // Shape: consumer key, version 3, and an array of {user id, token, secret} in link order.
  item.set(kMPOAuthCredentialConsumerKey,
           JsonValue(baseCredentials_[kMPOAuthCredentialConsumerKey]));
  item.set(kDBCredentialVersion, JsonValue(kCurrentCredentialVersion));
  JsonArray users;
  for (const auto& [id, store] : credentialStores_) {
    JsonObject user;
    user.set(kDBDropboxUserId, JsonValue(id));
    // A store without a token or secret is written with an empty string, which store_pair refuses
    // when the item is loaded again.
    user.set(kMPOAuthCredentialAccessToken, JsonValue(store->accessToken().value_or("")));
    user.set(kMPOAuthCredentialAccessTokenSecret,
             JsonValue(store->accessTokenSecret().value_or("")));
    users.push_back(JsonValue(std::move(user)));
  }
  item.set(kDBDropboxUserCredentials, JsonValue(std::move(users)));
  DBKeychain::setCredentials(item);
}

}  // namespace cloud
