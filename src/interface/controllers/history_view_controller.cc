/*
 * Lists the saved results of the selected kind from that kind's folder under a root, builds rows
 * on demand, and opens or deletes them. reload_documents lists the folder, filters and orders the
 * names through history_record_names, and stores canonical paths. document_at reads documents by
 * path and caches them, choosing the document class by segment; row, open_row and delete_row all
 * go through it. The cache is emptied when the screen appears or the segment changes, so files
 * that were rewritten or are of another kind are read again. A row counts as selected when its
 * stored path equals the viewer's path in canonical form.
 */
#include "interface/controllers/history_view_controller.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "base/logging.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace app {

namespace {

// Case-sensitive; the ".cv3" data files in the same folder fail this test and never become rows.
constexpr char kRecordExtension[] = ".cv3i";

struct Kind {
  const char* title;
  const char* folder;
  const char* icon;
};

// Indexed by segment; the order must match document_at's switch (0 processor, 1 battery, 2
// thermal) and segment_titles.
const Kind kKinds[] = {
    {"Processor", kProcessorBenchmarksFolder, "processorArchiveIcon"},
    {"Battery", kBatteryBenchmarksFolder, "batteryArchiveIcon"},
    {"Thermal", kThermalBenchmarksFolder, "thermalArchiveIcon"},
};
// Must equal the number of kKinds entries; every bounds check on a segment relies on it.
constexpr int kKindCount = 3;

bool less_ignoring_case(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // The cast to unsigned char keeps negative chars out of std::tolower, whose argument must be
    // representable as unsigned char or EOF.
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// Falls back to the path as given when it cannot be resolved, so callers always get a comparable
// string.
std::string canonical_or_same(const std::string& path) {
  std::optional<std::string> real = platform::real_path(path);
  return real ? *real : path;
}

}  // namespace

std::vector<std::string> history_record_names(std::vector<std::string> names) {
  // Sorted ascending, then reversed. For example, "a.cv3i" and "B.cv3i" sort to a, B and end as B,
  // a. Timestamp names with the same number of digits sort by time, so the reversal puts the
  // newest first.
  std::stable_sort(names.begin(), names.end(), less_ignoring_case);
  std::reverse(names.begin(), names.end());
  std::vector<std::string> kept;
  const std::string extension = kRecordExtension;
  for (std::string& name : names) {
    // Requiring a longer name skips a bare ".cv3i" and keeps the compare offset from wrapping
    // below zero.
    if (name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
      kept.push_back(std::move(name));
    }
  }
  return kept;
}

std::string previous_benchmark_date(double seconds_since_1970) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The cast drops any fraction of a second, and a failed conversion gives an empty string. For
  // example, tm_mday 5, tm_mon 2 and tm_year 115 give "5 Mar 2015 ...".
  std::time_t seconds = static_cast<std::time_t>(seconds_since_1970);
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return std::string();
  char text[64];
  // The % 12 keeps the index inside kMonths.
  std::snprintf(text, sizeof(text), "%d %s %04d %02d:%02d", local.tm_mday, kMonths[local.tm_mon % 12],
                local.tm_year + 1900, local.tm_hour, local.tm_min);
  return text;
}

VXHistoryViewController::VXHistoryViewController(std::string documents_root)
    : documents_root_(std::move(documents_root)) {}

const std::vector<std::string>& VXHistoryViewController::segment_titles() {
  static const std::vector<std::string> titles = {kKinds[0].title, kKinds[1].title, kKinds[2].title};
  return titles;
}

void VXHistoryViewController::view_did_load() { reload_documents(); }

void VXHistoryViewController::view_will_appear() {
  cache_.clear();
  reload_documents();
}

// The index is not checked here; an out-of-range one gives an empty folder, so reload logs an
// error and lists nothing.
void VXHistoryViewController::select_segment(int index) {
  segment_ = index;
  cache_.clear();
  reload_documents();
}

std::string VXHistoryViewController::folder_for_segment(int index) const {
  if (index < 0 || index >= kKindCount) return std::string();
  return documents_root_ + "/" + kKinds[index].folder;
}

