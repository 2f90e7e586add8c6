/*
 * Shows one result and serves its pages, title field, save note and export menu to the page as
 * snapshots, resources and actions. The export (HUD, VXResultExport and a DocumentExportSource
 * wrapping the VXDocument) is built in did_appear and dropped in will_disappear. Export actions
 * and the e-mail resource therefore work only while the screen is shown. A title passes a length
 * check in characters before the document renames itself. A failed save leaves a note and a
 * save-again action until a save succeeds. Segment resources are parsed from their names and
 * filled by html_for_segment.
 */
#include "app/controllers/document_view_controller.h"

#include <ctime>

#include "base/logging.h"
#include "cloud/db_session.h"
#include "corvalane/document/browser_node.h"
#include "app/application.h"
#include "app/controllers/export_menu.h"
#include "app/controllers/result_export.h"
#include "corvalane/document/document.h"
#include "app/file_pair/vx_document.h"
#include "app/dropbox_service.h"
#include "app/hud/ht_progress_hud.h"
#include "app/views/progress_hud_layer.h"
#include "app/localization.h"
#include "platform/preferences.h"

namespace app {

namespace {

// resource() parses this prefix, and snapshot's "page" builds names with it: segment 2 is
// "segment-2".
constexpr char kSegmentPrefix[] = "segment-";
constexpr char kEmailResource[] = "email";
constexpr char kHudView[] = "viewer";
// format_localized fills the "%@" with kMaxTitleCharacters.
constexpr char kTitleTooLongText[] = "A title has at most %@ characters; this one was not saved.";
constexpr char kTitleNotSavedText[] = "The title could not be saved.";
constexpr char kTitleCutText[] = "A title has at most %@ characters; the rest was left out.";

// Characters (code points) of UTF-8 text: every byte but a continuation
// byte starts one.
size_t utf8_characters(const std::string& text) {
  // "é" is the bytes 0xC3 0xA9; only 0xC3 is not of the form 10xxxxxx, so it counts as 1
  // character.
  size_t count = 0;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80)
      ++count;
  }
  return count;
}

// The viewer's result as the export reads it.
class DocumentExportSource : public ExportableResult {
 public:
  explicit DocumentExportSource(std::shared_ptr<VXDocument> document)
      : document_(std::move(document)) {}
  DocumentType kind() const override {
    Document* document = document_->document();
    // Without a parsed document the kind is kThermalDocument, which ExportMenu offers no website
    // upload for.
    return document ? static_cast<DocumentType>(document->type) : kThermalDocument;
  }
  bool genuine() const override {
    Document* document = document_->document();
    // No document counts as not genuine, which takes the e-mail part out of the export snapshot.
    return document != nullptr && document->genuine();
  }
  std::string json() override { return document_->file_data(); }
  std::string model() override { return document_->model(); }
  std::string email_summary() override { return document_->email_summary(); }
  std::string text_summary() override {
    Document* document = document_->document();
    return document ? document->text_summary() : std::string();
  }
  std::string suggest_filename() override { return document_->suggest_filename(); }
  std::string data_file_path() const override { return document_->data_file_path(); }
  bool record_upload(const std::string& url,
                     const std::string& claim_url,
                     std::string* error) override {
    return document_->record_upload(url, claim_url, error);
  }

 private:
  std::shared_ptr<VXDocument> document_;
};

}  // namespace

VXDocumentViewController::VXDocumentViewController(std::shared_ptr<VXDocument> document,
                                                   bool compare_enabled)
    : ScreenController("viewer"),
      document_(std::move(document)),
      compare_enabled_(compare_enabled) {}

VXDocumentViewController::~VXDocumentViewController() = default;

