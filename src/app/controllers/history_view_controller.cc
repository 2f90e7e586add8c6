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
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace app {

namespace {

struct Kind {
  const char* title;
  const char* folder;
  const char* icon;
};

const Kind kKinds[] = {
    {"Processor", kProcessorResultsFolder, "processorArchiveIcon"},
    {"Battery", kBatteryResultsFolder, "batteryArchiveIcon"},
};
// Thermal results are saved but never listed.
constexpr int kKindCount = 2;

std::string canonical_or_same(const std::string& path) {
  std::optional<std::string> real = platform::real_path(path);
  return real ? *real : path;
}

}  // namespace

VXHistoryViewController::VXHistoryViewController(std::string documents_root)
    : ScreenController("history"), documents_root_(std::move(documents_root)) {}

const std::vector<std::string>& VXHistoryViewController::segment_titles() {
  static const std::vector<std::string> titles = {kKinds[0].title, kKinds[1].title};
  return titles;
}

void VXHistoryViewController::will_appear() {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  cache_.clear();
  reload_documents();
  state_changed();
}

void VXHistoryViewController::select_segment(int index) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  segment_ = index;
  cache_.clear();
  reload_documents();
}

std::string VXHistoryViewController::folder_for_segment(int index) const {
  if (index < 0 || index >= kKindCount)
    return std::string();
  return documents_root_ + "/" + kKinds[index].folder;
}

ResultStore VXHistoryViewController::store() const {
  return ResultStore(folder_for_segment(segment_));
}

void VXHistoryViewController::reload_documents() {
  document_paths_.clear();
  names_.clear();
  // A segment without a folder lists nothing and leaves the list's
  // visibility as it was.
  if (folder_for_segment(segment_).empty())
    return;
  std::string error;
  const ResultStore results = store();
  names_ = results.list(&error);
  if (!error.empty()) {
    CV_LOG(kError) << "An error occurred reading documents: " << error;
    return;
  }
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
  std::shared_ptr<VXDocument> document;
  switch (segment_) {
    case 0:
      document = VXBenchmarkDocument::from_file(path);
      break;
    case 1:
      document = VXBatteryDocument::from_file(path);
      break;
    default:
      return nullptr;
  }
  // Listing reads records only: a data file may be large, and is read when
  // its row is opened.
  std::string error;
  if (!document->read_record(&error)) {
    CV_LOG(kError) << "Error when reading document: " << path << " " << error;
    return nullptr;
  }
  cache_[path] = document;
  return document;
}

std::optional<size_t> VXHistoryViewController::find_result(const std::string& name,
                                                           double created_at) {
  // The folder as it is now: another tab may have deleted or renamed since
  // this list was drawn.
  cache_.clear();
  reload_documents();
  const auto it = std::find(names_.begin(), names_.end(), name);
  if (it == names_.end())
    return std::nullopt;
  const size_t index = static_cast<size_t>(it - names_.begin());
  ResultRecord record;
  std::string error;
  if (!store().read_record(names_[index], &record, &error) || record.created_at != created_at)
    return std::nullopt;
  return index;
}

bool VXHistoryViewController::open_result(const std::string& name, double created_at) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  const std::optional<size_t> index = find_result(name, created_at);
  if (index && open_row(*index))
    return true;
  state_changed();
  return false;
}

bool VXHistoryViewController::delete_result(const std::string& name, double created_at) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  const std::optional<size_t> index = find_result(name, created_at);
  if (index)
    return delete_row(*index);
  state_changed();
  return false;
}

std::string VXHistoryViewController::visible_document_path() const {
  std::string path;
  if (visible_source_) {
    path = visible_source_();
  } else if (application()) {
    auto* viewer = dynamic_cast<VXDocumentViewController*>(application()->detail());
    if (viewer && viewer->document())
      path = viewer->document()->file_path();
  }
  return path.empty() ? path : canonical_or_same(path);
}

