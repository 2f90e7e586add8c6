#ifndef CLI_COMMANDS_H_
#define CLI_COMMANDS_H_

#include <span>

#include "cli/command_support.h"

// The corvalane command: "corvalane <command> [options]". Each command lives
// in its own <name>_command.{h,cc} in this library and has one row in the
// table commands.cc holds; a new command adds its files and its row.
struct Command {
  const char* name;
  const char* summary;
  int (*run)(int argc, const char* const* argv, CommandIo& io);
};

// Every command, in the order the usage lists them.
std::span<const Command> commands();

// The whole program behind main(): "--help", "--version" or a command, which
// gets argv[1..] (its own name first). Returns the exit status; 2 for an
// unknown command. The caller checks io.out for write errors afterwards
// (finish_output).
int run_corvalane(int argc, const char* const* argv, CommandIo& io);

#endif  // CLI_COMMANDS_H_
