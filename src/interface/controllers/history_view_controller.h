#ifndef INTERFACE_CONTROLLERS_HISTORY_VIEW_CONTROLLER_H_
#define INTERFACE_CONTROLLERS_HISTORY_VIEW_CONTROLLER_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interface/document/result_documents.h"

namespace app {

// One row of the history.
struct HistoryRow {
  std::string path;       // the record's canonical path
  std::string title;      // the result's title, or "Benchmark Result"
  std::string timestamp;  // "8 Dec 2026 08:30"; empty when unreadable
  std::string icon;       // "processorArchiveIcon", ...
  bool readable = false;
  bool selected = false;  // the result the viewer shows
};

// The list of saved results of one kind (processor, battery or thermal,
// chosen by segment), read from the kind's folder, newest first for battery
// and thermal results. Rows are read when asked for and kept in a cache;
// tapping a readable row opens it; deleting a row removes both files of the
// result.
//
// Paths are compared in canonical form (symbolic links, "." and ".."
// resolved), so a result is recognised whether it was opened from this list
// or made by a run a moment ago.
//
// Loop thread only.
class VXHistoryViewController {
 public:
  using OpenHandler = std::function<void(std::shared_ptr<VXDocument>, bool compare_enabled)>;

  // `documents_root` holds the kinds' folders.
  explicit VXHistoryViewController(std::string documents_root);

  // Called with the result to show and whether it offers comparisons.
  void set_open_handler(OpenHandler handler) { open_handler_ = std::move(handler); }
  // The record path of the result the viewer shows ("" for none), and what
  // to do when that result is deleted from the list.
  void set_visible_document_source(std::function<std::string()> source) { visible_source_ = std::move(source); }
  void set_visible_document_deleted_handler(std::function<void()> handler) {
    visible_deleted_handler_ = std::move(handler);
  }

  void view_did_load();
  // The list is read again (and the cache emptied) whenever the screen comes
  // back, so results saved or renamed meanwhile show.
  void view_will_appear();
  // The segmented control: 0 processor, 1 battery, 2 thermal; any other
  // index lists nothing.
  void select_segment(int index);

  int segment() const { return segment_; }
  static const std::vector<std::string>& segment_titles();
  size_t row_count() const { return document_paths_.size(); }
  // The list when it has rows, else the placeholder.
  bool list_visible() const { return list_visible_; }
  HistoryRow row(size_t index);
  // Opens a readable row's result; false (nothing opens) for an unreadable
  // one or an index out of range.
  bool open_row(size_t index);
  // Removes the result's record and data file and its row. False for an
  // index out of range.
  bool delete_row(size_t index);

  // The folder of a segment, "" for none.
  std::string folder_for_segment(int index) const;
  const std::vector<std::string>& document_paths() const { return document_paths_; }

 private:
  void reload_documents();
  std::shared_ptr<VXDocument> document_at(size_t index);
  std::string visible_document_path() const;

  std::string documents_root_;
  int segment_ = 0;
  bool list_visible_ = false;
  std::vector<std::string> document_paths_;
  std::map<std::string, std::shared_ptr<VXDocument>> cache_;
  OpenHandler open_handler_;
  std::function<std::string()> visible_source_;
  std::function<void()> visible_deleted_handler_;
};

// The record names of a folder's listing that the history shows, in its
// order: names ending in ".cv3i" (case-sensitive), sorted without regard to
// letter case and reversed (Z to A, so battery results run newest first).
std::vector<std::string> history_record_names(std::vector<std::string> names);

// "d MMM yyyy HH:mm" in local time with English month names:
// "5 Mar 2015 09:07".
std::string previous_benchmark_date(double seconds_since_1970);

}  // namespace app

#endif  // INTERFACE_CONTROLLERS_HISTORY_VIEW_CONTROLLER_H_
