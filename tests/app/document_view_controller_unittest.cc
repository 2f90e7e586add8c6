#include "app/controllers/document_view_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corvalane/document/browser_node.h"
#include "app/app_delegate.h"
#include "app/file_pair/vx_document.h"
#include "app/test_support.h"
#include "corvalane/document/result_store.h"

namespace app {
namespace {

class DocumentViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CorvalaneAppDelegate::create_document_paths(VXDocument::results_root()), 0);
    result_ = adopt_ref<BenchmarkDocument>(new NamedBenchmarkDocument("V.cv3"));
    document_ = std::make_shared<VXBenchmarkDocument>(result_.get());
    document_->set_title("Old");
    std::string error;
    ASSERT_TRUE(document_->save(VXDocument::SaveOperation::kForCreating, &error)) << error;
  }
  ScopedDataHome home_;
  RefPtr<BenchmarkDocument> result_;
  std::shared_ptr<VXBenchmarkDocument> document_;
};

TEST_F(DocumentViewControllerTest, SegmentsAndLayout) {
  VXDocumentViewController compare(document_, true);
  EXPECT_EQ(compare.top_layout_constant(), 45.0);
  EXPECT_TRUE(compare.html_for_segment(0));
  EXPECT_TRUE(compare.html_for_segment(1));
  EXPECT_NE(compare.html_for_segment(1), compare.html_for_segment(2));
  EXPECT_FALSE(compare.html_for_segment(3));
  EXPECT_EQ(compare.resource("segment-3"), "");  // a blank page
  EXPECT_EQ(compare.resource("elsewhere"), std::nullopt);
  // The e-mail draft is served as a message (it went out as HTML).
  EXPECT_EQ(compare.resource_type("email"), "message/rfc822");
  EXPECT_EQ(compare.resource_type("segment-0"), "text/html; charset=utf-8");

  auto battery = std::make_shared<VXBatteryDocument>(1700000000.0);
  VXDocumentViewController plain(battery, false);
  EXPECT_EQ(plain.top_layout_constant(), 0.0);
  EXPECT_FALSE(plain.snapshot()["compare_enabled"].as_bool());
  EXPECT_FALSE(plain.html_for_segment(1));
  EXPECT_EQ(plain.title(), "Results");
}

// A result without a title shows what the history calls it, as the
// field's placeholder only: the field itself stays empty, so nothing of it
// is saved.
TEST_F(DocumentViewControllerTest, AResultWithoutATitleHasBenchmarkResultAsPlaceholder) {
  auto battery = std::make_shared<VXBatteryDocument>(1700000000.0);
  auto thermal = std::make_shared<VXThermalDocument>(1700000000.0);
  const struct {
    std::shared_ptr<VXDocument> document;
    std::string placeholder;
  } kCases[] = {
      {battery, "Benchmark Result"},
      {thermal, "Benchmark Result"},
      {document_, "Title"},
  };
  for (const auto& row : kCases) {
    VXDocumentViewController viewer(row.document, false);
    const SnapshotJson state = viewer.snapshot();
    EXPECT_EQ(state["title_placeholder"].as_string(), row.placeholder);
    EXPECT_EQ(state["document_title"].is_null(), !row.document->title().has_value());
  }
  EXPECT_FALSE(battery->title().has_value());
}

// Blanks are a title like any other: stored as typed.
TEST_F(DocumentViewControllerTest, ABlankTitleIsStoredAsTyped) {
  VXDocumentViewController viewer(document_, true);
  ASSERT_TRUE(viewer.handle_action("end-editing", SnapshotJson::object({{"text", "   "}})));
  std::unique_ptr<VXBenchmarkDocument> reread =
      VXBenchmarkDocument::from_file(document_->file_path());
  std::string error;
  ASSERT_TRUE(reread->read(&error)) << error;
  EXPECT_EQ(reread->title(), "   ");
}