void VXDocumentViewController::did_appear() {
  // An export that already exists is kept, so appearing again without disappearing builds nothing
  // new. will_disappear drops it, so the next appearance builds it anew.
  if (application() == nullptr || document_ == nullptr || export_)
    return;
  platform::EventLoop& loop = application()->loop();
  // The application's one overlay, over the viewer's page: the page marks
  // the element it covers with the view's name.
  hud_ = application()->hud_layer().hud();
  hud_view_ = std::make_shared<hud::View>(kHudView, hud::Rect{0, 0, 320, 240});
  export_source_ = std::make_shared<DocumentExportSource>(document_);
  export_ = std::make_unique<VXResultExport>(loop, application()->upload_queue(), hud_, hud_view_,
                                             export_source_);
  // Default settings are used when reading fails; the problem is kept on the export to stop the
  // upload.
  BrowserSettings settings;
  // Settings that cannot be read stop the upload with their reason; they are
  // never replaced by the built-in address.
  const base::StatusOr<BrowserSettings> read = BrowserSettings::from_standard_preferences(
      BrowserSettings::Overrides::from_seams(application()->seams()));
  if (read.ok()) {
    settings = *read;
  } else {
    CV_LOG(kError) << "Result browser settings: " << read.status().message();
    export_->setSettingsProblem(read.status().message());
  }
  // A problem with the preferences file is reported on its own, even when the settings were read.
  if (const std::string problem = platform::standard_preferences_problem(); !problem.empty()) {
    export_->setSettingsFileProblem(problem + "; nothing is sent until it is mended");
  }
  export_->setBrowserSettings(settings);
  // The handler captures this. The export is owned here and dropped in will_disappear, so it
  // cannot call a destroyed screen.
  export_->setChangeHandler([this] { state_changed(); });
  // The draft link is made once, with the time of appearance; the export-email action makes it
  // again.
  mailto_ = export_->emailResult(std::time(nullptr)).mailto;
}

void VXDocumentViewController::will_disappear() {
  // The export goes first. The HUD is hidden only if it is still over this viewer's view.
  export_.reset();
  if (hud_ && hud_view_ && hud_->superview() == hud_view_)
    hud_->hide_with_animation(false);
}

void VXDocumentViewController::set_save_error(std::string error) {
  save_error_ = std::move(error);
  // An empty error clears the note and the save-again offer.
  unsaved_ = !save_error_.empty();
  state_changed();
}

void VXDocumentViewController::save_again() {
  // Does nothing unless the result is unsaved.
  if (document_ == nullptr || !unsaved_)
    return;
  std::string error;
  if (document_->save(VXDocument::SaveOperation::kForCreating, &error)) {
    unsaved_ = false;
    save_error_.clear();
  } else {
    // On failure unsaved_ stays true, so save-again is still offered, now with the new reason.
    save_error_ = error;
  }
  state_changed();
}

void VXDocumentViewController::select_segment(int index) {
  // There is no range check. An index of 5 makes the page "segment-5", which resource serves as a
  // blank page.
  selected_segment_ = index;
  state_changed();
}

std::optional<std::string> VXDocumentViewController::html_for_segment(int index, bool phone) {
  if (document_ == nullptr)
    return std::nullopt;
  // Comparison charts exist only for benchmark documents; for any other result, segments 1 and 2
  // give no page.
  auto* benchmark = dynamic_cast<VXBenchmarkDocument*>(document_.get());
  switch (index) {
    case 0:
      return document_->result_html_string(phone ? kHTMLPhone : kHTMLTablet);
    case 1:
      if (benchmark == nullptr)
        return std::nullopt;
      return benchmark->compare_single_core_html_string();
    case 2:
      if (benchmark == nullptr)
        return std::nullopt;
      return benchmark->compare_multi_core_html_string();
    default:
      return std::nullopt;
  }
}

void VXDocumentViewController::text_field_did_end_editing(const std::string& text) {
  if (document_ == nullptr)
    return;
  // The revision bump tells the page to show the stored title again in place of the empty text.
  if (text.empty()) {
    // An empty title is never stored: the field shows the old one again.
    ++title_revision_;
    state_changed();
    return;
  }
  // Counts characters, not bytes: 200 two-byte characters, 400 bytes, still pass.
  if (utf8_characters(text) > kMaxTitleCharacters) {
    // Nothing is stored: the field shows the old title again, and why.
    ++title_revision_;
    title_error_ = format_localized(localized_string(kTitleTooLongText),
                                    {std::to_string(kMaxTitleCharacters)});
    state_changed();
    return;
  }
  // The title error clears before the rename. A failed rename shows as a save error instead.
  title_error_.clear();
  ++title_revision_;
  std::string error;
  // Only the record changes; a result deleted meanwhile is not written again.
  if (document_->rename(text, &error)) {
    save_error_.clear();
  } else {
    save_error_ = error;
  }
  // The handler hears of the title whether the rename succeeded or failed.
  if (document_title_did_change_handler_)
    document_title_did_change_handler_(document_);
  state_changed();
}