void VXHistoryViewController::reload_documents() {
  std::string folder = folder_for_segment(segment_);
  std::vector<std::string> names;
  std::error_code error;
  if (folder.empty()) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  } else {
    // The error_code overloads report failures instead of throwing. The loop stops at the first
    // error, and any names gathered so far are then discarded below.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      names.push_back(it->path().filename().string());
    }
  }
  // Covers an invalid segment, a missing folder or a read failure: the error is logged and the
  // rows are emptied.
  if (error) {
    CV_LOG(kError) << "An error occurred reading documents: " << error.message();
    document_paths_.clear();
    return;
  }
  // The folder is resolved once and the names are appended to it, so every stored path is
  // canonical, like visible_document_path.
  std::string canonical_folder = canonical_or_same(folder);
  document_paths_.clear();
  for (const std::string& name : history_record_names(std::move(names))) {
    document_paths_.push_back(canonical_folder + "/" + name);
  }
  list_visible_ = !document_paths_.empty();
}

std::shared_ptr<VXDocument> VXHistoryViewController::document_at(size_t index) {
  if (index >= document_paths_.size()) return nullptr;
  const std::string& path = document_paths_[index];
  auto cached = cache_.find(path);
  if (cached != cache_.end()) return cached->second;
  std::shared_ptr<VXDocument> document;
  // The class depends on the current segment, which is why select_segment empties the cache before
  // documents are read again.
  switch (segment_) {
    case 0:
      document = std::make_shared<VXBenchmarkDocument>(path);
      break;
    case 1:
      document = std::make_shared<VXBatteryDocument>(path);
      break;
    case 2:
      document = std::make_shared<VXThermalDocument>(path);
      break;
    default:
      return nullptr;
  }
  std::string error;
  // read loads the record and the data text only; the data is parsed later by document(). A failed
  // read is not cached, so it is tried again on the next call.
  if (!document->read(&error)) {
    CV_LOG(kError) << "Error when reading document: " << path << " " << error;
    return nullptr;
  }
  cache_[path] = document;
  return document;
}

std::string VXHistoryViewController::visible_document_path() const {
  if (!visible_source_) return std::string();
  std::string path = visible_source_();
  return path.empty() ? path : canonical_or_same(path);
}

// An index out of range gives a default, unreadable row. An unreadable or untitled result is shown
// as "Benchmark Result".
HistoryRow VXHistoryViewController::row(size_t index) {
  HistoryRow row;
  if (index >= document_paths_.size()) return row;
  row.path = document_paths_[index];
  if (segment_ >= 0 && segment_ < kKindCount) row.icon = kKinds[segment_].icon;
  std::shared_ptr<VXDocument> document = document_at(index);
  row.readable = document != nullptr;
  row.title = document && document->title() ? *document->title() : std::string("Benchmark Result");
  if (document) row.timestamp = previous_benchmark_date(document->created_at());
  row.selected = row.path == visible_document_path();
  return row;
}

bool VXHistoryViewController::open_row(size_t index) {
  // document_at returns null for an index out of range, so the document_paths_[index] uses below
  // stay in bounds.
  std::shared_ptr<VXDocument> document = document_at(index);
  // An unreadable result opens nothing: the viewer needs a result to show.
  if (!document) return false;
  // A result whose data file holds no document is just as unreadable.
  if (!document->document()) {
    // Dropped from the cache so the next attempt reads both files again.
    cache_.erase(document_paths_[index]);
    CV_LOG(kError) << "Error when reading document: " << document_paths_[index] << " no result";
    return false;
  }
  // Only processor results have comparison segments.
  bool compare = segment_ == 0;
  if (open_handler_) open_handler_(document, compare);
  return true;
}

bool VXHistoryViewController::delete_row(size_t index) {
  if (index >= document_paths_.size()) return false;
  std::string path = document_paths_[index];
  // Decided before the files are removed.
  bool visible = path == visible_document_path();
  // A temporary object used only to derive the data file's path; nothing is read from disk.
  std::string data_path = VXDocument(path).data_file_path();
  // Both files: a data file left behind would lie in the folder for good.
  if (!platform::remove_file(path)) CV_LOG(kError) << "Removing " << path << " failed";
  if (!platform::remove_file(data_path)) CV_LOG(kError) << "Removing " << data_path << " failed";
  // The row goes even if a removal failed; failures are only logged.
  document_paths_.erase(document_paths_.begin() + static_cast<std::ptrdiff_t>(index));
  cache_.erase(path);
  list_visible_ = !document_paths_.empty();
  if (visible && visible_deleted_handler_) visible_deleted_handler_();
  return true;
}

}  // namespace app
