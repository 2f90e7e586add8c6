/*
 * Names, places and writes saved results. Titles and base names are derived from times and
 * suggested file names. prepare_results_folder() finds or creates the folder for one kind and
 * checks that it can be written before a run. save_result_pair() then claims the first free name
 * by creating new files, never replacing existing ones, and removes the data file again if its
 * record cannot follow.
 */
#include "corvalane/document/result_files.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "base/string_util.h"
#include "platform/paths.h"
#include "platform/signals.h"

const char kProcessorResultsFolder[] = "Processor Benchmarks";
const char kBatteryResultsFolder[] = "Battery Benchmarks";
const char kThermalResultsFolder[] = "Thermal Benchmarks";

// tm_mday is printed with to_string so the day has no padding, and strftime supplies the rest: 5
// March 2015 09:07 gives "5" + " Mar 2015 09:07".
std::string result_date_text(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  // %b follows the process locale, which is the C locale here.
  char rest[64];
  std::strftime(rest, sizeof(rest), " %b %Y %H:%M", &local);
  return std::to_string(local.tm_mday) + rest;
}

std::string benchmark_title(std::time_t created_at) {
  return "Benchmark on " + result_date_text(created_at);
}

// Only one trailing ".cv3" is removed: "i7/9700.cv3" gives "i7_9700", and "a.cv3.cv3" gives
// "a.cv3".
std::string result_base_name(const std::string& suggested_filename) {
  std::string name = suggested_filename;
  constexpr std::string_view kExtension = ".cv3";
  if (name.ends_with(kExtension))
    name.resize(name.size() - kExtension.size());
  for (char& c : name) {
    if (c == '/' || c == '\0')
      c = '_';
  }
  // A name that is all blanks, or empty once the extension is gone, returns an empty string.
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos)
    return {};
  // Trims blanks at both ends only: "  Mac Pro  " gives "Mac Pro".
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

std::string endurance_base_name(double started_at) {
  return string_format("%0.0f", started_at);
}

namespace {

// Creates `folder` and what is missing above it; false with *error naming it.
bool create_folder(const std::filesystem::path& folder, std::string* error) {
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  // The is_directory check catches an existing path that is not a folder, and the message then
  // says "not a folder".
  if (code || !std::filesystem::is_directory(folder, code)) {
    *error = "cannot create " + folder.string() + ": " +
             (code ? code.message() : std::string("not a folder"));
    return false;
  }
  return true;
}

}  // namespace

bool prepare_results_folder(const std::string& output_directory,
                            const char* kind_folder,
                            std::string* folder,
                            std::string* error) {
  std::string root = output_directory;
  if (root.empty()) {
    // Consulted only when no output directory was given.
    const std::optional<std::string> data = platform::application_support_directory();
    if (!data) {
      *error = "no results folder: set HOME or XDG_DATA_HOME, or give --output";
      return false;
    }
    root = *data;
  }
  *folder = root + "/" + kind_folder;
  // Found now rather than after the whole run.
  platform::DeferredSignals hold_signals;
  std::string reason;
  // Only the folder this run saves in: another kind's folder that cannot be
  // made is no reason to refuse this run.
  if (!create_folder(root, &reason) || !create_folder(*folder, &reason) ||
      !check_result_folder(*folder, &reason)) {
    *error = "cannot save results in " + *folder + ": " + reason;
    return false;
  }
  return true;
}

bool create_result_folders(const std::string& root, std::string* error) {
  // Stops at the first folder that cannot be made; folders made before it stay.
  for (const char* kind : {kProcessorResultsFolder, kBatteryResultsFolder, kThermalResultsFolder}) {
    if (!create_folder(std::filesystem::path(root) / kind, error))
      return false;
  }
  return true;
}

bool save_result_pair(const std::string& folder,
                      const std::string& base_name,
                      const std::string& document_json,
                      const std::string& record_json,
                      SavedResultPaths* paths,
                      std::string* error,
                      const NewFileWriter& write) {
  using platform::NewFileResult;
  constexpr int kMaxSuffix = 1000;
  // Tries n = 1 with no suffix, then "name (2)" up to "name (1000)".
  for (int n = 1; n <= kMaxSuffix; ++n) {
    const std::string stem =
        folder + "/" + base_name + (n == 1 ? std::string() : " (" + std::to_string(n) + ")");
    const std::string data_path = stem + ".cv3";
    const std::string record_path = stem + ".cv3i";
    const NewFileResult data = write(data_path, document_json, error);
    // A taken data name moves straight on to the next suffix.
    if (data == NewFileResult::kExists)
      continue;
    if (data == NewFileResult::kFailed)
      return false;
    // The data file now exists under this stem, so the record must be claimed under the same stem
    // or the data file undone.
    const NewFileResult record = write(record_path, record_json, error);
    if (record == NewFileResult::kCreated) {
      paths->data_path = data_path;
      paths->record_path = record_path;
      return true;
    }
    // If the data file cannot be removed, an existing record gets its own message, while a failed
    // write keeps the writer's message. Either way the note about the leftover file is appended.
    if (!platform::remove_file(data_path)) {
      if (record == NewFileResult::kExists)
        *error = "the record " + record_path + " exists";
      *error += ", and " + data_path + " could not be removed again";
      return false;
    }
    // A failed record write ends the save with the writer's error, whereas a taken record name
    // lets the loop try the next suffix.
    if (record == NewFileResult::kFailed)
      return false;
    // A record without its data file holds this name; the next one is free.
  }
  *error = "every name from \"" + base_name + "\" to \"" + base_name + " (" +
           std::to_string(kMaxSuffix) + ")\" is taken in " + folder;
  return false;
}

bool check_result_folder(const std::string& folder, std::string* error) {
  return platform::check_folder_writable(folder, error);
}
