/*
 * Tests the HUD overlay against a manual clock and an event loop, so every callback can be stamped
 * with loop time and compared exactly. A recording delegate logs each delegate call and completion
 * block. The fixture posts actions to the loop as the main thread would and steps time one
 * millisecond at a time. The tests check the order and timing of show and hide callbacks for the
 * fade and fade-zoom animations, including calls that overlap. They also cover box geometry,
 * animated relayout, progress forwarding, how long a delayed hide keeps the HUD alive, and calls
 * from other threads.
 */
#include "app/hud/ht_progress_hud.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/hud/hud_printers.h"
#include "platform/event_loop.h"

namespace hud {

namespace {

// Writes every report as "<time> <event>", so a table can say when.
class Recorder : public HTProgressHUDDelegate {
 public:
  // Holds the loop by reference, so the loop must outlive the recorder.
  explicit Recorder(platform::EventLoop& loop) : loop_(loop) {}

  void progress_hud_will_be_shown_in_view(HTProgressHUD& hud, View* view) override {
    log("will-show", view);
  }
  void progress_hud_was_shown_in_view(HTProgressHUD& hud, View* view) override {
    // A hide deferred during the show has already started by now.
    auto animation = hud.animation();
    // performing_hud is weak; expired means no animation is running, so the type is read only when
    // one is.
    bool hiding = !animation->performing_hud.expired() &&
                  animation->animation_type == HTProgressHUDAnimation::kHiding;
    log(hiding ? "was-shown(hiding)" : "was-shown", view);
  }
  void progress_hud_will_be_hidden_from_view(HTProgressHUD& hud, View* view) override {
    log("will-hide", view);
  }
  void progress_hud_was_hidden_in_view(HTProgressHUD& hud, View* view) override {
    log("was-hidden", view);
  }
  void progress_hud_did_change(HTProgressHUD& hud) override { log("changed", nullptr); }

  // Times print with two decimals, which is why the tables use hundredths. The mutex lets log and
  // take run on different threads.
  void log(const char* event, View* view) {
    char line[64];
    std::snprintf(line, sizeof(line), "%.2f %s", loop_.now(), event);
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back(line);
    // An extra "wrong view" entry makes the exact list comparison fail whenever a callback names a
    // view other than the fixture's.
    if (view && view->name() != "phone")
      events_.push_back("wrong view");
  }
  // Returns the log and empties it, so each check sees only what happened since the previous take.
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> guard(lock_);
    return std::exchange(events_, {});
  }

 private:
  platform::EventLoop& loop_;
  std::mutex lock_;
  std::vector<std::string> events_;
};

class HudTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so clock_ exists before loop_, and loop_ before
  // recorder_ and hud_, which both take it.
  HudTest()
      : clock_(std::make_shared<platform::ManualClock>()),
        loop_(clock_),
        view_(std::make_shared<View>("phone", Rect{0, 0, 320, 480})),
        recorder_(std::make_shared<Recorder>(loop_)),
        hud_(HTProgressHUD::create(loop_)) {
    hud_->set_delegate(recorder_);
    // Logging the completion blocks shows they run right after the matching was-shown or
    // was-hidden report.
    hud_->set_after_showing_block([this] { recorder_->log("after-show", nullptr); });
    hud_->set_after_hiding_block([this] { recorder_->log("after-hide", nullptr); });
  }

  // Runs `task` as the main thread does, then everything it posted.
  template <typename F>
  void on_main(F task) {
    loop_.post(task);
    loop_.run_until_idle();
  }
  // Moves time to `when` (seconds) in milliseconds, firing what falls due
  // on the way, so a movement begun by another one's end also ends in time.
  // A sum such as 1.0 + 0.3 may round a hair past 1.3 and fire a
  // millisecond late; the traces print hundredths.
  void run_to(double when) {
    const long target = std::lround(when * 1000);
    // Each millisecond sets the clock and then drains the loop, so a timer scheduled by a task
    // that has just fired can still fire at a later step.
    for (long step = std::lround(clock_->now() * 1000); step <= target; ++step) {
      clock_->set(static_cast<double>(step) / 1000);
      loop_.run_until_idle();
    }
  }
  // Reads the display on the loop, like every other HUD access in these tests.
  bool visible() {
    HUDDisplay display;
    on_main([&] { display = hud_->display(); });
    return display.visible;
  }

