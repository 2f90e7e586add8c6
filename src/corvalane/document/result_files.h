#ifndef CORVALANE_DOCUMENT_RESULT_FILES_H_
#define CORVALANE_DOCUMENT_RESULT_FILES_H_

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"

// A saved result is a pair of files side by side in the folder of its kind:
// the data file "<name>.cv3", the result document's JSON, and the record
// "<name>.cv3i", a one-line JSON object with the title, the creation time and
// (for processor results) the overall score, enough to list results without
// reading the documents:
//   {"Title": "Benchmark on 3 Mar 2026 09:05", "CreatedAt": 1772528700.25, "Score": "1520"}
//   {"Title": null, "CreatedAt": 1700000000.4}
// The record is written by result_record_json and read by parse_result_record
// (result_store.h).
// The data file is written first, so a record never points at a missing or
// partial data file. A save never replaces an existing result: a taken name
// gets a distinguishing suffix, " (2)", " (3)", ..., claimed atomically.

extern const char kProcessorResultsFolder[];  // "Processor Benchmarks"
extern const char kBatteryResultsFolder[];    // "Battery Benchmarks"
extern const char kThermalResultsFolder[];    // "Thermal Benchmarks"

// The local time as day without leading zero, abbreviated month, four-digit
// year, 24-hour time: "5 Mar 2015 09:07".
std::string result_date_text(std::time_t when);

// "Benchmark on " and the local time as day without leading zero,
// abbreviated month, four-digit year, 24-hour time: "Benchmark on 3 Mar 2026
// 09:05".
std::string benchmark_title(std::time_t created_at);

// The base name of a processor result's pair: the document's suggested file
// name without its ".cv3", with every "/" and NUL replaced by "_" (the model
// in it comes from the machine and must not reach another folder). Blanks and
// colons stay.
std::string result_base_name(const std::string& suggested_filename);

// The base name of a battery or thermal result's pair: the start of its run
// in seconds since 1970, rounded to a whole number ("%0.0f"): 1700000000.4
// gives "1700000000", 1700000000.6 gives "1700000001".
std::string endurance_base_name(double started_at);

// The folder of one kind's results, `kind_folder` under `output_directory`
// or, when that is empty, under the user's data directory for the program;
// the root and the kind's folder (no other) are created and the kind's folder
// is checked for writing, with the terminating signals held back meanwhile (call
// it while no other thread runs). False with *error saying what is wrong
// ("no results folder: ...", "cannot save results in ...").
[[nodiscard]] bool prepare_results_folder(const std::string& output_directory,
                                          const char* kind_folder,
                                          std::string* folder,
                                          std::string* error);

// Creates `root` and its three result folders where they are missing.
// Returns false with *error naming the folder and the reason.
[[nodiscard]] bool create_result_folders(const std::string& root, std::string* error);

struct SavedResultPaths {
  std::string data_path;    // <folder>/<base_name>.cv3
  std::string record_path;  // <folder>/<base_name>.cv3i
};

// Creates one new file without replacing anything (platform::write_new_file
// in the program; tests fail it on purpose).
using NewFileWriter =
    std::function<platform::NewFileResult(const std::string&, std::string_view, std::string*)>;

// Writes the pair as "<base_name>.cv3" and "<base_name>.cv3i", or, when either
// name is taken, as "<base_name> (2)" and so on: the data file first, then the
// record. When the record cannot be written the data file is removed again,
// so a failed save leaves neither file. Returns false with *error set.
[[nodiscard]] bool save_result_pair(const std::string& folder,
                                    const std::string& base_name,
                                    const std::string& document_json,
                                    const std::string& record_json,
                                    SavedResultPaths* paths,
                                    std::string* error,
                                    const NewFileWriter& write = platform::write_new_file);

// Checks before a long run that a result can be saved in `folder` (a file
// created and removed). False with *error naming the temporary file's path.
[[nodiscard]] bool check_result_folder(const std::string& folder, std::string* error);

#endif  // CORVALANE_DOCUMENT_RESULT_FILES_H_
