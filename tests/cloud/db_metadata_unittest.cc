/*
 * Checks the metadata and account records read from service JSON, their keyed-archive round trips,
 * the date parser and formatter under several C locales, and the log formatter's level tags and
 * line header. parse() runs text through DBJsonParser. On a syntax error it fails the test with
 * the parser's trace and returns an empty value, so the test goes on. Missing values, and values
 * of the wrong JSON kind, are expected to read as absent or zero rather than being converted.
 */
#include "cloud/db_metadata.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <regex>

#include "cloud/db_json_parser.h"
#include "cloud/db_log.h"

namespace cloud {
namespace {

JsonValue parse(const char* text) {
  DBJsonParser parser;
  std::optional<JsonValue> value = parser.objectWithString(text);
  EXPECT_TRUE(value) << parser.errorTraceDescription();
  return value ? *value : JsonValue();
}

// Requires a date: applying -> to an empty optional is undefined behaviour.
int64_t seconds(const std::optional<DBDate>& date) {
  return date->time_since_epoch().count();
}

TEST(DBMetadataTest, ReadsTheServiceObject) {
  RefPtr<DBMetadata> m = DBMetadata::initWithDictionary(parse(R"({
    "thumb_exists": false, "bytes": 1234, "modified": "Sat, 21 Aug 2010 22:31:20 +0000",
    "client_mtime": "Mon, 18 Jul 2011 18:04:35 +0200", "path": "/Photos/r.cv3",
    "is_dir": true, "hash": "efdac", "size": "1.2 KB", "root": "app_folder",
    "icon": "page_white", "revision": 7, "rev": "7e0b", "is_deleted": true,
    "contents": [{"path": "/Photos/a.txt", "rev": "1"}, {}]})"));
  EXPECT_FALSE(m->thumbnailExists());
  EXPECT_EQ(m->totalBytes(), 1234);
  // date -u -d "2010-08-21 22:31:20 +0000" +%s, and the same for 2011-07-18 18:04:35 +0200.
  EXPECT_EQ(seconds(m->lastModifiedDate()), 1282429880);
  // +0200 is two hours ahead of UTC, so 18:04:35 local is 16:04:35 UTC, which gives 1311005075.
  EXPECT_EQ(seconds(m->clientMtime()), 1311005075);
  EXPECT_EQ(m->path(), "/Photos/r.cv3");
  // The file name is the last component of the path.
  EXPECT_EQ(m->filename(), "r.cv3");
  EXPECT_TRUE(m->isDirectory());
  EXPECT_EQ(m->hash(), "efdac");
  EXPECT_EQ(m->humanReadableSize(), "1.2 KB");
  EXPECT_EQ(m->root(), "app_folder");
  EXPECT_EQ(m->icon(), "page_white");
  EXPECT_EQ(m->revision(), 7);
  EXPECT_EQ(m->rev(), "7e0b");
  EXPECT_TRUE(m->isDeleted());
  ASSERT_TRUE(m->contents());
  ASSERT_EQ(m->contents()->size(), 2u);
  // The empty second entry still becomes a record; only the first entry is inspected.
  EXPECT_EQ((*m->contents())[0]->filename(), "a.txt");

  // Round trip through the keyed archive.
  RefPtr<DBMetadata> back = DBMetadata::initWithCoder(m->encodeWithCoder());
  // Comparing the re-encoded archives checks every archived field, not just the few read back
  // below.
  EXPECT_EQ(back->encodeWithCoder(), m->encodeWithCoder());
  EXPECT_EQ(back->lastModifiedDate(), m->lastModifiedDate());
  EXPECT_EQ(back->filename(), "r.cv3");
  EXPECT_TRUE(back->isEqual(m.get()));
}

TEST(DBMetadataTest, MissingOrWronglyTypedKeysReadAsNothing) {
  // Each wrong kind is rejected rather than converted: a numeric string for bytes, 1 for is_dir,
  // numbers for path and modified, an object for contents, null for rev and a boolean for
  // revision.
  for (const char* text : {"{}", R"({"bytes": "12", "is_dir": 1, "path": 5, "modified": 3,
                                     "contents": {}, "rev": null, "revision": true})"}) {
    RefPtr<DBMetadata> m = DBMetadata::initWithDictionary(parse(text));
    EXPECT_FALSE(m->thumbnailExists()) << text;
    EXPECT_EQ(m->totalBytes(), 0) << text;
    EXPECT_FALSE(m->lastModifiedDate()) << text;
    EXPECT_FALSE(m->path()) << text;
    EXPECT_FALSE(m->filename()) << text;
    EXPECT_FALSE(m->isDirectory()) << text;
    EXPECT_FALSE(m->contents()) << text;
    EXPECT_FALSE(m->rev()) << text;
    EXPECT_EQ(m->revision(), 0) << text;
  }
  // Two records without a revision are not equal; the same record is.
  RefPtr<DBMetadata> a = DBMetadata::initWithDictionary(parse("{}"));
  RefPtr<DBMetadata> b = DBMetadata::initWithDictionary(parse("{}"));
  // Records without a revision are equal only to themselves, and nothing is equal to null.
  EXPECT_FALSE(a->isEqual(b.get()));
  EXPECT_TRUE(a->isEqual(a.get()));
  EXPECT_FALSE(a->isEqual(nullptr));
}

TEST(DBMetadataTest, DatesReadTheSameUnderAnyLocale) {
  // The expected seconds are the same under every locale, so parsing must not depend on localized
  // day or month names.
  const char* const locales[] = {"C", "de_DE.UTF-8", "tr_TR.UTF-8", "ja_JP.UTF-8"};
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : locales) {
    std::setlocale(LC_ALL, locale);  // may be missing on this machine: then C stays
    EXPECT_EQ(seconds(DBMetadata::parseDate("Sat, 21 Aug 2010 22:31:20 +0000")), 1282429880);
    // 19:00 at -0500 is midnight UTC on 1 January 1970, hence 0.
    EXPECT_EQ(seconds(DBMetadata::parseDate("Wed, 31 Dec 1969 19:00:00 -0500")), 0);
  }
  std::setlocale(LC_ALL, saved.c_str());
  // Rejected: empty text, no zone, day 32, unknown day or month names, trailing text, and 29
  // February 2011, which is not a leap year.
  for (const char* bad : {"", "Sat, 21 Aug 2010 22:31:20", "Sat, 32 Aug 2010 22:31:20 +0000",
                          "Sam, 21 Aug 2010 22:31:20 +0000", "Sat, 21 Aou 2010 22:31:20 +0000",
                          "Sat, 21 Aug 2010 22:31:20 +0000 x", "Sat, 29 Feb 2011 00:00:00 +0000"}) {
    EXPECT_FALSE(DBMetadata::parseDate(bad)) << bad;
  }
  // Formatting writes the time in UTC with +0000, so the +0200 input comes back two hours earlier.
  EXPECT_EQ(DBMetadata::formatDate(*DBMetadata::parseDate("Mon, 18 Jul 2011 18:04:35 +0200")),
            "Mon, 18 Jul 2011 16:04:35 +0000");
}

