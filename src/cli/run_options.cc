/*
 * Reads the options shared by the commands that run workloads into DriverOptions, one argument per
 * call. kNotOne hands the argument back so the caller can try its own options, kRead consumes it,
 * and kBad stops parsing with *error set.
 */
#include "cli/run_options.h"

const char kRunOptionsHelp[] =
    "  --iterations N  timed iterations per pass, 1 to 100000 (default 4); one\n"
    "                  iteration times only the first, cold one, so it scores low\n"
    "  --threads N     threads of a multi-threaded pass, 1 to 1024 (default: the\n"
    "                  processors this process may run on, at least 2); the memory\n"
    "                  workloads use fewer, and the output says so\n"
    "  --size 0|1      input size class: 0 small (default), 1 large\n"
    "  --single-only   single-threaded passes only\n"
    "  --multi-only    multi-threaded passes only\n";

namespace cli_internal {

RunOption read_run_option(OptionReader* reader, DriverOptions* options, std::string* error) {
  if (reader->is("--single-only") || reader->is("--multi-only")) {
    if (reader->has_inline_value()) {
      *error = std::string(reader->name()) + " takes no value";
      return RunOption::kBad;
    }
    const bool single = reader->is("--single-only");
    // The other pass is switched off; a pass already off means both were asked.
    if (!(single ? options->single_threaded : options->multi_threaded)) {
      *error = "--single-only and --multi-only exclude each other";
      return RunOption::kBad;
    }
    (single ? options->multi_threaded : options->single_threaded) = false;
    return RunOption::kRead;
  }
  bool read = true;
  // read_number_option checks each number against bounds that match the ranges in the help text; a
  // malformed or out-of-range value makes the option kBad.
  if (reader->is("--iterations")) {
    read = read_number_option<int32_t>(reader, 1, 100000, &options->iterations, error);
  } else if (reader->is("--threads")) {
    read = read_number_option<int32_t>(reader, 1, 1024, &options->threads, error);
  } else if (reader->is("--size")) {
    read = read_number_option<int32_t>(reader, 0, 1, &options->size_class, error);
  } else {
    return RunOption::kNotOne;
  }
  return read ? RunOption::kRead : RunOption::kBad;
}

std::string one_iteration_warning(const DriverOptions& options) {
  // Any count other than exactly one gives the empty string.
  if (options.iterations != 1)
    return {};
  return "warning: with one iteration only the first, cold iteration is timed, so the "
         "results run low; use --iterations 2 or more to measure";
}

}  // namespace cli_internal
