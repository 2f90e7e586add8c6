/*
 * Tests run_and_save, which runs a ResultRun and folds how it ended into one RunOutcome: saved,
 * failed, cancelled, or not saved. The first test drives a ThermalDriver through FakeThermal's
 * fake clock and load, with a temporary folder per row, and checks the outcome, the after-run
 * callback and the files left on disk. The second builds a ResultRun by hand around a
 * GrowingResult, so that the final save lands under the name the first submit claimed.
 */
#include "corvalane/run_outcome.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvalane/document/growing_result.h"
#include "corvalane/document/thermal_document.h"
#include "corvalane/endurance_run.h"
#include "corvalane/thermal_driver.h"
#include "support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

using endurance::EnduranceLoad;
using endurance::EnduranceSources;

// The saved name, "1700000000", has no fractional part, while created_at keeps this exact value.
constexpr double kStartedAt = 1700000000.4;

// A thermal run on a fake clock whose load stops the driver after three
// passes, or whose load cannot be made.
struct FakeThermal {
  uint64_t now_ns = 0;
  int passes = 0;
  ThermalDriver* driver = nullptr;
  std::function<void()> make_load_fails;

  // Each pass advances the fake clock by 50 ms (50,000,000 ns). The third pass cancels the driver,
  // so the run ends without real waiting.
  class Load : public EnduranceLoad {
   public:
    explicit Load(FakeThermal* run) : run_(run) {}
    void run_pass() override {
      run_->now_ns += 50000000;
      if (++run_->passes == 3)
        run_->driver->cancel();
    }

   private:
    FakeThermal* run_;
  };

  EnduranceSources sources() {
    EnduranceSources sources;
    sources.clock = [this] { return now_ns; };
    // Sleeping moves the fake clock forward instead of blocking.
    sources.sleep_ms = [this](unsigned int ms) { now_ns += uint64_t{ms} * 1000000; };
    sources.make_load = [this] {
      // A set hook throws before the load exists, which is how the failure rows end the run.
      if (make_load_fails)
        make_load_fails();
      return std::unique_ptr<EnduranceLoad>(new Load(this));
    };
    sources.battery = [] { return platform::BatteryReading{}; };
    sources.frequencies = [] { return std::vector<uint64_t>{2400000000}; };
    sources.gather_sysinfo = false;
    return sources;
  }
};