  std::shared_ptr<platform::ManualClock> clock_;
  platform::EventLoop loop_;
  std::shared_ptr<View> view_;
  std::shared_ptr<Recorder> recorder_;
  std::shared_ptr<HTProgressHUD> hud_;
};

using Events = std::vector<std::string>;

TEST_F(HudTest, ShowAndHideTable) {
  enum Act { kShow, kShowAnimated, kHide, kHideAnimated };
  struct Step {
    double at;
    Act act;
  };
  struct Case {
    const char* name;
    bool zoom;
    std::vector<Step> steps;
    Events events;
    bool visible;
    double alpha;
    double scale;
  };
  // The fade show takes 0.3 s, so a show at 0 reports was-shown at 0.30, and a hide at 1 ends at
  // 1.30. An animated hide during a show waits for it. A hide requested at 0.1 starts at 0.30 and
  // ends at 0.60, and was-shown already sees the hiding animation running.
  const Case cases[] = {
      {"unanimated show and hide",
       false,
       {{0, kShow}, {1, kHide}},
       // An unanimated hide never says "will be hidden".
       {"0.00 will-show", "0.00 was-shown", "0.00 after-show", "1.00 was-hidden",
        "1.00 after-hide"},
       false,
       1,
       1},
      {"fade show and hide",
       false,
       {{0, kShowAnimated}, {1, kHideAnimated}},
       {"0.00 will-show", "0.30 was-shown", "0.30 after-show", "1.30 will-hide", "1.30 was-hidden",
        "1.30 after-hide"},
       false,
       0,
       1},  // The fade's hide leaves alpha at 0.
      {"zoom show and hide",
       true,
       {{0, kShowAnimated}, {1, kHideAnimated}},
       {"0.00 will-show", "0.30 was-shown", "0.30 after-show", "1.30 will-hide", "1.30 was-hidden",
        "1.30 after-hide"},
       false,
       1,
       1},  // The zoom's tear-down leaves it opaque at full size.
      {"animated hide during the fade show waits for it",
       false,
       {{0, kShowAnimated}, {0.1, kHideAnimated}},
       {"0.00 will-show", "0.30 was-shown(hiding)", "0.30 after-show", "0.60 will-hide",
        "0.60 was-hidden", "0.60 after-hide"},
       false,
       0,
       1},
      {"animated hide during the zoom's second phase waits for it",
       true,
       {{0, kShowAnimated}, {0.2, kHideAnimated}},
       {"0.00 will-show", "0.30 was-shown(hiding)", "0.30 after-show", "0.60 will-hide",
        "0.60 was-hidden", "0.60 after-hide"},
       false,
       1,
       1},
      // The show's completion runs though the show was cut short.
      {"unanimated hide during the show",
       false,
       {{0, kShowAnimated}, {0.1, kHide}},
       {"0.00 will-show", "0.10 was-shown", "0.10 after-show", "0.10 was-hidden",
        "0.10 after-hide"},
       false,
       1,
       1},
      {"unanimated hide during the zoom's first phase",
       true,
       {{0, kShowAnimated}, {0.05, kHide}},
       {"0.00 will-show", "0.05 was-shown", "0.05 after-show", "0.05 was-hidden",
        "0.05 after-hide"},
       false,
       1,
       1},
      // A show during a hide's animation finishes the hide first, so the
      // overlay ends up shown.
      {"show during the fade hide",
       false,
       {{0, kShow}, {1, kHideAnimated}, {1.1, kShowAnimated}},
       {"0.00 will-show", "0.00 was-shown", "0.00 after-show", "1.10 will-hide", "1.10 was-hidden",
        "1.10 after-hide", "1.10 will-show", "1.40 was-shown", "1.40 after-show"},
       true,
       1,
       1},
      {"show during the zoom hide",
       true,
       {{0, kShow}, {1, kHideAnimated}, {1.2, kShow}},
       {"0.00 will-show", "0.00 was-shown", "0.00 after-show", "1.20 will-hide", "1.20 was-hidden",
        "1.20 after-hide", "1.20 will-show", "1.20 was-shown", "1.20 after-show"},
       true,
       1,
       1},
  };
  // Each case starts at time 0 with a fresh HUD, after draining anything still queued. Delegate
  // and blocks are set again exactly as the constructor does.
  for (const Case& c : cases) {
    clock_->set(0);
    loop_.run_until_idle();
    hud_ = HTProgressHUD::create(loop_);
    hud_->set_delegate(recorder_);
    hud_->set_after_showing_block([this] { recorder_->log("after-show", nullptr); });
    hud_->set_after_hiding_block([this] { recorder_->log("after-hide", nullptr); });
    // Zoom cases swap in the fade-zoom animation before the first step.
    if (c.zoom)
      hud_->set_animation(HTProgressHUDFadeZoomAnimation::animation());
    for (const Step& step : c.steps) {
      // Time moves to the step's moment first, so timers due earlier fire before the action.
      run_to(step.at);
      on_main([&] {
        switch (step.act) {
          case kShow:
            hud_->show_in_view(view_, false);
            break;
          case kShowAnimated:
            hud_->show_in_view(view_, true);
            break;
          case kHide:
            hud_->hide_with_animation(false);
            break;
          case kHideAnimated:
            hud_->hide_with_animation(true);
            break;
        }
      });
    }
    // Ten seconds is far past every animation, so all deferred hides and completions have fired.
    run_to(10);
    EXPECT_EQ(recorder_->take(), c.events) << c.name;
    HUDDisplay display;
    on_main([&] { display = hud_->display(); });
    EXPECT_EQ(display.visible, c.visible) << c.name;
    EXPECT_EQ(hud_->hidden(), !c.visible) << c.name;
    EXPECT_EQ(display.alpha, c.alpha) << c.name;
    EXPECT_EQ(display.scale.width, c.scale) << c.name;
    EXPECT_EQ(display.scale.height, c.scale) << c.name;
    EXPECT_FALSE(display.fade.running) << c.name;
    EXPECT_FALSE(hud_->on_showing_animation()) << c.name;
    // An expired performing_hud shows that no animation still refers to the HUD.
    EXPECT_TRUE(hud_->animation()->performing_hud.expired()) << c.name;
  }
}

