/*
 * Keeps one kind's results in one folder as pairs addressed by name, meaning the file name without
 * extension. Saves create pairs through save_result_pair() under a shared folder lock. Before a
 * save, tidy() removes temporary files left by processes that have died, and when it can lock the
 * folder exclusively it rebuilds records missing beside data files. Listing reads only record
 * names. Reading loads the record first and then the data file, so a data file without a record is
 * not a result.
 */
#include "corvalane/document/result_store.h"

#include <jansson.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>
#include <utility>

#include "base/ref_ptr.h"
#include "corvalane/document/document.h"
#include "platform/atomic_file.h"
#include "platform/process_info.h"
#include "platform/regular_file.h"
#include "platform/user_config.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRecordExtension = ".cv3i";
constexpr std::string_view kDataExtension = ".cv3";
// Whether a temporary file was meant for a file the store writes: a data
// file, a record, or the folder check before a run.
bool is_store_file(const std::string& name) {
  // ".write-check" is the target name of the check run before a long run.
  return name.ends_with(kDataExtension) || name.ends_with(kRecordExtension) ||
         name == ".write-check";
}

std::vector<std::string> folder_entries(const std::string& folder, std::error_code* code) {
  std::vector<std::string> files;
  // Stops at the first error, leaving *code set; callers drop the partial listing whenever *code
  // is set.
  for (fs::directory_iterator it(folder, *code), end; !*code && it != end; it.increment(*code))
    files.push_back(it->path().filename().string());
  return files;
}

using JsonPtr = std::unique_ptr<json_t, decltype(&json_decref)>;