TEST_F(DocumentViewControllerTest, EmptyTitleIsPutBackAndANewOneIsSaved) {
  VXDocumentViewController viewer(document_, true);
  int reported = 0;
  viewer.set_document_title_did_change_handler(
      [&](const std::shared_ptr<VXDocument>&) { ++reported; });
  const double revision = viewer.snapshot()["title_revision"].as_number();
  ASSERT_TRUE(viewer.handle_action("end-editing", SnapshotJson::object({{"text", ""}})));
  EXPECT_EQ(document_->title(), "Old");
  EXPECT_GT(viewer.snapshot()["title_revision"].as_number(), revision);
  EXPECT_EQ(reported, 0);

  ASSERT_TRUE(viewer.handle_action("end-editing", SnapshotJson::object({{"text", "New <title>"}})));
  EXPECT_EQ(reported, 1);
  std::unique_ptr<VXBenchmarkDocument> reread =
      VXBenchmarkDocument::from_file(document_->file_path());
  std::string error;
  ASSERT_TRUE(reread->read(&error));
  EXPECT_EQ(reread->title(), "New <title>");

  // A title past the limit is not stored, and the viewer says why; one at
  // the limit is (200 characters of two bytes each).
  std::string longest;
  for (size_t i = 0; i < VXDocumentViewController::kMaxTitleCharacters; ++i)
    longest += "\xC3\xA9";
  viewer.text_field_did_end_editing(longest + "x");
  EXPECT_EQ(document_->title(), "New <title>");
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(viewer.snapshot()["title_error"].as_string(),
            "A title has at most 200 characters; this one was not saved.");
  EXPECT_EQ(viewer.snapshot()["title_max_length"].as_number(), 200);
  viewer.text_field_did_end_editing(longest);
  EXPECT_EQ(document_->title(), longest);
  EXPECT_TRUE(viewer.snapshot()["title_error"].is_null());
  EXPECT_EQ(reported, 2);

  // A failed save keeps the title in memory, still reports, and says so.
  std::filesystem::remove_all(home_.results("Processor Benchmarks"));
  viewer.text_field_did_end_editing("Third");
  EXPECT_EQ(reported, 3);
  EXPECT_EQ(document_->title(), "Third");
  EXPECT_FALSE(viewer.snapshot()["save_error"].is_null());
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// A result read without its checksum is renamed and saved as it was: the
// rename gives it no checksum, so it stays not genuine.
TEST_F(DocumentViewControllerTest, RenamingAResultThatIsNotGenuineKeepsItSo) {
  std::ifstream in(std::string(CORVALANE_SOURCE_DIR) +
                   "/tests/corvalane/document/data/benchmark.cv3");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = text.find("\"checksum\": \"");
  ASSERT_NE(at, std::string::npos);
  text.erase(at, text.find(',', at) + 2 - at);
  text.replace(text.find("\"score\": 4333"), 13, "\"score\": 99999");
  const std::string data_path = home_.results("Processor Benchmarks") + "/Forged.cv3";
  const std::string path = data_path + "i";
  std::ofstream(data_path, std::ios::binary) << text;
  std::ofstream(path, std::ios::binary)
      << R"({"Title": "Forged", "CreatedAt": 0, "Score": "99999"})";
  std::unique_ptr<VXBenchmarkDocument> forged = VXBenchmarkDocument::from_file(path);
  std::string error;
  ASSERT_TRUE(forged->read(&error)) << error;
  std::shared_ptr<VXBenchmarkDocument> shown(forged.release());
  ASSERT_FALSE(shown->document()->genuine());

  VXDocumentViewController viewer(shown, true);
  // The viewer's pages carry the mark first in their bodies.
  for (const char* page : {"segment-0", "segment-0-phone", "segment-1", "segment-2"}) {
    const std::string html = viewer.resource(page).value_or("");
    EXPECT_NE(html.find("<p class=\"not-genuine\""), std::string::npos) << page;
    EXPECT_LT(html.find("<p class=\"not-genuine\""), html.find("</header>")) << page;
  }
  viewer.text_field_did_end_editing("Renamed");
  EXPECT_TRUE(viewer.snapshot()["save_error"].is_null());
  std::unique_ptr<VXBenchmarkDocument> reread = VXBenchmarkDocument::from_file(path);
  ASSERT_TRUE(reread->read(&error)) << error;
  EXPECT_EQ(reread->title(), "Renamed");
  EXPECT_FALSE(reread->document()->genuine());
  EXPECT_EQ(reread->document()->stored_checksum(), "");
  EXPECT_NE(reread->document()->json().find("\"score\": 99999"), std::string::npos);
}

// An upload that finishes late adds its addresses to the result as it is
// then: a title changed in another tab stays, and a result deleted meanwhile
// is not written again.
TEST_F(DocumentViewControllerTest, ALateUploadKeepsTheNewTitleAndNeverBringsBackADeletedResult) {
  std::unique_ptr<VXBenchmarkDocument> other_tab =
      VXBenchmarkDocument::from_file(document_->file_path());
  std::string error;
  ASSERT_TRUE(other_tab->read(&error)) << error;
  ASSERT_TRUE(other_tab->rename("Renamed elsewhere", &error)) << error;

  ASSERT_TRUE(document_->record_upload("https://results.example/1",
                                       "https://results.example/claim/1", &error))
      << error;
  std::unique_ptr<VXBenchmarkDocument> reread =
      VXBenchmarkDocument::from_file(document_->file_path());
  ASSERT_TRUE(reread->read(&error)) << error;
  EXPECT_EQ(reread->title(), "Renamed elsewhere");
  EXPECT_EQ(document_->title(), "Renamed elsewhere");
  ASSERT_NE(reread->document(), nullptr);
  ASSERT_NE(reread->document()->browser(), nullptr);
  EXPECT_EQ(reread->document()->browser()->url, "https://results.example/1");
  EXPECT_TRUE(reread->document()->genuine());

  // Deleted in another tab: the upload writes nothing, and is no failure.
  const base::Status removed = document_->store().remove(document_->result_name());
  ASSERT_TRUE(removed.ok()) << removed.message();
  ASSERT_TRUE(document_->record_upload("https://results.example/2",
                                       "https://results.example/claim/2", &error))
      << error;
  EXPECT_FALSE(std::filesystem::exists(document_->file_path()));
  EXPECT_FALSE(std::filesystem::exists(document_->data_file_path()));
  // Nor does a rename in this tab bring it back.
  VXDocumentViewController viewer(document_, true);
  viewer.text_field_did_end_editing("Too late");
  EXPECT_FALSE(viewer.snapshot()["save_error"].is_null());
  EXPECT_FALSE(std::filesystem::exists(document_->file_path()));
  EXPECT_FALSE(std::filesystem::exists(document_->data_file_path()));
}

// A result whose save failed at the end of its run is kept in memory: the
// viewer's note offers to save it again, tells the new reason while that
// fails, and goes once it is saved, as a new pair beside the others.
TEST_F(DocumentViewControllerTest, AResultNotSavedCanBeSavedAgain) {
  const std::string root = VXDocument::results_root();
  const std::string folder = home_.results("Processor Benchmarks");
  std::filesystem::remove_all(root);
  std::ofstream(root) << "in the way";
  auto unsaved = std::make_shared<VXBenchmarkDocument>(result_.get());
  std::string error;
  ASSERT_FALSE(unsaved->save(VXDocument::SaveOperation::kForCreating, &error));
  const std::string reason = "cannot create " + folder + ": Not a directory";
  ASSERT_EQ(error, reason);
  VXDocumentViewController viewer(unsaved, true);
  viewer.set_save_error(error);
  EXPECT_EQ(viewer.snapshot()["save_error"].as_string(),
            "The result could not be saved: " + reason);
  EXPECT_EQ(viewer.snapshot()["save_again"].as_string(), "Save Again");

  ASSERT_TRUE(viewer.handle_action("save-again", SnapshotJson::object()));
  EXPECT_EQ(viewer.snapshot()["save_error"].as_string(),
            "The result could not be saved: " + reason);
  EXPECT_EQ(viewer.snapshot()["save_again"].as_string(), "Save Again");

  std::filesystem::remove(root);
  ASSERT_TRUE(viewer.handle_action("save-again", SnapshotJson::object()));
  EXPECT_TRUE(viewer.snapshot()["save_error"].is_null());
  EXPECT_TRUE(viewer.snapshot()["save_again"].is_null());
  EXPECT_EQ(unsaved->file_path(), folder + "/V.cv3i");
  std::unique_ptr<VXBenchmarkDocument> reread =
      VXBenchmarkDocument::from_file(unsaved->file_path());
  std::string read_error;
  ASSERT_TRUE(reread->read(&read_error)) << read_error;
  EXPECT_EQ(reread->document()->json(), result_->json());
  // Once saved, the action does nothing more.
  ASSERT_TRUE(viewer.handle_action("save-again", SnapshotJson::object()));
  const base::StatusOr<std::vector<std::string>> listed = ResultStore(folder).list();
  ASSERT_TRUE(listed.ok()) << listed.status().message();
  EXPECT_EQ(*listed, std::vector<std::string>{"V"});
}

// A saved result, or one whose title alone could not be saved, is not
// offered a second save.
TEST_F(DocumentViewControllerTest, ASavedResultIsNotOfferedASecondSave) {
  VXDocumentViewController viewer(document_, true);
  EXPECT_TRUE(viewer.snapshot()["save_again"].is_null());
  const base::Status removed = document_->store().remove(document_->result_name());
  ASSERT_TRUE(removed.ok()) << removed.message();
  viewer.text_field_did_end_editing("Too late");
  EXPECT_FALSE(viewer.snapshot()["save_error"].is_null());
  EXPECT_TRUE(viewer.snapshot()["save_again"].is_null());
  ASSERT_TRUE(viewer.handle_action("save-again", SnapshotJson::object()));
  EXPECT_FALSE(std::filesystem::exists(document_->file_path()));
}

TEST_F(DocumentViewControllerTest, NarrowPagesGetThePhoneLayout) {
  VXDocumentViewController viewer(document_, true);
  EXPECT_EQ(viewer.resource("segment-0-phone"), result_->html(kHTMLPhone));
  EXPECT_EQ(viewer.resource("segment-0"), result_->html(kHTMLTablet));
  EXPECT_EQ(viewer.resource("segment-x-phone"), std::nullopt);
}

}  // namespace
}  // namespace app
