/*
 * Maps a result between its in-memory Document and the record and data file pair that a
 * ResultStore keeps in the folder holding file_path_. The store and the pair's name both come from
 * file_path_, so save(), rename(), record_upload(), read() and read_record() all go through
 * store() and result_name(), and most of them touch no file when that name is empty. read() keeps
 * the loaded JSON as text under lock_, and document() parses it on first use, so a loaded result
 * appears only when document() is called after read(). The subclasses only choose where a new
 * result's package goes and what extra its record carries.
 */
#include "app/file_pair/vx_document.h"

#include <cmath>
#include <cstdio>

#include "base/logging.h"
#include "corvalane/document/benchmark_document.h"
#include "corvalane/document/browser_node.h"
#include "corvalane/document/result_files.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace app {

namespace {

constexpr std::string_view kPackageExtension = ".cv3i";
constexpr std::string_view kDataExtension = ".cv3";

// Gives <root>/<folder>, or empty when results_root() is empty; callers pass that emptiness on, so
// the object ends up with no place on disk.
std::string folder_path(const char* folder) {
  const std::string root = VXDocument::results_root();
  return root.empty() ? std::string() : root + "/" + folder;
}

// A battery or thermal package: named by the start of its run.
std::string timestamp_package_path(const char* folder, double now) {
  // Builds <root>/<folder>/<base>.cv3i, with the base from timestamp_base_name; an empty folder
  // path gives an empty package path.
  const std::string path = folder_path(folder);
  return path.empty() ? std::string()
                      : path + "/" + timestamp_base_name(now) + std::string(kPackageExtension);
}

}  // namespace

std::string timestamp_base_name(double seconds) {
  // Forwards to endurance_base_name, so battery and thermal pairs share that one naming rule.
  return endurance_base_name(seconds);
}

VXDocument::VXDocument(std::string file_path) : file_path_(std::move(file_path)) {}

VXDocument::~VXDocument() = default;

std::string VXDocument::results_root() {
  // Empty when the platform reports no application support directory; every new-result path built
  // from it is then empty too.
  return platform::application_support_directory().value_or(std::string());
}

std::string VXDocument::data_file_path() const {
  if (file_path_.empty())
    return std::string();
  std::string path = file_path_;
  // Only a trailing .cv3i is swapped: "/r/1.cv3i" gives "/r/1.cv3", while "/r/1.x" gives
  // "/r/1.x.cv3".
  if (path.ends_with(kPackageExtension))
    path.resize(path.size() - kPackageExtension.size());
  return path + std::string(kDataExtension);
}

Document* VXDocument::document() {
  std::lock_guard<std::mutex> hold(lock_);
  // Any parse attempt clears has_data_, so a text that makes no document is not parsed again, and
  // document() stays null until the next read().
  if (document_ == nullptr && has_data_) {
    document_ = adopt_ref(Document::create(document_data_));
    document_data_.clear();
    // clear() alone keeps the buffer's capacity; shrink_to_fit releases it, so the JSON text is
    // not held beside the parsed document.
    document_data_.shrink_to_fit();
    has_data_ = false;
  }
  return document_.get();
}

void VXDocument::set_document(Document* document) {
  std::lock_guard<std::mutex> hold(lock_);
  // The RefPtr is constructed here rather than adopted, so the caller's own reference stays with
  // the caller.
  document_ = RefPtr<Document>(document);
}

std::string VXDocument::document_data() const {
  std::lock_guard<std::mutex> hold(lock_);
  return document_data_;
}

std::string VXDocument::result_html_string(HTMLType layout) {
  // Each accessor below goes through document(), which may parse the loaded JSON on first use, and
  // gives empty text when there is no document.
  Document* result = document();
  return result != nullptr ? result->html(layout) : std::string();
}

std::string VXDocument::email_summary() {
  Document* result = document();
  return result != nullptr ? result->email_summary() : std::string();
}

std::string VXDocument::file_data() {
  Document* result = document();
  return result != nullptr ? result->json() : std::string();
}

