/*
 * Implements the application's result document as a package (".cv3i", a JSON object with title,
 * creation time and kind-specific fields) plus a data file (".cv3") with the result's JSON. A
 * mutex guards the document and its raw text. read loads the package and then the data text, and
 * document() parses that text on first use. save either overwrites both files in place or has
 * save_result_pair create a new pair and adopts the record path it reports. Subclasses add the
 * processor score and comparison charts, or timestamp-named paths under the results root for
 * battery and thermal runs.
 */
#include "interface/document/vx_document.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/logging.h"
#include "corvalane/document/benchmark_document.h"
#include "corvalane/document/result_files.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace app {

namespace {

constexpr std::string_view kPackageExtension = ".cv3i";
constexpr std::string_view kDataExtension = ".cv3";

// Returns false when the file cannot be opened or read, leaving *text untouched.
bool read_whole_file(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  *text = buffer.str();
  return true;
}

// Empty when there is no application support directory; callers then get an empty path, which save
// rejects.
std::string folder_path(const char* folder) {
  const std::string root = VXDocument::results_root();
  return root.empty() ? std::string() : root + "/" + folder;
}

// A battery or thermal package: named by the start of its run.
std::string timestamp_package_path(const char* folder, double now) {
  // For example, now 1425546420 gives "<root>/<folder>/1425546420.cv3i".
  const std::string path = folder_path(folder);
  return path.empty() ? std::string()
                      : path + "/" + timestamp_base_name(now) + std::string(kPackageExtension);
}

}  // namespace

// Rounded to whole seconds in fixed notation, never an exponent.
std::string timestamp_base_name(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%0.0f", seconds);
  return text;
}

VXDocument::VXDocument(std::string file_path) : file_path_(std::move(file_path)) {}

VXDocument::~VXDocument() = default;

std::string VXDocument::results_root() {
  return platform::application_support_directory().value_or(std::string());
}

// Only the exact ".cv3i" suffix is replaced: "x.cv3i" gives "x.cv3", "x.json" gives "x.json.cv3",
// and an empty path stays empty.
std::string VXDocument::data_file_path() const {
  if (file_path_.empty()) return std::string();
  std::string path = file_path_;
  if (path.ends_with(kPackageExtension)) path.resize(path.size() - kPackageExtension.size());
  return path + std::string(kDataExtension);
}

Document* VXDocument::document() {
  std::lock_guard<std::mutex> hold(lock_);
  // The lock is held across the parse so only one thread parses. has_data_ is cleared after the
  // attempt, so a text that yields no document is not parsed again.
  if (document_ == nullptr && has_data_) {
    document_ = adopt_ref(Document::create(document_data_));
    document_data_.clear();
    document_data_.shrink_to_fit();
    has_data_ = false;
  }
  return document_.get();
}

void VXDocument::set_document(Document* document) {
  std::lock_guard<std::mutex> hold(lock_);
  // While document_ is non-null, document() ignores any pending data text.
  document_ = RefPtr<Document>(document);
}

std::string VXDocument::document_data() const {
  std::lock_guard<std::mutex> hold(lock_);
  // A copy taken under the lock; empty once document() has parsed the text.
  return document_data_;
}