TEST_F(HudTest, AnimatedHideDuringShowLeavesItVisibleUntilTheShowEnds) {
  on_main([&] { hud_->show_in_view(view_, true); });
  run_to(0.1);
  on_main([&] { hud_->hide(); });
  // Called mid-show, hide() only records an animated hide to be done later; the overlay stays up.
  EXPECT_TRUE(hud_->should_hide_with_animation());
  run_to(0.29);
  EXPECT_TRUE(visible());
  EXPECT_TRUE(hud_->on_showing_animation());
  run_to(0.3);
  // At 0.3 the recorded hide is consumed and its 0.3 s fade starts, ending at 0.6.
  EXPECT_FALSE(hud_->should_hide_with_animation());
  EXPECT_TRUE(visible()) << "hiding, not hidden";
  run_to(0.59);
  EXPECT_TRUE(visible());
  run_to(0.6);
  EXPECT_FALSE(visible());
}

TEST_F(HudTest, FadeZoomPhasesForThePage) {
  on_main([&] {
    hud_->set_animation(HTProgressHUDFadeZoomAnimation::animation());
    hud_->show_in_view(view_, true);
  });
  struct Expect {
    double at;
    double from_alpha, alpha;
    double from_scale, scale;
    double duration;
    AnimationCurve curve;
  };
  // Two 0.15 s phases: alpha 0 to 0.5 and scale 0.1 to 1.1 with ease-in, then alpha 0.5 to 1 and
  // scale 1.1 to 1 with ease-out.
  const Expect phases[] = {
      {0.0, 0.0, 0.5, 0.1, 1.1, 0.15, AnimationCurve::kEaseIn},
      {0.15, 0.5, 1.0, 1.1, 1.0, 0.15, AnimationCurve::kEaseOut},
  };
  uint64_t serial = 0;
  for (const Expect& e : phases) {
    run_to(e.at);
    HUDDisplay d;
    on_main([&] { d = hud_->display(); });
    EXPECT_TRUE(d.fade.running) << e.at;
    // Each phase must carry a larger serial than the one before it.
    EXPECT_GT(d.fade.serial, serial) << e.at;
    serial = d.fade.serial;
    EXPECT_DOUBLE_EQ(d.from_alpha, e.from_alpha) << e.at;
    EXPECT_DOUBLE_EQ(d.alpha, e.alpha) << e.at;
    EXPECT_DOUBLE_EQ(d.from_scale.width, e.from_scale) << e.at;
    EXPECT_DOUBLE_EQ(d.scale.height, e.scale) << e.at;
    EXPECT_EQ(d.fade.duration, e.duration) << e.at;
    EXPECT_EQ(d.fade.curve, e.curve) << e.at;
  }
  // Curves map to CSS timing-function keywords.
  EXPECT_STREQ(css_timing_function(AnimationCurve::kEaseIn), "ease-in");
  EXPECT_STREQ(css_timing_function(AnimationCurve::kEaseOut), "ease-out");
  EXPECT_STREQ(css_timing_function(AnimationCurve::kEaseInOut), "ease-in-out");
  EXPECT_STREQ(css_timing_function(AnimationCurve::kLinear), "linear");
}