std::string VXDocument::suggest_filename() {
  Document* result = document();
  return result != nullptr ? result->suggest_filename() : std::string();
}

std::string VXDocument::model() {
  Document* result = document();
  return result != nullptr ? result->find_metric(SystemMetricType::model) : std::string();
}

ResultRecord VXDocument::record() const {
  ResultRecord record;
  record.title = title_;
  record.created_at = created_at_;
  return record;
}

void VXDocument::load_record(const ResultRecord& record) {
  title_ = record.title;
  created_at_ = record.created_at;
}

ResultStore VXDocument::store() const {
  // The folder is everything before the last slash: "/r/B/1.cv3i" gives the store "/r/B"; a path
  // with no slash uses ".".
  const size_t slash = file_path_.rfind('/');
  return ResultStore(slash == std::string::npos ? std::string(".") : file_path_.substr(0, slash));
}

std::string VXDocument::result_name() const {
  return store().name_of(file_path_);
}

bool VXDocument::save(SaveOperation operation, std::string* error) {
  Document* result = document();
  if (result == nullptr) {
    *error = "there is no result to save";
    return false;
  }
  // Both branches write result->json() with record(), so a subclass's record() override, such as
  // the benchmark score, is what gets saved.
  const ResultStore folder = store();
  const std::string name = result_name();
  if (name.empty()) {
    *error = "the result has no place to be saved";
    return false;
  }
  base::Status saved;
  // Overwriting writes under the current name. Creating lets the store pick the name and then
  // points file_path_ at the saved record, so later renames, reads and saves use the new pair.
  if (operation == SaveOperation::kForOverwriting) {
    saved = folder.overwrite(name, result->json(), record());
  } else {
    const base::StatusOr<std::string> saved_as = folder.save_new(name, result->json(), record());
    if (saved_as.ok())
      file_path_ = folder.paths_of(*saved_as).record_path;
    else
      saved = saved_as.status();
  }
  if (saved.ok())
    return true;
  *error = saved.message();
  // On a failed create, file_path_ was not changed, so the log names the data file of the path
  // first asked for.
  CV_LOG(kError) << "Error writing data to URL:" << data_file_path() << " " << *error;
  return false;
}

bool VXDocument::rename(const std::string& title, std::string* error) {
  // The title changes in memory even when there is no pair or the store write below fails.
  title_ = title;
  const std::string name = result_name();
  if (name.empty())
    return true;
  const base::Status renamed = store().rename(name, title_);
  if (!renamed.ok())
    *error = renamed.message();
  return renamed.ok();
}

bool VXDocument::record_upload(const std::string& url,
                               const std::string& claim_url,
                               std::string* error) {
  Document* result = document();
  if (result == nullptr) {
    *error = "no document";
    return false;
  }
  auto* node = new BrowserNode();
  node->url = url;
  node->claim_url = claim_url;
  // The browser node is set inside a begin_update() and end_update() pair on the document.
  result->begin_update();
  result->set_browser(node);
  result->end_update();
  const std::string name = result_name();
  if (name.empty())
    return true;
  const ResultStore folder = store();
  // The record is read back first. If that read fails, the pair is taken as deleted: the addresses
  // stay only in memory, and the call still returns true.
  const base::StatusOr<ResultRecord> now = folder.read_record(name);
  if (!now.ok()) {
    CV_LOG(kInfo) << "The uploaded result is gone; its addresses are not saved: "
                  << now.status().message();
    return true;
  }
  // The title as it is now, so a later save from here does not put back an
  // older one.
  title_ = now->title;
  // update() is given the data alone, so the record on disk, with its current title, is kept.
  const base::Status updated = folder.update(name, result->json());
  if (!updated.ok())
    *error = updated.message();
  return updated.ok();
}

