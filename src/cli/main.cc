// The corvalane command: runs the benchmark's operations from the terminal.

#include "cli/command_support.h"
#include "cli/commands.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
  // A closed pipe must not end a run before its result is saved; the write
  // error is reported once the command is done.
  platform::ignore_broken_pipes();
  CommandIo io = process_io();
  const int status = run_corvalane(argc, argv, io);
  return finish_output(io, status);
}