TEST_F(HudTest, ZoomSettingsByTheirProperNames) {
  // The first phase takes the zoom_in settings and the second the zoom_out ones. Durations of 0.2
  // and 0.1 make the show end at 0.3.
  auto zoom = HTProgressHUDFadeZoomAnimation::animation();
  zoom->zoom_in_duration = 0.2;
  zoom->zoom_out_duration = 0.1;
  zoom->zoom_in_scale = {1.25, 1.5};
  zoom->zoom_in_curve = AnimationCurve::kLinear;
  zoom->zoom_out_curve = AnimationCurve::kEaseInOut;
  on_main([&] {
    hud_->set_animation(zoom);
    hud_->show_in_view(view_, true);
  });
  HUDDisplay d;
  on_main([&] { d = hud_->display(); });
  EXPECT_EQ(d.fade.duration, 0.2);
  EXPECT_EQ(d.fade.curve, AnimationCurve::kLinear);
  EXPECT_EQ(d.scale.width, 1.25);
  EXPECT_EQ(d.scale.height, 1.5);
  run_to(0.2);
  on_main([&] { d = hud_->display(); });
  EXPECT_EQ(d.fade.duration, 0.1);
  EXPECT_EQ(d.fade.curve, AnimationCurve::kEaseInOut);
  recorder_->take();
  run_to(0.31);  // 0.2 + 0.1 rounds a hair past 0.3.
  EXPECT_EQ(recorder_->take(), (Events{"0.30 was-shown", "0.30 after-show"}));
}

