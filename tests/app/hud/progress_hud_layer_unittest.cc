/*
 * Drives the application's progress overlay as a client would: it taps actions on named screens
 * and reads the overlay back from the application's snapshot under layers and hud. Every call into
 * the application is posted to one event loop, and the loop is run until idle, so the test thread
 * only sees settled state. A manual clock lets timed relayouts be stepped forward by hand. The
 * fixture builds the application with or without the demo seam, and a subclass turns the seam off.
 */
#include "app/views/progress_hud_layer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/application.h"
#include "platform/event_loop.h"

namespace app {
namespace {

class ProgressHudLayerTest : public ::testing::Test {
 protected:
  // The demo screen is shown only with its seam, which these tests set.
  explicit ProgressHudLayerTest(bool hud_demo = true)
      : clock_(std::make_shared<platform::ManualClock>()), loop_(clock_) {
    // The application is created and destroyed inside loop tasks, so setup and teardown run where
    // its other calls run.
    platform::Seams seams;
    seams.hud_demo = hud_demo;
    on_main([&] { application_ = std::make_unique<Application>(loop_, seams); });
  }
  ~ProgressHudLayerTest() override {
    on_main([&] { application_.reset(); });
  }

  // The call returns only once the task and anything it posted have run, which keeps the reference
  // captures in the callers' lambdas valid.
  template <typename F>
  void on_main(F task) {
    loop_.post(task);
    loop_.run_until_idle();
  }
  Application::ActionResult tap(const std::string& screen,
                                const std::string& action,
                                const std::string& args = "{}") {
    // Overwritten by the handler's answer inside the loop task.
    Application::ActionResult result = Application::ActionResult::kNoScreen;
    // The parse result is dereferenced without a check, so every args literal in these tests is
    // valid JSON.
    const SnapshotJson parsed = *SnapshotJson::parse(args);
    on_main([&] { result = application_->handle_action(screen, 0, action, parsed); });
    return result;
  }
  SnapshotJson layer() {
    SnapshotJson out;
    // The snapshot is taken on the loop too and copied out before the task ends.
    on_main([&] { out = application_->snapshot()["layers"]["hud"]; });
    return out;
  }

  // Declared before loop_, which is built from it, so the clock exists first.
  std::shared_ptr<platform::ManualClock> clock_;
  platform::EventLoop loop_;
  std::unique_ptr<Application> application_;
};

using Result = Application::ActionResult;

class ProgressHudLayerWithoutSeamTest : public ProgressHudLayerTest {
 protected:
  ProgressHudLayerWithoutSeamTest() : ProgressHudLayerTest(false) {}
};

// Without the seam the product has no way to the demo screen.
TEST_F(ProgressHudLayerWithoutSeamTest, DemoIsRefused) {
  // Without the seam, "demo" is not an action of the hud screen, nothing is presented, and the
  // demo screen's own actions find no screen.
  EXPECT_EQ(tap("hud", "demo"), Result::kUnknownAction);
  EXPECT_EQ(application_->presented(), nullptr);
  EXPECT_EQ(tap("hud-demo", "show", R"({"indicator": 1})"), Result::kNoScreen);
}

TEST_F(ProgressHudLayerTest, DemoShowsThePieOverItsPhoneView) {
  // With true passed to as_bool, a missing field fails this check rather than passing it.
  EXPECT_FALSE(layer()["visible"].as_bool(true));
  ASSERT_EQ(tap("hud", "demo"), Result::kDone);
  ASSERT_NE(application_->presented(), nullptr);
  EXPECT_EQ(application_->presented()->id(), "hud-demo");
  ASSERT_EQ(tap("hud-demo", "show", R"({"indicator": 1, "progress": 0.25, "animated": false})"),
            Result::kDone);
  SnapshotJson hud = layer();
  EXPECT_TRUE(hud["visible"].as_bool());
  EXPECT_EQ(hud["view"].as_string(), "hud-demo");
  // The same box as the pie-without-text case of the geometry tests.
  EXPECT_EQ(hud["box"].dump(), R"({"height":90,"width":90,"x":115,"y":195})");
  EXPECT_EQ(hud["indicator_kind"].as_string(), "pie");
  // Shape 1 is the pie's filled part, compared as its path text for progress 0.25.
  EXPECT_EQ(hud["shapes"].items().at(1)["d"].as_string(),
            "M 25 25 L 25 0 L 25 2 A 23 23 0 0 1 48 25 L 25 25 Z");
  EXPECT_EQ(hud["fade"]["timing"].as_string(), "ease-in-out");

  // Closing the demo takes the overlay away with its view.
  EXPECT_EQ(tap("hud-demo", "close"), Result::kDone);
  // Closing clears the presented screen, and the overlay goes with it.
  EXPECT_EQ(application_->presented(), nullptr);
  EXPECT_FALSE(layer()["visible"].as_bool(true));
}

TEST_F(ProgressHudLayerTest, MeasuredTextResizesTheBoxAndBadReportsAreRefused) {
  ASSERT_EQ(tap("hud", "demo"), Result::kDone);
  ASSERT_EQ(tap("hud-demo", "show", R"({"indicator": 1, "text": "Uploading", "animated": false})"),
            Result::kDone);
  // Refused, in order: a negative width, an oversized width, a width that is not a number, an
  // empty text, and a missing text.
  const char* refused[] = {
      R"({"text": "Uploading", "width": -1, "height": 17})",
      R"({"text": "Uploading", "width": 1e9, "height": 17})",
      R"({"text": "Uploading", "width": "wide", "height": 17})",
      R"({"text": "", "width": 100, "height": 17})",
      R"({"width": 100, "height": 17})",
  };
  for (const char* args : refused) {
    EXPECT_EQ(tap("hud", "measured", args), Result::kUnknownAction) << args;
  }
  // None of the refused reports changed the label.
  EXPECT_EQ(layer()["label"]["width"].as_number(), 72) << "estimated: 9 characters of 8";
  ASSERT_EQ(tap("hud", "measured", R"({"text": "Uploading", "width": 100, "height": 17})"),
            Result::kDone);
  clock_->advance(0.1);  // The relayout of a shown overlay moves for 0.1 s.
  // Draining after the clock step lets the 0.1 s relayout finish.
  loop_.run_until_idle();
  // With the measured 100 x 17 label, this is the pie-and-text box of the geometry tests.
  EXPECT_EQ(layer()["box"].dump(), R"({"height":117,"width":140,"x":90,"y":182})");
  EXPECT_EQ(tap("hud", "unknown"), Result::kUnknownAction);
  // Indicator 7 is refused as an unknown action.
  EXPECT_EQ(tap("hud-demo", "show", R"({"indicator": 7})"), Result::kUnknownAction);
}

}  // namespace
}  // namespace app
