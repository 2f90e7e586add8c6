/*
 * Tests two preference stores. MemoryPreferences keeps JSON values only in memory, and
 * FilePreferences loads a JSON object from a file when constructed and writes changes back only on
 * synchronize. A file that cannot be loaded is reported by load_problem. By default it is moved
 * aside under a .damaged- name; with kLeaveInPlace it is left alone and never written. A file that
 * is not regular or is over 1 MiB is refused and kept in either mode. Also covered are swapping
 * the standard preferences, the XDG config directory and the form of random UUIDs.
 */
#include "platform/preferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>

#include "platform/random.h"
#include "platform/user_config.h"
#include "support/scoped_environment.h"
#include "support/scoped_temp_dir.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// Creates the parent directories first, then writes the text byte for byte.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(PreferencesTest, MemoryFormHoldsJsonValues) {
  MemoryPreferences defaults;
  EXPECT_FALSE(defaults.json_for_key("k"));
  EXPECT_TRUE(defaults.set_json_for_key("k", R"({"a": [1, "x"]})"));
  // The stored value comes back re-serialised without the spaces it was given in.
  EXPECT_EQ(defaults.json_for_key("k"), R"({"a":[1,"x"]})");
  // Invalid JSON is refused and the key stays absent.
  EXPECT_FALSE(defaults.set_json_for_key("bad", "{"));
  EXPECT_FALSE(defaults.json_for_key("bad"));
  defaults.set_string_for_key("s", "caf\xc3\xa9");
  EXPECT_EQ(defaults.string_for_key("s"), "caf\xc3\xa9");
  // string_for_key answers only for string values; "k" holds an object.
  EXPECT_FALSE(defaults.string_for_key("k"));  // not a string
  defaults.remove_key("s");
  EXPECT_FALSE(defaults.json_for_key("s"));
  std::string error;
  // With no file behind the memory form, synchronize succeeds.
  EXPECT_TRUE(defaults.synchronize(&error));
}

TEST(PreferencesTest, FileFormWritesAtomicallyAndReadsBack) {
  test::ScopedTempDir temp("preferences");
  // The corvalane directory does not exist yet; synchronize must create it.
  const fs::path path = temp.path() / "corvalane" / "defaults.json";
  {
    FilePreferences defaults(path.string());
    // A file that does not exist yet is no problem; the store simply starts empty.
    EXPECT_EQ(defaults.load_problem(), "");
    defaults.set_string_for_key("corvalane.battery.path", "file:///r/1.cv3");
    ASSERT_TRUE(defaults.set_json_for_key("n", "[1,2]"));
    EXPECT_FALSE(fs::exists(path));  // held until synchronised
    std::string error;
    ASSERT_TRUE(defaults.synchronize(&error)) << error;
  }
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // synchronize leaves the file readable by its owner only (0600) and the directory at 0700.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(path.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  FilePreferences again(path.string());
  EXPECT_EQ(again.string_for_key("corvalane.battery.path"), "file:///r/1.cv3");
  EXPECT_EQ(again.json_for_key("n"), "[1,2]");
  again.remove_key("n");
  std::string error;
  ASSERT_TRUE(again.synchronize(&error)) << error;
  // A fresh store reading the file shows that the removal was written.
  EXPECT_FALSE(FilePreferences(path.string()).json_for_key("n"));
}

TEST(PreferencesTest, DamagedFileIsKeptAsideAndValuesStartEmpty) {
  test::ScopedTempDir temp("preferences-damaged");
  const fs::path path = temp.path() / "defaults.json";
  // One text is not JSON, and two are valid JSON but not an object; all three count as damaged.
  for (const std::string text : {"{not json", "[1,2]", "\"string\""}) {
    write(path, text);
    FilePreferences defaults(path.string());
    EXPECT_NE(defaults.load_problem().find("; kept as "), std::string::npos)
        << defaults.load_problem();
    // By default the damaged file no longer sits at its path.
    EXPECT_FALSE(fs::exists(path)) << text;
    EXPECT_FALSE(defaults.json_for_key("anything"));
  }
  int kept = 0;
  for (const auto& entry : fs::directory_iterator(temp.path())) {
    if (entry.path().filename().string().rfind("defaults.json.damaged-", 0) == 0)
      ++kept;
  }
  // Each damaged copy got its own name, so none replaced another.
  EXPECT_EQ(kept, 3);
}

