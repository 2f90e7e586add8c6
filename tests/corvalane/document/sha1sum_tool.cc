#include "sha1sum_tool.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

std::string sha1sum_of(const std::string& text) {
  // Named after the running test: ctest runs tests in parallel processes.
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string path = testing::TempDir() + "corvalane_sha1sum_" +
                           (test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "input");
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
  }
  std::string output;
  const std::string command = "sha1sum '" + path + "'";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
    pclose(pipe);
  }
  std::filesystem::remove(path);
  return output.size() >= 40 ? output.substr(0, 40) : "";
}