TEST(DBAccountInfoTest, ReadsAndArchivesInBothLayouts) {
  RefPtr<DBAccountInfo> info = DBAccountInfo::initWithDictionary(parse(R"({
    "country": "NO", "display_name": "Kari", "uid": 12345678901,
    "referral_link": "https://example.com/r", "email": "k@example.com",
    "quota_info": {"normal": 100, "shared": 20, "quota": 1000}})"));
  EXPECT_EQ(info->country(), "NO");
  EXPECT_EQ(info->displayName(), "Kari");
  // A numeric uid becomes its decimal string; this one exceeds 32 bits.
  EXPECT_EQ(info->userId(), "12345678901");
  EXPECT_EQ(info->referralLink(), "https://example.com/r");
  ASSERT_TRUE(info->quota());
  // Consumed bytes are normal plus shared: 100 + 20 = 120.
  EXPECT_EQ(info->quota()->totalConsumedBytes(), 120);
  EXPECT_EQ(info->quota()->totalBytes(), 1000);

  RefPtr<DBAccountInfo> current = DBAccountInfo::initWithCoder(info->encodeWithCoder());
  // An archive in the current layout decodes to the same original dictionary.
  EXPECT_EQ(current->original(), info->original());

  // The older archive: separate properties and an archived quota.
  JsonObject older;
  older.set("country", JsonValue("NO"));
  older.set("displayName", JsonValue("Kari"));
  older.set("quota", JsonValue(info->quota()->encodeWithCoder()));
  older.set("userId", JsonValue(int64_t{12345678901}));
  older.set("referralLink", JsonValue("https://example.com/r"));
  older.set("email", JsonValue("k@example.com"));
  RefPtr<DBAccountInfo> old = DBAccountInfo::initWithCoder(older);
  EXPECT_EQ(old->country(), info->country());
  EXPECT_EQ(old->displayName(), info->displayName());
  EXPECT_EQ(old->userId(), info->userId());
  EXPECT_EQ(old->referralLink(), info->referralLink());
  EXPECT_EQ(old->quota()->normalConsumedBytes(), 100);
  EXPECT_EQ(old->quota()->sharedConsumedBytes(), 20);
  EXPECT_EQ(old->quota()->totalBytes(), 1000);
  // The older layout, with renamed keys and a nested quota archive, also yields the same original
  // dictionary.
  EXPECT_EQ(old->original(), info->original());
}

TEST(DBLogTest, LevelsAndPrefixes) {
  std::vector<std::string> lines;
  cloud_internal::set_log_sink_for_testing([&](const std::string& line) { lines.push_back(line); });
  // Info lines never reach the sink; an unknown level such as 7 is written with an empty tag, so
  // three lines arrive.
  DBLogInfo("not shown %d", 1);
  DBLogWarning("careful %s", "now");
  DBLogError("broken");
  va_list none{};
  DBLogv(7, "odd", none);
  cloud_internal::set_log_sink_for_testing(nullptr);
  ASSERT_EQ(lines.size(), 3u);
  const std::string header =
      "^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]{12} corvalane\\[[0-9]+:[0-9]+\\] ";
  EXPECT_TRUE(std::regex_search(lines[0], std::regex(header + "\\[WARNING\\] careful now$")))
      << lines[0];
  EXPECT_TRUE(std::regex_search(lines[1], std::regex(header + "\\[ERROR\\] broken$"))) << lines[1];
  EXPECT_TRUE(std::regex_search(lines[2], std::regex(header + "\\[\\] odd$"))) << lines[2];
}

}  // namespace
}  // namespace cloud
