#ifndef CLI_COMMANDS_H_
#define CLI_COMMANDS_H_

// Each subcommand of the corvalane command lives in its own <name>_command.cc
// and is listed in kCommands (main.cc). argv[0] is the subcommand's name;
// the result is the process exit code (2 for bad usage).

struct Command {
  const char* name;
  const char* summary;
  int (*run)(int argc, char** argv);
};

#endif  // CLI_COMMANDS_H_
