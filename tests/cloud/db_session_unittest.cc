/*
 * Tests DBSession's handling of stored credentials: reading, migrating and rewriting the
 * secret-store item, migrating old preferences entries, linking and unlinking users, and the
 * shared session slot, plus DBAppSettings defaults. Every session is built over the fixture's
 * MemoryPreferences and secret store, so a later session reads what an earlier one wrote. Helpers
 * read the stored item back as "id:token:secret" strings and show a user's token pair. Building a
 * session is itself under test, because construction may migrate, rewrite, set aside or delete the
 * stored item before any other call.
 */
#include "cloud/db_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "cloud/db_app_settings.h"
#include "cloud_test_util.h"
#include "platform/preferences.h"
#include "support/scoped_temp_dir.h"

namespace cloud {
namespace {

const char* const kKey = "appkey";
// The "&" in the secret makes escaping visible: the signing key becomes "app%26secret&".
const char* const kSecret = "app&secret";

class DBSessionTest : public cloud_test::CloudTestBase {
 protected:
  RefPtr<DBSession> make_session() {
    return DBSession::create(kKey, kSecret, kDBRootAppFolder, &defaults_);
  }

  // The users of the stored item as "id:token:secret", and its version.
  std::vector<std::string> stored_users(int64_t* version = nullptr) {
    std::vector<std::string> users;
    // No stored item gives an empty list. Every read checks the consumer key, so an item written
    // under another key fails the test.
    std::optional<JsonValue> item = stored_value();
    if (!item)
      return users;
    EXPECT_EQ(item->get_string("kMPOAuthCredentialConsumerKey"), kKey);
    if (version)
      *version = item->get_number("DBCredentialVersion")->to_int64();
    // Users keep their stored array order, so order is part of each comparison.
    for (const JsonValue& user : *item->get_array("kDBDropboxUserCredentials")) {
      users.push_back(*user.get_string("kDBDropboxUserId") + ":" +
                      *user.get_string("kMPOAuthCredentialAccessToken") + ":" +
                      *user.get_string("kMPOAuthCredentialAccessTokenSecret"));
    }
    return users;
  }

  std::string pair_of(DBSession& session, const std::string& user) {
    RefPtr<MPOAuthCredentialConcreteStore> store = session.credentialStoreForUserId(user);
    // "(none)" means no store for that user, which differs from ":", a store whose token and
    // secret are both absent.
    if (!store)
      return "(none)";
    return store->accessToken().value_or("") + ":" + store->accessTokenSecret().value_or("");
  }

  platform::MemoryPreferences defaults_;
};

TEST_F(DBSessionTest, BaseCredentialsAndTheAnonymousStore) {
  RefPtr<DBSession> session = make_session();
  EXPECT_FALSE(session->isLinked());
  EXPECT_EQ(session->root(), "sandbox");
  EXPECT_EQ(session->baseCredentials(), (MPOAuthCredentialConcreteStore::Credentials{
                                            {"kMPOAuthCredentialConsumerKey", "appkey"},
                                            {"kMPOAuthCredentialConsumerSecret", "app&secret"},
                                            {"kMPOAuthSignatureMethod", "PLAINTEXT"}}));
  // A null user id gives the anonymous store, and repeated calls return the same object.
  RefPtr<MPOAuthCredentialConcreteStore> anonymous =
      session->credentialStoreForUserId(std::nullopt);
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(anonymous.get(), session->credentialStoreForUserId(std::nullopt).get());
  // The consumer secret is escaped and joined by "&" to an empty token secret: "app&secret"
  // becomes "app%26secret&".
  EXPECT_EQ(anonymous->signingKey(), "app%26secret&");
  EXPECT_FALSE(session->credentialStoreForUserId(std::string("42")));
  // Building a session with nothing to migrate writes no item.
  EXPECT_FALSE(stored_item());  // nothing to migrate, nothing written
}

TEST_F(DBSessionTest, VersionOneItemBecomesVersionThreeForUnknown) {
  // A version-1 item holds a single token pair at its top level, with no user id.
  store_item(R"({"kMPOAuthCredentialConsumerKey":"appkey","DBCredentialVersion":1,
                 "kMPOAuthCredentialAccessToken":"t1","kMPOAuthCredentialAccessTokenSecret":"s1"})");
  RefPtr<DBSession> session = make_session();
  // That pair is given the id "unknown", and the item is rewritten as version 3 with a user list.
  EXPECT_EQ(session->userIds(), std::vector<std::string>{"unknown"});
  EXPECT_EQ(pair_of(*session, "unknown"), "t1:s1");
  int64_t version = 0;
  EXPECT_EQ(stored_users(&version), std::vector<std::string>{"unknown:t1:s1"});
  EXPECT_EQ(version, 3);
}

TEST_F(DBSessionTest, OlderVersionsAreRewrittenAndVersionThreeIsRead) {
  // An item with no version field and a version-2 item both hold a user list; each is rewritten as
  // version 3 with its users kept in order.
  for (const char* version : {"", "\"DBCredentialVersion\":2,"}) {
    store_item(std::string(R"({"kMPOAuthCredentialConsumerKey":"appkey",)") + version +
               R"("kDBDropboxUserCredentials":[
                   {"kDBDropboxUserId":"11","kMPOAuthCredentialAccessToken":"a",
                    "kMPOAuthCredentialAccessTokenSecret":"b"},
                   {"kDBDropboxUserId":"22","kMPOAuthCredentialAccessToken":"c",
                    "kMPOAuthCredentialAccessTokenSecret":"d"}]})");
    RefPtr<DBSession> session = make_session();
    EXPECT_EQ(session->userIds(), (std::vector<std::string>{"11", "22"})) << version;
    int64_t stored_version = 0;
    EXPECT_EQ(stored_users(&stored_version), (std::vector<std::string>{"11:a:b", "22:c:d"}));
    EXPECT_EQ(stored_version, 3);
  }
  // A version-3 item is read as it is.
  const std::string before = *stored_item();
  RefPtr<DBSession> session = make_session();
  EXPECT_EQ(pair_of(*session, "22"), "c:d");
  EXPECT_EQ(*stored_item(), before);
}