SnapshotJson VXDocumentViewController::snapshot() const {
  const std::optional<std::string>& title = document_ ? document_->title() : std::nullopt;
  SnapshotJson segments =
      SnapshotJson::array({localized_string("Result"), localized_string("Single-Core"),
                           localized_string("Multi-Core")});
  return SnapshotJson::object({
      {"document_title", title ? SnapshotJson(*title) : SnapshotJson()},
      {"title_revision", title_revision_},
      // A result without a title is what the history lists it as.
      {"title_placeholder", localized_string(title ? "Title" : "Benchmark Result")},
      {"title_max_length", static_cast<double>(kMaxTitleCharacters)},
      {"title_error", title_error_.empty() ? SnapshotJson() : SnapshotJson(title_error_)},
      {"title_cut",
       format_localized(localized_string(kTitleCutText), {std::to_string(kMaxTitleCharacters)})},
      {"title_not_saved", localized_string(kTitleNotSavedText)},
      {"compare_enabled", compare_enabled_},
      {"segments", segments},
      {"selected_segment", selected_segment_},
      {"top_layout_constant", top_layout_constant()},
      {"page", std::string(kSegmentPrefix) + std::to_string(selected_segment_)},
      {"save_error",
       save_error_.empty()
           ? SnapshotJson()
           : SnapshotJson(format_localized(localized_string("The result could not be saved: %@"),
                                           {save_error_}))},
      {"save_again", unsaved_ ? SnapshotJson(string_for_key("save_again")) : SnapshotJson()},
      {"export", export_snapshot()},
  });
}

SnapshotJson VXDocumentViewController::export_snapshot() const {
  // Null while the screen is not shown, or when there is no document.
  if (!export_ || document_ == nullptr)
    return SnapshotJson();
  VXDropboxService& service = VXDropboxService::sharedDropboxService();
  // The link is checked at each snapshot, so the Dropbox entry appears once an account is linked.
  const bool linked = service.session() && service.session()->isLinked();
  SnapshotJson entries = SnapshotJson::array();
  // Mail is always counted as possible. The Cancel entry is skipped because the page gets its own
  // cancel_title.
  for (ExportMenu::Entry entry : ExportMenu::entries(export_source_->kind(), true, linked)) {
    if (entry == ExportMenu::Entry::kCancel)
      continue;
    // An upload of this result under way, here or in another viewer.
    const bool in_progress = (entry == ExportMenu::Entry::kWebsite &&
                              export_->inProgress(VXResultExport::Destination::kWebsite)) ||
                             (entry == ExportMenu::Entry::kDropbox &&
                              export_->inProgress(VXResultExport::Destination::kDropbox));
    entries.push(SnapshotJson::object({{"title", localized_string(ExportMenu::title_key(entry))},
                                       {"action", ExportMenu::action_name(entry)},
                                       {"in_progress", in_progress}}));
  }
  SnapshotJson alert;
  // The claim alert is there only while the export holds one; its URL is the claim link.
  if (const auto& claim = export_->alert()) {
    alert = SnapshotJson::object({
        {"title", localized_string(VXOpenInBrowserAlert::kTitle)},
        {"message", localized_string(VXOpenInBrowserAlert::kMessage)},
        {"cancel", localized_string(VXOpenInBrowserAlert::kCancel)},
        {"ok", localized_string(VXOpenInBrowserAlert::kOK)},
        {"url", claim->claimURL},
    });
  }
  return SnapshotJson::object({
      {"hud_view", kHudView},
      {"button_title", localized_string(ExportMenu::kTitleKey)},
      {"menu_title", localized_string(ExportMenu::kTitleKey)},
      {"menu_message", localized_string(ExportMenu::kMessageKey)},
      {"cancel_title", localized_string("Cancel")},
      {"entries", entries},
      {"in_progress_title", localized_string("In progress")},
      {"claim_alert", alert},
      {"failure", export_->failure().empty() ? SnapshotJson() : SnapshotJson(export_->failure())},
      {"dismiss_title", localized_string("Dismiss")},
      // A result that is not genuine has no message: the page opens no sheet.
      {"email",
       !export_source_->genuine()
           ? SnapshotJson()
           : SnapshotJson::object({
                 {"resource", kEmailResource},
                 {"name", email_download_name()},
                 {"mailto", mailto_},
                 {"download_title", localized_string("Download the message (.eml)")},
                 {"mailto_title", localized_string("Write in your mail program")},
                 {"note", localized_string("The message carries the result as an attachment; "
                                           "open the downloaded file with your mail program "
                                           "to send it. The link starts a message without "
                                           "the attachment.")},
             })},
  });
}

