#ifndef CLI_COMMAND_TEST_UTIL_H_
#define CLI_COMMAND_TEST_UTIL_H_

#include <sstream>
#include <string>
#include <vector>

#include "cli/command_support.h"

namespace cli_test {

// A command's streams captured in memory.
struct CapturedIo {
  std::ostringstream out;
  std::ostringstream err;
  CommandIo io{&out, &err};
};

// argv for a command: its name, then the arguments.
class Argv {
 public:
  Argv(const char* command, std::vector<std::string> args) : args_(std::move(args)) {
    args_.insert(args_.begin(), command);
    for (const std::string& arg : args_)
      pointers_.push_back(arg.c_str());
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(args_.size()); }
  const char* const* argv() const { return pointers_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<const char*> pointers_;
};

}  // namespace cli_test

#endif  // CLI_COMMAND_TEST_UTIL_H_
