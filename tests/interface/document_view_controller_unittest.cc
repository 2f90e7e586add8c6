/*
 * Tests VXDocumentViewController over a benchmark document and over a battery document. The
 * fixture creates the results folders, wraps a NamedBenchmarkDocument in a VXBenchmarkDocument
 * titled "Old" and saves it for creating, so each test starts with that file on disk. The tests
 * check segment HTML, resource names and types, and the top layout constant. They also check how
 * ending a title edit restores, rejects, stores or fails to save the title, and when the change
 * handler is told.
 */
#include "interface/controllers/document_view_controller.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "interface/app_delegate.h"
#include "interface/document/vx_document.h"
#include "interface/test_support.h"

namespace app {
namespace {

class DocumentViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A nonzero return fails setup before anything is saved; the save below needs the results
    // folders that this call makes.
    ASSERT_EQ(CorvalaneAppDelegate::create_document_paths(VXDocument::results_root()), 0);
    // adopt_ref takes the new object's first reference. result_ is declared before document_, so
    // it is destroyed after document_.
    result_ = adopt_ref<BenchmarkDocument>(new NamedBenchmarkDocument("V.cv3"));
    document_ = std::make_shared<VXBenchmarkDocument>(result_.get());
    document_->set_title("Old");
    std::string error;
    ASSERT_TRUE(document_->save(VXDocument::SaveOperation::kForCreating, &error)) << error;
  }
  // Constructed before SetUp and destroyed after the other members; the title test removes its
  // "Processor Benchmarks" results folder to make a save fail.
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
  // There is no fourth segment, yet the "segment-3" resource still answers with an empty page.
  // Only a name the controller does not know gives nullopt.
  EXPECT_FALSE(compare.html_for_segment(3));
  EXPECT_EQ(compare.resource("segment-3"), "");  // a blank page
  EXPECT_EQ(compare.resource("elsewhere"), std::nullopt);
  // The e-mail draft is served as a message (it went out as HTML).
  EXPECT_EQ(compare.resource_type("email"), "message/rfc822");
  // Segment resources are served as UTF-8 HTML.
  EXPECT_EQ(compare.resource_type("segment-0"), "text/html; charset=utf-8");

  // A battery result built from a creation time and shown with compare off gets no top offset,
  // compare_enabled false, no segment 1 and the title "Results".
  auto battery = std::make_shared<VXBatteryDocument>(1700000000.0);
  VXDocumentViewController plain(battery, false);
  EXPECT_EQ(plain.top_layout_constant(), 0.0);
  EXPECT_FALSE(plain.snapshot()["compare_enabled"].as_bool());
  EXPECT_FALSE(plain.html_for_segment(1));
  EXPECT_EQ(plain.title(), "Results");
}

TEST_F(DocumentViewControllerTest, EmptyTitleIsPutBackAndANewOneIsSaved) {
  VXDocumentViewController viewer(document_, true);
  int reported = 0;
  viewer.set_document_title_did_change_handler([&](const std::shared_ptr<VXDocument>&) { ++reported; });
  // Read before the edit so a bump can be seen even when the title itself does not change.
  const double revision = viewer.snapshot()["title_revision"].as_number();
  // Ending an edit with empty text keeps "Old" and raises the revision, but does not call the
  // change handler.
  ASSERT_TRUE(viewer.handle_action("end-editing", JsonValue::object({{"text", ""}})));
  EXPECT_EQ(document_->title(), "Old");
  EXPECT_GT(viewer.snapshot()["title_revision"].as_number(), revision);
  EXPECT_EQ(reported, 0);

  // Markup in a title is kept as written. Rereading from the file path shows the title reached
  // disk, not only memory.
  ASSERT_TRUE(viewer.handle_action("end-editing", JsonValue::object({{"text", "New <title>"}})));
  EXPECT_EQ(reported, 1);
  std::unique_ptr<VXBenchmarkDocument> reread = VXBenchmarkDocument::from_file(document_->file_path());
  std::string error;
  ASSERT_TRUE(reread->read(&error));
  EXPECT_EQ(reread->title(), "New <title>");

  // A title past the limit is not stored, and the viewer says why; one at
  // the limit is (200 characters of two bytes each).
  std::string longest;
  for (size_t i = 0; i < VXDocumentViewController::kMaxTitleCharacters; ++i) longest += "\xC3\xA9";
  // 201 characters: the old title stays, the handler is not called, and title_error carries the
  // message.
  viewer.text_field_did_end_editing(longest + "x");
  EXPECT_EQ(document_->title(), "New <title>");
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(viewer.snapshot()["title_error"].as_string(),
            "A title has at most 200 characters; this one was not saved.");
  EXPECT_EQ(viewer.snapshot()["title_max_length"].as_number(), 200);
  // Exactly at the limit, the title is stored, title_error goes back to null, and the handler runs
  // a second time.
  viewer.text_field_did_end_editing(longest);
  EXPECT_EQ(document_->title(), longest);
  EXPECT_TRUE(viewer.snapshot()["title_error"].is_null());
  EXPECT_EQ(reported, 2);

  // A failed save keeps the title in memory, still reports, and says so.
  std::filesystem::remove_all(home_.results("Processor Benchmarks"));
  viewer.text_field_did_end_editing("Third");
  EXPECT_EQ(reported, 3);
  EXPECT_EQ(document_->title(), "Third");
  // The title stays in memory and the handler runs even though saving failed; only save_error
  // tells the two cases apart.
  EXPECT_FALSE(viewer.snapshot()["save_error"].is_null());
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// A "-phone" suffix selects the result's phone HTML and a plain name the tablet HTML. A segment
// that is not a number gives nullopt even with the suffix.
TEST_F(DocumentViewControllerTest, NarrowPagesGetThePhoneLayout) {
  VXDocumentViewController viewer(document_, true);
  EXPECT_EQ(viewer.resource("segment-0-phone"), result_->html(kHTMLPhone));
  EXPECT_EQ(viewer.resource("segment-0"), result_->html(kHTMLTablet));
  EXPECT_EQ(viewer.resource("segment-x-phone"), std::nullopt);
}

}  // namespace
}  // namespace app
