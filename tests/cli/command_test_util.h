#ifndef CLI_COMMAND_TEST_UTIL_H_
#define CLI_COMMAND_TEST_UTIL_H_

#include <sstream>
#include <streambuf>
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

// A stream whose every write fails, as standard output into a full disk or
// a closed pipe.
class FailingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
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