TEST_F(HudTest, GeometryOverThePhoneView) {
  on_main([&] {
    hud_->set_indicator_view(HTProgressHUDIndicatorView::indicator_view_with_type(1));
    hud_->show_in_view(view_, false);
  });
  EXPECT_EQ(hud_->frame(), (Rect{0, 0, 320, 480}));
  // The 90 by 90 box is centred: (320 - 90) / 2 = 115 and (480 - 90) / 2 = 195.
  EXPECT_EQ(hud_->box_frame(), (Rect{115, 195, 90, 90}));
  EXPECT_EQ(hud_->box_autoresizing_mask(), 45);

  // The page reports the text's fitted size; the box grows around it.
  on_main([&] { hud_->set_text("Uploading"); });
  hud_->text_measured("Uploading", {100, 17});
  // The empty task drains whatever the measurement posted before the frames are read.
  on_main([] {});
  // A 100-wide label with 20 on each side gives 140, and x = (320 - 140) / 2 = 90. y = (480 - 117)
  // / 2 = 181.5, which appears as 182.
  EXPECT_EQ(hud_->box_frame(), (Rect{90, 182, 140, 117}));
  // The indicator is centred in the box, (140 - 50) / 2 = 45. The label sits below it at y 80.
  EXPECT_EQ(hud_->indicator_frame(), (Rect{45, 20, 50, 50}));
  EXPECT_EQ(hud_->label_frame(), (Rect{20, 80, 100, 17}));

  on_main([&] { hud_->set_indicator_view(nullptr); });
  // Without the indicator the box shrinks to 67 high, and (480 - 67) / 2 = 206.5 appears as 207.
  EXPECT_EQ(hud_->box_frame(), (Rect{90, 207, 140, 67}));

  on_main([&] { hud_->set_position(8); });
  // Waiting one second lets the animated relayout finish. Position 8 puts the box in the
  // bottom-right corner: 320 - 140 = 180 and 480 - 67 = 413.
  run_to(1);
  EXPECT_EQ(hud_->box_frame(), (Rect{180, 413, 140, 67}));
  EXPECT_EQ(hud_->box_autoresizing_mask(), 9);
  on_main([&] { hud_->set_position(9); });
  run_to(2);
  EXPECT_EQ(hud_->box_frame(), (Rect{180, 413, 140, 67}));
  EXPECT_EQ(hud_->box_autoresizing_mask(), 9);
}

TEST_F(HudTest, RelayoutIsAnimatedOnlyWhileShown) {
  // Hidden: the change is reported at once.
  on_main([&] { hud_->set_text("Ready"); });
  EXPECT_EQ(recorder_->take(), (Events{"0.00 changed"}));
  on_main([&] { hud_->show_in_view(view_, false); });
  recorder_->take();
  // Shown: the box takes its new size at once and the page moves it there
  // over 0.1 s linearly; the change is reported when that ends.
  on_main([&] { hud_->set_text("Uploaded"); });
  HUDDisplay d;
  on_main([&] { d = hud_->display(); });
  EXPECT_TRUE(d.layout.running);
  EXPECT_EQ(d.layout.duration, 0.1);
  EXPECT_EQ(d.layout.curve, AnimationCurve::kLinear);
  EXPECT_EQ(d.text, "Uploaded");
  EXPECT_EQ(d.label.width, 64);  // Estimated until the page measures it.
  EXPECT_TRUE(recorder_->take().empty());
  run_to(0.1);
  EXPECT_EQ(recorder_->take(), (Events{"0.10 changed"}));
}

TEST_F(HudTest, ProgressReachesTheIndicatorClamped) {
  on_main([&] {
    // Type 2 is the ring, so the quarter path matches the one in the indicator tests.
    hud_->set_indicator_view(HTProgressHUDIndicatorView::indicator_view_with_type(2));
    hud_->set_progress(-3.0f);
  });
  // The HUD clamps -3 to 0, and its indicator receives the same 0.
  EXPECT_EQ(hud_->progress(), 0.0f);
  EXPECT_EQ(hud_->indicator_view()->progress(), 0.0f);
  on_main([&] { hud_->set_progress(0.25f); });
  HUDDisplay d;
  on_main([&] { d = hud_->display(); });
  EXPECT_EQ(d.progress, 0.25f);
  ASSERT_EQ(d.indicator_shapes.size(), 2u);
  EXPECT_EQ(d.indicator_shapes[1].path, "M 25 5 A 20 20 0 0 1 45 25");
}

