/*
 * Runs one workload outside the full benchmark, or lists all workloads. parse_workload_options
 * collects the id, the shared run options and the flags. The prepare step handed to start_command
 * then either prints the list or resolves the id to a name and factory, ending the command early
 * if the id is unknown or not built. The command then builds a fresh workload for each enabled
 * pass, single-threaded first, gives it the interrupt flag as its cancel signal, runs it, and
 * prints its result. A cancel stops the command after that pass's output, with exit code 130.
 */
#include "cli/workload_command.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

#include "base/string_table.h"
#include "base/string_util.h"
#include "cli/run_options.h"
#include "corvalane/benchmark_driver.h"
#include "corvalane/workload/crypto_forms.h"
#include "corvalane/workload/metadata.h"
#include "corvalane/workload/scoring.h"
#include "corvalane/workload/workload.h"

const char kWorkloadUsage[] =
    "usage: corvalane workload <id> [--iterations N] [--threads N] [--size 0|1]\n"
    "                               [--single-only|--multi-only]\n"
    "       corvalane workload --list\n"
    "\n"
    "Runs one workload and prints its rate, thread count and iteration times;\n"
    "without --single-only or --multi-only both passes run. Ctrl-C cancels.\n"
    "  <id>            workload id, e.g. 2002 (Mandelbrot) or 3004 (Stream Triad)\n"
    "  --list          every workload id with its name and whether it is built\n";

namespace {

constexpr std::string_view kWorkloadName = "workload";

// form_key names the form of a workload that has more than one (empty for
// the others).
void print_result(std::ostream& out,
                  const WorkloadResult& r,
                  uint32_t threads_asked,
                  const std::string& form_key) {
  // rate and units are held as other types in the result and are cast for format_workload_rate.
  out << "  rate        "
      << format_workload_rate(static_cast<float>(r.rate), static_cast<WorkloadUnit>(r.units))
      << "\n";
  out << "  threads     " << r.threads;
  // The note appears only when the workload used more than one thread but fewer than asked. For
  // example, asking for 16 threads when it ran 8 prints "8 (this workload runs at most 8, not
  // 16)". A single-threaded result never gets the note.
  if (r.threads > 1 && static_cast<uint32_t>(r.threads) < threads_asked) {
    out << " (this workload runs at most " << r.threads << ", not " << threads_asked << ")";
  }
  out << "\n";
  // form_key is a string-table key, shown as its text from StringTable.
  if (!form_key.empty()) {
    out << "  form        " << StringTable::instance()->get_string(form_key) << "\n";
  }
  out << "  work        " << r.work << " per iteration\n";
  out << "  iterations  " << r.times.size() << "\n";
  // The statistics come already computed in the result; only the number of times is counted here.
  out << string_format("  time (s)    min %.6f  median %.6f  mean %.6f  max %.6f  stddev %.6f\n",
                       r.runtime_min, r.runtime_median, r.runtime_mean, r.runtime_max,
                       r.runtime_stddev);
}

void print_row(std::ostream& out, WorkloadType id, const std::string& name) {
  // A workload counts as built when Metadata has a factory for it. One without a factory is still
  // listed but cannot run.
  const bool built = Metadata::workload_factory(id) != nullptr;
  out << string_format("%5u  %-24s %s\n", static_cast<uint32_t>(id), name.c_str(),
                       built ? "built" : "not built yet");
}

// The benchmark's workloads in run order, then those it does not run (which
// `corvalane workload` still runs).
void print_list(std::ostream& out) {
  // Records every id printed under a section, so the second loop prints only the workloads outside
  // all sections.
  std::vector<WorkloadType> listed;
  for (const SectionType section : BenchmarkDriver::section_order()) {
    for (const WorkloadType id : BenchmarkDriver::section_workloads(section)) {
      print_row(out, id, Metadata::workload_name(id));
      listed.push_back(id);
    }
  }
  for (const WorkloadType id : Metadata::workload_types()) {
    // Skips ids already shown under a section.
    if (std::find(listed.begin(), listed.end(), id) != listed.end())
      continue;
    print_row(out, id, Metadata::workload_name(id) + " (in no section)");
  }
}

}  // namespace

bool parse_workload_options(int argc,
                            const char* const* argv,
                            WorkloadCommandOptions* options,
                            std::string* error) {
  cli_internal::OptionReader reader(argc, argv);
  while (reader.next(&options->help)) {
    // --list is checked before the run options, so it never reaches read_run_option.
    if (reader.is("--list")) {
      options->list = true;
      continue;
    }
    // kRead means a run option was consumed. kBad returns false with the error read_run_option
    // set. kNotOne falls through to the id check.
    switch (cli_internal::read_run_option(&reader, &options->run, error)) {
      case cli_internal::RunOption::kRead:
        continue;
      case cli_internal::RunOption::kBad:
        return false;
      case cli_internal::RunOption::kNotOne:
        break;
    }
    if (!reader.is_positional()) {
      *error = reader.unexpected();
      return false;
    }
    uint32_t id = 0;
    // Accepts 1 to UINT32_MAX, so 0 is refused and stays the "none given" marker. Whether the id
    // exists is checked later, against the workload table.
    if (!cli_internal::parse_number<uint32_t>(reader.argument(), 1, UINT32_MAX, &id)) {
      *error = "'" + std::string(reader.argument()) + "' is not a workload id";
      return false;
    }
    // Repeating the same id is accepted and only a different second id fails; for example, "2002
    // 2002" passes but "2002 3004" fails.
    if (options->id != 0 && options->id != id) {
      *error = "more than one workload id given";
      return false;
    }
    options->id = id;
  }
  // --list or --help can stand in for an id.
  if (options->id == 0 && !options->list && !options->help) {
    *error = "no workload id given (corvalane workload --list shows them)";
    return false;
  }
  return true;
}