bool VXDocument::read(std::string* error) {
  const std::string name = result_name();
  if (name.empty()) {
    *error = "cannot read " + file_path_;
    return false;
  }
  base::StatusOr<StoredResult> stored = store().read(name);
  if (!stored.ok()) {
    *error = stored.status().message();
    CV_LOG(kError) << "Error reading data to URL:" << data_file_path() << " " << *error;
    return false;
  }
  // The record is loaded outside the lock; only the document state is swapped under lock_.
  // Dropping document_ makes the next document() parse the newly read text.
  load_record(stored->record);
  std::lock_guard<std::mutex> hold(lock_);
  document_ = nullptr;
  document_data_ = std::move(stored->document_json);
  has_data_ = true;
  return true;
}

bool VXDocument::read_record(std::string* error) {
  const std::string name = result_name();
  if (name.empty()) {
    *error = "cannot read " + file_path_;
    return false;
  }
  const base::StatusOr<ResultRecord> stored = store().read_record(name);
  if (!stored.ok()) {
    *error = stored.status().message();
    return false;
  }
  load_record(*stored);
  return true;
}

// The processor kind.

VXBenchmarkDocument::VXBenchmarkDocument(std::string file_path)
    : VXDocument(std::move(file_path)) {}

VXBenchmarkDocument::VXBenchmarkDocument(Document* document) : VXDocument(std::string()) {
  set_document(document);
  if (document == nullptr)
    return;
  // A null document leaves the object with no path. Otherwise the package goes under the processor
  // folder, named from the document's suggested file name, and stays without a path when either
  // part is empty.
  const std::string folder = folder_path(kProcessorResultsFolder);
  const std::string base = result_base_name(document->suggest_filename());
  if (!folder.empty() && !base.empty()) {
    set_file_path(folder + "/" + base + std::string(kPackageExtension));
  }
  // Kept as text because the record carries the score as a string.
  score_ = std::to_string(document->score());
}

std::unique_ptr<VXBenchmarkDocument> VXBenchmarkDocument::from_file(const std::string& file_path) {
  return std::unique_ptr<VXBenchmarkDocument>(new VXBenchmarkDocument(file_path));
}

std::string VXBenchmarkDocument::compare_single_core_html_string() {
  auto* result = dynamic_cast<BenchmarkDocument*>(document());
  return result != nullptr ? result->html_chart(kHTMLChartSingleCore) : std::string();
}

std::string VXBenchmarkDocument::compare_multi_core_html_string() {
  auto* result = dynamic_cast<BenchmarkDocument*>(document());
  return result != nullptr ? result->html_chart(kHTMLChartMultiCore) : std::string();
}

ResultRecord VXBenchmarkDocument::record() const {
  ResultRecord stored = VXDocument::record();
  stored.score = score_;
  return stored;
}

void VXBenchmarkDocument::load_record(const ResultRecord& stored) {
  VXDocument::load_record(stored);
  // A record without a score empties score_ rather than keeping an earlier value.
  score_ = stored.score.value_or(std::string());
}

// The endurance kinds.

VXBatteryDocument::VXBatteryDocument(std::string file_path) : VXDocument(std::move(file_path)) {}

VXBatteryDocument::VXBatteryDocument(double now)
    : VXDocument(timestamp_package_path(kBatteryResultsFolder, now)) {
  // The same seconds name the package and become created_at, so the file name and the record
  // agree.
  set_created_at(now);
}

std::unique_ptr<VXBatteryDocument> VXBatteryDocument::from_file(const std::string& file_path) {
  return std::unique_ptr<VXBatteryDocument>(new VXBatteryDocument(file_path));
}

std::string VXBatteryDocument::result_html_string(HTMLType layout) {
  // Returns empty without calling the base when document() is null.
  return document() == nullptr ? std::string() : VXDocument::result_html_string(layout);
}

VXThermalDocument::VXThermalDocument(std::string file_path) : VXDocument(std::move(file_path)) {}

VXThermalDocument::VXThermalDocument(double now)
    : VXDocument(timestamp_package_path(kThermalResultsFolder, now)) {
  set_created_at(now);
}

std::unique_ptr<VXThermalDocument> VXThermalDocument::from_file(const std::string& file_path) {
  return std::unique_ptr<VXThermalDocument>(new VXThermalDocument(file_path));
}

}  // namespace app
