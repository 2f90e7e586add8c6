#include "app/controllers/result_export.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "base/ref_ptr.h"
#include "base/string_table.h"
#include "corvalane/browser.h"
#include "app/controllers/export_menu.h"
#include "app/hud/ht_progress_hud.h"
#include "app/mail_message.h"
#include "platform/event_loop.h"
#include "platform/paths.h"

namespace app {

namespace {

std::string table_text(const std::string& key) {
  return StringTable::instance()->get_string(key);
}

// A storage failure in words the user can act on.
std::string dropbox_failure_text(const cloud::DBError& error) {
  if (error.domain == cloud::DBErrorDomain) {
    if (error.code == cloud::kDBErrorFileNotFound || error.code == cloud::kDBErrorIsDirectory)
      return table_text("dropbox_error_file_missing");
    if (error.code == 401)
      return table_text("dropbox_error_unauthorised");
    if (error.code >= 300 && error.code < 600)
      return StringTable::instance()->get_string("dropbox_error_status", std::to_string(error.code),
                                                 "", "", "");
    if (error.code == cloud::kDBErrorInvalidResponse)
      return table_text("dropbox_error_reply");
    return table_text("error");
  }
  // The url-loading codes of the transport: no host, no connection,
  // offline, timed out, untrusted certificate.
  return table_text("dropbox_error_network");
}

std::string last_path_component(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The exports under way and the exports that exist, in this process. Any
// thread may let a claim go (an upload dropped unrun goes where its queue
// drops it), so both are guarded.
std::mutex& registry_lock() {
  static std::mutex lock;
  return lock;
}
std::set<std::string>& claimed_exports() {
  static std::set<std::string> claimed;  // Guarded by registry_lock().
  return claimed;
}
std::vector<VXResultExport*>& live_exports() {
  static std::vector<VXResultExport*> exports;  // Guarded by registry_lock().
  return exports;
}

}  // namespace

// An export under way, named by its key, until the claim goes.
class VXResultExport::Claim {
 public:
  // Null when an export under this key is under way already.
  static std::shared_ptr<Claim> make(std::string key) {
    std::lock_guard<std::mutex> hold(registry_lock());
    if (!claimed_exports().insert(key).second)
      return nullptr;
    return std::shared_ptr<Claim>(new Claim(std::move(key)));
  }
  ~Claim() {
    std::lock_guard<std::mutex> hold(registry_lock());
    claimed_exports().erase(key_);
  }
  Claim(const Claim&) = delete;
  Claim& operator=(const Claim&) = delete;

