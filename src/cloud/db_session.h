#ifndef CLOUD_DB_SESSION_H_
#define CLOUD_DB_SESSION_H_

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/ref_ptr.h"
#include "base/refcountable.h"
#include "cloud/mp_oauth_credential_concrete_store.h"
#include "platform/sequence_checker.h"

namespace platform {
class Preferences;
}

namespace cloud {

class DBRootController;
struct DBApplication;
struct DBConnectEnvironment;
struct ServiceEndpoints;

// The access root of the application's own folder.
extern const char* const kDBRootAppFolder;
// The user id of an account saved before user ids existed.
extern const char* const kDBDropboxUnknownUserId;

class DBSession;

// Hears that a request of a linked user was refused as unauthorised.
class DBSessionDelegate {
 public:
  virtual ~DBSessionDelegate() = default;
  virtual void sessionDidReceiveAuthorizationFailure(DBSession* session,
                                                     const std::optional<std::string>& userId) = 0;
};

// The application's identity with the storage service (app key and secret,
// the OAuth consumer credentials, signed with PLAINTEXT) and the accounts
// linked to it, one credential store per user id. Made once at start-up: it
// loads the linked accounts from the stored item, migrating the older stored
// forms (a version-1 item, two older user-defaults entries), and writes the
// item again whenever a link changes.
//
// A user id, token or secret that is missing or empty is refused with a
// warning and nothing is stored; tokens and secrets never reach a log line.
//
// Reference counted (not atomically). All calls on the thread that made it
// (the main thread in the application); checked.
class DBSession : public Refcountable {
 public:
  // initWithAppKey:appSecret:root:, with the process's user defaults unless
  // others are given (which must outlive the call).
  static RefPtr<DBSession> create(const std::string& appKey,
                                  const std::string& appSecret,
                                  const std::string& root,
                                  platform::Preferences* defaults = nullptr);

  // The session last installed, or null; setSharedSession holds a reference
  // to it.
  static DBSession* sharedSession();
  static void setSharedSession(DBSession* session);

  bool isLinked() const { return !credentialStores_.empty(); }
  // The linked users in the order they were linked.
  std::vector<std::string> userIds() const;
  // The user's store, or null when the user is not linked; for no user id,
  // the anonymous store (consumer credentials only), the same every time.
  RefPtr<MPOAuthCredentialConcreteStore> credentialStoreForUserId(
      const std::optional<std::string>& userId);

  // Keeps the pair for the user in memory; a real user id replaces the
  // account saved as "unknown".
  void setAccessToken(const std::optional<std::string>& token,
                      const std::optional<std::string>& secret,
                      const std::optional<std::string>& userId);
  // setAccessToken, then saveCredentials (when the pair was kept).
  void updateAccessToken(const std::optional<std::string>& token,
                         const std::optional<std::string>& secret,
                         const std::optional<std::string>& userId);
  // Forgets one user and saves the rest (possibly none).
  void unlinkUserId(const std::string& userId);
  // Forgets every user and deletes the stored item; nothing goes to the
  // service.
  void unlinkAll();
  // Writes the version-3 item of the users held.
  void saveCredentials();

  // Linking. The application's URL scheme, "db-<app key>".
  std::string appScheme() const;
  // Whether the application is registered for its scheme.
  bool appConformsToScheme(const DBApplication& application) const;
  // Starts a link: through the service's application when it can open
  // its connect URL, else through the web login presented from root.
  // A user id other than "unknown" asks for that user.
  void linkFromController(DBRootController* root,
                          DBConnectEnvironment& env,
                          const ServiceEndpoints& endpoints);
  void linkUserId(const std::optional<std::string>& userId,
                  DBRootController* root,
                  DBConnectEnvironment& env,
                  const ServiceEndpoints& endpoints);
  // Takes a link reply "db-<key>://1/<action>?...": false when the URL is
  // not one, or a "connect" reply whose state is not the stored nonce;
  // a matching reply links its user. Every "connect" reply consumes the
  // nonce.
  bool handleOpenURL(const std::string& url);
  static std::map<std::string, std::string> parseURLParams(const std::optional<std::string>& query);
  // The "s" field of a link request: the low 32 bits of SHA-1(secret) in
  // lower-case hexadecimal.
  static std::string connectTag(const std::string& appSecret);

  const std::string& root() const { return root_; }
  const MPOAuthCredentialConcreteStore::Credentials& baseCredentials() const {
    return baseCredentials_;
  }
  // Not owned; it must outlive the session or be cleared.
  DBSessionDelegate* delegate() const { return delegate_; }
  void setDelegate(DBSessionDelegate* delegate) { delegate_ = delegate; }

 protected:
  ~DBSession() override = default;

 private:
  DBSession(const std::string& appKey, const std::string& appSecret, const std::string& root);
  void migrate_and_load(platform::Preferences& defaults);
  bool store_pair(const std::optional<std::string>& token,
                  const std::optional<std::string>& secret,
                  const std::optional<std::string>& userId);
  RefPtr<MPOAuthCredentialConcreteStore>* find_store(const std::string& userId);

  MPOAuthCredentialConcreteStore::Credentials baseCredentials_;
  std::vector<std::pair<std::string, RefPtr<MPOAuthCredentialConcreteStore>>> credentialStores_;
  RefPtr<MPOAuthCredentialConcreteStore> anonymousStore_;
  std::string root_;
  DBSessionDelegate* delegate_ = nullptr;
  // The user defaults given at creation (the link nonce lives there).
  platform::Preferences* defaults_ = nullptr;
  platform::SequenceChecker sequence_checker_;
};

}  // namespace cloud

#endif  // CLOUD_DB_SESSION_H_
