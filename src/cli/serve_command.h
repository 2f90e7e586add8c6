#ifndef CLI_SERVE_COMMAND_H_
#define CLI_SERVE_COMMAND_H_

#include <string>

#include "cli/command_support.h"

// corvalane serve [--port N] [--listen ADDR] [--open]
//
// Runs the application as a local web page: prints its URL (with the
// start's token) once, serves until Ctrl-C, then stops cleanly: a run in
// progress is cancelled and nothing is left half-written.

struct ServeCommandOptions {
  bool help = false;
  int port = -1;  // -1: the default port, or another free one when taken
  std::string listen_address = "127.0.0.1";
  bool open = false;
};

extern const char kServeUsage[];

[[nodiscard]] bool parse_serve_options(int argc,
                                       const char* const* argv,
                                       ServeCommandOptions* options,
                                       std::string* error);

int run_serve_command(int argc, const char* const* argv, CommandIo& io);

#endif  // CLI_SERVE_COMMAND_H_
