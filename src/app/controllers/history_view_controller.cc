#include "app/controllers/history_view_controller.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "base/logging.h"
#include "corvalane/document/result_files.h"
#include "app/application.h"
#include "app/controllers/document_view_controller.h"
#include "app/localization.h"
#include "app/theme.h"
#include "app/views/alert_view.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

namespace app {

namespace {

// Whether a title shows nothing: only white space, ASCII or Unicode.
bool is_blank(const std::string& title) {
  static const char* const kSpaces[] = {" ",
                                        "\t",
                                        "\n",
                                        "\r",
                                        "\v",
                                        "\f",
                                        "\xC2\x85",
                                        "\xC2\xA0",
                                        "\xE1\x9A\x80",
                                        "\xE2\x80\xA8",
                                        "\xE2\x80\xA9",
                                        "\xE2\x80\xAF",
                                        "\xE2\x81\x9F",
                                        "\xE3\x80\x80"};
  size_t at = 0;
  while (at < title.size()) {
    size_t length = 0;
    for (const char* space : kSpaces) {
      const std::string_view text(space);
      if (title.compare(at, text.size(), text) == 0) {
        length = text.size();
        break;
      }
    }
    // U+2000 to U+200A.
    if (length == 0 && title.compare(at, 2, "\xE2\x80") == 0 && at + 2 < title.size() &&
        static_cast<unsigned char>(title[at + 2]) >= 0x80 &&
        static_cast<unsigned char>(title[at + 2]) <= 0x8A) {
      length = 3;
    }
    if (length == 0)
      return false;
    at += length;
  }
  return true;
}

// The segments, in the page's order. Thermal results are saved but never
// listed.
struct Kind {
  ResultKind kind;
  const char* title;
  const char* icon;
};

const Kind kKinds[] = {
    {ResultKind::kProcessor, "Processor", "processorArchiveIcon"},
    {ResultKind::kBattery, "Battery", "batteryArchiveIcon"},
};
constexpr int kKindCount = 2;

const Kind* kind_entry(std::optional<ResultKind> kind) {
  for (const Kind& entry : kKinds) {
    if (kind == entry.kind)
      return &entry;
  }
  return nullptr;
}

// A record is one short line of JSON.
constexpr size_t kMaxRecordBytes = 64 * 1024;
// The last second of the year 9999: a time outside 0 to this names no date
// the list could show.
constexpr double kLatestTime = 253402300799.0;

bool is_date(double seconds) {
  return seconds >= 0 && seconds <= kLatestTime;  // false for NaN
}

std::string canonical_or_same(const std::string& path) {
  std::optional<std::string> real = platform::real_path(path);
  return real ? *real : path;
}

// The creation time that names the result `name` of `store`, as its record
// holds it now; none when the record cannot be read or holds no date.
// REQUIRES: `name` was matched against the folder's list.
std::optional<double> recorded_time(const ResultStore& store, const std::string& name) {
  std::string text;
  std::string problem;
  if (!platform::read_regular_file(store.paths_of(name).record_path, kMaxRecordBytes, &text,
                                   &problem)) {
    return std::nullopt;
  }
  const std::optional<ResultRecord> record = parse_result_record(text);
  if (!record || !is_date(record->created_at))
    return std::nullopt;
  return record->created_at;
}

}  // namespace

VXHistoryViewController::VXHistoryViewController(std::string documents_root)
    : ScreenController("history"), documents_root_(std::move(documents_root)) {}

const std::vector<std::string>& VXHistoryViewController::segment_titles() {
  static const std::vector<std::string> titles = {kKinds[0].title, kKinds[1].title};
  return titles;
}

void VXHistoryViewController::did_appear() {
  check_on_loop_thread();
  reload_documents();
}

void VXHistoryViewController::will_appear() {
  check_on_loop_thread();
  cache_.clear();
  unreadable_.clear();
  state_changed();
}

void VXHistoryViewController::select_segment(int index) {
  check_on_loop_thread();
  kind_ = index >= 0 && index < kKindCount ? std::optional<ResultKind>(kKinds[index].kind)
                                           : std::nullopt;
  cache_.clear();
  unreadable_.clear();
  reload_documents();
}

int VXHistoryViewController::segment() const {
  const Kind* entry = kind_entry(kind_);
  return entry != nullptr ? static_cast<int>(entry - kKinds) : -1;
}

std::string VXHistoryViewController::listed_folder() const {
  if (!kind_)
    return std::string();
  return documents_root_ + "/" + result_kind_folder(*kind_);
}

ResultStore VXHistoryViewController::store() const {
  return ResultStore(listed_folder());
}

void VXHistoryViewController::reload_documents() {
  document_paths_.clear();
  names_.clear();
  // A segment without a folder lists nothing and leaves the list's
  // visibility as it was.
  if (!kind_)
    return;
  const ResultStore results = store();
  base::StatusOr<std::vector<std::string>> names = results.list();
  if (!names.ok()) {
    names_.clear();
    CV_LOG(kError) << "An error occurred reading documents: " << names.status().message();
    return;
  }
  names_ = std::move(*names);
  const std::string canonical_folder = canonical_or_same(results.folder());
  for (const std::string& name : names_)
    document_paths_.push_back(canonical_folder + "/" + name + ".cv3i");
  list_visible_ = !document_paths_.empty();
}

std::shared_ptr<VXDocument> VXHistoryViewController::document_at(size_t index) const {
  if (index >= document_paths_.size())
    return nullptr;
  const std::string& path = document_paths_[index];
  auto cached = cache_.find(path);
  if (cached != cache_.end())
    return cached->second;
  if (unreadable_.count(path) > 0)
    return nullptr;
  std::shared_ptr<VXDocument> document;
  switch (kind_.value_or(ResultKind::kThermal)) {
    case ResultKind::kProcessor:
      document = VXBenchmarkDocument::from_file(path);
      break;
    case ResultKind::kBattery:
      document = VXBatteryDocument::from_file(path);
      break;
    case ResultKind::kThermal:
      return nullptr;
  }
  // Listing reads records only: a data file may be large, and is read when
  // its row is opened.
  std::string error;
  if (!document->read_record(&error)) {
    CV_LOG(kError) << "Error when reading document: " << path << " " << error;
    // Remembered with the identity its record still gives it, so the row
    // can be opened (to say why) and deleted by name.
    unreadable_[path] = {error, recorded_time(store(), names_[index])};
    return nullptr;
  }
  // A record whose data file is gone opens nothing; the file is looked for,
  // not read.
  if (!platform::path_exists(document->data_file_path())) {
    CV_LOG(kError) << "Error when reading document: " << path << " no data file";
    unreadable_[path] = {document->data_file_path() + " does not exist",
                         recorded_time(store(), names_[index])};
    return nullptr;
  }
  cache_[path] = document;
  return document;
}

std::optional<size_t> VXHistoryViewController::listed_row(const std::string& name) const {
  const auto it = std::find(names_.begin(), names_.end(), name);
  if (it == names_.end())
    return std::nullopt;
  return static_cast<size_t>(it - names_.begin());
}

VXHistoryViewController::Match VXHistoryViewController::match_result(
    const std::string& name,
    std::optional<double> created_at) const {
  // The folder as it is now: another tab may have deleted or replaced the
  // result since this list was drawn.
  const ResultStore results = store();
  const base::StatusOr<std::vector<std::string>> names = results.list();
  if (!names.ok() || std::find(names->begin(), names->end(), name) == names->end())
    return Match::kGone;
  return recorded_time(results, name) == created_at ? Match::kSame : Match::kChanged;
}

void VXHistoryViewController::forget_row(size_t index) {
  cache_.erase(document_paths_[index]);
  unreadable_.erase(document_paths_[index]);
}

bool VXHistoryViewController::open_result(const std::string& name,
                                          std::optional<double> created_at) {
  check_on_loop_thread();
  const std::optional<size_t> index = listed_row(name);
  if (index && match_result(name, created_at) == Match::kSame) {
    // Read again: the tap should say why the result cannot be read now.
    forget_row(*index);
    if (open_row(*index))
      return true;
  } else if (index) {
    forget_row(*index);
  }
  state_changed();
  return false;
}

bool VXHistoryViewController::delete_result(const std::string& name,
                                            std::optional<double> created_at) {
  check_on_loop_thread();
  const std::optional<size_t> index = listed_row(name);
  if (index) {
    switch (match_result(name, created_at)) {
      case Match::kSame:
        return delete_row(*index);
      case Match::kGone:
        // Deleted elsewhere: the row names nothing any more.
        erase_row(*index, document_paths_[*index] == visible_document_path());
        return false;
      case Match::kChanged:
        forget_row(*index);
        break;
    }
  }
  state_changed();
  return false;
}

std::string VXHistoryViewController::visible_document_path() const {
  std::string path;
  if (visible_source_) {
    path = visible_source_();
  } else if (application()) {
    auto* viewer = application()->detail<VXDocumentViewController>();
    if (viewer && viewer->document())
      path = viewer->document()->file_path();
  }
  return path.empty() ? path : canonical_or_same(path);
}

HistoryRow VXHistoryViewController::row(size_t index) const {
  check_on_loop_thread();
  HistoryRow row;
  if (index >= document_paths_.size())
    return row;
  row.path = document_paths_[index];
  row.name = names_[index];
  if (const Kind* entry = kind_entry(kind_))
    row.icon = entry->icon;
  std::shared_ptr<VXDocument> document = document_at(index);
  row.readable = document != nullptr;
  row.title = document && document->title() && !is_blank(*document->title())
                  ? *document->title()
                  : localized_string("Benchmark Result");
  if (document && is_date(document->created_at())) {
    row.timestamp =
        DateFormatter::vx_previousBenchmarkDateFormatter().string_from_date(document->created_at());
    row.created_at = document->created_at();
  } else if (document) {
    row.timestamp = localized_string("unknown time");
  } else if (auto unreadable = unreadable_.find(row.path); unreadable != unreadable_.end()) {
    row.created_at = unreadable->second.created_at;
  }
  row.selected = row.path == visible_document_path();
  return row;
}

bool VXHistoryViewController::open_row(size_t index) {
  check_on_loop_thread();
  if (index >= document_paths_.size())
    return false;
  const std::string& path = document_paths_[index];
  std::shared_ptr<VXDocument> document = document_at(index);
  // The data file is read only now; one that cannot be read or holds no
  // document (cut short, say) is just as unreadable as a record that cannot.
  if (document && !document->document()) {
    std::string error;
    const bool read = document->read(&error);
    if (!read || !document->document()) {
      cache_.erase(path);
      const std::string problem =
          read ? document->data_file_path() + " does not hold a whole result" : error;
      CV_LOG(kError) << "Error when reading document: " << path << " " << problem;
      unreadable_[path] = {problem, recorded_time(store(), names_[index])};
      document = nullptr;
    }
  }
  // The viewer needs a result to show: the tap says why there is none.
  if (!document) {
    const auto unreadable = unreadable_.find(path);
    const std::string problem =
        unreadable != unreadable_.end() ? unreadable->second.problem : std::string();
    if (unreadable_handler_) {
      unreadable_handler_(problem);
    } else if (application()) {
      application()->show_alert(
          AlertView::make(localized_string("This result cannot be read"), problem));
    }
    state_changed();
    return false;
  }
  bool compare = kind_ == ResultKind::kProcessor;
  if (open_handler_) {
    open_handler_(document, compare);
  } else {
    open_in_application(document, compare);
  }
  return true;
}

void VXHistoryViewController::open_in_application(std::shared_ptr<VXDocument> document,
                                                  bool compare_enabled) {
  Application* app = application();
  if (!app)
    return;
  auto viewer = std::make_unique<VXDocumentViewController>(std::move(document), compare_enabled);
  // A title changed in the viewer shows in its row at once.
  viewer->set_document_title_did_change_handler(
      [weak = weak_factory_.get_weak_ptr()](const std::shared_ptr<VXDocument>&) {
        if (VXHistoryViewController* list = weak.get())
          list->state_changed();
      });
  app->set_detail(std::move(viewer));
  state_changed();
}

bool VXHistoryViewController::delete_row(size_t index) {
  check_on_loop_thread();
  if (index >= document_paths_.size())
    return false;
  // Asked before the files go: a path through a link resolves only while
  // its file exists.
  const bool visible = document_paths_[index] == visible_document_path();
  // Both files: a data file left behind would lie in the folder for good.
  const base::Status removed = store().remove(names_[index]);
  if (!removed.ok())
    CV_LOG(kError) << "Removing " << names_[index] << " failed: " << removed.message();
  erase_row(index, visible);
  return true;
}

void VXHistoryViewController::erase_row(size_t index, bool visible) {
  forget_row(index);
  document_paths_.erase(document_paths_.begin() + static_cast<std::ptrdiff_t>(index));
  names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(index));
  list_visible_ = !document_paths_.empty();
  if (visible) {
    if (visible_deleted_handler_) {
      visible_deleted_handler_();
    } else if (application()) {
      application()->set_detail(nullptr);
    }
  }
  state_changed();
}

