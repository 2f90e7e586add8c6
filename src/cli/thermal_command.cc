/*
 * Wraps a ThermalDriver in the shared start-up and save steps of the endurance commands.
 * run_thermal_command lets cli_internal::start_endurance_command parse the options and fill in the
 * sources and the results folder. It then prints a header, runs the driver through run_and_save,
 * and reports either a failure or the end reason, run time and saved paths. ThermalReportPrinter
 * is the driver's delegate, so each report line reaches io.out as the run produces it. Signals
 * that arrive from the end of the run onward are held by a DeferredSignals, which the run's end
 * callback creates and finish_endurance_command finally receives.
 */
#include "cli/thermal_command.h"

#include <optional>

#include "base/ref_ptr.h"
#include "base/string_util.h"
#include "base/timer.h"
#include "cli/endurance_command.h"
#include "cli/endurance_report.h"
#include "corvalane/document/result_store.h"
#include "cli/show_command.h"
#include "corvalane/run_outcome.h"
#include "corvalane/thermal_driver.h"
#include "platform/signals.h"

const char kThermalUsage[] =
    "usage: corvalane thermal [--output DIR] [--duration SECONDS]\n"
    "\n"
    "Runs the thermal benchmark: a steady load with a report of the processors'\n"
    "clocks every 5 seconds, until Ctrl-C. The result is saved when the run ends.\n"
    "  --output DIR        results folder (default: $XDG_DATA_HOME/corvalane, else\n"
    "                      ~/.local/share/corvalane); results go to its\n"
    "                      \"Thermal Benchmarks\" folder and never replace another\n"
    "  --duration SECONDS  end the run after this many seconds (1 to 8640000)\n";

namespace {

constexpr std::string_view kThermalName = "thermal";

// Prints every report as the run takes it, on the run's thread.
class ThermalReportPrinter : public ThermalDelegate {
 public:
  // io is kept as a plain pointer and not owned, so it must outlive the printer.
  explicit ThermalReportPrinter(CommandIo* io) : io_(io) {}

  // Flushes after every line so each report appears as soon as the run takes it.
  void progress(ThermalResultNode* row) override {
    *io_->out << thermal_report_line(*row);
    io_->out->flush();
  }

 private:
  CommandIo* io_;
};

// kSignalled uses the shared stop-signal wording for that signal, and kDuration has its own text.
// Any other value, kFinished included, is reported as Ctrl-C.
std::string thermal_end_text(EnduranceEnd end, int stop_signal) {
  if (end == EnduranceEnd::kSignalled)
    return cli_internal::stop_signal_text(stop_signal);
  return end == EnduranceEnd::kDuration ? "The run's time is up." : "Stopped with Ctrl-C.";
}

}  // namespace

bool parse_thermal_options(int argc,
                           const char* const* argv,
                           ThermalCommandOptions* options,
                           std::string* error) {
  // The flags are shared with the other endurance commands, so parsing is delegated and writes
  // straight into the fields of options.
  return cli_internal::parse_endurance_options(argc, argv, &options->output_directory,
                                               &options->duration_seconds, &options->help, error);
}

int run_thermal_command(int argc, const char* const* argv, CommandIo& io) {
  ThermalCommandOptions options;
  endurance::EnduranceSources sources;
  std::string folder;
  // A value here means start-up already ended the command (help shown or an error reported) and is
  // its exit code. Otherwise sources and folder are filled in for the run.
  if (const std::optional<int> ended = cli_internal::start_endurance_command(
          io,
          {.name = kThermalName,
           .parse =
               [&](std::string* error) {
                 return parse_thermal_options(argc, argv, &options, error);
               },
           .help = &options.help,
           .usage = kThermalUsage},
          options.output_directory, kThermalResultsFolder, &sources, &folder)) {
    return *ended;
  }
  // Taken before the run starts because the result is named by the run's start time.
  const double started_at = cli_internal::seconds_since_1970();
  // The printer is made first because the driver keeps it as its delegate. Both are reference
  // counted and live until the command returns.
  RefPtr<ThermalReportPrinter> printer = adopt_ref(new ThermalReportPrinter(&io));
  RefPtr<ThermalDriver> driver = adopt_ref(new ThermalDriver(printer.get(), std::move(sources)));
  *io.out << "Thermal run; results in " << visible_text(folder) << ". Ctrl-C ends it.\n"
          << thermal_report_header();
  io.out->flush();

  EnduranceEnd end = EnduranceEnd::kFinished;
  int stop_signal = 0;
  // Stays empty until the run's end callback emplaces it; from then on signals are deferred.
  std::optional<platform::DeferredSignals> hold_signals;
  // From the run's end a signal waits until the result is saved.
  ResultRun run =
      thermal_run(driver.get(), ResultStore(folder), started_at, [&] { hold_signals.emplace(); });
  // run_until_end runs the test and calls driver->cancel when a signal comes or the duration runs
  // out. It records why the run stopped in end and stop_signal, which thermal_end_text reads
  // later.
  run.run = [&]() -> RefPtr<Document> {
    RefPtr<ThermalDocument> document;
    cli_internal::run_until_end([&] { document = driver->run_thermal_test(); },
                                [&] { driver->cancel(); },
                                static_cast<double>(options.duration_seconds), &end, &stop_signal);
    return document;
  };
  const RunOutcome outcome = run_and_save(run);

  // Any outcome that is neither failed nor saved is reported as a save failure with the save
  // status's message.
  int status = 0;
  if (outcome.kind() == RunOutcome::Kind::kFailed) {
    status = report_failure(io, kThermalName, outcome.failure());
  } else if (outcome.kind() != RunOutcome::Kind::kSaved) {
    status = report_failure(io, kThermalName,
                            "cannot save the result: " + outcome.save_status().message());
  } else {
    // Only a saved outcome reaches this branch, and its document is the ThermalDocument that
    // run.run returned.
    const auto& document = static_cast<const ThermalDocument&>(*outcome.document());
    *io.out << "\n"
            << thermal_end_text(end, stop_signal) << " Run time "
            << Timer::elapsed_string(document.thermal_runtime) << ", " << document.results.size()
            << " reports.\n"
            << saved_pair_lines(outcome.paths());
  }
  // Relies on the end callback having emplaced hold_signals before this point, since it is
  // dereferenced here.
  return cli_internal::finish_endurance_command(io, &*hold_signals, stop_signal, status);
}
