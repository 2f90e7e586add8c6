#ifndef CLI_COMMAND_SUPPORT_H_
#define CLI_COMMAND_SUPPORT_H_

#include <atomic>
#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/seams.h"
#include "platform/signals.h"

// What every command shares: where its output goes, how it reads its
// options, its start-up, its Ctrl-C handling and how it reports a failure.
// A command is `int run_<name>_command(int argc, const char* const* argv,
// CommandIo& io)` in <name>_command.{h,cc}, with a pure
// `parse_<name>_options`; argv[0] is the command's name and the result the
// process's exit status: 0 done, 1 failed, 2 bad options, 130 cancelled.

// The streams a command writes to, injected so tests can read them. main()
// gives std::cout and std::cerr and checks them for write errors afterwards.
struct CommandIo {
  std::ostream* out;
  std::ostream* err;
  // The output is a terminal that understands escape codes (a progress bar
  // may redraw itself), and how wide it is.
  bool terminal = false;
  int columns = 80;
};

// The streams of the process: std::cout and std::cerr, a terminal when
// standard output is one and TERM is set and not "dumb". Every message on the
// error stream shows control characters as "\xHH" (visible_text), so a file
// name or stored text in it cannot drive the terminal.
CommandIo process_io();

// The program as it was started (argv[0] of the process, "corvalane" until
// set), for lines that tell the user what to run next.
const std::string& program_name();
void set_program_name(std::string name);

// Prints "corvalane <command>: <message>" on io.err and returns 1.
int report_failure(CommandIo& io, std::string_view command, const std::string& message);

// Prints "corvalane <command>: <message>" and "Try 'corvalane <command>
// --help'." on io.err and returns 2. The whole usage is --help's; after an
// error it would bury the message.
int report_usage_error(CommandIo& io, std::string_view command, const std::string& message);

// Flushes io.out and turns a failed write into exit status 1 with
// "corvalane: write error" on io.err (keeping a status that already says the
// command failed). The command has finished its work by then: a closed or
// full output never loses a result.
int finish_output(CommandIo& io, int status);

// Ends the process by the terminating signal that `held` kept back, if one
// came, once the output is flushed; otherwise returns `status`. For commands
// that hold signals back while they save a result.
int finish_held_signals(CommandIo& io, platform::DeferredSignals* held, int status);

// What every command does before its work, once: reads the test seams from
// the environment (platform::read_seams, handed back in *seams when not null)
// and applies the process-wide ones (the archive's path, the portable
// cryptography), keeps log records (with
// their source positions) off the terminal, makes sure the asset archive and
// its string table load (they hold every text the program shows; an archive
// without the table counts as damaged), and fills the system-information
// cache on this thread. False, with the reason printed on io.err (naming the
// archive paths tried and what to do, or "out of memory"), when the archive
// cannot be used.
[[nodiscard]] bool command_startup(CommandIo& io,
                                   std::string_view command,
                                   platform::Seams* seams = nullptr);

// How a command begins, the same for every command:
//   1. its command line is read (`parse`, its parse_<name>_options); a bad
//      one prints the message and "Try 'corvalane <command> --help'." and
//      ends with status 2;
//   2. --help prints `usage` and `usage_more` and ends with status 0;
//   3. `prepare`, when given, does what the command checks or sets up before
//      the start-up (a results folder, a workload id); a status it returns
//      ends the command there, its message already printed;
//   4. command_startup(); status 1 when it fails.
// In a command:
//   const std::optional<int> ended = start_command(io, {.name = kName,
//       .parse = [&](std::string* error) { return parse_x_options(argc, argv, &options, error); },
//       .help = &options.help, .usage = kXUsage});
//   if (ended) return *ended;
struct CommandStart {
  std::string_view name = {};
  // Fills the command's options, --help included; false with *error.
  std::function<bool(std::string* error)> parse = {};
  // Where `parse` puts --help.
  const bool* help = nullptr;
  // The --help text: the command's own, then a part it shares with others.
  std::string_view usage = {};
  std::string_view usage_more = {};
  // Empty, or what runs between the command line and the start-up.
  std::function<std::optional<int>()> prepare = {};
  // Null, or where the start-up puts the test seams it read.
  platform::Seams* seams = nullptr;
};

// Steps 1 and 2 above: nullopt to go on, else the exit status.
[[nodiscard]] std::optional<int> read_command_line(CommandIo& io, const CommandStart& start);

// Steps 1 to 4 above: nullopt to go on to the command's work, else the exit
// status.
[[nodiscard]] std::optional<int> start_command(CommandIo& io, const CommandStart& start);