TEST_F(DBSessionTest, ForeignConsumerKeyDeletesTheItem) {
  store_item(R"({"kMPOAuthCredentialConsumerKey":"otherkey","DBCredentialVersion":3,
                 "kDBDropboxUserCredentials":[{"kDBDropboxUserId":"1",
                 "kMPOAuthCredentialAccessToken":"x","kMPOAuthCredentialAccessTokenSecret":"y"}]})");
  // An item for another consumer key is deleted without logging anything.
  RefPtr<DBSession> session = make_session();
  EXPECT_FALSE(session->isLinked());
  EXPECT_FALSE(stored_item());
  EXPECT_TRUE(lines_.empty());
}

TEST_F(DBSessionTest, RealUserIdEvictsUnknownAndRelinkingReplacesThePair) {
  RefPtr<DBSession> session = make_session();
  session->updateAccessToken("t0", "s0", std::string("unknown"));
  EXPECT_EQ(session->userIds(), std::vector<std::string>{"unknown"});
  // A real id replaces "unknown", both in memory and in storage.
  session->updateAccessToken("t1", "s1", std::string("1001"));
  EXPECT_EQ(session->userIds(), std::vector<std::string>{"1001"});
  EXPECT_EQ(stored_users(), std::vector<std::string>{"1001:t1:s1"});

  // The same user again: one store, the new pair.
  RefPtr<MPOAuthCredentialConcreteStore> store =
      session->credentialStoreForUserId(std::string("1001"));
  // Relinking the same user updates the existing store in place, so anyone holding that store sees
  // the new pair.
  session->updateAccessToken("t2", "s2", std::string("1001"));
  EXPECT_EQ(session->userIds(), std::vector<std::string>{"1001"});
  EXPECT_EQ(session->credentialStoreForUserId(std::string("1001")).get(), store.get());
  EXPECT_EQ(pair_of(*session, "1001"), "t2:s2");

  // "unknown" arriving after a real user does not evict anyone.
  session->setAccessToken("t3", "s3", std::string("unknown"));
  EXPECT_EQ(session->userIds(), (std::vector<std::string>{"1001", "unknown"}));
  // setAccessToken writes nothing by itself.
  EXPECT_EQ(stored_users(), std::vector<std::string>{"1001:t2:s2"});
}

TEST_F(DBSessionTest, UnlinkOneAndAll) {
  RefPtr<DBSession> session = make_session();
  session->updateAccessToken("a", "b", std::string("1"));
  session->updateAccessToken("c", "d", std::string("2"));
  // Unlinking one user rewrites the item without that user.
  session->unlinkUserId("1");
  EXPECT_EQ(session->userIds(), std::vector<std::string>{"2"});
  EXPECT_EQ(stored_users(), std::vector<std::string>{"2:c:d"});
  // The last user: unlinked, with an item that lists no user.
  session->unlinkUserId("2");
  EXPECT_FALSE(session->isLinked());
  ASSERT_TRUE(stored_item());
  EXPECT_TRUE(stored_users().empty());

  // unlinkAll deletes the item, whereas unlinking the last user keeps an item with an empty list;
  // either way a fresh session starts unlinked.
  session->updateAccessToken("e", "f", std::string("3"));
  session->unlinkAll();
  EXPECT_FALSE(session->isLinked());
  EXPECT_FALSE(stored_item());
  EXPECT_FALSE(make_session()->isLinked());
}