SnapshotJson VXHistoryViewController::snapshot() const {
  check_on_loop_thread();
  SnapshotJson segments = SnapshotJson::array();
  for (const std::string& title : segment_titles())
    segments.push(localized_string(title));
  SnapshotJson rows = SnapshotJson::array();
  const std::string separator = theme::css(theme::vx_headerGreyBackgroundColor());
  for (size_t i = 0; i < document_paths_.size(); ++i) {
    HistoryRow r = row(i);
    rows.push(SnapshotJson::object(
        {{"name", r.name},
         {"created_at", r.created_at ? SnapshotJson(*r.created_at) : SnapshotJson()},
         {"title", r.title},
         {"timestamp", r.timestamp},
         {"icon", r.icon},
         {"readable", r.readable},
         {"selected", r.selected},
         {"top_separator_visible", i == 0},
         {"separator_color", separator}}));
  }
  return SnapshotJson::object({{"segments", segments},
                               {"selected_segment", segment()},
                               {"rows", rows},
                               {"list_visible", list_visible_},
                               {"placeholder", localized_string("No results yet")},
                               {"delete_title", localized_string("Delete")},
                               {"delete_question", localized_string("Delete this result?")},
                               {"cancel_title", localized_string("Cancel")}});
}

std::string VXHistoryViewController::title() const {
  return localized_string("Previous Benchmarks");
}

bool VXHistoryViewController::handle_action(const std::string& action, const SnapshotJson& args) {
  check_on_loop_thread();
  if (action == "select-segment") {
    select_segment(static_cast<int>(args["index"].as_number(-1)));
    state_changed();
    return true;
  }
  if (action != "open" && action != "delete")
    return false;
  // A tap names a result; a row number alone names nothing. A row without
  // a date sends no time.
  const std::string name = args["name"].is_string() ? args["name"].as_string() : std::string();
  const std::optional<double> created_at =
      args["created_at"].is_number() ? std::optional<double>(args["created_at"].as_number())
                                     : std::nullopt;
  if (name.empty()) {
    state_changed();
    return true;
  }
  if (action == "open") {
    static_cast<void>(open_result(name, created_at));
  } else {
    static_cast<void>(delete_result(name, created_at));
  }
  return true;
}

}  // namespace app