std::string VXDocumentViewController::title() const {
  return localized_string("Results");
}

bool VXDocumentViewController::handle_action(const std::string& action, const SnapshotJson& args) {
  if (action == "select-segment") {
    // A missing index reads as -1.
    select_segment(static_cast<int>(args["index"].as_number(-1)));
    return true;
  }
  // Without an export, the export actions fall through and are reported as unhandled.
  if (action == "export-website" && export_) {
    export_->uploadResultToCorvalaneWebsite();
    return true;
  }
  if (action == "export-dropbox" && export_) {
    VXDropboxService& service = VXDropboxService::sharedDropboxService();
    cloud::DBSession* session = service.session();
    // The client binds its user when made: make it anew after a link.
    if (session && session->isLinked()) {
      export_->setDropboxRestClient(service.createRestClient(service.networkContext()));
    } else {
      export_->setDropboxRestClient(nullptr);
    }
    export_->dropboxResult();
    return true;
  }
  if (action == "export-email" && export_) {
    export_->refuseEmail();
    // The draft link is made again with the current time, then the page is redrawn.
    mailto_ = export_->emailResult(std::time(nullptr)).mailto;
    state_changed();
    return true;
  }
  if (action == "dismiss-failure" && export_) {
    export_->dismissFailure();
    return true;
  }
  if (action == "dismiss-claim" && export_) {
    export_->dismissAlert();
    return true;
  }
  if (action == "save-again") {
    save_again();
    return true;
  }
  if (action == "end-editing") {
    text_field_did_end_editing(args["text"].as_string());
    return true;
  }
  return false;
}

std::string VXDocumentViewController::email_download_name() const {
  if (document_ == nullptr)
    return "Corvalane Result.eml";
  // Model "X1" gives "X1 Corvalane Result.eml"; an empty model gives a leading blank, which the
  // next line trims.
  std::string name = document_->model() + " Corvalane Result.eml";
  // Without a model the name would start with a blank.
  name.erase(0, name.find_first_not_of(" \t"));
  // Slashes, backslashes and NUL become "-", so the name stays one file name.
  for (char& c : name) {
    if (c == '/' || c == '\\' || c == '\0')
      c = '-';
  }
  return name;
}

std::string VXDocumentViewController::resource_type(const std::string& name) const {
  return name == kEmailResource ? "message/rfc822" : ScreenController::resource_type(name);
}

std::optional<std::string> VXDocumentViewController::resource(const std::string& name) {
  if (name == kEmailResource) {
    // Without an export (screen not shown) there is no message.
    if (!export_)
      return std::nullopt;
    // Made at the moment of the download: the attachment's name carries it.
    // A result that is not genuine has no message to download.
    std::string eml = export_->emailResult(std::time(nullptr)).eml;
    if (eml.empty())
      return std::nullopt;
    return eml;
  }
  const std::string prefix = kSegmentPrefix;
  // Any other name that is not a segment is not served.
  if (name.compare(0, prefix.size(), prefix) != 0)
    return std::nullopt;
  std::string number = name.substr(prefix.size());
  const std::string phone_suffix = "-phone";
  // "segment-1-phone" gives number "1" and the phone layout.
  const bool phone = number.ends_with(phone_suffix);
  if (phone)
    number.resize(number.size() - phone_suffix.size());
  // Only a single digit is taken: "segment-12" and "segment--1" are rejected.
  if (number.size() != 1 || number[0] < '0' || number[0] > '9')
    return std::nullopt;
  // A segment without a page is a blank page, not a missing resource.
  return html_for_segment(number[0] - '0', phone).value_or(std::string());
}

}  // namespace app
