/*
 * Tests PathService::get and the lower-level path_provider for each key: the executable and its
 * directory, bundle and resources, home, application support and unknown keys. Results are
 * absolute, resolved paths, or empty when resolution fails. The fixture supplies a temporary root
 * for real directories and symlinks. ScopedEnvironment sets or unsets HOME and XDG_DATA_HOME for
 * one scope, so each case sees a known environment.
 */
#include "base/path_service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/paths.h"
#include "support/scoped_environment.h"
#include "support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

using test::ScopedEnvironment;

class PathServiceTest : public testing::Test {
 protected:
  // Creates the directory and any missing parents under the temporary root and returns its full
  // path.
  std::string make_directory(const std::string& relative) {
    fs::create_directories(root_ / relative);
    return (root_ / relative).string();
  }

  test::ScopedTempDir temp_{"path-service"};
  // Declared after temp_, so temp_ is built first and the reference binds to a live directory
  // path.
  const fs::path& root_ = temp_.path();
};

bool has_link_or_dot_component(const std::string& path) {
  // Walks the path one component at a time from the filesystem root. It returns true at the first
  // '.' or '..', or at any prefix that is a symlink; for example, '/a/./b' stops at '.'.
  fs::path walked("/");
  for (const fs::path& part : fs::path(path).relative_path()) {
    if (part == "." || part == "..")
      return true;
    walked /= part;
    if (fs::is_symlink(walked))
      return true;
  }
  return false;
}

TEST_F(PathServiceTest, ExecutableAndItsDirectory) {
  const FilePath executable = PathService::get(kPathExecutable);
  ASSERT_FALSE(executable.value().empty());
  EXPECT_EQ(executable.value().front(), '/');
  EXPECT_FALSE(has_link_or_dot_component(executable.value())) << executable.value();
  EXPECT_EQ(fs::path(executable.value()).filename(), "base_tests");
  EXPECT_TRUE(executable.exists());

  EXPECT_EQ(PathService::get(kPathExecutableDirectory).value(),
            executable.directory_name().value());
}

TEST_F(PathServiceTest, BundleAndResourcesAreTheDataDirectoryOrTheExecutableDirectory) {
  // The installed data directory when it resolves, otherwise the executable's directory.
  const std::string expected = platform::real_path(platform::installed_data_directory())
                                   .value_or(PathService::get(kPathExecutableDirectory).value());
  EXPECT_EQ(PathService::get(kPathBundle).value(), expected);
  EXPECT_EQ(PathService::get(kPathResources).value(), expected);
}

// The password database's home of this user, resolved; "" when it has none.
std::string database_home() {
  const std::optional<std::string> home = platform::password_database_home();
  // No database home, or one that cannot be resolved, gives an empty string.
  return home ? platform::real_path(*home).value_or("") : "";
}

TEST_F(PathServiceTest, HomeIsResolved) {
  const std::string home = make_directory("home");
  fs::create_directory_symlink(home, root_ / "link");

  struct Case {
    std::optional<std::string> value;
    std::string expected;
  };
  // A trailing slash, a symlink, and '..' or '.' components all resolve to the same directory. A
  // path that does not exist gives an empty result, and an empty or unset HOME falls back to the
  // password database.
  const Case cases[] = {
      {home, home},
      {home + "/", home},
      {(root_ / "link").string(), home},
      {(root_ / "link/../link/.").string(), home},
      {(root_ / "missing").string(), ""},
      // Without $HOME, the password database's home.
      {"", database_home()},
      {std::nullopt, database_home()},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A null value unsets HOME for this case.
    ScopedEnvironment env("HOME", cases[i].value ? cases[i].value->c_str() : nullptr);
    EXPECT_EQ(PathService::get(kPathHome).value(), cases[i].expected) << "i: " << i;
  }
}

TEST_F(PathServiceTest, ApplicationSupportFollowsXdgDataHome) {
  const std::string xdg = make_directory("xdg");
  const std::string home = make_directory("home");
  ScopedEnvironment home_env("HOME", home.c_str());
  {
    ScopedEnvironment env("XDG_DATA_HOME", xdg.c_str());
    // Not created by anyone yet: there is no such directory to resolve.
    EXPECT_EQ(PathService::get(kPathApplicationSupport).value(), "");
    // Once the application's subdirectory exists under XDG_DATA_HOME, that path is returned.
    make_directory("xdg/corvalane");
    EXPECT_EQ(PathService::get(kPathApplicationSupport).value(), xdg + "/corvalane");
  }
  {
    ScopedEnvironment env("XDG_DATA_HOME", nullptr);
    // Without XDG_DATA_HOME, the subdirectory is looked for under HOME's .local/share, and again
    // only once it exists.
    EXPECT_EQ(PathService::get(kPathApplicationSupport).value(), "");
    make_directory("home/.local/share/corvalane");
    EXPECT_EQ(PathService::get(kPathApplicationSupport).value(), home + "/.local/share/corvalane");
  }
}

TEST_F(PathServiceTest, UnknownKeysAreEmpty) {
  // For unknown keys, get returns an empty path, and path_provider returns false without touching
  // result.
  for (int key : {0, 7, -1, -6, 100}) {
    EXPECT_EQ(PathService::get(key).value(), "") << "key: " << key;
    FilePath result("kept");
    EXPECT_FALSE(path_provider(key, &result)) << "key: " << key;
    EXPECT_EQ(result.value(), "kept") << "key: " << key;
  }
  // The platform has no answer of its own for the executable's directory.
  FilePath result("kept");
  EXPECT_FALSE(path_provider(kPathExecutableDirectory, &result));
  EXPECT_EQ(result.value(), "kept");
}

TEST_F(PathServiceTest, ProviderEmptiesResultOnlyWhenResolutionFails) {
  FilePath result("kept");
  {
    // No $HOME: the password database answers, when it knows a home.
    ScopedEnvironment env("HOME", nullptr);
    // Without HOME the outcome depends on whether this user has a database home, so both
    // expectations follow database_home.
    EXPECT_EQ(path_provider(kPathHome, &result), !database_home().empty());
    EXPECT_EQ(result.value(), database_home().empty() ? "kept" : database_home());
    result = FilePath("kept");
  }
  {
    ScopedEnvironment env("HOME", (root_ / "missing").c_str());
    // A resolution failure, unlike an unknown key, empties result.
    EXPECT_FALSE(path_provider(kPathHome, &result));
    EXPECT_EQ(result.value(), "");
  }
  {
    ScopedEnvironment env("HOME", root_.c_str());
    EXPECT_TRUE(path_provider(kPathHome, &result));
    EXPECT_EQ(result.value(), root_.string());
  }
}

}  // namespace
