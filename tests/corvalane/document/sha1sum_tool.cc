#include "sha1sum_tool.h"

#include <cstdio>
#include <fstream>

#include "support/scoped_temp_dir.h"

std::string sha1sum_of(const std::string& text) {
  // A directory of this process's own: ctest runs tests in parallel.
  test::ScopedTempDir dir("sha1sum");
  const std::string path = (dir.path() / "input").string();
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
  return output.size() >= 40 ? output.substr(0, 40) : "";
}
