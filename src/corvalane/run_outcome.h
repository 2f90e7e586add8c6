#ifndef CORVALANE_RUN_OUTCOME_H_
#define CORVALANE_RUN_OUTCOME_H_

#include <functional>
#include <string>

#include "base/ref_ptr.h"
#include "base/status.h"
#include "corvalane/document/document.h"
#include "corvalane/document/result_files.h"
#include "corvalane/document/result_store.h"

class BatteryDriver;
class BenchmarkDriver;
class GrowingResult;
class ThermalDriver;
struct DriverOptions;

// How a run ended, as one value that every front-end shows in the same
// words:
//   kSaved      the document, saved as the pair name() (paths());
//   kNotSaved   the document, kept in memory: save_status() says why the
//               save failed, and record() and the would-be name are what a
//               second try writes;
//   kFailed     no document: failure() says why in the user's words
//               ("out of memory");
//   kCancelled  no document and nothing saved (a processor run cancelled,
//               or distrusted by its timer check, whose delegate said why).
// A plain value; any thread.
class RunOutcome {
 public:
  enum class Kind { kSaved, kNotSaved, kFailed, kCancelled };

  static RunOutcome saved(RefPtr<Document> document,
                          ResultRecord record,
                          std::string name,
                          SavedResultPaths paths);
  static RunOutcome not_saved(RefPtr<Document> document, ResultRecord record, base::Status status);
  static RunOutcome failed(std::string failure);
  static RunOutcome cancelled();

  Kind kind() const { return kind_; }
  // Null when the run failed or was cancelled.
  Document* document() const { return document_.get(); }
  // The record the save wrote or tried; empty without a document.
  const ResultRecord& record() const { return record_; }
  // The pair's name and files; empty unless saved.
  const std::string& name() const { return name_; }
  const SavedResultPaths& paths() const { return paths_; }
  // Why the save failed; ok unless kNotSaved.
  const base::Status& save_status() const { return save_status_; }
  // Why the run failed; empty unless kFailed.
  const std::string& failure() const { return failure_; }

 private:
  explicit RunOutcome(Kind kind) : kind_(kind) {}

  Kind kind_;
  RefPtr<Document> document_;
  ResultRecord record_;
  std::string name_;
  SavedResultPaths paths_;
  base::Status save_status_;
  std::string failure_;
};

// One run for run_and_save(): what runs it and how its document is saved.
// The functions are called on the thread that calls run_and_save(), in this
// order: run, after_run, cancelled, record, save.
struct ResultRun {
  // Saves a document with its record: the pair's name in the store, or why
  // not.
  using Save =
      std::function<base::StatusOr<std::string>(Document& document, const ResultRecord& record)>;

  // Runs the driver: the document, or null when the run gave none. What it
  // throws is the run's failure.
  std::function<RefPtr<Document>()> run;
  // Called once `run` returned or threw, before anything is saved (a command
  // holds its signals back from here); may be empty.
  std::function<void()> after_run;
  // Asked after after_run: true drops the document unsaved, as cancelled.
  // Empty: never (an endurance run that is stopped ends with its result).
  std::function<bool()> cancelled;
  // The record the document is saved with, made once the run ended.
  std::function<ResultRecord(const Document&)> record;
  Save save;
  // The store `save` writes to, which names the saved pair's files.
  ResultStore store{std::string()};
};

// Runs `run` on the calling thread and ends it in one value: a throw
// becomes kFailed with endurance::failure_text's words (the one place a
// run's failure is put in words), no document or a cancel kCancelled, and a
// document is saved through `save` (kSaved, or kNotSaved with the save's
// status).
RunOutcome run_and_save(const ResultRun& run);

// The saves of the kinds: a new pair in `store` named `base_name` (never
// replacing another: "<base_name> (2)" when taken) ...
ResultRun::Save save_new_result(ResultStore store,
                                std::function<std::string(const Document&)> base_name);
// ... or the last save of a result saved while it grew: the writer is
// finished and the final document replaces the pair's data (or makes the
// pair when no save succeeded yet). `result` must outlive the call.
ResultRun::Save save_grown_result(GrowingResult* result);

// The runs of the three kinds, each with its driver run on the calling
// thread (the drivers, options and growing result must outlive the call);
// `after_run` as above.
//
// A processor run: a cancel of the driver, also one after it returned,
// drops the result; a finished one is saved in `store` named by its
// suggested file name, with benchmark_record() of `wall_clock()` (seconds
// since 1970) at the save.
ResultRun processor_run(BenchmarkDriver* driver,
                        const DriverOptions* options,
                        ResultStore store,
                        std::function<double()> wall_clock,
                        std::function<void()> after_run = {});
// A thermal run started at `started_at`: saved once it ended, as
// endurance_base_name(started_at) with endurance_record(started_at).
ResultRun thermal_run(ThermalDriver* driver,
                      ResultStore store,
                      double started_at,
                      std::function<void()> after_run = {});
// A battery run whose reports `result` saves while it grows; its end is
// result's last save.
ResultRun battery_run(BatteryDriver* driver,
                      GrowingResult* result,
                      std::function<void()> after_run = {});

#endif  // CORVALANE_RUN_OUTCOME_H_
