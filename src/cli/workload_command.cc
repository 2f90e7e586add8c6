// corvalane workload <id> [--size 0|1] [--threads N] [--iterations N] [--single|--multi]
//
// Runs one workload through Workload::run, single-threaded and then
// multi-threaded unless told otherwise, and prints its rate, thread count and
// iteration statistics. Ctrl-C cancels at the next iteration boundary.

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "base/logging.h"
#include "corvalane/workload/metadata.h"
#include "corvalane/workload/scoring.h"
#include "corvalane/workload/workload.h"

int run_workload_command(int argc, char** argv);

namespace {

constexpr const char* kUsage =
    "usage: corvalane workload <id> [--size 0|1] [--threads N] [--iterations N] "
    "[--single|--multi]\n"
    "\n"
    "Runs one workload and prints its rate, thread count and iteration times.\n"
    "  <id>            workload id, e.g. 2002 (Mandelbrot) or 3004 (Stream Triad)\n"
    "  --size 0|1      input size class: 0 small (default), 1 large\n"
    "  --threads N     threads of the multi-threaded pass (default: the processor's, at least 2)\n"
    "  --iterations N  timed iterations per pass (default 4)\n"
    "  --single        single-threaded pass only\n"
    "  --multi         multi-threaded pass only\n"
    "Without --single or --multi both passes run. Ctrl-C cancels.\n";

std::atomic<bool> g_cancel{false};

extern "C" void on_interrupt(int) {
  g_cancel.store(true);
  // A second Ctrl-C ends the process at once.
  std::signal(SIGINT, SIG_DFL);
}

int usage_error(const std::string& message) {
  std::fprintf(stderr, "corvalane workload: %s\n\n%s", message.c_str(), kUsage);
  return 2;
}

// Parses a whole decimal number in [min, max].
bool parse_number(std::string_view text, uint32_t min, uint32_t max, uint32_t* out) {
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return false;
  }
  *out = value;
  return true;
}

void print_result(const WorkloadResult& r) {
  std::printf("  rate        %s\n",
              format_workload_rate(static_cast<float>(r.rate), static_cast<WorkloadUnit>(r.units))
                  .c_str());
  std::printf("  threads     %d\n", r.threads);
  std::printf("  work        %llu per iteration\n", static_cast<unsigned long long>(r.work));
  std::printf("  iterations  %zu\n", r.times.size());
  std::printf("  time (s)    min %.6f  median %.6f  mean %.6f  max %.6f  stddev %.6f\n",
              r.runtime_min, r.runtime_median, r.runtime_mean, r.runtime_max, r.runtime_stddev);
}

// Builds and runs one pass; returns false when the factory builds nothing.
bool run_pass(WorkloadFactory factory, WorkloadType type, bool multithreaded,
              const WorkloadOptions& options) {
  WorkloadParameters params;
  params.type = type;
  params.multithreaded = multithreaded;
  std::unique_ptr<Workload> workload(factory(&params, &options));
  if (!workload) return false;
  std::printf("%s:\n", multithreaded ? "multi-threaded" : "single-threaded");
  std::fflush(stdout);
  workload->run();
  print_result(workload->result());
  return true;
}

}  // namespace

int run_workload_command(int argc, char** argv) {
  WorkloadOptions options;
  bool single = true;
  bool multi = true;
  bool have_id = false;
  uint32_t id = 0;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--single" || arg == "--multi") {
      if (!(single && multi)) return usage_error("--single and --multi exclude each other");
      (arg == "--single" ? multi : single) = false;
      continue;
    }
    if (arg == "--size" || arg == "--threads" || arg == "--iterations") {
      if (i + 1 >= argc) return usage_error(std::string(arg) + " needs a value");
      const std::string_view value(argv[++i]);
      if (arg == "--size" && !parse_number(value, 0, 1, &options.size_class)) {
        return usage_error("--size must be 0 or 1, not '" + std::string(value) + "'");
      }
      if (arg == "--threads" && !parse_number(value, 1, 1024, &options.threads)) {
        return usage_error("--threads must be a number from 1 to 1024, not '" +
                           std::string(value) + "'");
      }
      if (arg == "--iterations" && !parse_number(value, 1, 100000, &options.iterations)) {
        return usage_error("--iterations must be a number from 1 to 100000, not '" +
                           std::string(value) + "'");
      }
      continue;
    }
    if (!arg.empty() && arg[0] == '-') return usage_error("unknown option '" + std::string(arg) + "'");
    if (have_id) return usage_error("more than one workload id given");
    if (!parse_number(arg, 1, UINT32_MAX, &id)) {
      return usage_error("'" + std::string(arg) + "' is not a workload id");
    }
    have_id = true;
  }
  if (!have_id) return usage_error("no workload id given");

  const auto type = static_cast<WorkloadType>(id);
  const std::string name = Metadata::workload_name(type);
  if (name == "Unknown Benchmark") return usage_error("no workload has the id " + std::to_string(id));
  const WorkloadFactory factory = Metadata::workload_factory(type);
  if (!factory) {
    std::fprintf(stderr, "corvalane workload: %s (%u) is not available in this build\n",
                 name.c_str(), id);
    return 1;
  }

  // The run loop logs every iteration at INFO; the terminal gets the summary.
  logging::SetMinLogLevel(logging::kError);
  options.cancel = &g_cancel;
  std::signal(SIGINT, on_interrupt);

  std::printf("%s (%u), size class %u, %u iteration(s)\n", name.c_str(), id, options.size_class,
              options.iterations);
  for (const bool multithreaded : {false, true}) {
    if (!(multithreaded ? multi : single)) continue;
    // A workload whose inputs cannot be had (a missing or broken asset)
    // throws while it is built; that ends the command, not the process.
    bool built = false;
    try {
      built = run_pass(factory, type, multithreaded, options);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "corvalane workload: %s: %s\n", name.c_str(), e.what());
      return 1;
    }
    if (!built) {
      std::fprintf(stderr, "corvalane workload: %s cannot be built for size class %u\n",
                   name.c_str(), options.size_class);
      return 1;
    }
    if (g_cancel.load()) {
      std::fflush(stdout);
      std::fputs("cancelled\n", stderr);
      return 130;
    }
  }
  return 0;
}