std::string VXDocument::result_html_string(HTMLType layout) {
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

JsonValue VXDocument::package_contents() const {
  return JsonValue::object({{"Title", title_ ? JsonValue(*title_) : JsonValue()},
                            {"CreatedAt", created_at_}});
}

void VXDocument::load_package(const JsonValue& package) {
  // A missing or non-string Title gives nullopt, and a missing CreatedAt gives 0.
  title_ = package["Title"].is_string() ? std::optional<std::string>(package["Title"].as_string())
                                        : std::nullopt;
  created_at_ = package["CreatedAt"].as_number(0.0);
}

bool VXDocument::save(SaveOperation operation, std::string* error) {
  Document* result = document();
  if (result == nullptr) {
    *error = "there is no result to save";
    return false;
  }
  if (file_path_.empty()) {
    *error = "the result has no place to be saved";
    return false;
  }
  // Both texts are taken before anything is written, so the two files describe the same state.
  const std::string json = result->json();
  const std::string package = package_contents().dump();
  if (operation == SaveOperation::kForOverwriting) {
    // The data file first: a package never names data older than itself.
    if (!platform::write_file_atomically(data_file_path(), json, error)) {
      CV_LOG(kError) << "Error writing data to URL:" << data_file_path() << " " << *error;
      return false;
    }
    return platform::write_file_atomically(file_path_, package, error);
  }
  // Other operations split the path: "/r/Proc/abc.cv3i" gives folder "/r/Proc" and base "abc", and
  // save_result_pair chooses the actual files.
  std::string folder = file_path_;
  std::string base = file_path_;
  const size_t slash = file_path_.rfind('/');
  // With no slash the folder is empty and the whole path is the base.
  folder.resize(slash == std::string::npos ? 0 : slash);
  base = file_path_.substr(slash == std::string::npos ? 0 : slash + 1);
  if (base.ends_with(kPackageExtension)) base.resize(base.size() - kPackageExtension.size());
  SavedResultPaths paths;
  if (!save_result_pair(folder, base, json, package, &paths, error)) {
    CV_LOG(kError) << "Error writing data to URL:" << data_file_path() << " " << *error;
    return false;
  }
  // file_path_ follows the record actually written, which may differ from the requested name.
  file_path_ = paths.record_path;
  return true;
}

bool VXDocument::read(std::string* error) {
  std::string package_text;
  if (!read_whole_file(file_path_, &package_text)) {
    *error = "cannot read " + file_path_;
    return false;
  }
  const std::optional<JsonValue> package = JsonValue::parse(package_text);
  if (!package || !package->is_object()) {
    *error = file_path_ + " is not a result package";
    return false;
  }
  // The package fields change even if the data file then fails; in that case the previous document
  // and text are kept.
  load_package(*package);
  std::string data;
  if (!read_whole_file(data_file_path(), &data)) {
    *error = "cannot read " + data_file_path();
    CV_LOG(kError) << "Error reading data to URL:" << data_file_path() << " " << *error;
    return false;
  }
  // Under the lock the old document is dropped, and the new text is parsed on the next document()
  // call.
  std::lock_guard<std::mutex> hold(lock_);
  document_ = nullptr;
  document_data_ = std::move(data);
  has_data_ = true;
  return true;
}

// The processor kind.

VXBenchmarkDocument::VXBenchmarkDocument(std::string file_path)
    : VXDocument(std::move(file_path)) {}

// The path comes from the result's suggested filename under the processor folder; with no root or
// no base name it stays empty, and save then reports no place to save.
VXBenchmarkDocument::VXBenchmarkDocument(Document* document) : VXDocument(std::string()) {
  set_document(document);
  if (document == nullptr) return;
  const std::string folder = folder_path(kProcessorResultsFolder);
  const std::string base = result_base_name(document->suggest_filename());
  if (!folder.empty() && !base.empty()) {
    set_file_path(folder + "/" + base + std::string(kPackageExtension));
  }
  score_ = std::to_string(document->score());
}

std::unique_ptr<VXBenchmarkDocument> VXBenchmarkDocument::from_file(const std::string& file_path) {
  return std::unique_ptr<VXBenchmarkDocument>(new VXBenchmarkDocument(file_path));
}

std::string VXBenchmarkDocument::compare_single_core_html_string() {
  // Null unless the document is a BenchmarkDocument, which gives empty HTML.
  auto* result = dynamic_cast<BenchmarkDocument*>(document());
  return result != nullptr ? result->html_chart(kHTMLChartSingleCore) : std::string();
}

std::string VXBenchmarkDocument::compare_multi_core_html_string() {
  auto* result = dynamic_cast<BenchmarkDocument*>(document());
  return result != nullptr ? result->html_chart(kHTMLChartMultiCore) : std::string();
}

JsonValue VXBenchmarkDocument::package_contents() const {
  JsonValue package = VXDocument::package_contents();
  package.set("Score", score_);
  return package;
}

void VXBenchmarkDocument::load_package(const JsonValue& package) {
  VXDocument::load_package(package);
  score_ = package["Score"].as_string();
}

// The endurance kinds.

VXBatteryDocument::VXBatteryDocument(std::string file_path) : VXDocument(std::move(file_path)) {}

// The run's start time both names the file and becomes CreatedAt, so the name and the package
// agree.
VXBatteryDocument::VXBatteryDocument(double now)
    : VXDocument(timestamp_package_path(kBatteryResultsFolder, now)) {
  set_created_at(now);
}

std::unique_ptr<VXBatteryDocument> VXBatteryDocument::from_file(const std::string& file_path) {
  return std::unique_ptr<VXBatteryDocument>(new VXBatteryDocument(file_path));
}

std::string VXBatteryDocument::result_html_string(HTMLType layout) {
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
