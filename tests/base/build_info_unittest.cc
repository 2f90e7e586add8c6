#include "base/build_info.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/command_output.h"

namespace {

// The version is the project version of the top CMakeLists.txt.
TEST(BuildInfoTest, VersionIsTheProjectVersion) {
  std::ifstream file(std::string(CORVALANE_SOURCE_DIR) + "/CMakeLists.txt");
  std::stringstream text;
  text << file.rdbuf();
  std::smatch match;
  const std::string content = text.str();
  ASSERT_TRUE(
      std::regex_search(content, match, std::regex(R"(project\(corvalane VERSION ([0-9.]+))")));
  EXPECT_EQ(build_info::version(), match[1].str());
}

// The commit is one git knows in this tree, and the build number counts the
// commits up to it; both are absent only when the build had no git.
TEST(BuildInfoTest, CommitAndBuildNumberComeFromGit) {
  const std::string commit = build_info::commit();
  const std::string git = "git -C '" + std::string(CORVALANE_SOURCE_DIR) + "' ";
  if (commit.empty()) {
    EXPECT_EQ(build_info::build_number(), 0);
    if (!test::command_output(git + "rev-parse --short=10 HEAD 2>/dev/null").empty()) {
      ADD_FAILURE() << "built inside a git tree, yet no commit";
    }
    return;
  }
  ASSERT_TRUE(std::regex_match(commit, std::regex("[0-9a-f]{10}"))) << commit;
  EXPECT_EQ(test::command_output(git + "rev-parse --short=10 " + commit + "^{commit} 2>/dev/null"),
            commit);
  EXPECT_EQ(test::command_output(git + "rev-list --count " + commit + " 2>/dev/null"),
            std::to_string(build_info::build_number()));
}

}  // namespace
