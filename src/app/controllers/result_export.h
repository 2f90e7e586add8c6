#ifndef APP_CONTROLLERS_RESULT_EXPORT_H_
#define APP_CONTROLLERS_RESULT_EXPORT_H_

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/ref_ptr.h"
#include "cloud/db_rest_client.h"
#include "corvalane/browser_settings.h"
#include "corvalane/document/document.h"
#include "platform/event_loop.h"
#include "platform/operation_queue.h"

namespace platform {
class EventLoop;
}
namespace hud {
class HTProgressHUD;
class View;
}  // namespace hud

namespace app {

// What the export needs of the result the viewer shows. The viewer's result
// document object answers it on the main loop.
class ExportableResult {
 public:
  virtual ~ExportableResult() = default;
  virtual DocumentType kind() const = 0;
  // Whether the result matches its checksum; one that does not is sent
  // nowhere.
  virtual bool genuine() const = 0;
  // The document's JSON as it would be saved.
  virtual std::string json() = 0;
  // The device model, the HTML e-mail summary, the plain-text summary and a
  // suggested file name (with this moment's local time and ".cv3").
  virtual std::string model() = 0;
  virtual std::string email_summary() = 0;
  virtual std::string text_summary() = 0;
  virtual std::string suggest_filename() = 0;
  // The saved data file of the result ("" when it was never saved).
  virtual std::string data_file_path() const = 0;
  // Writes the result-browser record into the document and saves the
  // result again. False, with *error, when the save failed; the files on
  // disk are then as they were.
  [[nodiscard]] virtual bool record_upload(const std::string& url,
                                           const std::string& claim_url,
                                           std::string* error) = 0;
};

// The upload error of a failed result-browser upload.
struct VXResultUploadError {
  static constexpr const char* kDomain = "Corvalane";
  static constexpr int64_t kVXResultUploadOperationUploadErrorCodeFailure = 5000;
  static constexpr const char* kVXResultUploadOperationUploadErrorKeyErrorString =
      "VXResultUploadOperationUploadErrorKeyErrorString";
  std::string domain = kDomain;
  int64_t code = kVXResultUploadOperationUploadErrorCodeFailure;
  std::string errorString;  // the uploader's own text
};

// Uploads one result to the result browser on an operation queue's thread.
// It uploads a private copy made from the document's JSON, so the shared
// document is never written from this thread: the record reaches it later,
// on the main loop, where the viewer renders.
class VXResultUploadOperation : public platform::Operation {
 public:
  // (result URL, claim URL, error): the URLs are empty on failure; called
  // once, on the operation's thread.
  using Completion = std::function<void(const std::string& resultURL,
                                        const std::string& claimURL,
                                        const std::optional<VXResultUploadError>& error)>;

  VXResultUploadOperation(std::string documentJSON, BrowserSettings settings);
  void setUploadCompletionHandler(Completion handler) { completion_ = std::move(handler); }

 protected:
  void main() override;

 private:
  std::string documentJSON_;
  BrowserSettings settings_;
  Completion completion_;
};

// The result alert that offers the claim page: "Open in Browser?".
struct VXOpenInBrowserAlert {
  static constexpr const char* kTitle = "Open in Browser?";
  static constexpr const char* kMessage = "Open your result on the Corvalane website?";
  static constexpr const char* kCancel = "Cancel";
  static constexpr const char* kOK = "OK";
  std::string claimURL;
};

// The viewer's export: result-browser upload, e-mail and storage-service
// upload, each shown in the viewer's overlay: "uploading", then the outcome
// for 2.0 seconds, then hidden (and for an upload with a claim URL, the
// "Open in Browser?" alert).
//
// After a successful result-browser upload the result is saved again with
// its record. Any failure shows its text in the overlay and leaves the saved
// result as it was.
//
// One export of a result to a destination is under way at a time, whichever
// viewer started it: a second tap, or a second viewer of the same saved
// result, starts nothing while the first runs, and inProgress() says so.
//
// Called on the main loop only; the loop and the overlay must outlive the
// controller. A result-browser upload runs on once started: it runs on the
// given queue, and when the controller has gone by the time it ends (the
// viewer was left), its record is still written into the result and saved.
class VXResultExport {
 public:
  static constexpr double kOutcomeSeconds = 2.0;

  enum class Destination { kWebsite, kDropbox };
  class Claim;

