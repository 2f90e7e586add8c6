/*
 * Names and writes a saved result as a pair of files: a .cv3 data file with the document JSON and
 * a .cv3i record with title, creation time and score. create_result_folders makes the three kind
 * folders under a root. The caller then passes one folder, a base name from result_base_name and a
 * record from result_record_json to save_result_pair.
 */
#include "cli/result_files.h"

#include <jansson.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/atomic_file.h"

const char kProcessorResultsFolder[] = "Processor Benchmarks";
const char kBatteryResultsFolder[] = "Battery Benchmarks";
const char kThermalResultsFolder[] = "Thermal Benchmarks";

std::string benchmark_title(std::time_t created_at) {
  std::tm local{};
  localtime_r(&created_at, &local);
  // %b follows the process locale, which is the C locale here.
  char rest[64];
  std::strftime(rest, sizeof(rest), " %b %Y %H:%M", &local);
  // The day comes from std::to_string rather than strftime, so it has no leading zero: the 5th of
  // a month reads "Benchmark on 5 Mar ..." rather than "05".
  return "Benchmark on " + std::to_string(local.tm_mday) + rest;
}

std::string result_base_name(const std::string& suggested_filename) {
  std::string name = suggested_filename;
  constexpr std::string_view kExtension = ".cv3";
  // Only one trailing ".cv3" is dropped, so "x.cv3.cv3" becomes "x.cv3". Each slash or NUL then
  // becomes "_", so the name stays a single path component.
  if (name.ends_with(kExtension)) name.resize(name.size() - kExtension.size());
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  return name;
}

std::string result_record_json(const std::string& title, double created_at,
                               const std::string& score) {
  std::unique_ptr<json_t, decltype(&json_decref)> record(json_object(), &json_decref);
  json_object_set_new(record.get(), "Title", json_stringn(title.data(), title.size()));
  json_object_set_new(record.get(), "CreatedAt", json_real(created_at));
  json_object_set_new(record.get(), "Score", json_stringn(score.data(), score.size()));
  // Preserving order keeps Title, CreatedAt and Score as they were inserted, and 17 significant
  // digits let the double read back unchanged. A failed dump returns an empty string.
  std::unique_ptr<char, decltype(&free)> text(
      json_dumps(record.get(), JSON_PRESERVE_ORDER | JSON_REAL_PRECISION(17)), &free);
  return text ? std::string(text.get()) : std::string();
}

bool create_result_folders(const std::string& root, std::string* error) {
  namespace fs = std::filesystem;
  for (const char* kind : {kProcessorResultsFolder, kBatteryResultsFolder, kThermalResultsFolder}) {
    const fs::path folder = fs::path(root) / kind;
    std::error_code code;
    fs::create_directories(folder, code);
    // The is_directory check also refuses a path that already exists as a file; when no system
    // code explains the failure, the message says "not a folder". The first failure stops the loop
    // and leaves the folders made before it in place.
    if (code || !fs::is_directory(folder, code)) {
      *error = "cannot create " + folder.string() + ": " +
               (code ? code.message() : std::string("not a folder"));
      return false;
    }
  }
  return true;
}

bool save_result_pair(const std::string& folder, const std::string& base_name,
                      const std::string& document_json, const std::string& record_json,
                      SavedResultPaths* paths, std::string* error) {
  const std::string stem = folder + "/" + base_name;
  // Both paths are filled in before writing, so the caller sees the intended names even when a
  // write fails. The record is written only after the data file has succeeded.
  paths->data_path = stem + ".cv3";
  paths->record_path = stem + ".cv3i";
  if (!platform::write_file_atomically(paths->data_path, document_json, error)) return false;
  return platform::write_file_atomically(paths->record_path, record_json, error);
}
