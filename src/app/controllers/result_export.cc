#include "app/controllers/result_export.h"

#include <utility>

#include "base/logging.h"
#include "base/ref_ptr.h"
#include "base/string_table.h"
#include "corvalane/browser.h"
#include "app/controllers/export_menu.h"
#include "app/hud/ht_progress_hud.h"
#include "app/mail_message.h"
#include "platform/event_loop.h"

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

}  // namespace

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
  dropboxDelegate_.uploadedFileFromMetadata = [this](cloud::DBRestClient*, const std::string&,
                                                     const std::string&,
                                                     const RefPtr<cloud::DBMetadata>& metadata) {
    CV_LOG(kInfo) << "File uploaded successfully to path: "
                  << (metadata && metadata->path() ? *metadata->path() : std::string());
    finish(table_text("success"), std::nullopt);
  };
  dropboxDelegate_.uploadFileFailedWithError = [this](cloud::DBRestClient*,
                                                      const cloud::DBError& error) {
    CV_LOG(kWarning) << "File upload failed with error - " << error.description();
    fail(dropbox_failure_text(error));
  };
}

VXResultExport::~VXResultExport() {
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

void VXResultExport::uploadResultToCorvalaneWebsite() {
  if (!ExportMenu::uploads_to_website(result_->kind()))
    return;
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
      [weak, loop, result = result_](const std::string& resultURL, const std::string& claimURL,
                                     const std::optional<VXResultUploadError>& error) mutable {
        loop->post([weak, result = std::move(result), resultURL, claimURL, error] {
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
  showUploading();
  const std::string path = result_->data_file_path();
  if (!dropboxRestClient_) {
    fail(table_text("dropbox_error_unauthorised"));
    return;
  }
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
