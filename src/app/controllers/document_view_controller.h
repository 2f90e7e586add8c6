#ifndef APP_CONTROLLERS_DOCUMENT_VIEW_CONTROLLER_H_
#define APP_CONTROLLERS_DOCUMENT_VIEW_CONTROLLER_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/snapshot_json.h"
#include "app/screen_controller.h"

namespace hud {
class HTProgressHUD;
class View;
}  // namespace hud

namespace app {

class ExportableResult;
class VXDocument;
class VXResultExport;

// The result viewer ("viewer"): one result's page, for a processor result
// also the single-core and multi-core comparison charts (a segmented
// control), and the result's title, which the user may change; a changed
// title is saved at once. The pages are sandboxed frames the page fetches
// as resources ("segment-0" .. "segment-2", "segment-0-phone" for a narrow
// page).
//
// Main loop only.
class VXDocumentViewController : public ScreenController {
 public:
  using TitleChangeHandler = std::function<void(const std::shared_ptr<VXDocument>&)>;

  VXDocumentViewController(std::shared_ptr<VXDocument> document, bool compare_enabled);
  ~VXDocumentViewController() override;

  const std::shared_ptr<VXDocument>& document() const { return document_; }
  bool is_compare_enabled() const { return compare_enabled_; }
  void set_document_title_did_change_handler(TitleChangeHandler handler) {
    document_title_did_change_handler_ = std::move(handler);
  }
  // Shown above the page: the result could not be saved, and why; the note
  // offers to save the result held here again (the "save-again" action),
  // until a save succeeds.
  void set_save_error(std::string error);
  // Saves the result as a new pair (never over another), as the run's end
  // would have; the note then goes, or tells the new reason.
  void save_again();

  int selected_segment() const { return selected_segment_; }
  void select_segment(int index);
  // The page of a segment; std::nullopt for none (a blank page). The result
  // page comes in the tablet layout, or the phone one for a narrow page.
  std::optional<std::string> html_for_segment(int index, bool phone = false);
  // The room above the page for the segmented control: 45 or 0.
  double top_layout_constant() const { return compare_enabled_ ? 45.0 : 0.0; }
  // The longest title kept, in characters; the field holds no more.
  static constexpr size_t kMaxTitleCharacters = 200;

  // The end of editing the title field: an empty text puts the old title
  // back, as does one past kMaxTitleCharacters (which says so); any other
  // is stored and saved over the pair.
  void text_field_did_end_editing(const std::string& text);

  SnapshotJson snapshot() const override;
  std::string title() const override;
  [[nodiscard]] bool handle_action(const std::string& action, const SnapshotJson& args) override;
  std::optional<std::string> resource(const std::string& name) override;
  // The e-mail draft is a message a mail program opens; the pages are HTML.
  std::string resource_type(const std::string& name) const override;
  void did_appear() override;
  void will_disappear() override;

  // The export: null until the screen is shown.
  VXResultExport* result_export() const { return export_.get(); }

 private:
  std::shared_ptr<VXDocument> document_;
  bool compare_enabled_;
  int selected_segment_ = 0;
  // Bumped whenever the title field must show the document's title again.
  int title_revision_ = 0;
  std::string save_error_;
  // The result exists only here: its save at the end of the run failed.
  bool unsaved_ = false;
  // Why the title last given was not taken; empty once one is.
  std::string title_error_;
  TitleChangeHandler document_title_did_change_handler_;
  SnapshotJson export_snapshot() const;
  std::string email_download_name() const;

  std::string mailto_;
  std::shared_ptr<hud::HTProgressHUD> hud_;
  std::shared_ptr<hud::View> hud_view_;
  std::shared_ptr<ExportableResult> export_source_;
  std::unique_ptr<VXResultExport> export_;
};

}  // namespace app

#endif  // APP_CONTROLLERS_DOCUMENT_VIEW_CONTROLLER_H_
