#ifndef CORVALANE_DOCUMENT_RESULT_STORE_H_
#define CORVALANE_DOCUMENT_RESULT_STORE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "corvalane/document/result_files.h"

// The caps on what a saved result's files may hold: a result is a few hundred
// kilobytes (the cloud client's JSON reader stops at the same size) and a
// record one line, so anything larger is not one of ours.
constexpr size_t kMaxResultFileBytes = size_t{64} << 20;
constexpr size_t kMaxResultRecordBytes = size_t{64} << 10;

// The kinds of saved results, each with a folder of its own.
enum class ResultKind { kProcessor, kBattery, kThermal };

// "Processor Benchmarks", "Battery Benchmarks", "Thermal Benchmarks".
const char* result_kind_folder(ResultKind kind);

// A result's record: what the history lists without reading the document.
struct ResultRecord {
  std::optional<std::string> title;  // none for a new battery or thermal result
  double created_at = 0.0;           // seconds since 1970
  std::optional<std::string> score;  // processor results only
};

// A saved result as read back: its record and its document's JSON.
struct StoredResult {
  ResultRecord record;
  std::string document_json;
};

// The record's one line of JSON: the title (null when there is none), the
// creation time and, where there is one, the score:
//   {"Title": "Benchmark on 3 Mar 2026 09:05", "CreatedAt": 1772528700.25, "Score": "1520"}
//   {"Title": null, "CreatedAt": 1700000000.4}
std::string result_record_json(const ResultRecord& record);

// Reads a record. Records written before every save went through
// result_record_json may leave the title out; that reads as no title. Empty
// when `text` is no JSON object or its creation time is no number.
std::optional<ResultRecord> parse_result_record(std::string_view text);

// The record of a processor result finished at `created_at`: titled
// "Benchmark on <date>" with the local time of that second, with its score.
ResultRecord benchmark_record(double created_at, int score);

// The record of a battery or thermal result started at `started_at`: no
// title yet, no score.
ResultRecord endurance_record(double started_at);

// The saved results of one kind: the pairs "<name>.cv3" and "<name>.cv3i" in
// one folder (see result_files.h). A pair is named by `name`, the file name
// without extension; a name never holds a "/" and is never taken from
// outside without being matched against list() first.
//
// Every operation goes to the disk; the object holds no state but the folder,
// so any thread may use it, and two objects for one folder agree.
class ResultStore {
 public:
  explicit ResultStore(std::string folder, NewFileWriter write = platform::write_new_file);
  // The store of `kind` under `root`, the folder of the kinds' folders.
  ResultStore(const std::string& root, ResultKind kind);

  const std::string& folder() const { return folder_; }
  SavedResultPaths paths_of(const std::string& name) const;
  // The pair name of a record path in this folder ("/f/x.cv3i" -> "x"); empty
  // for any other path.
  std::string name_of(const std::string& record_path) const;

  // Every save makes the folder (and the folder above it) again when it is
  // gone, as a user tidying the data folder during a long run leaves it;
  // only when that fails does the save fail, naming the folder and why.

  // Saves a new result as `base_name`, or "<base_name> (2)" and so on when
  // that is taken: nothing is ever replaced. Gives the name used. The
  // folder is tidied first (see tidy()).
  base::StatusOr<std::string> save_new(const std::string& base_name,
                                       const std::string& document_json,
                                       const ResultRecord& record) const;
  // Replaces the pair `name` atomically, the data file first. A pair that is
  // gone is written again: callers that must not do so use update(). The
  // folder is tidied first.
  base::Status overwrite(const std::string& name,
                         const std::string& document_json,
                         const ResultRecord& record) const;
  // Replaces the document of the pair `name` atomically, keeping its record
  // as it is now; a record that is gone (its folder removed meanwhile) is
  // written again as `record`. A growing result's later saves.
  base::Status replace_document(const std::string& name,
                                const std::string& document_json,
                                const ResultRecord& record) const;
  // Rewrites the document of the pair `name`, keeping its record as it is
  // now, only while the pair exists; a failure when it is gone.
  base::Status update(const std::string& name, const std::string& document_json) const;
  // Changes the title in the record of `name`; the data file stays.
  base::Status rename(const std::string& name, const std::optional<std::string>& title) const;
  // Removes both files of `name`, the record first so the pair leaves the
  // list at once. A failure when either is left.
  base::Status remove(const std::string& name) const;

  // Clears what a process killed while saving left in the folder:
  // - temporary files ("<name>.cv3.tmp.<pid>.<n>", see atomic_file.h) whose
  //   process is gone; those of running processes stay;
  // - a data file whose record was never written (the data file comes
  //   first): when it holds a whole benchmark, battery or thermal document,
  //   the record a new save of it would have gets written, created at the
  //   data file's modification time, so the history lists it. A data file
  //   that does not read as one stays as it is, unlisted.
  // Done only while no save is under way in the folder (see
  // platform::FolderLock); what cannot be done is left for the next time.
  void tidy() const;

  // The names of the pairs whose record exists, in the history's order:
  // sorted without regard to letter case, Z to A (battery results newest
  // first). A failure when the folder cannot be read.
  base::StatusOr<std::vector<std::string>> list() const;
  // The record of `name`.
  base::StatusOr<ResultRecord> read_record(const std::string& name) const;
  // The record and the document's JSON of `name`.
  base::StatusOr<StoredResult> read(const std::string& name) const;

 private:
  // Makes the folder and its parents where they are missing.
  [[nodiscard]] bool make_folder(std::string* error) const;
  // The record a new save of the data file `name` would have written, or
  // none when the file is no whole result document.
  std::optional<ResultRecord> recovered_record(const std::string& name) const;

  std::string folder_;
  NewFileWriter write_;
};

// The history's order of a folder's file names (see ResultStore::list): the
// names ending in ".cv3i", case-sensitive.
std::vector<std::string> history_record_names(std::vector<std::string> names);

#endif  // CORVALANE_DOCUMENT_RESULT_STORE_H_
