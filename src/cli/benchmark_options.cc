/*
 * Turns the benchmark command's arguments into a BenchmarkCommandOptions and holds the usage text
 * printed for --help. parse_benchmark_options walks argv once, from left to right. A flag sets a
 * field. A valued option takes its value from after an equals sign or from the next argument, and
 * a numeric value goes through parse_number's range check straight into the driver options. The
 * two exclusive pass flags are only recorded during the walk and applied once it ends, so their
 * order on the line does not matter.
 */
#include "cli/benchmark_options.h"

#include <charconv>
#include <cstdint>
#include <string_view>

const char kBenchmarkUsage[] =
    "usage: corvalane benchmark [--iterations N] [--threads N] [--size 0|1]\n"
    "                           [--single-only|--multi-only] [--output DIR]\n"
    "\n"
    "Runs the processor benchmark: every workload single-threaded and multi-threaded,\n"
    "scored against its baseline, and saves the result.\n"
    "  --iterations N  timed iterations per pass (default 4)\n"
    "  --threads N     threads of multi-threaded passes (default: hardware threads, at least 2)\n"
    "  --size 0|1      input size class: 0 small (default), 1 large\n"
    "  --single-only   single-threaded passes only\n"
    "  --multi-only    multi-threaded passes only\n"
    "  --output DIR    results folder (default: $XDG_DATA_HOME/corvalane);\n"
    "                  results go to its \"Processor Benchmarks\" folder\n"
    "Ctrl-C cancels the run.\n";

namespace {

// A whole decimal number in [min, max].
bool parse_number(std::string_view text, int32_t min, int32_t max, int32_t* out) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts no leading '+' or whitespace and reports values outside int32_t as an
  // error. The end check rejects trailing text, so "4x" and "" both fail. *out is written only on
  // success, so on failure the field keeps whatever it held before.
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return false;
  }
  *out = value;
  return true;
}

}  // namespace

bool parse_benchmark_options(int argc, const char* const* argv, BenchmarkCommandOptions* options,
                             std::string* error) {
  bool single_only = false;
  bool multi_only = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg(argv[i]);
    // --help only sets the flag and parsing goes on, so a bad argument after it still makes the
    // call return false.
    if (arg == "--help" || arg == "-h") {
      options->help = true;
      continue;
    }
    if (arg == "--single-only" || arg == "--multi-only") {
      (arg == "--single-only" ? single_only : multi_only) = true;
      if (single_only && multi_only) {
        *error = "--single-only and --multi-only exclude each other";
        return false;
      }
      continue;
    }

    std::string_view name = arg;
    std::string_view value;
    bool has_value = false;
    // Only an argument starting with "--" is split, at its first '='. "--threads=4" gives name
    // "--threads" and value "4", while "--threads=" gives an empty value that the checks below
    // refuse. "-h=1" stays whole and is reported as unknown.
    if (const size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      has_value = true;
    }
    if (name != "--iterations" && name != "--threads" && name != "--size" && name != "--output") {
      *error = "unknown option '" + std::string(arg) + "'";
      return false;
    }
    if (!has_value) {
      if (i + 1 >= argc) {
        *error = std::string(name) + " needs a value";
        return false;
      }
      // The next argument is taken as the value whatever it looks like; ++i keeps the loop from
      // reading it again as an option.
      value = argv[++i];
    }

    if (name == "--iterations" && !parse_number(value, 1, 100000, &options->driver.iterations)) {
      *error = "--iterations must be a number from 1 to 100000, not '" + std::string(value) + "'";
      return false;
    }
    if (name == "--threads" && !parse_number(value, 1, 1024, &options->driver.threads)) {
      *error = "--threads must be a number from 1 to 1024, not '" + std::string(value) + "'";
      return false;
    }
    if (name == "--size" && !parse_number(value, 0, 1, &options->driver.size_class)) {
      *error = "--size must be 0 or 1, not '" + std::string(value) + "'";
      return false;
    }
    if (name == "--output") {
      if (value.empty()) {
        *error = "--output needs a folder";
        return false;
      }
      options->output_directory = std::string(value);
    }
  }
  // Applied only after every argument is read. Each flag switches off the other kind of pass, and
  // when neither is given both fields stay as they were.
  if (single_only) options->driver.multi_threaded = false;
  if (multi_only) options->driver.single_threaded = false;
  return true;
}
