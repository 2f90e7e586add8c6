/*
 * Implements the battery command. It parses options through the shared endurance helpers, prepares
 * the results folder and battery sources, and runs a BatteryDriver whose delegate prints each
 * report and submits the document to a GrowingResult. The run goes through run_and_save with a
 * callback that defers signals from the run's end until saving is done. The outcome then picks the
 * closing text or the failure report, and finish_endurance_command turns it into the exit status.
 */
#include "cli/battery_command.h"

#include <memory>
#include <optional>

#include "base/ref_ptr.h"
#include "base/string_util.h"
#include "cli/endurance_command.h"
#include "cli/endurance_report.h"
#include "corvalane/document/result_files.h"
#include "corvalane/document/growing_result.h"
#include "cli/show_command.h"
#include "corvalane/battery_driver.h"
#include "corvalane/run_outcome.h"
#include "platform/signals.h"

const char kBatteryUsage[] =
    "usage: corvalane battery [--output DIR]\n"
    "\n"
    "Runs the battery benchmark: a steady load with a report of the battery every\n"
    "10 seconds, until the charger is connected after the machine ran on its battery,\n"
    "or Ctrl-C. The result is saved after every report and at the end.\n"
    "  --output DIR    results folder (default: $XDG_DATA_HOME/corvalane, else\n"
    "                  ~/.local/share/corvalane); results go to its\n"
    "                  \"Battery Benchmarks\" folder and never replace another\n";

namespace {

constexpr std::string_view kBatteryName = "battery";

// Prints every report and hands a snapshot of the document, taken here on
// the run's thread, to the saver.
class BatteryReportPrinter : public BatteryDelegate {
 public:
  // Both pointers are borrowed from run_battery_command, where io and result outlive the driver's
  // run.
  BatteryReportPrinter(CommandIo* io, GrowingResult* result) : io_(io), result_(result) {}

  void start(BatteryDocument*) override {
    *io_->out << battery_report_header();
    io_->out->flush();
  }

  void progress(BatteryDocument* document) override {
    // Submits the document on every report, before the line is printed; a save error is shown and
    // the run goes on.
    result_->submit(document->json());
    if (const std::string error = result_->take_error(); !error.empty()) {
      *io_->err << "corvalane battery: the result could not be saved yet (tried again at the next "
                   "report): "
                << error << "\n";
    }
    // Only the newest result gets a line; an empty list prints nothing but still flushes.
    if (!document->results.empty())
      *io_->out << battery_report_line(*document->results.back());
    io_->out->flush();
  }

 private:
  CommandIo* io_;
  GrowingResult* result_;
};

// Says before the run how it can end on this machine.
void print_battery_notice(CommandIo& io, const platform::BatteryReading& reading) {
  // A negative level counts as no battery. Otherwise a note is printed only when the state is not
  // kUnplugged.
  if (reading.level < 0) {
    *io.err << "corvalane battery: warning: this machine reports no battery; the run ends only "
               "with Ctrl-C\n";
  } else if (reading.state != platform::BatteryState::kUnplugged) {
    *io.out << "The machine is not running on its battery: the run ends once it has and the "
               "charger is\n"
               "connected again, or with Ctrl-C.\n";
  }
}

std::string battery_end_text(EnduranceEnd end, int stop_signal) {
  if (end == EnduranceEnd::kSignalled)
    return cli_internal::stop_signal_text(stop_signal);
  // Any end that is neither signalled nor interrupted, kFinished included, reads as the charger
  // ending the run.
  return end == EnduranceEnd::kInterrupted ? "Stopped with Ctrl-C."
                                           : "The charger is connected: the run is over.";
}

}  // namespace

bool parse_battery_options(int argc,
                           const char* const* argv,
                           BatteryCommandOptions* options,
                           std::string* error) {
  return cli_internal::parse_endurance_options(argc, argv, &options->output_directory, nullptr,
                                               &options->help, error);
}

int run_battery_command(int argc, const char* const* argv, CommandIo& io) {
  BatteryCommandOptions options;
  endurance::EnduranceSources sources;
  std::string folder;
  // An engaged result is the exit status to return at once, before anything runs.
  if (const std::optional<int> ended = cli_internal::start_endurance_command(
          io,
          {.name = kBatteryName,
           .parse =
               [&](std::string* error) {
                 return parse_battery_options(argc, argv, &options, error);
               },
           .help = &options.help,
           .usage = kBatteryUsage},
          options.output_directory, kBatteryResultsFolder, &sources, &folder)) {
    return *ended;
  }
  print_battery_notice(io, sources.battery());
  // One reading names the result and fills its record, so both come from the same start time.
  const double started_at = cli_internal::seconds_since_1970();
  GrowingResult result(ResultStore(folder), endurance_base_name(started_at),
                       endurance_record(started_at));
  RefPtr<BatteryReportPrinter> printer = adopt_ref(new BatteryReportPrinter(&io, &result));
  RefPtr<BatteryDriver> driver = adopt_ref(new BatteryDriver(printer.get(), std::move(sources)));
  *io.out << "Battery run; results in " << visible_text(folder) << ". Ctrl-C ends it.\n";

  EnduranceEnd end = EnduranceEnd::kFinished;
  int stop_signal = 0;
  std::optional<platform::DeferredSignals> hold_signals;
  // From the run's end a signal waits until the result is saved; the saver's
  // thread takes none.
  ResultRun run = battery_run(driver.get(), &result, [&] { hold_signals.emplace(); });
  run.run = [&]() -> RefPtr<Document> {
    RefPtr<BatteryDocument> document;
    // Runs the battery test until it ends, calling driver->cancel() when the run must stop; end
    // and stop_signal record how it ended.
    cli_internal::run_until_end([&] { document = driver->run_battery_test(); },
                                [&] { driver->cancel(); }, 0, &end, &stop_signal);
    return document;
  };
  const RunOutcome outcome = run_and_save(run);
  // A failed run's reports stop being saved too.
  result.finish();

  int status = 0;
  // A failed run reports its failure, and any other kind than kSaved is reported as a failed save.
  // Only a saved result prints the end text, the totals and the saved paths.
  if (outcome.kind() == RunOutcome::Kind::kFailed) {
    status = report_failure(io, kBatteryName, outcome.failure());
  } else if (outcome.kind() != RunOutcome::Kind::kSaved) {
    status = report_failure(io, kBatteryName,
                            "cannot save the result: " + outcome.save_status().message());
  } else {
    *io.out << "\n"
            << battery_end_text(end, stop_signal) << "\n"
            << battery_totals(static_cast<const BatteryDocument&>(*outcome.document())) << "\n"
            << saved_pair_lines(outcome.paths());
  }
  // The held signals and the stop signal go to the shared finish, which decides the exit status
  // from them and from status.
  return cli_internal::finish_endurance_command(io, &*hold_signals, stop_signal, status);
}
