#include "app/controllers/result_export.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "base/string_table.h"
#include "cloud/network_fixture.h"
#include "app/hud/ht_progress_hud.h"
#include "platform/preferences.h"

namespace app {
namespace {

// A result kept in a file, as the viewer's result object keeps it.
class FileResult : public ExportableResult {
 public:
  FileResult(RefPtr<Document> document, std::string path)
      : document_(std::move(document)), path_(std::move(path)) {
    // Writes the document at once, so the file holds its JSON before any export reads it.
    save();
  }
  DocumentType kind() const override { return document_->type; }
  bool genuine() const override { return document_->genuine(); }
  std::string json() override { return document_->json(); }
  std::string model() override { return "Test Machine"; }
  std::string email_summary() override { return "<p>summary</p>"; }
  std::string text_summary() override { return "Score 1"; }
  std::string suggest_filename() override { return "Test Machine - now.cv3"; }
  std::string data_file_path() const override { return path_; }
  bool record_upload(const std::string& url,
                     const std::string& claim_url,
                     std::string* error) override {
    ++records;
    // The node is attached before fail_save is looked at, so on failure the document in memory
    // carries the record while the file keeps its old text.
    auto* node = new BrowserNode();
    node->url = url;
    node->claim_url = claim_url;
    document_->begin_update();
    document_->set_browser(node);
    document_->end_update();
    // Reports the save failure after the document has changed, which is the case the failed-save
    // test reads back.
    if (fail_save) {
      *error = "disk full";
      return false;
    }
    save();
    return true;
  }
  // Truncates and rewrites the whole file each time, with the JSON followed by one newline.
  void save() { std::ofstream(path_, std::ios::binary) << document_->json() << "\n"; }

