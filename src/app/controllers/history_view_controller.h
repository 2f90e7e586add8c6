#ifndef APP_CONTROLLERS_HISTORY_VIEW_CONTROLLER_H_
#define APP_CONTROLLERS_HISTORY_VIEW_CONTROLLER_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvalane/document/result_store.h"
#include "app/file_pair/vx_document.h"
#include "app/snapshot_json.h"
#include "app/screen_controller.h"
#include "platform/event_loop.h"

namespace app {

// One row of the history.
struct HistoryRow {
  std::string path;  // the record's canonical path
  std::string name;  // the pair's name in its folder
  // The record's creation time, which names the result with the name; none
  // when the record cannot be read or its time is no date (before 1970 or
  // after 9999).
  std::optional<double> created_at;
  std::string title;      // the result's title, or "Benchmark Result"
  std::string timestamp;  // "8 Dec 2026 08:30", "unknown time"; empty when unreadable
  std::string icon;       // "processorArchiveIcon", ...
  bool readable = false;
  bool selected = false;  // the result the viewer shows
};

// The history ("history"): the list of saved results of one kind (processor
// or battery, chosen by segment; thermal results are saved but never listed),
// read from the kind's folder, newest first for battery results. Rows read only the records, when
// asked for, and are kept in a cache; tapping a readable row reads its data file and opens it,
// tapping one that cannot be read says why; deleting a row removes both files of the result,
// readable or not.
//
// The list is read when the screen loads and when the kind changes, never
// otherwise: a row never moves under a tap, even while a result saved by
// another tab waits to be listed.
//
// A tap names its result by identity, the pair's name and the record's
// creation time (none for a record without a readable date), never by row
// number: the list another tab drew may be older than this one. The
// identity is matched against the folder's list as it is at the tap (the
// name is never joined into a path before it matched); a result that is
// gone or has changed is refused and its row drawn again (a gone one leaves
// the list).
//
// Paths are compared in canonical form (symbolic links, "." and ".."
// resolved), so a result is recognised whether it was opened from this list
// or made by a run a moment ago.
//
// Shown in an application, a row opens in the detail column, the shown
// result is the detail's, and deleting it empties the detail; the handlers
// below replace that (tests).
//
// Loop thread only (checked in debug and sanitizer builds).
class VXHistoryViewController : public ScreenController {
 public:
  using OpenHandler = std::function<void(std::shared_ptr<VXDocument>, bool compare_enabled)>;

  // `documents_root` holds the kinds' folders.
  explicit VXHistoryViewController(std::string documents_root = VXDocument::results_root());

  // Called with the result to show and whether it offers comparisons.
  void set_open_handler(OpenHandler handler) { open_handler_ = std::move(handler); }
  // The record path of the result the viewer shows ("" for none), and what
  // to do when that result is deleted from the list.
  void set_visible_document_source(std::function<std::string()> source) {
    visible_source_ = std::move(source);
  }
  void set_visible_document_deleted_handler(std::function<void()> handler) {
    visible_deleted_handler_ = std::move(handler);
  }
  // Told why a tapped result cannot be read; in an application an alert
  // says it.
  void set_unreadable_handler(std::function<void(const std::string& problem)> handler) {
    unreadable_handler_ = std::move(handler);
  }

  // The segmented control: 0 processor, 1 battery; any other
  // index lists nothing.
  void select_segment(int index);

  // The listed kind's index, -1 for none.
  int segment() const;
  static const std::vector<std::string>& segment_titles();
  size_t row_count() const { return document_paths_.size(); }
  // The list when it has rows, else the placeholder.
  bool list_visible() const { return list_visible_; }
  HistoryRow row(size_t index) const;
  // Opens a readable row's result; false (nothing opens) for an index out
  // of range, or for an unreadable one, which says why.
  bool open_row(size_t index);
  // Removes the result's record and data file and its row. False for an
  // index out of range.
  bool delete_row(size_t index);
  // The same for the listed result with this identity, as the folder holds
  // it now; false (nothing done, the list redrawn) when it is gone or its
  // creation time is another.
  bool open_result(const std::string& name, std::optional<double> created_at);
  bool delete_result(const std::string& name, std::optional<double> created_at);

  // The listed kind's folder, "" for none.
  std::string listed_folder() const;

  SnapshotJson snapshot() const override;
  std::string title() const override;
  [[nodiscard]] bool handle_action(const std::string& action, const SnapshotJson& args) override;
  // Reads the list.
  void did_appear() override;
  // The rows are read again (the cache emptied) whenever the screen comes
  // back, so titles changed meanwhile show; the list stays as it was.
  void will_appear() override;

 private:
  enum class Match { kSame, kChanged, kGone };
  // Why a row cannot be read, and the creation time that still names it.
  struct Unreadable {
    std::string problem;
    std::optional<double> created_at;
  };

  void reload_documents();
  std::shared_ptr<VXDocument> document_at(size_t index) const;
  // The listed row of `name`.
  std::optional<size_t> listed_row(const std::string& name) const;
  // Whether the folder as it is now holds `name` with this creation time.
  Match match_result(const std::string& name, std::optional<double> created_at) const;
  // Forgets what was read of a row, so it is drawn as its files are now.
  void forget_row(size_t index);
  // Takes a row off the list; when it is the `visible` result's, the detail
  // goes too.
  void erase_row(size_t index, bool visible);
  ResultStore store() const;
  std::string visible_document_path() const;
  void open_in_application(std::shared_ptr<VXDocument> document, bool compare_enabled);

  std::string documents_root_;
  // The listed kind; none for an index the page does not offer.
  std::optional<ResultKind> kind_ = ResultKind::kProcessor;
  bool list_visible_ = false;
  std::vector<std::string> document_paths_;
  std::vector<std::string> names_;  // the pairs' names, row by row
  // Results already read, by path; rows are read when first drawn. Mutable:
  // drawing the snapshot fills it.
  mutable std::map<std::string, std::shared_ptr<VXDocument>> cache_;
  // Rows that could not be read, by path; cleared with the cache.
  mutable std::map<std::string, Unreadable> unreadable_;
  OpenHandler open_handler_;
  std::function<std::string()> visible_source_;
  std::function<void()> visible_deleted_handler_;
  std::function<void(const std::string&)> unreadable_handler_;
  // Last: a viewer's title handler reaches only a list that still exists.
  platform::WeakPtrFactory<VXHistoryViewController> weak_factory_{this};
};

}  // namespace app

#endif  // APP_CONTROLLERS_HISTORY_VIEW_CONTROLLER_H_