TEST_F(HudTest, HideAfterDelayHoldsTheOverlay) {
  std::weak_ptr<HTProgressHUD> weak = hud_;
  on_main([&] {
    hud_->show_in_view(view_, false);
    hud_->hide_after_delay(2.0, false);
  });
  // This drops the test's only strong reference. Until 2.0 the HUD stays alive only through the
  // pending hide, which weak.lock() confirms at 1.99.
  hud_.reset();
  recorder_->take();
  run_to(1.99);
  ASSERT_NE(weak.lock(), nullptr);
  EXPECT_TRUE(recorder_->take().empty());
  run_to(2.0);
  EXPECT_EQ(recorder_->take(), (Events{"2.00 was-hidden", "2.00 after-hide"}));
  EXPECT_EQ(weak.lock(), nullptr) << "released once the timer fired";
}

TEST_F(HudTest, CallsFromAnotherThreadMoveToTheMainThread) {
  // Calls from another thread only post work to the loop. They keep their order, so the show runs
  // before the hide.
  std::thread caller([&] {
    hud_->show_in_view(view_, false);
    hud_->hide_with_animation(false);
  });
  caller.join();
  EXPECT_TRUE(recorder_->take().empty()) << "nothing until the main loop runs";
  loop_.run_until_idle();
  EXPECT_EQ(recorder_->take(), (Events{"0.00 will-show", "0.00 was-shown", "0.00 after-show",
                                       "0.00 was-hidden", "0.00 after-hide"}));
}

TEST(HudThreadTest, SetTextWaitsForTheLabelAndRunsInlineOnTheMainThread) {
  // The loop runs on its own thread here, so set_text from the test thread has to block until the
  // label changes.
  platform::EventLoopThread main_thread;
  platform::EventLoop& loop = main_thread.loop();
  auto hud = HTProgressHUD::create(loop);
  std::atomic<int> label_changes{0};
  std::string seen;
  hud->set_display_observer([&] { ++label_changes; });
  // From another thread: the label has changed by the time set_text returns.
  hud->set_text("Uploading");
  EXPECT_GT(label_changes.load(), 0);
  ASSERT_TRUE(loop.post_and_wait([&] { seen = hud->display().text; }));
  EXPECT_EQ(seen, "Uploading");
  // On the main thread the wait runs inline instead of waiting for itself.
  ASSERT_TRUE(loop.post_and_wait([&] {
    hud->set_text("Done");
    seen = hud->display().text;
  }));
  EXPECT_EQ(seen, "Done");
  // label_changes is destroyed before hud, so the observer that captures it is cleared first.
  hud->set_display_observer(nullptr);
}

TEST_F(HudTest, WhileExecutingFromAnotherThreadShowsBeforeItHides) {
  std::atomic<bool> ran{false};
  std::thread caller([&] {
    // The show is posted to the loop, and the task runs on the shared operation queue.
    hud_->show_in_view_while_executing(
        view_, [&] { ran = true; }, false);
  });
  caller.join();
  loop_.run_until_idle();
  // Wait for the task, then drain the loop again so work queued after the task runs.
  HTProgressHUD::operation_queue().wait_until_all_finished();
  loop_.run_until_idle();
  EXPECT_TRUE(ran);
  EXPECT_EQ(recorder_->take(), (Events{"0.00 will-show", "0.00 was-shown", "0.00 after-show",
                                       "0.00 was-hidden", "0.00 after-hide"}));
  EXPECT_FALSE(visible());
}

}  // namespace
}  // namespace hud
