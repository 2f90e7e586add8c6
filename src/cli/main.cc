// The corvalane command: runs the benchmark's operations from the terminal.

#include "cli/command_support.h"
#include "cli/commands.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
  // A closed pipe must not end a run before its result is saved; the write
  // error is reported once the command is done.
  platform::ignore_broken_pipes();
  CommandIo io = process_io();
  // "Show it with: ..." names the program as it was started, so the line
  // works whether it is on the PATH or not.
  if (argc > 0 && argv[0] != nullptr)
    set_program_name(argv[0]);
  const int status = run_corvalane(argc, argv, io);
  return finish_output(io, status);
}
