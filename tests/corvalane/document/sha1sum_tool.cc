#include "sha1sum_tool.h"

#include <cstdio>
#include <fstream>

#include "support/scoped_temp_dir.h"

namespace {

// The first `length` characters `tool` prints for a file holding `text`.
std::string digest_tool_of(const char* tool, size_t length, const std::string& text) {
  // A directory of this process's own: ctest runs tests in parallel.
  test::ScopedTempDir dir(tool);
  const std::string path = (dir.path() / "input").string();
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
  }
  std::string output;
  const std::string command = std::string(tool) + " '" + path + "'";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
      output += buffer;
    pclose(pipe);
  }
  return output.size() >= length ? output.substr(0, length) : "";
}

}  // namespace

std::string sha1sum_of(const std::string& text) {
  return digest_tool_of("sha1sum", 40, text);
}

std::string md5sum_of(const std::string& text) {
  return digest_tool_of("md5sum", 32, text);
}