TEST_F(DBSessionTest, UserDefaultsEntriesAreMigratedAndRemoved) {
  // The single-account preferences entry migrates as "unknown", and the entry is removed.
  ASSERT_TRUE(defaults_.set_json_for_key(
      "kDBDropboxSavedCredentialsKey",
      R"({"kMPOAuthCredentialConsumerKey":"appkey","kMPOAuthCredentialAccessToken":"old",
          "kMPOAuthCredentialAccessTokenSecret":"olds"})"));
  RefPtr<DBSession> session = make_session();
  EXPECT_EQ(session->userIds(), std::vector<std::string>{"unknown"});
  EXPECT_EQ(stored_users(), std::vector<std::string>{"unknown:old:olds"});
  EXPECT_FALSE(defaults_.json_for_key("kDBDropboxSavedCredentialsKey"));

  ASSERT_TRUE(defaults_.set_json_for_key(
      "kDBDropboxSavedCredentials",
      R"({"kMPOAuthCredentialConsumerKey":"appkey","kDBDropboxUserCredentials":[
          {"kDBDropboxUserId":"7","kMPOAuthCredentialAccessToken":"u7",
           "kMPOAuthCredentialAccessTokenSecret":"v7"},
          {"kDBDropboxUserId":"8","kMPOAuthCredentialAccessToken":"u8",
           "kMPOAuthCredentialAccessTokenSecret":"v8"}]})"));
  // The multi-user entry brings real ids, which evict the stored "unknown".
  session = make_session();
  // The stored "unknown" account met real user ids from the defaults first,
  // and the real users stay.
  EXPECT_EQ(stored_users(), (std::vector<std::string>{"7:u7:v7", "8:u8:v8"}));
  EXPECT_FALSE(defaults_.json_for_key("kDBDropboxSavedCredentials"));

  // Entries made with another app key are dropped unread.
  secrets_.remove(DBKeychain::serviceName());
  ASSERT_TRUE(defaults_.set_json_for_key(
      "kDBDropboxSavedCredentialsKey",
      R"({"kMPOAuthCredentialConsumerKey":"other","kMPOAuthCredentialAccessToken":"x",
          "kMPOAuthCredentialAccessTokenSecret":"y"})"));
  ASSERT_TRUE(defaults_.set_json_for_key("kDBDropboxSavedCredentials", "\"not a dictionary\""));
  session = make_session();
  EXPECT_FALSE(session->isLinked());
  EXPECT_FALSE(stored_item());
  EXPECT_FALSE(defaults_.json_for_key("kDBDropboxSavedCredentialsKey"));
  EXPECT_FALSE(defaults_.json_for_key("kDBDropboxSavedCredentials"));
}

TEST_F(DBSessionTest, MissingPartsAreRefusedWithoutShowingSecrets) {
  RefPtr<DBSession> session = make_session();
  session->updateAccessToken("tok-secret-1", "sec-secret-1", std::nullopt);
  session->updateAccessToken("tok-secret-2", "sec-secret-2", std::string(""));
  session->updateAccessToken(std::nullopt, "sec-secret-3", std::string("5"));
  session->setAccessToken("tok-secret-4", "", std::string("5"));
  EXPECT_FALSE(session->isLinked());
  EXPECT_FALSE(stored_item());
  ASSERT_EQ(lines_.size(), 4u);
  EXPECT_NE(lines_[0].find("DropboxSDK: refusing to store credentials without a user id"),
            std::string::npos);
  EXPECT_NE(lines_[2].find("without a token"), std::string::npos);
  EXPECT_NE(lines_[3].find("without a secret"), std::string::npos);

  // A stored account without its secret is refused the same way.
  store_item(R"({"kMPOAuthCredentialConsumerKey":"appkey","DBCredentialVersion":3,
                 "kDBDropboxUserCredentials":[{"kDBDropboxUserId":"9",
                 "kMPOAuthCredentialAccessToken":"tok-secret-5"}]})");
  EXPECT_FALSE(make_session()->isLinked());
  // Secrets must not appear in the log, whether raw or escaped.
  expect_no_secret_logged({"tok-secret", "sec-secret", "app&secret", "app%26secret"});
}