 private:
  explicit Claim(std::string key) : key_(std::move(key)) {}
  std::string key_;
};

std::string vx_upload_outcome_text(const std::optional<VXResultUploadError>& error) {
  if (!error)
    return table_text("success");
  if (error->code == VXResultUploadError::kVXResultUploadOperationUploadErrorCodeFailure &&
      !error->errorString.empty())
    return error->errorString;
  return table_text("error");
}

VXResultUploadOperation::VXResultUploadOperation(std::string documentJSON, BrowserSettings settings)
    : documentJSON_(std::move(documentJSON)), settings_(std::move(settings)) {}

void VXResultUploadOperation::main() {
  std::string resultURL, claimURL;
  std::optional<VXResultUploadError> error;
  // A private copy: the shared document is only written on the main loop.
  RefPtr<Document> copy = adopt_ref(Document::create(documentJSON_));
  if (!copy) {
    error = VXResultUploadError{};
    error->errorString = table_text("browser_unreadable_document");
  } else {
    CV_LOG(kInfo) << "Beginning upload of results";
    Browser browser(settings_);
    const base::StatusOr<Browser::UploadResult> result = browser.upload(copy.get());
    if (result.ok()) {
      resultURL = result->result_url;
      claimURL = result->claim_url;
    } else {
      error = VXResultUploadError{};
      error->errorString = result.status().message();
    }
  }
  // The claim URL carries the claim key: it is not logged.
  CV_LOG(kInfo) << "Results upload finished with view URL:" << resultURL
                << ", claim URL:" << (claimURL.empty() ? "(null)" : "(given)")
                << ", error:" << (error ? error->errorString : std::string("(null)"));
  if (completion_)
    completion_(resultURL, claimURL, error);
}

VXResultExport::VXResultExport(platform::EventLoop& loop,
                               platform::OperationQueue& uploads,
                               std::shared_ptr<hud::HTProgressHUD> hud,
                               std::shared_ptr<hud::View> topView,
                               std::shared_ptr<ExportableResult> result)
    : loop_(loop),
      uploads_(uploads),
      hud_(std::move(hud)),
      topView_(std::move(topView)),
      result_(std::move(result)) {
  {
    std::lock_guard<std::mutex> hold(registry_lock());
    live_exports().push_back(this);
  }
  dropboxDelegate_.uploadedFileFromMetadata = [this](cloud::DBRestClient*, const std::string&,
                                                     const std::string&,
                                                     const RefPtr<cloud::DBMetadata>& metadata) {
    CV_LOG(kInfo) << "File uploaded successfully to path: "
                  << (metadata && metadata->path() ? *metadata->path() : std::string());
    dropboxClaim_.reset();
    finish(table_text("success"), std::nullopt);
  };
  dropboxDelegate_.uploadFileFailedWithError = [this](cloud::DBRestClient*,
                                                      const cloud::DBError& error) {
    CV_LOG(kWarning) << "File upload failed with error - " << error.description();
    dropboxClaim_.reset();
    fail(dropbox_failure_text(error));
  };
}

VXResultExport::~VXResultExport() {
  {
    std::lock_guard<std::mutex> hold(registry_lock());
    std::erase(live_exports(), this);
  }
  // Nothing posted or timed reaches a controller taking itself apart.
  weak_factory_.invalidate_weak_ptrs();
  if (dropboxRestClient_) {
    dropboxRestClient_->cancelAllRequests();
    dropboxRestClient_->setDelegate(nullptr);
  }
}

void VXResultExport::setDropboxRestClient(RefPtr<cloud::DBRestClient> client) {
  if (dropboxRestClient_)
    dropboxRestClient_->setDelegate(nullptr);
  dropboxRestClient_ = std::move(client);
  if (dropboxRestClient_)
    dropboxRestClient_->setDelegate(&dropboxDelegate_);
}

void VXResultExport::showUploading() {
  failure_.clear();
  hud_->set_text(table_text("uploading"));
  hud_->show_in_view(topView_, true);
  notify();
}

void VXResultExport::refuse(const std::string& text) {
  hud_->show_in_view(topView_, true);
  fail(text);
}

std::string VXResultExport::notGenuineRefusal() const {
  if (result_->genuine())
    return std::string();
  return not_genuine_text(table_text("browser_not_genuine_subject"));
}

std::string VXResultExport::claimKey(Destination destination) const {
  const std::string path = result_->data_file_path();
  std::string result;
  if (path.empty()) {
    result = "unsaved:" + std::to_string(reinterpret_cast<uintptr_t>(this));
  } else {
    // One file, however its path is spelled (a run's result and the same
    // result opened from the list).
    result = "saved:" + platform::real_path(path).value_or(path);
  }
  return (destination == Destination::kWebsite ? "website " : "dropbox ") + result;
}

bool VXResultExport::inProgress(Destination destination) const {
  const std::string key = claimKey(destination);
  std::lock_guard<std::mutex> hold(registry_lock());
  return claimed_exports().count(key) > 0;
}

void VXResultExport::notifyEveryExport() {
  std::vector<VXResultExport*> exports;
  {
    std::lock_guard<std::mutex> hold(registry_lock());
    exports = live_exports();
  }
  for (VXResultExport* exporter : exports)
    exporter->notify();
}

void VXResultExport::uploadResultToCorvalaneWebsite() {
  if (!ExportMenu::uploads_to_website(result_->kind()))
    return;
  std::shared_ptr<Claim> claim = Claim::make(claimKey(Destination::kWebsite));
  // A second tap while the first upload runs: the entry already says so.
  if (!claim) {
    notify();
    return;
  }
  if (const std::string refusal = notGenuineRefusal(); !refusal.empty()) {
    refuse(refusal);
    return;
  }
  if (!settingsProblem_.empty()) {
    refuse(settingsProblem_);
    return;
  }
  auto operation = std::make_shared<VXResultUploadOperation>(result_->json(), browserSettings_);
  platform::WeakPtr<VXResultExport> weak = weak_factory_.get_weak_ptr();
  platform::EventLoop* loop = &loop_;
  // The result travels with the upload, so its record is kept even when the
  // viewer is left while the upload runs. The completion hands its reference
  // on to the loop, so the result is let go there, never on the upload's
  // thread.
  operation->setUploadCompletionHandler(
      [weak, loop, result = result_, claim = std::move(claim)](
          const std::string& resultURL, const std::string& claimURL,
          const std::optional<VXResultUploadError>& error) mutable {
        loop->post([weak, result = std::move(result), claim = std::move(claim), resultURL, claimURL,
                    error]() mutable {
          // The upload is over: the entry is offered again, in whichever
          // viewer shows the result now.
          claim.reset();
          notifyEveryExport();
          VXResultExport* exporter = weak.get();
          if (error) {
            if (exporter)
              exporter->fail(vx_upload_outcome_text(error));
            return;
          }
          // The record is written here, on the loop where the viewer
          // renders, so no render ever sees it half-written.
          std::string saveError;
          if (!result->record_upload(resultURL, claimURL, &saveError)) {
            CV_LOG(kError) << "The uploaded result could not be saved again: " << saveError;
            if (exporter) {
              exporter->finish(
                  StringTable::instance()->get_string("upload_save_failed", saveError, "", "", ""),
                  claimURL);
            }
            return;
          }
          if (exporter)
            exporter->finish(vx_upload_outcome_text(std::nullopt), claimURL);
        });
      });
  showUploading();
  uploads_.add(operation);
}

void VXResultExport::dropboxResult() {
  if (!loop_.on_loop_thread()) {
    platform::post_while(loop_, weak_factory_.get_weak_ptr(), &VXResultExport::dropboxResult);
    return;
  }
  if (const std::string refusal = notGenuineRefusal(); !refusal.empty()) {
    refuse(refusal);
    return;
  }
  if (!settingsFileProblem_.empty()) {
    refuse(settingsFileProblem_);
    return;
  }
  const std::string path = result_->data_file_path();
  if (!dropboxRestClient_) {
    showUploading();
    fail(table_text("dropbox_error_unauthorised"));
    return;
  }
  std::shared_ptr<Claim> claim = Claim::make(claimKey(Destination::kDropbox));
  // A second tap while the first upload runs: the entry already says so.
  if (!claim) {
    notify();
    return;
  }
  dropboxClaim_ = std::move(claim);
  showUploading();
  dropboxRestClient_->uploadFile(last_path_component(path), "/", std::nullopt, path);
}

bool VXResultExport::refuseEmail() {
  const std::string refusal = notGenuineRefusal();
  if (refusal.empty())
    return false;
  refuse(refusal);
  return true;
}

VXResultExport::Email VXResultExport::emailResult(std::time_t now) {
  if (!result_->genuine())
    return Email{};
  MailDraft draft;
  draft.subject = result_mail_subject(result_->model());
  draft.html_body = result_->email_summary();
  draft.attachments.push_back({result_->json(), "text/json", result_->suggest_filename()});
  Email email;
  email.eml = MailMessageBuilder().build(draft, now);
  email.downloadName = draft.subject + ".eml";
  email.mailto = mailto_link(draft.subject, result_->text_summary());
  return email;
}

void VXResultExport::finish(const std::string& text, std::optional<std::string> claimURL) {
  hud_->set_text(text);
  notify();
  loop_.add_timer(kOutcomeSeconds, false, [weak = weak_factory_.get_weak_ptr(), claimURL] {
    VXResultExport* self = weak.get();
    if (self == nullptr)
      return;
    VXResultExport& exporter = *self;
    if (claimURL && !claimURL->empty()) {
      exporter.hud_->hide_with_animation(false);
      exporter.alert_ = VXOpenInBrowserAlert{*claimURL};
    } else {
      exporter.hud_->hide_with_animation(true);
    }
    exporter.notify();
  });
}

void VXResultExport::fail(const std::string& text) {
  failure_ = text;
  finish(text, std::nullopt);
}

void VXResultExport::notify() {
  if (changed_)
    changed_();
}

void VXResultExport::waitForUploads() {
  uploads_.wait_until_all_finished();
}

}  // namespace app
