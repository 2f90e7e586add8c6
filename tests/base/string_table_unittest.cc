/*
 * Tests StringTable, which loads key/value JSON files from l10n/ in an archive installed by
 * ScopedArchive and expands numbered placeholders when a string is looked up. Building the table
 * loads English; set_language searches the language_REGION file, then the language file, then
 * falls back to English, and keys from earlier files stay available. Log lines captured from
 * stderr show that search order. Malformed files throw runtime_error, and lookups are run from
 * several threads at once.
 */
#include "base/string_table.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "asset_test_util.h"

namespace {

using asset_test::archive;
using asset_test::plain;
using asset_test::ScopedArchive;

// The "Searching for" / "Found" / fallback lines of a log, in order, without their headers.
std::vector<std::string> language_lines(const std::string& log) {
  std::vector<std::string> lines;
  // Anchoring on the "] " that ends a log header drops the header, and group 1 keeps only the
  // message.
  std::regex line(
      R"(\] ((Searching for|Found) language resources for \S+|Falling back to English language resources\.))");
  for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
    lines.push_back((*it)[1]);
  }
  return lines;
}

TEST(StringTableTest, Placeholders) {
  // Per the cases below: a doubled $ gives one literal $, so "$$1" is no placeholder; a $ at the
  // end of the text is dropped; $0, $5 and a $ before a letter stay as written; a null value and a
  // missing key both read as "".
  ScopedArchive scoped(archive({plain("l10n/en.json", R"({
    "swap": "$2$1", "pair": "$$1", "trail": "ab$", "lone": "$", "empty": "", "null": null,
    "one": "$1", "around": "<$1>", "third": "$3", "all": "$4$3$2$1",
    "other": "$0$5$a$\u00e9$"
  })")}));
  StringTable table;
  const struct {
    const char* key;
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {"swap", {"A", "B"}, "BA"},
      {"pair", {"A"}, "$1"},
      {"trail", {}, "ab"},
      {"lone", {"A"}, ""},
      {"empty", {"A"}, ""},
      {"null", {}, ""},
      {"one", {"$1x"}, "$1x"},  // arguments are not expanded
      {"around", {"x"}, "<x>"},
      {"third", {"a", "b", ""}, ""},
      {"all", {"1", "2", "3", "4"}, "4321"},
      {"other", {"A", "B", "C", "D"}, "$0$5$a$\u00e9"},  // only four arguments exist
      {"missing", {"A"}, ""},
      {"missing", {"A"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> a = c.args;
    // Pads to the four arguments passed below, the unused ones as empty strings.
    a.resize(4);
    EXPECT_EQ(table.get_string(c.key, a[0], a[1], a[2], a[3]), c.expected) << "key: " << c.key;
  }
}

TEST(StringTableTest, LanguageFileSearchOrder) {
  ScopedArchive scoped(archive({
      plain("l10n/de_AT.json", R"({"k": "de_AT"})"),
      plain("l10n/de.json", R"({"k": "de", "only_de": "d"})"),
      plain("l10n/en.json", R"({"k": "en", "only_en": "e"})"),
  }));
  ASSERT_TRUE(scoped.load());

  testing::internal::CaptureStderr();
  StringTable table;
  // With no language chosen the region is empty, so "en" plus "_" plus "" gives "l10n/en_.json"
  // before "l10n/en.json".
  EXPECT_EQ(language_lines(testing::internal::GetCapturedStderr()),
            (std::vector<std::string>{"Searching for language resources for l10n/en_.json",
                                      "Searching for language resources for l10n/en.json",
                                      "Found language resources for l10n/en.json"}));
  EXPECT_EQ(table.get_string("k"), "en");

  // "DE" and "at" become "l10n/de_AT.json", which exists.
  table.set_language("DE", "at");  // language lower-cased, region upper-cased
  EXPECT_EQ(table.get_string("k"), "de_AT");
  EXPECT_EQ(table.get_string("only_en"), "e");  // earlier keys stay

  // There is no de_CH file, so the search moves on to de.json, which replaces "k" and adds
  // "only_de".
  table.set_language("de", "CH");
  EXPECT_EQ(table.get_string("k"), "de");
  EXPECT_EQ(table.get_string("only_de"), "d");

  testing::internal::CaptureStderr();
  table.set_language("fr", "FR");
  // Neither fr file exists, so English is loaded again and "k" reads "en".
  EXPECT_EQ(language_lines(testing::internal::GetCapturedStderr()),
            (std::vector<std::string>{"Searching for language resources for l10n/fr_FR.json",
                                      "Searching for language resources for l10n/fr.json",
                                      "Falling back to English language resources.",
                                      "Searching for language resources for l10n/en.json",
                                      "Found language resources for l10n/en.json"}));
  EXPECT_EQ(table.get_string("k"), "en");
}

TEST(StringTableTest, WithoutEnglishTheTableIsEmpty) {
  ScopedArchive scoped(archive({plain("l10n/de.json", R"({"k": "de"})")}));
  ASSERT_TRUE(scoped.load());
  testing::internal::CaptureStderr();
  StringTable table;
  // The fallback searches en.json a second time and again finds nothing, so no "Found" line
  // follows and every lookup returns "".
  EXPECT_EQ(language_lines(testing::internal::GetCapturedStderr()),
            (std::vector<std::string>{"Searching for language resources for l10n/en_.json",
                                      "Searching for language resources for l10n/en.json",
                                      "Falling back to English language resources.",
                                      "Searching for language resources for l10n/en.json"}));
  EXPECT_EQ(table.get_string("k"), "");
}

// Non-string values and unparseable text, the empty file included, throw with the listed message
// prefix; an array parses, adds no keys and still counts as found.
TEST(StringTableTest, BadLanguageFiles) {
  const struct {
    const char* json;
    const char* error;  // prefix of the message; null when the file loads
  } cases[] = {
      {R"({"n": 5})", "JSON value is not a string"},
      {R"({"o": {}})", "JSON value is not a string"},
      {R"({"a": "x",)", "json_loads() error: "},
      {"", "json_loads() error: "},
      {R"(["text"])", nullptr},  // parses, has no members, counts as found
  };
  for (const auto& c : cases) {
    ScopedArchive scoped(archive({plain("l10n/en.json", c.json)}));
    ASSERT_TRUE(scoped.load()) << c.json;
    std::string message = "(no throw)";
    // The constructor, which loads en.json itself, and the explicit load are both inside the try,
    // so a throw from either is caught.
    try {
      StringTable table;
      EXPECT_TRUE(table.load_language("l10n/en.json"));
    } catch (const std::runtime_error& e) {
      message = e.what();
    }
    if (c.error) {
      // rfind with start 0 returns 0 only when the message begins with the prefix.
      EXPECT_EQ(message.rfind(c.error, 0), 0u) << c.json << " -> " << message;
    } else {
      EXPECT_EQ(message, "(no throw)") << c.json;
    }
  }
}

// Four threads each make 200 rounds; a round counts only if the placeholder lookup gives the
// greeting and a missing key gives "". Each thread writes only its own slot of right, so the
// vector needs no lock.
TEST(StringTableTest, ConcurrentLookups) {
  ScopedArchive scoped(archive({plain("l10n/en.json", R"({"greet": "Hello, $1."})")}));
  StringTable table;
  std::vector<std::thread> threads;
  std::vector<int> right(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&table, &right, t] {
      for (int i = 0; i < 200; ++i) {
        std::string name = "n" + std::to_string(t);
        right[t] += table.get_string("greet", name) == "Hello, " + name + "." &&
                    table.get_string("absent" + std::to_string(i)).empty();
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(right, std::vector<int>(4, 200));
}

}  // namespace
