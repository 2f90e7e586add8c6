#ifndef CLI_COMMAND_TEST_UTIL_H_
#define CLI_COMMAND_TEST_UTIL_H_

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// A defaults file that is no settings file, made at a path whose folder
// exists, and the words the reader says of it: a FIFO without a writer
// would hang a command that read it, /dev/zero would fill its memory.
struct UnusableDefaultsFile {
  const char* name;
  std::function<void(const std::filesystem::path& file)> make;
  const char* said;
};
inline std::vector<UnusableDefaultsFile> unusable_defaults_files() {
  namespace fs = std::filesystem;
  return {
      {"FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       "is a FIFO"},
      {"/dev/zero link", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
       "is not a regular file"},
      {"directory", [](const fs::path& file) { fs::create_directories(file); }, "is a directory"},
      {"oversized",
       [](const fs::path& file) {
         std::ofstream(file) << "{}";
         fs::resize_file(file, (std::uintmax_t{1} << 20) + 1);
       },
       "is larger than 1 MiB"},
  };
}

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
