/*
 * Exercises the credential keychain over the in-memory secret store from the shared test base. It
 * covers reading, writing and deleting the single credentials item, the handling of stored items
 * that fail to parse or have the wrong shape, and the warnings logged when the store itself fails.
 * Each test checks the captured log lines in lines_. Where credentials were written, it also
 * checks that no token or secret text reached the log.
 */
#include "cloud/db_keychain.h"

#include <gtest/gtest.h>

#include "cloud_test_util.h"

namespace cloud {
namespace {

class DBKeychainTest : public cloud_test::CloudTestBase {};

// Builds a credentials dictionary whose token and secret embed the user id, so two users'
// dictionaries differ and the "token-of-" and "secret-of-" prefixes can be searched for in the
// log; for user "2" the token is "token-of-2".
JsonObject dictionary(const char* user) {
  JsonObject item;
  item.set("kMPOAuthCredentialConsumerKey", JsonValue("appkey"));
  item.set("DBCredentialVersion", JsonValue(3));
  JsonObject account;
  account.set("kDBDropboxUserId", JsonValue(user));
  account.set("kMPOAuthCredentialAccessToken", JsonValue("token-of-" + std::string(user)));
  account.set("kMPOAuthCredentialAccessTokenSecret", JsonValue("secret-of-" + std::string(user)));
  item.set("kDBDropboxUserCredentials", JsonValue(JsonArray{JsonValue(account)}));
  return item;
}

TEST_F(DBKeychainTest, ReadWriteAndDelete) {
  EXPECT_EQ(DBKeychain::serviceName(), "org.corvalane.Corvalane.dropbox.auth");
  // Nothing stored: no dictionary and no log line.
  EXPECT_FALSE(DBKeychain::credentials());
  EXPECT_TRUE(lines_.empty());

  DBKeychain::setCredentials(dictionary("1"));
  DBKeychain::setCredentials(dictionary("2"));
  // Two writes leave one item: the second setCredentials replaces the first rather than adding
  // one, so the read below returns user 2's dictionary.
  EXPECT_EQ(secrets_.item_count(), 1u);
  std::optional<JsonObject> read = DBKeychain::credentials();
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, dictionary("2"));

  DBKeychain::deleteCredentials();
  EXPECT_FALSE(DBKeychain::credentials());
  EXPECT_TRUE(lines_.empty());
  // Deleting what is not there is worth a warning with the status.
  DBKeychain::deleteCredentials();
  // Only the second delete logs; the first, made while the item existed, was silent as checked
  // above.
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NE(lines_[0].find("[WARNING] DropboxSDK: error deleting credentials (-25300)"),
            std::string::npos)
      << lines_[0];
  expect_no_secret_logged({"token-of-", "secret-of-"});
}

TEST_F(DBKeychainTest, DamagedItemReadsAsNoneAndIsKeptAside) {
  // Each text fails in a different way: not JSON, not an object, a wrong value type for a known
  // key, a credentials list that is not an array, a list holding a non-object, a non-string user
  // id, and a byte that is never valid UTF-8.
  const char* const damaged[] = {
      "not json at all",
      "[\"an array\"]",
      R"({"kMPOAuthCredentialConsumerKey": 7})",
      R"({"kMPOAuthCredentialConsumerKey": "appkey", "DBCredentialVersion": "3"})",
      R"({"kMPOAuthCredentialConsumerKey": "appkey", "kDBDropboxUserCredentials": {}})",
      R"({"kMPOAuthCredentialConsumerKey": "appkey", "kDBDropboxUserCredentials": ["x"]})",
      R"({"kMPOAuthCredentialConsumerKey": "appkey", "kDBDropboxUserCredentials":
          [{"kDBDropboxUserId": 5, "kMPOAuthCredentialAccessToken": "secret-token"}]})",
      "{\"kMPOAuthCredentialConsumerKey\": \"\xff\"}",
  };
  size_t aside = 0;
  for (const char* text : damaged) {
    store_item(text);
    // Clearing here means only the lines logged by this credentials() call are counted.
    lines_.clear();
    EXPECT_FALSE(DBKeychain::credentials()) << text;
    ASSERT_EQ(lines_.size(), 1u) << text;
    EXPECT_NE(lines_[0].find("DropboxSDK: error reading stored credentials (-26275)"),
              std::string::npos);
    // A damaged item is moved aside, not left in place: the live item is gone, and the set-aside
    // list grows by one per text and holds the raw text unchanged.
    EXPECT_FALSE(stored_item()) << text;
    ASSERT_EQ(secrets_.set_aside_items().size(), ++aside);
    EXPECT_EQ(secrets_.set_aside_items().back(), text);
  }
  // Writing afterwards makes a new item; the kept one stays as it was.
  DBKeychain::setCredentials(dictionary("1"));
  EXPECT_TRUE(DBKeychain::credentials());
  EXPECT_EQ(secrets_.set_aside_items().size(), aside);
  expect_no_secret_logged({"secret-token"});
}

// Fails every lookup and every insert with the I/O error code, and keeps the rest of the memory
// store's behaviour.
class FailingStore : public platform::MemorySecretStore {
 public:
  int find(const std::string&, std::string*) override { return platform::kSecretIOError; }
  int add(const std::string&, std::string_view) override { return platform::kSecretIOError; }
};

TEST_F(DBKeychainTest, StoreFailuresAreWarnings) {
  FailingStore failing;
  DBKeychain::setSecretStore(&failing);
  EXPECT_FALSE(DBKeychain::credentials());
  DBKeychain::setCredentials(dictionary("1"));
  // Three lines: one from the failed read, then two from setCredentials, of which the last is the
  // failed save; the middle line is left unchecked.
  ASSERT_EQ(lines_.size(), 3u);
  EXPECT_NE(lines_[0].find("DropboxSDK: error reading stored credentials (-36)"),
            std::string::npos);
  EXPECT_NE(lines_[2].find("DropboxSDK: error saving credentials (-36)"), std::string::npos);
}

}  // namespace
}  // namespace cloud