bool less_ignoring_case(const std::string& a, const std::string& b) {
  // Characters are compared after tolower through unsigned char, so bytes above 127 do not reach
  // tolower as negative values.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

const char* result_kind_folder(ResultKind kind) {
  switch (kind) {
    case ResultKind::kProcessor:
      return kProcessorResultsFolder;
    case ResultKind::kBattery:
      return kBatteryResultsFolder;
    case ResultKind::kThermal:
      return kThermalResultsFolder;
  }
  // Any value outside the three enumerators falls back to the processor folder.
  return kProcessorResultsFolder;
}

// A missing title is written as null and a missing score leaves out the key. Keys keep the order
// Title, CreatedAt, Score, and 17 significant digits let CreatedAt read back as the same double.
// If json_dumps fails, the result is an empty string.
std::string result_record_json(const ResultRecord& record) {
  JsonPtr object(json_object(), &json_decref);
  json_object_set_new(
      object.get(), "Title",
      record.title ? json_stringn(record.title->data(), record.title->size()) : json_null());
  json_object_set_new(object.get(), "CreatedAt", json_real(record.created_at));
  if (record.score) {
    json_object_set_new(object.get(), "Score",
                        json_stringn(record.score->data(), record.score->size()));
  }
  std::unique_ptr<char, decltype(&free)> text(
      json_dumps(object.get(), JSON_PRESERVE_ORDER | JSON_REAL_PRECISION(17)), &free);
  return text ? std::string(text.get()) : std::string();
}

// Duplicate keys make the text invalid, and NUL is allowed inside strings, whose full length is
// then kept. Only a numeric CreatedAt is required; a Title or Score that is not a string is
// treated as absent.
std::optional<ResultRecord> parse_result_record(std::string_view text) {
  JsonPtr object(
      json_loadb(text.data(), text.size(), JSON_REJECT_DUPLICATES | JSON_ALLOW_NUL, nullptr),
      &json_decref);
  if (!object || !json_is_object(object.get()))
    return std::nullopt;
  const json_t* created_at = json_object_get(object.get(), "CreatedAt");
  if (!json_is_number(created_at))
    return std::nullopt;
  ResultRecord record;
  record.created_at = json_number_value(created_at);
  if (const json_t* title = json_object_get(object.get(), "Title"); json_is_string(title)) {
    record.title = std::string(json_string_value(title), json_string_length(title));
  }
  if (const json_t* score = json_object_get(object.get(), "Score"); json_is_string(score)) {
    record.score = std::string(json_string_value(score), json_string_length(score));
  }
  return record;
}

ResultRecord benchmark_record(double created_at, int score) {
  ResultRecord record;
  // Flooring keeps the title in the second the result was created: 1772528759.9 stays at 09:05,
  // with seconds not shown.
  record.title = benchmark_title(static_cast<std::time_t>(std::floor(created_at)));
  record.created_at = created_at;
  record.score = std::to_string(score);
  return record;
}

// No title and no score, so the record JSON carries a null Title and no Score key.
ResultRecord endurance_record(double started_at) {
  ResultRecord record;
  record.created_at = started_at;
  return record;
}

// Sorting ignores case and the reversal then gives descending order. For example, "a.cv3i",
// "b.cv3" and "B.cv3i" keep "B.cv3i" and then "a.cv3i". A bare ".cv3i" is dropped because its name
// would be empty.
std::vector<std::string> history_record_names(std::vector<std::string> names) {
  std::stable_sort(names.begin(), names.end(), less_ignoring_case);
  std::reverse(names.begin(), names.end());
  std::vector<std::string> kept;
  for (std::string& name : names) {
    if (name.size() > kRecordExtension.size() && name.ends_with(kRecordExtension))
      kept.push_back(std::move(name));
  }
  return kept;
}

ResultStore::ResultStore(std::string folder, NewFileWriter write)
    : folder_(std::move(folder)), write_(std::move(write)) {}

// The folder is the root joined with the kind's folder name, such as "<root>/Battery Benchmarks".
ResultStore::ResultStore(const std::string& root, ResultKind kind)
    : ResultStore(root + "/" + result_kind_folder(kind)) {}

// The name is not checked here; name_of() is the reverse direction and does check.
SavedResultPaths ResultStore::paths_of(const std::string& name) const {
  const std::string stem = folder_ + "/" + name;
  return SavedResultPaths{stem + ".cv3", stem + std::string(kRecordExtension)};
}

// "<folder>/Run (2).cv3i" gives "Run (2)". A path outside folder_, inside a subfolder, or with an
// empty name gives an empty string.
std::string ResultStore::name_of(const std::string& record_path) const {
  const std::string prefix = folder_ + "/";
  if (!record_path.starts_with(prefix) || !record_path.ends_with(kRecordExtension))
    return std::string();
  std::string name = record_path.substr(
      prefix.size(), record_path.size() - prefix.size() - kRecordExtension.size());
  if (name.empty() || name.find('/') != std::string::npos)
    return std::string();
  return name;
}

bool ResultStore::make_folder(std::string* error) const {
  std::error_code code;
  fs::create_directories(folder_, code);
  if (!code && fs::is_directory(folder_, code))
    return true;
  *error = "cannot create " + folder_ + ": " + (code ? code.message() : "not a folder");
  return false;
}

base::StatusOr<std::string> ResultStore::save_new(const std::string& base_name,
                                                  const std::string& document_json,
                                                  const ResultRecord& record) const {
  std::string error;
  if (!make_folder(&error))
    return base::Status::error(std::move(error));
  // Tidying first releases its exclusive lock before the shared one is taken, so a tidy in this
  // same call never blocks this save.
  tidy();
  const platform::FolderLock saving(folder_, platform::FolderLock::Mode::kShared);
  SavedResultPaths paths;
  if (!save_result_pair(folder_, base_name, document_json, result_record_json(record), &paths,
                        &error, write_)) {
    return base::Status::error(std::move(error));
  }
  // The name the pair actually got, which may carry a suffix such as " (2)".
  return name_of(paths.record_path);
}

base::Status ResultStore::overwrite(const std::string& name,
                                    const std::string& document_json,
                                    const ResultRecord& record) const {
  std::string error;
  if (!make_folder(&error))
    return base::Status::error(std::move(error));
  // Both files are replaced atomically, so a crash between the writes leaves new data beside the
  // old record.
  tidy();
  const platform::FolderLock saving(folder_, platform::FolderLock::Mode::kShared);
  const SavedResultPaths paths = paths_of(name);
  // The data file first: a record never names data older than itself.
  if (!platform::write_file_atomically(paths.data_path, document_json, &error) ||
      !platform::write_file_atomically(paths.record_path, result_record_json(record), &error)) {
    return base::Status::error(std::move(error));
  }
  return base::Status();
}

base::Status ResultStore::replace_document(const std::string& name,
                                           const std::string& document_json,
                                           const ResultRecord& record) const {
  std::string error;
  if (!make_folder(&error))
    return base::Status::error(std::move(error));
  const platform::FolderLock saving(folder_, platform::FolderLock::Mode::kShared);
  // No tidy() here, unlike the other writers.
  const SavedResultPaths paths = paths_of(name);
  if (!platform::write_file_atomically(paths.data_path, document_json, &error))
    return base::Status::error(std::move(error));
  std::error_code code;
  // symlink_status makes even a dangling link count as an existing record, so it is left
  // untouched.
  if (fs::exists(fs::symlink_status(paths.record_path, code)))
    return base::Status();
  // Never over a record that came meanwhile: it may carry a new title.
  if (write_(paths.record_path, result_record_json(record), &error) ==
      platform::NewFileResult::kFailed) {
    return base::Status::error(std::move(error));
  }
  return base::Status();
}

base::Status ResultStore::update(const std::string& name, const std::string& document_json) const {
  // Reading the record first makes a result that has no record fail as gone before any data is
  // written. The record itself stays as it was.
  const base::StatusOr<ResultRecord> record = read_record(name);
  if (!record.ok())
    return record.status();
  std::string error;
  if (!platform::write_file_atomically(paths_of(name).data_path, document_json, &error))
    return base::Status::error(std::move(error));
  return base::Status();
}

base::Status ResultStore::rename(const std::string& name,
                                 const std::optional<std::string>& title) const {
  base::StatusOr<ResultRecord> record = read_record(name);
  if (!record.ok())
    return record.status();
  // std::nullopt clears the title, which is then written as null. The data file is not touched.
  record->title = title;
  std::string error;
  if (!platform::write_file_atomically(paths_of(name).record_path, result_record_json(*record),
                                       &error)) {
    return base::Status::error(std::move(error));
  }
  return base::Status();
}

base::Status ResultStore::remove(const std::string& name) const {
  // Between the two removals the data file has no record; tidy() must not
  // take it for one a killed save left.
  const platform::FolderLock removing(folder_, platform::FolderLock::Mode::kShared);
  const SavedResultPaths paths = paths_of(name);
  base::Status removed;
  // The record goes first so the result leaves the listing before its data. Both removals are
  // attempted, and when both fail the data file's error is the one returned.
  for (const std::string* path : {&paths.record_path, &paths.data_path}) {
    // An empty folder named like a record goes too: it is listed, and would
    // otherwise stay listed for good.
    std::error_code code;
    // A path that does not exist is no error here, so removing a half-gone result succeeds.
    std::filesystem::remove(*path, code);
    if (code)
      removed = base::Status::error("cannot remove " + *path + ": " + code.message());
  }
  return removed;
}

// Temporary files of store targets whose process has died are removed even without the lock.
// Missing records are rebuilt only when the exclusive lock is held, since then no save or removal
// is midway.
void ResultStore::tidy() const {
  // Taken before the folder is read, so no save is half done in what it
  // shows.
  const platform::FolderLock tidying(folder_, platform::FolderLock::Mode::kExclusiveIfFree);
  std::error_code code;
  const std::vector<std::string> files = folder_entries(folder_, &code);
  if (code)
    return;
  for (const std::string& file : files) {
    const std::optional<platform::TemporaryFileName> temporary =
        platform::parse_temporary_file_name(file);
    if (!temporary || !is_store_file(temporary->target) ||
        platform::process_is_running(temporary->pid)) {
      continue;
    }
    const std::string path = folder_ + "/" + file;
    // Only regular files are removed; a link or folder with a temporary name stays.
    if (fs::is_regular_file(fs::symlink_status(path, code)))
      (void)platform::remove_file(path);
  }
  if (!tidying.held())
    return;
  const std::set<std::string> present(files.begin(), files.end());
  for (const std::string& file : files) {
    // Covers only "<name>.cv3" with a non-empty name; ".cv3i" records do not end in ".cv3" and are
    // skipped.
    if (file.size() <= kDataExtension.size() || !file.ends_with(kDataExtension))
      continue;
    const std::string name = file.substr(0, file.size() - kDataExtension.size());
    if (present.contains(name + std::string(kRecordExtension)))
      continue;
    const std::optional<ResultRecord> record = recovered_record(name);
    if (!record)
      continue;
    std::string error;
    (void)write_(paths_of(name).record_path, result_record_json(*record), &error);
  }
}

std::optional<ResultRecord> ResultStore::recovered_record(const std::string& name) const {
  const std::string path = paths_of(name).data_path;
  std::string text;
  std::string problem;
  if (!platform::read_regular_file(path, kMaxResultFileBytes, &text, &problem))
    return std::nullopt;
  std::error_code code;
  // The modification time stands in for the creation time; it is converted to system clock seconds
  // below.
  const fs::file_time_type modified = fs::last_write_time(path, code);
  if (code)
    return std::nullopt;
  // adopt_ref takes over the initial count from create(), which gives null for text that is not a
  // document.
  const RefPtr<Document> document = adopt_ref(Document::create(text));
  if (document == nullptr)
    return std::nullopt;
  const double created_at =
      std::chrono::duration<double>(std::chrono::file_clock::to_sys(modified).time_since_epoch())
          .count();
  switch (document->type) {
    case kBenchmarkDocument:
      return benchmark_record(created_at, document->score());
    case kBatteryDocument:
    case kThermalDocument:
      return endurance_record(created_at);
    default:
      // No save makes a pair of any other kind.
      return std::nullopt;
  }
}

base::StatusOr<std::vector<std::string>> ResultStore::list() const {
  std::error_code code;
  std::vector<std::string> files = folder_entries(folder_, &code);
  if (code)
    return base::Status::error("cannot list " + folder_ + ": " + code.message());
  // history_record_names() has already dropped names that do not end in ".cv3i", so each name here
  // can lose its five-character extension: "x.cv3i" becomes "x".
  std::vector<std::string> names = history_record_names(std::move(files));
  for (std::string& name : names)
    name.resize(name.size() - kRecordExtension.size());
  return names;
}

base::StatusOr<ResultRecord> ResultStore::read_record(const std::string& name) const {
  const std::string path = paths_of(name).record_path;
  std::string text;
  bool missing = false;
  std::string reason;
  if (!platform::read_regular_file(path, kMaxResultRecordBytes, &text, &reason, &missing))
    return base::Status::error(missing ? "the result " + name + " is gone" : path + " " + reason);
  std::optional<ResultRecord> parsed = parse_result_record(text);
  if (!parsed)
    return base::Status::error(path + " is not a result record");
  return std::move(*parsed);
}

base::StatusOr<StoredResult> ResultStore::read(const std::string& name) const {
  // The record is read first, so a data file without a record reads as gone, and a record without
  // data fails below with the data path.
  base::StatusOr<ResultRecord> record = read_record(name);
  if (!record.ok())
    return record.status();
  StoredResult stored{std::move(*record), std::string()};
  const std::string path = paths_of(name).data_path;
  std::string reason;
  if (!platform::read_regular_file(path, kMaxResultFileBytes, &stored.document_json, &reason))
    return base::Status::error(path + " " + reason);
  return stored;
}