  RefPtr<Document> document_;
  std::string path_;
  // Counted per call, and the tests spin on it to know that the browser's reply has been handled.
  int records = 0;
  bool fail_save = false;
};

// A loopback result browser answering every upload with one scripted reply.
class FakeResultBrowser {
 public:
  // The handler runs on the server's thread; it counts the request, keeps the document part, and
  // waits while hold is set.
  FakeResultBrowser(int status, std::string body) {
    server_.Post(
        R"(/(corvalane3|battery3)/upload\.json)",
        [this, status, body](const httplib::Request& request, httplib::Response& response) {
          ++uploads;
          document = request.get_file_value("document").content;
          const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          // held_too_long is reassigned on every pass, so it turns true only when the 10 s
          // deadline has passed with hold still set.
          while (hold && !(held_too_long = std::chrono::steady_clock::now() > give_up))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          response.status = status;
          response.set_content(body, "application/json");
        });
    // A free port on loopback, chosen at bind time, so parallel tests do not clash.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waiting until the server runs keeps the first upload from being refused.
    while (!server_.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeResultBrowser() {
    // stop must come before join, or the listening thread never returns.
    server_.stop();
    thread_.join();
  }
  BrowserSettings settings() const {
    BrowserSettings s;
    // A malformed URL fails the test here instead of leaving empty settings.
    const base::Status status = s.set_url("http://127.0.0.1:" + std::to_string(port_));
    EXPECT_TRUE(status.ok()) << status.message();
    s.connect_timeout_seconds = 5;
    s.stall_timeout_seconds = 5;
    return s;
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Atomic because the server thread writes it while the test thread reads it.
  std::atomic<int> uploads{0};
  std::string document;
  // While set, a reply waits (at most 10 s, then says so in held_too_long).
  std::atomic<bool> hold{false};
  std::atomic<bool> held_too_long{false};

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

class ResultExportTest : public cloud_test::NetworkTestBase {
 protected:
  // The overlay is made on the fixture's loop, and the 320 x 480 view is the one it covers.
  ResultExportTest()
      : hud_(hud::HTProgressHUD::create(loop_)),
        view_(std::make_shared<hud::View>("top", hud::Rect{0, 0, 320, 480})) {}

  // Reads a sample result from the source tree's test data.
  static RefPtr<Document> load(const std::string& name) {
    return adopt_ref(Document::create(
        read_file(std::string(CORVALANE_SOURCE_DIR) + "/tests/corvalane/document/data/" + name)));
  }
  std::string text(const char* key) { return StringTable::instance()->get_string(key); }
  bool wait_hidden() {
    return spin([&] { return hud_->hidden(); });
  }
  // Controller calls run on the main loop, as the application makes them.
  void on_loop(std::function<void()> call) {
    loop_.post(std::move(call));
    // Draining runs the call and whatever it posted before the test reads state.
    loop_.run_until_idle();
  }

  std::shared_ptr<hud::HTProgressHUD> hud_;
  std::shared_ptr<hud::View> view_;
  // The exporters' uploads run on this queue, away from the loop.
  platform::OperationQueue uploads_{platform::OperationQueue::kWide};
};

TEST_F(ResultExportTest, UploadSavesTheRecordThenOffersTheClaimPage) {
  FakeResultBrowser browser(200, R"({"id":123,"key":456})");
  auto result = std::make_shared<FileResult>(load("benchmark.cv3"), write_file("r.cv3", ""));
  VXResultExport exporter(loop_, uploads_, hud_, view_, result);
  exporter.setBrowserSettings(browser.settings());

  // Read in the same loop task, before the fake's answer can be drained.
  std::string shown;
  on_loop([&] {
    exporter.uploadResultToCorvalaneWebsite();
    shown = hud_->text();
  });
  EXPECT_EQ(shown, text("uploading"));
  EXPECT_FALSE(hud_->hidden());
  // One record means the reply arrived and record_upload ran.
  ASSERT_TRUE(spin([&] { return result->records == 1; }));
  // The success text shows while the overlay is up; the alert waits until it hides.
  EXPECT_EQ(hud_->text(), text("success"));
  EXPECT_FALSE(exporter.alert());
  // Saved again with the record: the file now carries the result's page.
  const std::string saved = read_file(result->path_);
  // The page URL comes from the reply's id 123.
  EXPECT_NE(saved.find(browser.base() + "/corvalane3/123"), std::string::npos);
  // The upload sent the document as it was saved before.
  RefPtr<Document> sent = adopt_ref(Document::create(browser.document));
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->browser(), nullptr);

  ASSERT_TRUE(wait_hidden());
  ASSERT_TRUE(exporter.alert());
  // The claim URL joins id 123 and key 456 from the reply.
  EXPECT_EQ(exporter.alert()->claimURL, browser.base() + "/corvalane3/claim/123?key=456");
  on_loop([&] { exporter.dismissAlert(); });
  EXPECT_FALSE(exporter.alert());
}

TEST_F(ResultExportTest, AnUploadOutlivesTheViewerAndKeepsItsRecord) {
  FakeResultBrowser browser(200, R"({"id":123,"key":456})");
  // Holding the reply keeps the upload in flight while the exporter is destroyed.
  browser.hold = true;
  auto result = std::make_shared<FileResult>(load("benchmark.cv3"), write_file("r.cv3", ""));
  {
    VXResultExport exporter(loop_, uploads_, hud_, view_, result);
    exporter.setBrowserSettings(browser.settings());
    on_loop([&] { exporter.uploadResultToCorvalaneWebsite(); });
    ASSERT_TRUE(spin([&] { return browser.uploads == 1; }));
    // The viewer is left while the reply is still on its way: that must
    // neither wait for the upload nor drop what it brings back.
  }
  // Had the exporter's destruction waited for the held reply, the server would have reached its 10
  // s deadline and set this flag.
  EXPECT_FALSE(browser.held_too_long);
  browser.hold = false;
  // After release, the reply still reaches the result and its file.
  ASSERT_TRUE(spin([&] { return result->records == 1; }));
  EXPECT_NE(read_file(result->path_).find(browser.base() + "/corvalane3/123"), std::string::npos);
}

// A second tap, or a second viewer of the same saved result (its path
// spelled another way), used to upload the result again while the first
// upload ran: one run became several public records.
TEST_F(ResultExportTest, OneUploadOfAResultAtATimeWhicheverViewerStartedIt) {
  FakeResultBrowser browser(200, R"({"id":123,"key":456})");
  browser.hold = true;
  auto result = std::make_shared<FileResult>(load("benchmark.cv3"), write_file("r.cv3", ""));
  auto same =
      std::make_shared<FileResult>(load("benchmark.cv3"), (temp_.path() / "." / "r.cv3").string());
  auto other = std::make_shared<FileResult>(load("benchmark.cv3"), write_file("o.cv3", ""));
  VXResultExport first(loop_, uploads_, hud_, view_, result);
  VXResultExport second(loop_, uploads_, hud_, view_, same);
  VXResultExport unrelated(loop_, uploads_, hud_, view_, other);
  int second_told = 0;
  second.setChangeHandler([&] { ++second_told; });
  for (VXResultExport* exporter : {&first, &second, &unrelated})
    exporter->setBrowserSettings(browser.settings());
  using Destination = VXResultExport::Destination;

  on_loop([&] { first.uploadResultToCorvalaneWebsite(); });
  ASSERT_TRUE(spin([&] { return browser.uploads == 1; }));
  // Upload state is shared by every exporter of the same result, and kept per destination.
  EXPECT_TRUE(first.inProgress(Destination::kWebsite));
  EXPECT_TRUE(second.inProgress(Destination::kWebsite));
  EXPECT_FALSE(second.inProgress(Destination::kDropbox));
  EXPECT_FALSE(unrelated.inProgress(Destination::kWebsite));
  // Taps while the upload runs start nothing: the browser still counts 1 upload and same gets no
  // record.
  on_loop([&] {
    first.uploadResultToCorvalaneWebsite();
    second.uploadResultToCorvalaneWebsite();
  });

  browser.hold = false;
  ASSERT_TRUE(spin([&] { return result->records == 1; }));
  // Waiting for the queue, then draining the loop, delivers the end-of-upload notices.
  first.waitForUploads();
  loop_.run_until_idle();
  EXPECT_FALSE(browser.held_too_long);
  EXPECT_EQ(browser.uploads, 1);
  EXPECT_EQ(same->records, 0);
  // The other viewer hears that its entry is offered again, and it works.
  EXPECT_FALSE(second.inProgress(Destination::kWebsite));
  // The change handler tells the second exporter that its entry is available again.
  EXPECT_GE(second_told, 1);
  on_loop([&] { second.uploadResultToCorvalaneWebsite(); });
  ASSERT_TRUE(spin([&] { return same->records == 1; }));
  // Only now does a second upload reach the browser.
  EXPECT_EQ(browser.uploads, 2);
}

TEST_F(ResultExportTest, OneStorageUploadOfAResultAtATime) {
  // Captured by reference so the handler sees the release; the handler waits at most 10 s.
  std::atomic<bool> hold{true};
  fake_.on("POST", "/1/files_put/sandbox/r.cv3",
           [&hold](const httplib::Request&, httplib::Response& response) {
             const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             while (hold && std::chrono::steady_clock::now() < give_up)
               std::this_thread::sleep_for(std::chrono::milliseconds(5));
             response.set_content(R"({"path":"/r.cv3","bytes":3,"is_dir":false})",
                                  "application/json");
           });
  auto result = std::make_shared<FileResult>(load("benchmark.cv3"), write_file("r.cv3", ""));
  VXResultExport exporter(loop_, uploads_, hud_, view_, result);
  exporter.setDropboxRestClient(cloud::DBRestClient::initWithSession(session_.get(), context_));
  on_loop([&] { exporter.dropboxResult(); });
  ASSERT_TRUE(spin([&] { return fake_.request_count() == 1; }));
  EXPECT_TRUE(exporter.inProgress(VXResultExport::Destination::kDropbox));
  EXPECT_FALSE(exporter.inProgress(VXResultExport::Destination::kWebsite));
  // This second tap lands while the first request is held, so it sends nothing.
  on_loop([&] { exporter.dropboxResult(); });
  hold = false;
  ASSERT_TRUE(spin([&] { return hud_->text() == text("success"); }));
  EXPECT_FALSE(exporter.inProgress(VXResultExport::Destination::kDropbox));
  ASSERT_TRUE(wait_hidden());
  // Only one request ever reached the fake.
  EXPECT_EQ(fake_.request_count(), 1u);
}

TEST_F(ResultExportTest, AFailedSaveAfterTheUploadSaysSoAndStillOffersTheClaimPage) {
  FakeResultBrowser browser(200, R"({"id":123,"key":456})");
  auto result = std::make_shared<FileResult>(load("benchmark.cv3"), write_file("r.cv3", ""));
  result->fail_save = true;
  const std::string before = read_file(result->path_);
  VXResultExport exporter(loop_, uploads_, hud_, view_, result);
  exporter.setBrowserSettings(browser.settings());

  on_loop([&] { exporter.uploadResultToCorvalaneWebsite(); });
  ASSERT_TRUE(spin([&] { return result->records == 1; }));
  // The overlay joins the upload's success with the save error from record_upload.
  EXPECT_EQ(hud_->text(), "Uploaded, but the result could not be saved again: disk full");
  // The file keeps its earlier contents because the failing record_upload returned before saving.
  EXPECT_EQ(read_file(result->path_), before);
  // The result is on the browser all the same, so its claim page is offered.
  ASSERT_TRUE(wait_hidden());
  ASSERT_TRUE(exporter.alert());
  EXPECT_EQ(exporter.alert()->claimURL, browser.base() + "/corvalane3/claim/123?key=456");
}

TEST_F(ResultExportTest, FailedUploadShowsTheUploadersTextAndLeavesTheFile) {
  FakeResultBrowser browser(500, R"({"error":"Storage is full"})");
  auto result = std::make_shared<FileResult>(adopt_ref(Document::create_by_type(kBatteryDocument)),
                                             write_file("b.cv3", ""));
  const std::string before = read_file(result->path_);
  VXResultExport exporter(loop_, uploads_, hud_, view_, result);
  exporter.setBrowserSettings(browser.settings());

  on_loop([&] { exporter.uploadResultToCorvalaneWebsite(); });
  ASSERT_TRUE(spin([&] { return hud_->text() != text("uploading"); }));
  // A 500 reply shows the formatted server message with its status and the server's error text.
  EXPECT_EQ(hud_->text(), StringTable::instance()->get_string("http_status_server_message", "500",
                                                              "Storage is full", "", ""));
  ASSERT_TRUE(wait_hidden());
  EXPECT_FALSE(exporter.alert());
  // A failed upload records nothing and leaves the file as it was.
  EXPECT_EQ(result->records, 0);
  EXPECT_EQ(read_file(result->path_), before);
  EXPECT_EQ(browser.uploads, 1);
}

// The overlay's outcome lasts its 2.0 s; the failure stays readable beside
// it until dismissed, and a new export starts without it.
TEST_F(ResultExportTest, AFailureStaysReadableUntilDismissed) {
  FakeResultBrowser browser(500, R"({"error":"Storage is full"})");
  auto result = std::make_shared<FileResult>(load("benchmark.cv3"), write_file("r.cv3", ""));
  VXResultExport exporter(loop_, uploads_, hud_, view_, result);
  exporter.setBrowserSettings(browser.settings());
  int changes = 0;
  exporter.setChangeHandler([&] { ++changes; });
  const std::string failure = StringTable::instance()->get_string("http_status_server_message",
                                                                  "500", "Storage is full", "", "");

  EXPECT_EQ(exporter.failure(), "");
  on_loop([&] { exporter.uploadResultToCorvalaneWebsite(); });
  ASSERT_TRUE(spin([&] { return hud_->text() == failure; }));
  ASSERT_TRUE(wait_hidden());
  // The failure is still readable after the overlay has hidden.
  EXPECT_EQ(exporter.failure(), failure);

  const int seen = changes;
  on_loop([&] { exporter.dismissFailure(); });
  EXPECT_EQ(exporter.failure(), "");
  // Dismissing notifies the change handler.
  EXPECT_GT(changes, seen);

  // Failed again, then a new upload: the old failure goes when it starts.
  on_loop([&] { exporter.uploadResultToCorvalaneWebsite(); });
  ASSERT_TRUE(spin([&] { return exporter.failure() == failure; }));
  // Holding keeps the new attempt from failing again before the check below.
  browser.hold = true;
  on_loop([&] { exporter.uploadResultToCorvalaneWebsite(); });
  EXPECT_EQ(exporter.failure(), "");
  browser.hold = false;
  // Released and waited for, so no request outlives the browser.
  exporter.waitForUploads();
}

TEST_F(ResultExportTest, ThermalResultsAreNotUploaded) {
  FakeResultBrowser browser(200, R"({"id":1,"key":2})");
  RefPtr<Document> thermal = adopt_ref(Document::create_by_type(kThermalDocument));
  auto result = std::make_shared<FileResult>(thermal, write_file("t.cv3", ""));
  VXResultExport exporter(loop_, uploads_, hud_, view_, result);
  exporter.setBrowserSettings(browser.settings());
  on_loop([&] { exporter.uploadResultToCorvalaneWebsite(); });
  exporter.waitForUploads();
  loop_.run_until_idle();
  // The overlay ends hidden, and the browser sees no request.
  EXPECT_TRUE(hud_->hidden());
  EXPECT_EQ(browser.uploads, 0);
}

// A changed result goes nowhere: not to the result browser, not to the
// storage service, not into a message; each says why in the same words as
// `corvalane upload`, and the file stays as it was.
TEST_F(ResultExportTest, AResultThatIsNotGenuineIsSentNowhere) {
  FakeResultBrowser browser(200, R"({"id":1,"key":2})");
  fake_.on("POST", "/1/files_put/sandbox/r.cv3",
           [](const httplib::Request&, httplib::Response& response) {
             response.set_content(R"({"path":"/r.cv3","bytes":3,"is_dir":false})",
                                  "application/json");
           });
  std::string text =
      read_file(std::string(CORVALANE_SOURCE_DIR) + "/tests/corvalane/document/data/benchmark.cv3");
  // The 14 characters replaced are the whole score field, so the content no longer matches the
  // saved result.
  text.replace(text.find("\"score\": 4333,"), 14, "\"score\": 9999,");
  auto result =
      std::make_shared<FileResult>(adopt_ref(Document::create(text)), write_file("r.cv3", ""));
  ASSERT_FALSE(result->genuine());
  const std::string before = read_file(result->path_);
  VXResultExport exporter(loop_, uploads_, hud_, view_, result);
  exporter.setBrowserSettings(browser.settings());
  exporter.setDropboxRestClient(cloud::DBRestClient::initWithSession(session_.get(), context_));
  const std::string refusal =
      "This result is not genuine: it was changed after it was saved. It is not sent anywhere.";

  on_loop([&] { exporter.uploadResultToCorvalaneWebsite(); });
  // The refusal shows inside the loop task itself, before any network step.
  EXPECT_EQ(hud_->text(), refusal);
  EXPECT_FALSE(hud_->hidden());
  ASSERT_TRUE(wait_hidden());
  on_loop([&] { exporter.dropboxResult(); });
  EXPECT_EQ(hud_->text(), refusal);
  ASSERT_TRUE(wait_hidden());
  bool refused = false;
  // For a changed result, refuseEmail returns true and shows the same refusal.
  on_loop([&] { refused = exporter.refuseEmail(); });
  EXPECT_TRUE(refused);
  EXPECT_EQ(hud_->text(), refusal);
  const VXResultExport::Email email = exporter.emailResult(0);
  // emailResult gives no message and no link for such a result.
  EXPECT_EQ(email.eml, "");
  EXPECT_EQ(email.mailto, "");
  ASSERT_TRUE(wait_hidden());

  exporter.waitForUploads();
  EXPECT_EQ(browser.uploads, 0);
  EXPECT_EQ(fake_.request_count(), 0u);
  EXPECT_EQ(result->records, 0);
  // Nothing was sent, nothing recorded, and the file is unchanged.
  EXPECT_EQ(read_file(result->path_), before);
}

// Settings that could not be read stop the upload with their reason instead
// of sending the result to a built-in address.
TEST_F(ResultExportTest, ASettingsProblemStopsTheUpload) {
  FakeResultBrowser browser(200, R"({"id":1,"key":2})");
  auto result = std::make_shared<FileResult>(load("benchmark.cv3"), write_file("r.cv3", ""));
  const std::string before = read_file(result->path_);
  VXResultExport exporter(loop_, uploads_, hud_, view_, result);
  exporter.setBrowserSettings(browser.settings());
  // A settings problem blocks the website upload with its text.
  exporter.setSettingsProblem("the settings file /x/defaults.json is damaged");
  bool refused = false;
  on_loop([&] { refused = exporter.refuseEmail(); });
  // The settings problem alone does not refuse e-mail.
  EXPECT_FALSE(refused);
  on_loop([&] { exporter.uploadResultToCorvalaneWebsite(); });
  EXPECT_EQ(hud_->text(), "the settings file /x/defaults.json is damaged");
  ASSERT_TRUE(wait_hidden());
  exporter.waitForUploads();
  EXPECT_EQ(browser.uploads, 0);
  EXPECT_EQ(read_file(result->path_), before);
}

// A damaged defaults file, left in place as the application leaves it, gives
// the export its reason, and every upload is refused with it.
TEST_F(ResultExportTest, ADamagedSettingsFileRefusesEveryUpload) {
  FakeResultBrowser browser(200, R"({"id":1,"key":2})");
  const std::string path =
      write_file("defaults.json", "{\"browser.url\": \"" + browser.base() + "\",}");
  platform::FilePreferences defaults(path, platform::DamagedFile::kLeaveInPlace);
  // The preferences are global, so they are unset before the local defaults goes out of scope.
  platform::set_standard_preferences(&defaults);
  const base::StatusOr<BrowserSettings> settings =
      BrowserSettings::from_standard_preferences(BrowserSettings::Overrides());
  EXPECT_FALSE(settings.ok());
  const std::string error = settings.status().message();
  platform::set_standard_preferences(nullptr);
  // rfind from position 0 tests only for this prefix.
  EXPECT_EQ(
      error.rfind("defaults file " + path + " has an error at line 1; it is left as it is", 0), 0u)
      << error;

  auto result = std::make_shared<FileResult>(load("benchmark.cv3"), write_file("r.cv3", ""));
  VXResultExport exporter(loop_, uploads_, hud_, view_, result);
  exporter.setBrowserSettings(browser.settings());
  exporter.setSettingsProblem(error);
  exporter.setSettingsFileProblem(error);
  exporter.setDropboxRestClient(cloud::DBRestClient::initWithSession(session_.get(), context_));
  // Two rounds show the refusal repeats, for both the website and the storage service.
  for (int attempt = 0; attempt < 2; ++attempt) {
    on_loop([&] { exporter.uploadResultToCorvalaneWebsite(); });
    EXPECT_EQ(hud_->text(), error);
    ASSERT_TRUE(wait_hidden());
    on_loop([&] { exporter.dropboxResult(); });
    EXPECT_EQ(hud_->text(), error);
    ASSERT_TRUE(wait_hidden());
  }
  exporter.waitForUploads();
  EXPECT_EQ(browser.uploads, 0);
  EXPECT_EQ(fake_.request_count(), 0u);
  // The damaged file is left exactly as written.
  EXPECT_EQ(read_file(path), "{\"browser.url\": \"" + browser.base() + "\",}");
}

TEST_F(ResultExportTest, OutcomeTexts) {
  auto failure = [](const std::string& text, int64_t code) {
    VXResultUploadError error;
    error.errorString = text;
    error.code = code;
    return std::optional<VXResultUploadError>(error);
  };
  // No error maps to the success text.
  EXPECT_EQ(vx_upload_outcome_text(std::nullopt), text("success"));
  // With code 5000, the error's own text is shown when present, and the generic error text when it
  // is empty.
  EXPECT_EQ(vx_upload_outcome_text(failure("Unable to parse server response", 5000)),
            "Unable to parse server response");
  EXPECT_EQ(vx_upload_outcome_text(failure("", 5000)), text("error"));
  // Any other code gets the generic error text, whatever the error says.
  EXPECT_EQ(vx_upload_outcome_text(failure("other", 7)), text("error"));
}

TEST_F(ResultExportTest, DropboxUploadsTheDataFileIntoTheRoot) {
  fake_.on("POST", "/1/files_put/sandbox/r.cv3",
           [](const httplib::Request&, httplib::Response& response) {
             response.set_content(R"({"path":"/r.cv3","bytes":3,"is_dir":false})",
                                  "application/json");
           });
  auto result = std::make_shared<FileResult>(load("benchmark.cv3"), write_file("r.cv3", ""));
  VXResultExport exporter(loop_, uploads_, hud_, view_, result);
  exporter.setDropboxRestClient(cloud::DBRestClient::initWithSession(session_.get(), context_));
  // Read in the same loop task: the fake may answer before the test thread
  // looks, and the outcome would already stand in the overlay.
  std::string shown;
  on_loop([&] {
    exporter.dropboxResult();
    shown = hud_->text();
  });
  EXPECT_EQ(shown, text("uploading"));
  ASSERT_TRUE(spin([&] { return hud_->text() == text("success"); }));
  ASSERT_EQ(fake_.request_count(), 1u);
  // The request body is the data file's bytes as saved.
  EXPECT_EQ(fake_.requests()[0].body, read_file(result->path_));
  // The upload asks the service not to replace an existing file.
  EXPECT_NE(fake_.requests()[0].query.find("overwrite=false"), std::string::npos);
  ASSERT_TRUE(wait_hidden());
  // A storage upload offers no claim alert.
  EXPECT_FALSE(exporter.alert());
}

TEST_F(ResultExportTest, DropboxFailuresSayWhatWentWrong) {
  fake_.on("POST", "/1/files_put/sandbox/r.cv3",
           [](const httplib::Request&, httplib::Response& response) {
             response.status = 507;
             response.set_content(R"({"error":"over quota"})", "application/json");
           });
  auto result = std::make_shared<FileResult>(load("benchmark.cv3"), write_file("r.cv3", ""));
  const std::string before = read_file(result->path_);
  VXResultExport exporter(loop_, uploads_, hud_, view_, result);
  exporter.setDropboxRestClient(cloud::DBRestClient::initWithSession(session_.get(), context_));
  on_loop([&] { exporter.dropboxResult(); });
  const std::string status =
      StringTable::instance()->get_string("dropbox_error_status", "507", "", "", "");
  ASSERT_TRUE(spin([&] { return hud_->text() == status; }));
  ASSERT_TRUE(wait_hidden());
  EXPECT_EQ(read_file(result->path_), before);

  // A data file that is gone fails before anything is sent.
  result->path_ = (temp_.path() / "missing.cv3").string();
  on_loop([&] { exporter.dropboxResult(); });
  ASSERT_TRUE(spin([&] { return hud_->text() == text("dropbox_error_file_missing"); }));
  // The request count stays at 1 from the first attempt.
  EXPECT_EQ(fake_.request_count(), 1u);
  ASSERT_TRUE(wait_hidden());
}

TEST_F(ResultExportTest, EmailIsADraftNamedForTheModel) {
  auto result = std::make_shared<FileResult>(load("benchmark.cv3"), write_file("r.cv3", ""));
  VXResultExport exporter(loop_, uploads_, hud_, view_, result);
  const VXResultExport::Email email = exporter.emailResult(0);
  // The download name is the model followed by Corvalane Result.
  EXPECT_EQ(email.downloadName, "Test Machine Corvalane Result.eml");
  // The mailto body is the result's text summary.
  EXPECT_EQ(email.mailto, "mailto:?subject=Test%20Machine%20Corvalane%20Result&body=Score%201");
  EXPECT_NE(email.eml.find("Subject: Test Machine Corvalane Result\r\n"), std::string::npos);
  // The attachment takes its name from suggest_filename.
  EXPECT_NE(email.eml.find("Content-Type: text/json;\r\n name=\"Test Machine - now.cv3\""),
            std::string::npos);
}

}  // namespace
}  // namespace app
