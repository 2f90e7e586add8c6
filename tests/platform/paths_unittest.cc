/*
 * Tests path helpers against made-up trees in a temporary directory and against the live process.
 * They cover the executable path from a /proc link, the home directory from $HOME or the password
 * database, and the XDG data directory. They also cover the installed data directory, path
 * resolution through links and existence checks. ScopedEnvironment sets or unsets one variable for
 * the life of its block, so each case sees only the values it names.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/command_output.h"
#include "support/scoped_environment.h"
#include "support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

using test::ScopedEnvironment;

class PathsTest : public testing::Test {
 protected:
  // Each test gets its own directory; root_ is declared after temp_, so temp_ is constructed
  // before the reference to its path is taken.
  test::ScopedTempDir temp_{"paths"};
  const fs::path& root_ = temp_.path();
};

TEST_F(PathsTest, ExecutablePathReadsTheProcLink) {
  // A made-up /proc tree; the link need not point anywhere real, and a long
  // target checks that the answer is never cut short.
  fs::create_directories(root_ / "proc/self");
  // Makes the link's target more than 600 characters long.
  const std::string target = "/opt/" + std::string(600, 'x') + "/corvalane";
  fs::create_symlink(target, root_ / "proc/self/exe");
  // The /proc root is a parameter; a root with no self/exe link gives nullopt.
  EXPECT_EQ(platform::executable_path((root_ / "proc").string()), target);
  EXPECT_EQ(platform::executable_path((root_ / "missing").string()), std::nullopt);

  const std::optional<std::string> live = platform::executable_path();
  ASSERT_TRUE(live.has_value());
  // With no argument the live link is read, which names this test binary.
  EXPECT_EQ(fs::path(*live).filename(), "platform_tests");
}

TEST_F(PathsTest, HomeDirectory) {
  {
    ScopedEnvironment env("HOME", "/home/someone");
    EXPECT_EQ(platform::home_directory(), "/home/someone");
  }
  // Without $HOME, the password database's home, as getent reads it.
  const std::string getent = test::command_output("getent passwd \"$(id -u)\" | cut -d: -f6");
  const std::optional<std::string> database =
      getent.empty() ? std::nullopt : std::optional<std::string>(getent);
  EXPECT_EQ(platform::password_database_home(), database);
  {
    // An empty $HOME is treated the same as an unset one.
    ScopedEnvironment env("HOME", "");
    EXPECT_EQ(platform::home_directory(), database);
  }
  {
    ScopedEnvironment env("HOME", nullptr);
    EXPECT_EQ(platform::home_directory(), database);
  }
}

// Stands for "the password database's home" in the table below.
const char kFromDatabase[] = "<password database>";

TEST_F(PathsTest, ApplicationSupportDirectory) {
  struct Case {
    const char* xdg_data_home;  // null: unset
    const char* home;           // null: unset
    std::optional<std::string> expected;
  };
  // XDG_DATA_HOME is used only when it is absolute, and a trailing slash is kept, so the join
  // gives "/data//corvalane". An empty or relative value falls back to $HOME/.local/share. An
  // empty or unset $HOME falls back further to the database's home.
  const Case cases[] = {
      {"/data", "/home/u", "/data/corvalane"},
      {"/data/", "/home/u", "/data//corvalane"},
      {"/data", nullptr, "/data/corvalane"},
      {nullptr, "/home/u", "/home/u/.local/share/corvalane"},
      {"", "/home/u", "/home/u/.local/share/corvalane"},
      {"relative/data", "/home/u", "/home/u/.local/share/corvalane"},
      {nullptr, nullptr, kFromDatabase},
      {"relative/data", "", kFromDatabase},
  };
  // Neither variable: the password database's home (this failed with
  // "no results folder" before).
  const std::optional<std::string> database = platform::password_database_home();
  for (size_t i = 0; i < std::size(cases); ++i) {
    ScopedEnvironment xdg("XDG_DATA_HOME", cases[i].xdg_data_home);
    ScopedEnvironment home("HOME", cases[i].home);
    std::optional<std::string> expected = cases[i].expected;
    // The database's home depends on the machine, so the marker is replaced here; a machine with
    // no database home expects nullopt.
    if (expected == kFromDatabase) {
      expected = database ? std::optional<std::string>(*database + "/.local/share/corvalane")
                          : std::nullopt;
    }
    EXPECT_EQ(platform::application_support_directory(), expected) << "i: " << i;
  }
}

TEST_F(PathsTest, InstalledDataDirectory) {
  const std::string directory = platform::installed_data_directory();
  // Only the shape is checked, absolute and ending in /share/corvalane, since the prefix depends
  // on where the program is installed.
  EXPECT_EQ(directory.front(), '/');
  EXPECT_TRUE(directory.ends_with("/share/corvalane")) << directory;
}

TEST_F(PathsTest, RealPath) {
  fs::create_directories(root_ / "a/b");
  // link is an absolute link to a, and relative is a link inside a whose target "b" resolves
  // against a.
  fs::create_directory_symlink(root_ / "a", root_ / "link");
  fs::create_symlink("b", root_ / "a/relative");
  const std::string b = (root_ / "a/b").string();

  EXPECT_EQ(platform::real_path(b), b);
  EXPECT_EQ(platform::real_path(b + "/"), b);
  // Resolution goes through the link, "..", and ".", ending at the plain path of b.
  EXPECT_EQ(platform::real_path((root_ / "link/b/../b/.").string()), b);
  EXPECT_EQ(platform::real_path((root_ / "link/relative").string()), b);
  EXPECT_EQ(platform::real_path("/"), "/");
  // A missing last component makes the whole answer nullopt.
  EXPECT_EQ(platform::real_path((root_ / "a/missing").string()), std::nullopt);
  EXPECT_EQ(platform::real_path(""), std::nullopt);
}

TEST_F(PathsTest, PathExists) {
  std::ofstream(root_ / "file") << "x";
  // A link to a path that does not exist.
  fs::create_symlink(root_ / "nowhere", root_ / "dangling");
  EXPECT_TRUE(platform::path_exists(root_.string()));
  EXPECT_TRUE(platform::path_exists((root_ / "file").string()));
  EXPECT_FALSE(platform::path_exists((root_ / "missing").string()));
  // stat follows links.
  EXPECT_FALSE(platform::path_exists((root_ / "dangling").string()));
  EXPECT_FALSE(platform::path_exists(""));
}

}  // namespace