HistoryRow VXHistoryViewController::row(size_t index) const {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  HistoryRow row;
  if (index >= document_paths_.size())
    return row;
  row.path = document_paths_[index];
  row.name = names_[index];
  if (segment_ >= 0 && segment_ < kKindCount)
    row.icon = kKinds[segment_].icon;
  std::shared_ptr<VXDocument> document = document_at(index);
  // A record whose data file is gone opens nothing; it is looked for, not read.
  if (document && !platform::path_exists(document->data_file_path()))
    document = nullptr;
  row.readable = document != nullptr;
  row.title =
      document && document->title() ? *document->title() : localized_string("Benchmark Result");
  if (document) {
    row.timestamp =
        DateFormatter::vx_previousBenchmarkDateFormatter().string_from_date(document->created_at());
    row.created_at = document->created_at();
  }
  row.selected = row.path == visible_document_path();
  return row;
}

bool VXHistoryViewController::open_row(size_t index) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  std::shared_ptr<VXDocument> document = document_at(index);
  // An unreadable result opens nothing: the viewer needs a result to show.
  if (!document)
    return false;
  // The data file is read only now; one that cannot be read or holds no
  // document is just as unreadable.
  if (!document->document()) {
    std::string error;
    const bool read = document->read(&error);
    if (!read || !document->document()) {
      cache_.erase(document_paths_[index]);
      CV_LOG(kError) << "Error when reading document: " << document_paths_[index] << " "
                     << (read ? "no result" : error);
      return false;
    }
  }
  bool compare = segment_ == 0;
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
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  if (index >= document_paths_.size())
    return false;
  std::string path = document_paths_[index];
  bool visible = path == visible_document_path();
  // Both files: a data file left behind would lie in the folder for good.
  std::string error;
  if (!store().remove(names_[index], &error))
    CV_LOG(kError) << "Removing " << names_[index] << " failed: " << error;
  document_paths_.erase(document_paths_.begin() + static_cast<std::ptrdiff_t>(index));
  names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(index));
  cache_.erase(path);
  list_visible_ = !document_paths_.empty();
  if (visible) {
    if (visible_deleted_handler_) {
      visible_deleted_handler_();
    } else if (application()) {
      application()->set_detail(nullptr);
    }
  }
  state_changed();
  return true;
}

SnapshotJson VXHistoryViewController::snapshot() const {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  SnapshotJson segments = SnapshotJson::array();
  for (const std::string& title : segment_titles())
    segments.push(localized_string(title));
  SnapshotJson rows = SnapshotJson::array();
  const std::string separator = theme::css(theme::vx_headerGreyBackgroundColor());
  for (size_t i = 0; i < document_paths_.size(); ++i) {
    HistoryRow r = row(i);
    rows.push(SnapshotJson::object({{"name", r.name},
                                    {"created_at", r.created_at},
                                    {"title", r.title},
                                    {"timestamp", r.timestamp},
                                    {"icon", r.icon},
                                    {"readable", r.readable},
                                    {"selected", r.selected},
                                    {"top_separator_visible", i == 0},
                                    {"separator_color", separator}}));
  }
  return SnapshotJson::object({{"segments", segments},
                               {"selected_segment", segment_},
                               {"rows", rows},
                               {"list_visible", list_visible_},
                               {"placeholder", localized_string("No results yet")},
                               {"delete_title", localized_string("Delete")}});
}

std::string VXHistoryViewController::title() const {
  return localized_string("Previous Benchmarks");
}

bool VXHistoryViewController::handle_action(const std::string& action, const SnapshotJson& args) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  if (action == "select-segment") {
    select_segment(static_cast<int>(args["index"].as_number(-1)));
    state_changed();
    return true;
  }
  if (action != "open" && action != "delete")
    return false;
  // A tap names a result; a row number alone names nothing.
  const std::string name = args["name"].is_string() ? args["name"].as_string() : std::string();
  const double created_at = args["created_at"].as_number(-1);
  if (name.empty() || created_at < 0) {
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
