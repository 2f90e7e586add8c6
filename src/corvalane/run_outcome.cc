/*
 * Runs one driver's test and turns its result into a RunOutcome. The factory functions build a
 * ResultRun from callbacks: run produces the Document, after_run and cancelled are optional,
 * record builds the ResultRecord, and save stores the document and yields a name. run_and_save
 * calls them in that order and chooses failed, cancelled, not saved or saved.
 */
#include "corvalane/run_outcome.h"

#include <exception>
#include <utility>

#include "corvalane/battery_driver.h"
#include "corvalane/benchmark_driver.h"
#include "corvalane/document/benchmark_document.h"
#include "corvalane/document/growing_result.h"
#include "corvalane/endurance_run.h"
#include "corvalane/thermal_driver.h"

RunOutcome RunOutcome::saved(RefPtr<Document> document,
                             ResultRecord record,
                             std::string name,
                             SavedResultPaths paths) {
  RunOutcome outcome(Kind::kSaved);
  outcome.document_ = std::move(document);
  outcome.record_ = std::move(record);
  outcome.name_ = std::move(name);
  outcome.paths_ = std::move(paths);
  return outcome;
}

RunOutcome RunOutcome::not_saved(RefPtr<Document> document,
                                 ResultRecord record,
                                 base::Status status) {
  RunOutcome outcome(Kind::kNotSaved);
  outcome.document_ = std::move(document);
  outcome.record_ = std::move(record);
  outcome.save_status_ = std::move(status);
  return outcome;
}

RunOutcome RunOutcome::failed(std::string failure) {
  RunOutcome outcome(Kind::kFailed);
  outcome.failure_ = std::move(failure);
  return outcome;
}

RunOutcome RunOutcome::cancelled() {
  return RunOutcome(Kind::kCancelled);
}

RunOutcome run_and_save(const ResultRun& run) {
  RefPtr<Document> document;
  std::string failure;
  // Only std::exception is caught and turned into text; any other exception leaves the function
  // before after_run runs.
  try {
    document = run.run();
  } catch (const std::exception& e) {
    failure = endurance::failure_text(e);
  }
  // Runs before any outcome is chosen, so it also follows a run that threw a std::exception.
  if (run.after_run)
    run.after_run();
  if (!failure.empty())
    return RunOutcome::failed(std::move(failure));
  // A null document counts as cancelled. The cancelled callback is consulted only when set, and
  // thermal_run and battery_run never set it.
  if (document == nullptr || (run.cancelled && run.cancelled()))
    return RunOutcome::cancelled();
  // The record is built before saving because save receives it.
  ResultRecord record = run.record(*document);
  base::StatusOr<std::string> name = run.save(*document, record);
  // A failed save still returns the document and record along with the status.
  if (!name.ok())
    return RunOutcome::not_saved(std::move(document), std::move(record), name.status());
  // Paths are looked up by the name the save returned.
  SavedResultPaths paths = run.store.paths_of(*name);
  return RunOutcome::saved(std::move(document), std::move(record), std::move(*name),
                           std::move(paths));
}

ResultRun::Save save_new_result(ResultStore store,
                                std::function<std::string(const Document&)> base_name) {
  // The store and the name function are moved into the callback. Each call saves under a base name
  // derived from the document, passing the record through.
  return [store = std::move(store), base_name = std::move(base_name)](Document& document,
                                                                      const ResultRecord& record) {
    return store.save_new(base_name(document), document.json(), record);
  };
}

ResultRun::Save save_grown_result(GrowingResult* result) {
  // The record argument is ignored: battery_run's record comes from the same GrowingResult. finish
  // is called before each save attempt, and result must outlive the run.
  return [result](Document& document, const ResultRecord&) -> base::StatusOr<std::string> {
    result->finish();
    std::string error;
    if (!result->save(document.json(), &error))
      return base::Status::error(std::move(error));
    return result->name();
  };
}

ResultRun processor_run(BenchmarkDriver* driver,
                        const DriverOptions* options,
                        ResultStore store,
                        std::function<double()> wall_clock,
                        std::function<void()> after_run) {
  ResultRun run;
  // driver and options are captured as raw pointers and must outlive the ResultRun.
  run.run = [driver, options]() -> RefPtr<Document> { return driver->run_benchmarks(options); };
  run.after_run = std::move(after_run);
  // Only the processor run sets a cancelled callback.
  run.cancelled = [driver] { return driver->is_canceled(); };
  run.record = [wall_clock = std::move(wall_clock)](const Document& document) {
    // The record's score is the document's own: the single-core score, 0
    // when that pass did not run.
    return benchmark_record(wall_clock(), document.score());
  };
  run.save = save_new_result(store, [](const Document& document) {
    return result_base_name(document.suggest_filename());
  });
  run.store = std::move(store);
  return run;
}

ResultRun thermal_run(ThermalDriver* driver,
                      ResultStore store,
                      double started_at,
                      std::function<void()> after_run) {
  ResultRun run;
  run.run = [driver]() -> RefPtr<Document> { return driver->run_thermal_test(); };
  run.after_run = std::move(after_run);
  // The thermal record and base name depend only on the start time, not on the document.
  run.record = [started_at](const Document&) { return endurance_record(started_at); };
  run.save = save_new_result(
      store, [started_at](const Document&) { return endurance_base_name(started_at); });
  run.store = std::move(store);
  return run;
}

ResultRun battery_run(BatteryDriver* driver,
                      GrowingResult* result,
                      std::function<void()> after_run) {
  ResultRun run;
  run.run = [driver]() -> RefPtr<Document> { return driver->run_battery_test(); };
  run.after_run = std::move(after_run);
  run.record = [result](const Document&) { return result->record(); };
  run.save = save_grown_result(result);
  // The store is taken from the growing result, so run_and_save looks up the saved name's paths
  // there.
  run.store = result->store();
  return run;
}