// What is wrong with a damaged file, in plain words rather than the JSON
// parser's ("'[' or '{' expected near end of file", "at line -1").
TEST(PreferencesTest, ADamagedFileIsDescribedInPlainWords) {
  test::ScopedTempDir temp("preferences-words");
  const fs::path path = temp.path() / "defaults.json";
  const struct {
    const char* name;
    std::string text;
    const char* said;
  } kCases[] = {
      {"empty", "", "is empty"},
      {"blank", " \n\n", "is empty"},
      {"array", "[1,2]\n", "is not a JSON object"},
      {"string", "\"browser.url\"", "is not a JSON object"},
      {"number", "5\n", "is not a JSON object"},
      {"trailing comma", "{\"a\": 1,}\n", "has an error at line 1"},
      {"third line", "{\n  \"a\": 1,\n  \"b\" 2\n}\n", "has an error at line 3"},
      {"cut short", "{\n  \"a\": 1,\n", "has an error at line 2"},
      {"unopened", "\n\nnot json\n", "has an error at line 3"},
  };
  for (const auto& row : kCases) {
    write(path, row.text);
    // kLeaveInPlace is what gives the "; it is left as it is" ending.
    FilePreferences defaults(path.string(), DamagedFile::kLeaveInPlace);
    EXPECT_EQ(defaults.load_problem(),
              "defaults file " + path.string() + " " + row.said + "; it is left as it is")
        << row.name;
  }
  write(path, "[1,2]");
  // In the default mode, the problem names the file's new path, which starts with the old one plus
  // ".damaged-".
  FilePreferences moved(path.string());
  EXPECT_EQ(moved.load_problem().rfind("defaults file " + path.string() +
                                           " is not a JSON object; kept as " + path.string() +
                                           ".damaged-",
                                       0),
            0u)
      << moved.load_problem();
}

// Left in place, a damaged file is never written over: its settings stay for
// the user to mend, and every write says why it failed.
TEST(PreferencesTest, ADamagedFileLeftInPlaceIsNeverWritten) {
  test::ScopedTempDir temp("preferences-left");
  const fs::path path = temp.path() / "defaults.json";
  for (const std::string text : {"{\"browser.url\": \"https://x\",}", "[1,2]"}) {
    write(path, text);
    FilePreferences defaults(path.string(), DamagedFile::kLeaveInPlace);
    EXPECT_EQ(defaults.load_problem().rfind("defaults file " + path.string() + " ", 0), 0u)
        << defaults.load_problem();
    EXPECT_TRUE(defaults.load_problem().ends_with("; it is left as it is"))
        << defaults.load_problem();
    // A key present in the damaged text is not loaded either.
    EXPECT_FALSE(defaults.json_for_key("browser.url"));
    defaults.set_string_for_key("k", "v");
    std::string error;
    // Writes fail while the file is damaged, and the text on disk stays exactly as it was.
    EXPECT_FALSE(defaults.synchronize(&error));
    EXPECT_NE(error.find("until it is mended"), std::string::npos) << error;
    std::ifstream in(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              text);
  }
  // Only the damaged file is in the directory, so nothing was moved aside or written next to it.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

// A defaults file that is not a regular file, or is far larger than any
// settings, is refused at once and left where it is.
TEST(PreferencesTest, AFileThatIsNoSettingsFileIsRefusedAndKept) {
  test::ScopedTempDir temp("preferences-odd");
  const fs::path path = temp.path() / "defaults.json";
  const struct {
    const char* name;
    std::function<void()> make;
    const char* said;
  } kCases[] = {
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "is a FIFO"},
      {"/dev/zero link", [&] { fs::create_symlink("/dev/zero", path); }, "is not a regular file"},
      {"directory", [&] { fs::create_directories(path); }, "is a directory"},
      {"oversized",
       [&] {
         write(path, "{}");
         fs::resize_file(path, (std::uintmax_t{1} << 20) + 1);
       },
       "is larger than 1 MiB"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    // Clears whatever the previous case left at the path, which may be a directory.
    fs::remove_all(path);
    row.make();
    for (DamagedFile damaged : {DamagedFile::kMoveAside, DamagedFile::kLeaveInPlace}) {
      FilePreferences defaults(path.string(), damaged);
      // Unlike damaged JSON, these refusals carry no ending about moving or leaving the file.
      EXPECT_EQ(defaults.load_problem(), "defaults file " + path.string() + " " + row.said);
      EXPECT_FALSE(defaults.json_for_key("anything"));
    }
    // symlink_status looks at the entry itself, so the link counts as still present whatever it
    // points to.
    EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
  }
}

TEST(PreferencesTest, StandardPreferencesCanBeReplaced) {
  MemoryPreferences mine;
  // From here, standard_preferences() hands back mine.
  set_standard_preferences(&mine);
  standard_preferences().set_string_for_key("k", "v");
  EXPECT_EQ(mine.string_for_key("k"), "v");
  // Reset, so the process-wide setting stops pointing at mine before it is destroyed at the end of
  // the test.
  set_standard_preferences(nullptr);
}

TEST(UserConfigTest, DirectoryFollowsXdgRules) {
  {
    test::ScopedEnvironment config("XDG_CONFIG_HOME", "/x/config");
    EXPECT_EQ(user_config_directory(), "/x/config/corvalane");
  }
  // An empty XDG_CONFIG_HOME falls back to $HOME/.config.
  test::ScopedEnvironment config("XDG_CONFIG_HOME", "");
  test::ScopedEnvironment home("HOME", "/home/u");
  EXPECT_EQ(user_config_directory(), "/home/u/.config/corvalane");
}

TEST(RandomTest, UuidsAreVersionFourUpperCaseAndDistinct) {
  // Upper-case hex, with a version digit of 4 and a variant digit of 8, 9, A or B.
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string uuid = random_uuid_string();
    EXPECT_TRUE(std::regex_match(uuid, form)) << uuid;
    seen.insert(uuid);
  }
  // All 100 values are distinct.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace platform