  // `uploads` runs the result-browser uploads; it must outlive them and be
  // destroyed before the loop.
  VXResultExport(platform::EventLoop& loop,
                 platform::OperationQueue& uploads,
                 std::shared_ptr<hud::HTProgressHUD> hud,
                 std::shared_ptr<hud::View> topView,
                 std::shared_ptr<ExportableResult> result);
  ~VXResultExport();
  VXResultExport(const VXResultExport&) = delete;
  VXResultExport& operator=(const VXResultExport&) = delete;

  // Where uploads go; read when each upload starts.
  void setBrowserSettings(const BrowserSettings& settings) { browserSettings_ = settings; }
  // Why the settings could not be read ("" when they could): while set,
  // uploads are refused with it instead of going to a built-in address.
  void setSettingsProblem(std::string problem) { settingsProblem_ = std::move(problem); }
  // Why the defaults file itself could not be read ("" when it could): the
  // storage service's hosts are settings there too, so while set the
  // storage upload is refused with it as well.
  void setSettingsFileProblem(std::string problem) { settingsFileProblem_ = std::move(problem); }
  // The viewer's storage client; the export becomes its delegate. Null when
  // no account is linked.
  void setDropboxRestClient(RefPtr<cloud::DBRestClient> client);
  // Told whenever what the page shows changes (overlay text, alert).
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

  // "Corvalane Website": nothing at all for a kind the browser takes none of.
  void uploadResultToCorvalaneWebsite();
  // "Dropbox": the data file into the root of the linked account.
  void dropboxResult();

  // "Email": the message as an .eml draft (the HTML summary as body, the
  // JSON attached as "text/json" under the suggested file name), the name
  // to download it as, and a mailto: link with the plain-text summary. For a
  // result that is not genuine all three are empty.
  struct Email {
    std::string eml;
    std::string downloadName;
    std::string mailto;
  };
  Email emailResult(std::time_t now);
  // The refusal of the e-mail: for a result that is not genuine, shows why in
  // the overlay and returns true.
  bool refuseEmail();

  // Whether an export of this result to `destination` is under way, from
  // this viewer or another.
  bool inProgress(Destination destination) const;

  const std::optional<VXOpenInBrowserAlert>& alert() const { return alert_; }
  // The alert's answer; "OK" is a link the page follows itself.
  void dismissAlert() {
    alert_.reset();
    notify();
  }

  // The text of the last export that failed, kept after the overlay hides
  // until the user dismisses it or starts another export; "" for none.
  const std::string& failure() const { return failure_; }
  void dismissFailure() {
    failure_.clear();
    notify();
  }

  // Waits for every upload on the queue (tests).
  void waitForUploads();

 private:
  void showUploading();
  // Shows `text` in the overlay for a while: the export did not start.
  void refuse(const std::string& text);
  // The refusal text for a result that is not genuine, or "".
  std::string notGenuineRefusal() const;
  void finish(const std::string& text, std::optional<std::string> claimURL);
  // finish() for a failure, which stays readable after the overlay.
  void fail(const std::string& text);
  void notify();
  // What names this result's export to `destination` among all viewers':
  // the saved data file's real path, or this export for an unsaved result.
  std::string claimKey(Destination destination) const;
  // Tells every export's viewer that what it shows may have changed: an
  // upload whose viewer has gone ends unseen, and another viewer of its
  // result offers the entry again.
  static void notifyEveryExport();

  platform::EventLoop& loop_;
  platform::OperationQueue& uploads_;
  std::shared_ptr<hud::HTProgressHUD> hud_;
  std::shared_ptr<hud::View> topView_;
  std::shared_ptr<ExportableResult> result_;
  BrowserSettings browserSettings_;
  std::string settingsProblem_;
  std::string settingsFileProblem_;
  RefPtr<cloud::DBRestClient> dropboxRestClient_;
  cloud::DBRestClientDelegate dropboxDelegate_;
  std::optional<VXOpenInBrowserAlert> alert_;
  std::string failure_;
  std::function<void()> changed_;
  // Held while this export's storage upload runs.
  std::shared_ptr<Claim> dropboxClaim_;
  // Last: blocks posted by uploads and timers leave a controller that is
  // gone alone.
  platform::WeakPtrFactory<VXResultExport> weak_factory_{this};
};

// The overlay's text for an upload outcome: "success", the uploader's own
// text for a failure that brings one, "error" otherwise (string-table keys,
// looked up).
std::string vx_upload_outcome_text(const std::optional<VXResultUploadError>& error);

}  // namespace app

#endif  // APP_CONTROLLERS_RESULT_EXPORT_H_
