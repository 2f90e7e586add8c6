#ifndef SUPPORT_COMMAND_OUTPUT_H_
#define SUPPORT_COMMAND_OUTPUT_H_

#include <cstdio>
#include <string>

namespace test {

// What a shell command writes to its standard output, without the trailing
// newlines; empty when the command cannot be started.
inline std::string command_output(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
      output += buffer;
    pclose(pipe);
  }
  while (!output.empty() && output.back() == '\n')
    output.pop_back();
  return output;
}

}  // namespace test

#endif  // SUPPORT_COMMAND_OUTPUT_H_