// For the commands that read the settings: says on io.err when the defaults
// file could not be read and was set aside, so a user whose settings seem
// to have vanished learns why.
void report_defaults_problem(CommandIo& io, std::string_view command);

namespace cli_internal {

// Reads a saved result for `command`: true with its text, or false with the
// reason on err, naming the path: it is not a regular file (a directory, a
// device, a FIFO), is larger than 64 MiB, cannot be read, is empty, is not
// JSON, is not a result (no "version" and "type"), or is of a kind this
// program does not know. Nothing but a regular file is ever opened for
// reading, so a device or a FIFO never hangs the command.
// Checked before the document is made, so a stray file gets a plain message
// instead of a log record.
[[nodiscard]] bool read_result_text(std::string_view command,
                                    const std::string& path,
                                    std::ostream& err,
                                    std::string* text);

// A whole decimal number in [min, max]; false, leaving *out alone, otherwise.
template <typename T>
[[nodiscard]] bool parse_number(std::string_view text, T min, T max, T* out) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return false;
  }
  *out = value;
  return true;
}

// Walks a command line the same way for every command: "--name=value" and
// "--name value" both give an option its value; a value is never taken from
// an argument that is itself an option ("--output --single-only" is an
// error, "--output=--x" names the folder "--x").
//   OptionReader reader(argc, argv);
//   while (reader.next(&options->help)) {
//     if (reader.is("--size")) { std::string_view value; if (!reader.value(&value)) ... }
//   }
class OptionReader {
 public:
  // argv[0], the command's name, is skipped.
  OptionReader(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

  // Moves to the next argument; false at the end. With `help`, --help and -h,
  // which every command takes, set *help and are passed over.
  bool next(bool* help = nullptr);

  // The argument as given, and its name without "=value".
  std::string_view argument() const { return argument_; }
  std::string_view name() const { return name_; }
  bool is(std::string_view option_name) const { return name_ == option_name; }
  // Not an option: does not start with "-" (or is "-" itself).
  bool is_positional() const;
  // A flag given with "=value".
  bool has_inline_value() const { return has_inline_value_; }
  // The error for an argument no option of the command took:
  // "unknown option '--x'" or "unexpected argument 'x'".
  std::string unexpected() const;

  // The option's value: after "=", else the next argument unless there is
  // none or it is an option. False with *error ("--threads needs a value")
  // otherwise.
  [[nodiscard]] bool value(std::string_view* out, std::string* error);

 private:
  // Splits argv_[index_] into name and value.
  void read_argument();

  int argc_;
  const char* const* argv_;
  int index_ = 0;
  std::string_view argument_;
  std::string_view name_;
  std::string_view inline_value_;
  bool has_inline_value_ = false;
};

// Reads an option's value as a whole number in [min, max]; false with *error
// saying what was wrong ("--threads must be a number from 1 to 1024, not
// 'x'", "--size must be 0 or 1, not '2'").
template <typename T>
[[nodiscard]] bool read_number_option(OptionReader* reader,
                                      T min,
                                      T max,
                                      T* out,
                                      std::string* error) {
  std::string_view text;
  if (!reader->value(&text, error))
    return false;
  if (parse_number(text, min, max, out))
    return true;
  const std::string name(reader->name());
  if (max == min + 1) {
    *error = name + " must be " + std::to_string(min) + " or " + std::to_string(max);
  } else {
    *error = name + " must be a number from " + std::to_string(min) + " to " + std::to_string(max);
  }
  *error += ", not '" + std::string(text) + "'";
  return false;
}

// Reads the value of --output, the results folder, which may not be empty.
// False with *error otherwise.
[[nodiscard]] bool read_output_option(OptionReader* reader,
                                      std::string* folder,
                                      std::string* error);

}  // namespace cli_internal

// Catches Ctrl-C while it lives: the first press sets cancelled(), which the
// command passes on to whatever it runs; a second press ends the process at
// once. One at a time; make it and let it go on the main thread. The flag
// itself may be read from any thread.
class ScopedInterruptHandler {
 public:
  ScopedInterruptHandler();
  ScopedInterruptHandler(const ScopedInterruptHandler&) = delete;
  ScopedInterruptHandler& operator=(const ScopedInterruptHandler&) = delete;
  ~ScopedInterruptHandler();

  bool cancelled() const { return flag()->load(); }
  // The flag the handler sets, for a run's cancel test.
  static std::atomic<bool>* flag();
};

#endif  // CLI_COMMAND_SUPPORT_H_