int run_workload_command(int argc, const char* const* argv, CommandIo& io) {
  WorkloadCommandOptions options;
  // These are filled in by prepare and read after start_command returns, which is why the lambda
  // captures them by reference.
  WorkloadType type{};
  std::string name;
  WorkloadFactory factory = nullptr;
  // The list and the id's checks need only the workload table.
  const auto prepare = [&]() -> std::optional<int> {
    // --list wins over an id given with it: the list is printed and the command exits 0 without
    // running anything.
    if (options.list) {
      print_list(*io.out);
      return 0;
    }
    type = static_cast<WorkloadType>(options.id);
    // An unknown id is a usage error, while a known id with no factory is an ordinary failure.
    if (!Metadata::has_workload(type)) {
      return report_usage_error(io, kWorkloadName,
                                "no workload has the id " + std::to_string(options.id));
    }
    name = Metadata::workload_name(type);
    factory = Metadata::workload_factory(type);
    if (!factory) {
      return report_failure(
          io, kWorkloadName,
          name + " (" + std::to_string(options.id) + ") is not available in this build");
    }
    return std::nullopt;
  };
  if (const std::optional<int> ended = start_command(io, {.name = kWorkloadName,
                                                          .parse =
                                                              [&](std::string* error) {
                                                                return parse_workload_options(
                                                                    argc, argv, &options, error);
                                                              },
                                                          .help = &options.help,
                                                          .usage = kWorkloadUsage,
                                                          .usage_more = kRunOptionsHelp,
                                                          .prepare = prepare})) {
    return *ended;
  }
  // An empty string means there is nothing to warn about; a warning never stops the run.
  if (const std::string warning = cli_internal::one_iteration_warning(options.run);
      !warning.empty()) {
    *io.err << "corvalane workload: " << warning << "\n";
  }

  // BenchmarkDriver turns the parsed run options into the workload's options: iterations, size
  // class, threads and which passes run.
  WorkloadOptions workload_options = BenchmarkDriver::workload_options(options.run);
  // The handler stays installed for the rest of the command, and its flag is given to each
  // workload as its cancel signal.
  ScopedInterruptHandler interrupt;
  workload_options.cancel = ScopedInterruptHandler::flag();

  *io.out << name << " (" << options.id << "), size class " << workload_options.size_class << ", "
          << workload_options.iterations << " iteration(s)\n";
  // Passes run in a fixed order, single-threaded first; a pass whose option is off is skipped.
  for (const bool multithreaded : {false, true}) {
    if (!(multithreaded ? workload_options.multi_threaded : workload_options.single_threaded)) {
      continue;
    }
    WorkloadParameters params;
    params.type = type;
    params.multithreaded = multithreaded;
    // A fresh workload is built for each pass with that pass's parameters. unique_ptr takes over
    // the raw pointer the factory returns.
    std::unique_ptr<Workload> workload;
    try {
      workload.reset(factory(&params, &workload_options));
    } catch (const std::exception& e) {
      // A workload whose inputs cannot be had (a missing or broken asset)
      // throws while it is built.
      return report_failure(io, kWorkloadName, name + ": " + e.what());
    }
    // A null result from the factory means the workload cannot be built for this size class.
    if (!workload) {
      return report_failure(
          io, kWorkloadName,
          name + " cannot be built for size class " + std::to_string(workload_options.size_class));
    }
    *io.out << (multithreaded ? "multi-threaded" : "single-threaded") << ":\n";
    io.out->flush();
    // Read as the run starts: the form the workload's threads choose too.
    const std::string form_key = crypto_form_key(type);
    // run returns after the configured iterations, or earlier after a cancel.
    workload->run();
    const WorkloadResult& result = workload->result();
    // A cancel before the first iteration measured nothing: no block of zeros.
    if (!result.times.empty()) {
      // Only the multi-threaded pass compares against the requested thread count; the single pass
      // compares against 1.
      print_result(*io.out, result, multithreaded ? workload_options.threads : 1, form_key);
    }
    // Checked after printing, so the cancelled pass's partial result is still shown and any
    // remaining pass is not run. 130 is the usual exit code for an interrupt (128 + SIGINT).
    if (interrupt.cancelled()) {
      io.out->flush();
      *io.err << "cancelled\n";
      return 130;
    }
  }
  return 0;
}