// Lists only regular files, as paths relative to root. Sorting makes the comparison independent of
// directory iteration order, and an empty folder lists nothing.
std::vector<std::string> files_under(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      files.push_back(fs::relative(entry.path(), root).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// One value for every way a run ends: a document saved, a throw in the one
// failure wording, a cancel, and a save that failed with the document kept.
TEST(RunAndSaveTest, EveryEndIsOneOutcome) {
  struct Row {
    const char* name;
    std::function<void()> make_load_fails;
    bool cancelled;
    bool folder_blocked;  // a plain file where the kind's folder goes
    RunOutcome::Kind kind;
    const char* text;  // the failure, or what the save's status names
    std::vector<std::string> files;
  };
  const Row rows[] = {
      {"saved",
       nullptr,
       false,
       false,
       RunOutcome::Kind::kSaved,
       "",
       {"Thermal Benchmarks/1700000000.cv3", "Thermal Benchmarks/1700000000.cv3i"}},
      {"out of memory",
       [] { throw std::bad_alloc(); },
       false,
       false,
       RunOutcome::Kind::kFailed,
       "out of memory",
       {}},
      {"empty what()",
       [] { throw std::runtime_error(""); },
       false,
       false,
       RunOutcome::Kind::kFailed,
       "the run failed",
       {}},
      {"cancelled", nullptr, true, false, RunOutcome::Kind::kCancelled, "", {}},
      {"save fails",
       nullptr,
       false,
       true,
       RunOutcome::Kind::kNotSaved,
       "Thermal Benchmarks",
       {"Thermal Benchmarks"}},
  };
  for (const Row& row : rows) {
    test::ScopedTempDir root("run-outcome");
    const fs::path folder = root.path() / "Thermal Benchmarks";
    // A plain file at the folder's path makes the save fail, and it shows up as the one listed
    // "file".
    if (row.folder_blocked)
      std::ofstream(folder) << "not a folder";
    FakeThermal fake;
    fake.make_load_fails = row.make_load_fails;
    auto* delegate = new ThermalDelegate;
    RefPtr<ThermalDriver> driver = adopt_ref(new ThermalDriver(delegate, fake.sources()));
    delegate->release();  // the driver holds its own reference
    // The load needs the driver in order to cancel it on the third pass.
    fake.driver = driver.get();
    int after_run = 0;
    ResultRun run =
        thermal_run(driver.get(), ResultStore(folder.string()), kStartedAt, [&] { ++after_run; });
    // Replacing the cancelled check makes the run count as cancelled even though the load ran
    // normally.
    if (row.cancelled)
      run.cancelled = [] { return true; };

    const RunOutcome outcome = run_and_save(run);
    EXPECT_EQ(outcome.kind(), row.kind) << row.name;
    // The after-run callback fires exactly once, whichever way the run ends.
    EXPECT_EQ(after_run, 1) << row.name;
    EXPECT_EQ(files_under(root.path()), row.files) << row.name;
    switch (row.kind) {
      case RunOutcome::Kind::kSaved: {
        EXPECT_EQ(outcome.name(), "1700000000") << row.name;
        EXPECT_EQ(outcome.paths().record_path, (folder / "1700000000.cv3i").string()) << row.name;
        EXPECT_EQ(outcome.record().created_at, kStartedAt) << row.name;
        const base::StatusOr<StoredResult> stored = ResultStore(folder.string()).read("1700000000");
        ASSERT_TRUE(stored.ok()) << row.name << ": " << stored.status().message();
        ASSERT_NE(outcome.document(), nullptr) << row.name;
        EXPECT_EQ(stored->document_json, outcome.document()->json()) << row.name;
        EXPECT_EQ(static_cast<ThermalDocument*>(outcome.document())->results.size(), 0u)
            << row.name;
        break;
      }
      case RunOutcome::Kind::kNotSaved:
        ASSERT_NE(outcome.document(), nullptr) << row.name;
        EXPECT_FALSE(outcome.save_status().ok()) << row.name;
        // The failed save's message names the blocked folder.
        EXPECT_NE(outcome.save_status().message().find(folder.string()), std::string::npos)
            << row.name << ": " << outcome.save_status().message();
        EXPECT_EQ(outcome.name(), "") << row.name;
        break;
      case RunOutcome::Kind::kFailed:
        EXPECT_EQ(outcome.failure(), row.text) << row.name;
        EXPECT_EQ(outcome.document(), nullptr) << row.name;
        break;
      case RunOutcome::Kind::kCancelled:
        EXPECT_EQ(outcome.document(), nullptr) << row.name;
        break;
    }
  }
}

// A result saved while it grew ends in the pair its first save claimed:
// the last save replaces that pair's data and names it.
TEST(RunAndSaveTest, AGrownResultEndsInThePairItClaimed) {
  test::ScopedTempDir root("run-outcome-grown");
  const std::string folder = (root.path() / "Battery Benchmarks").string();
  const ResultStore store(folder);
  // A result of the same name saved before: the growing one takes " (2)".
  ASSERT_TRUE(store.save_new("1700000000", "{}", endurance_record(kStartedAt)).ok());
  GrowingResult result(store, "1700000000", endurance_record(kStartedAt));
  RefPtr<Document> first = adopt_ref(Document::create_by_type(kThermalDocument));
  // This first submit claims the " (2)" pair, since "1700000000" is already taken.
  result.submit(first->json());

  RefPtr<Document> last = adopt_ref(Document::create_by_type(kThermalDocument));
  // The run is assembled from parts: run returns the last document, record reports the growing
  // result's record, and save goes through save_grown_result.
  ResultRun run;
  run.run = [&] { return last; };
  run.record = [&](const Document&) { return result.record(); };
  run.save = save_grown_result(&result);
  run.store = result.store();
  const RunOutcome outcome = run_and_save(run);
  ASSERT_EQ(outcome.kind(), RunOutcome::Kind::kSaved) << outcome.save_status().message();
  EXPECT_EQ(outcome.name(), "1700000000 (2)");
  EXPECT_EQ(outcome.paths().data_path, folder + "/1700000000 (2).cv3");
  const base::StatusOr<StoredResult> stored = store.read("1700000000 (2)");
  ASSERT_TRUE(stored.ok()) << stored.status().message();
  // The stored data is the last document's JSON, replacing what the first submit wrote.
  EXPECT_EQ(stored->document_json, last->json());
}

}  // namespace