TEST_F(DBSessionTest, DamagedItemStartsUnlinkedAndIsKept) {
  // DBCredentialVersion holds an object, so the item cannot be read. The session starts unlinked
  // and the item is set aside once; the later write adds no second set-aside copy.
  store_item("{\"kMPOAuthCredentialConsumerKey\":\"appkey\",\"DBCredentialVersion\":{}}");
  RefPtr<DBSession> session = make_session();
  EXPECT_FALSE(session->isLinked());
  ASSERT_EQ(secrets_.set_aside_items().size(), 1u);
  session->updateAccessToken("t", "s", std::string("1"));
  EXPECT_EQ(stored_users(), std::vector<std::string>{"1:t:s"});
  EXPECT_EQ(secrets_.set_aside_items().size(), 1u);
}

// The whole road on disk: the item file is private, and a damaged one is
// renamed aside, never read as accounts and never overwritten.
TEST_F(DBSessionTest, FileStoreOnDiskKeepsADamagedItemAside) {
  test::ScopedTempDir temp("session-file");
  const std::filesystem::path folder = temp.path() / "corvalane";
  platform::FileSecretStore files(folder.string());
  // Points DBKeychain at an on-disk store for this test; the fixture's store is put back at the
  // end.
  DBKeychain::setSecretStore(&files);
  const std::filesystem::path item = files.path_for_item(DBKeychain::serviceName());

  // The first write creates the item file with mode 0600 inside a folder with mode 0700.
  make_session()->updateAccessToken("disk-token", "disk-secret", std::string("77"));
  struct stat info;
  ASSERT_EQ(stat(item.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(make_session()->userIds(), std::vector<std::string>{"77"});

  // Truncated JSON makes the item unreadable.
  std::ofstream(item, std::ios::binary | std::ios::trunc) << "{\"kMPOAuthCredentialConsumerKey\":";
  lines_.clear();
  RefPtr<DBSession> session = make_session();
  EXPECT_FALSE(session->isLinked());
  ASSERT_EQ(lines_.size(), 1u);
  // One line is logged with the code shown, and the file is moved so nothing remains at the item's
  // path.
  EXPECT_NE(lines_[0].find("error reading stored credentials (-26275)"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(item));
  session->updateAccessToken("t", "s", std::string("78"));
  int kept = 0;
  // The write that follows creates a new item; exactly one renamed copy must remain, holding the
  // damaged bytes unchanged.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".secret.damaged-") != std::string::npos) {
      ++kept;
      std::ifstream in(entry.path());
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(text, "{\"kMPOAuthCredentialConsumerKey\":");
    }
  }
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(make_session()->userIds(), std::vector<std::string>{"78"});
  expect_no_secret_logged({"disk-token", "disk-secret"});
  DBKeychain::setSecretStore(&secrets_);
}

TEST(DBAppSettingsTest, DefaultsAndOverrides) {
  platform::MemoryPreferences defaults;
  DBAppSettings settings = DBAppSettings::fromPreferences(defaults);
  // With empty preferences the built-in key, secret and root apply.
  EXPECT_EQ(settings.appKey, "w5kqz0ry8tjm1ea");
  EXPECT_EQ(settings.appSecret, "hd3pvx9u2nlc6sf");
  EXPECT_EQ(settings.root, "sandbox");
  defaults.set_string_for_key("dropbox.app.key", "testkey");
  // An empty string counts as unset, so the built-in secret stays while the key is overridden.
  defaults.set_string_for_key("dropbox.app.secret", "");  // empty: the default stands
  settings = DBAppSettings::fromPreferences(defaults);
  EXPECT_EQ(settings.appKey, "testkey");
  EXPECT_EQ(settings.appSecret, "hd3pvx9u2nlc6sf");
}

TEST_F(DBSessionTest, SharedSessionHoldsAReference) {
  EXPECT_EQ(DBSession::sharedSession(), nullptr);
  RefPtr<DBSession> session = make_session();
  DBSession::setSharedSession(session.get());
  DBSession* raw = session.get();
  // Dropping the test's reference leaves the shared slot's reference, so the raw pointer still
  // points to a live session.
  session.reset();  // the shared slot keeps it alive
  EXPECT_EQ(DBSession::sharedSession(), raw);
  EXPECT_EQ(DBSession::sharedSession()->root(), "sandbox");
  // Setting null clears the slot and releases the slot's reference.
  DBSession::setSharedSession(nullptr);
  EXPECT_EQ(DBSession::sharedSession(), nullptr);
}

}  // namespace
}  // namespace cloud
