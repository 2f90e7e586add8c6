/*
 * Tests Application, which owns a root screen, an optional detail screen and presented screens,
 * and routes actions and alert taps to them. A counting screen logs each lifecycle call and action
 * into a vector that the test owns. The tests check that changes made in one loop turn publish a
 * single snapshot, and that actions find screens by id and presentation key, with separate results
 * for unknown actions and missing screens. They also check typed lookups, alert button indices,
 * and that thread-affinity checks abort the process. Each test builds its own loop on a
 * ManualClock and runs it until idle, so posted work finishes before teardown.
 */
#include "app/application.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/theme.h"

namespace app {
namespace {

// Writes "<id>:<action>", "<id>:appear" and "<id>:disappear" into a log the test owns. The log
// must outlive the screen, so each test declares it before the Application.
class CountingScreen : public ScreenController {
 public:
  explicit CountingScreen(std::string id, std::vector<std::string>* log)
      : ScreenController(std::move(id)), log_(log) {}
  SnapshotJson snapshot() const override { return SnapshotJson::object({{"n", 1}}); }
  // Every action is logged before it is handled, so even an unknown one shows in the log. Only
  // "unknown" returns false, which the application turns into kUnknownAction. "close" dismisses
  // the screen from inside its own handler, and "ask" replies into the caller's reply argument.
  bool handle_action(const std::string& action, const SnapshotJson& args) override {
    log_->push_back(id() + ":" + action);
    if (action == "close")
      application()->dismiss(this);  // closes itself from its own tap
    if (action == "ask")
      reply(SnapshotJson::object({{"answer", 42}}));
    return action != "unknown";
  }
  void did_appear() override { log_->push_back(id() + ":appear"); }
  void will_disappear() override { log_->push_back(id() + ":disappear"); }

 private:
  std::vector<std::string>* log_;
};

TEST(ApplicationTest, ScreensAppearOnceAndTapsFindThem) {
  platform::EventLoop loop(std::make_shared<platform::ManualClock>());
  std::vector<std::string> log;
  std::vector<std::string> published;
  {
    // The inner scope destroys the Application before the log is checked, so the last entry comes
    // from teardown.
    Application application(loop);
    application.set_publisher([&](const std::string& text) { published.push_back(text); });
    application.set_root(std::make_unique<CountingScreen>("main", &log));
    application.present(std::make_unique<CountingScreen>("run", &log));
    loop.run_until_idle();
    // Many changes, one snapshot.
    EXPECT_EQ(published.size(), 1u);
    // The published text is dereferenced straight after parsing. "primary" holds only the root,
    // and the presented screen "run" heads the "presented" list.
    const SnapshotJson state = *SnapshotJson::parse(published.back());
    EXPECT_EQ(state["primary"].items().size(), 1u);
    EXPECT_EQ(state["presented"].items()[0]["id"].as_string(), "run");

    SnapshotJson reply;
    // Key 0 reaches the presented screen here, while the stale key 999999 below does not.
    EXPECT_EQ(application.handle_action("run", 0, "ask", SnapshotJson(), &reply),
              Application::ActionResult::kDone);
    EXPECT_EQ(reply["answer"].as_number(), 42);
    EXPECT_EQ(application.handle_action("run", 0, "unknown", SnapshotJson()),
              Application::ActionResult::kUnknownAction);
    // No screen has the id "nothing", so this action reaches no handler and adds nothing to the
    // log.
    EXPECT_EQ(application.handle_action("nothing", 0, "x", SnapshotJson()),
              Application::ActionResult::kNoScreen);
    // A stale presentation key reaches nothing.
    EXPECT_EQ(application.handle_action("run", 999999, "ask", SnapshotJson()),
              Application::ActionResult::kNoScreen);
    // The screen dismisses itself within its own tap, and presented() is already null before the
    // loop runs again.
    EXPECT_EQ(application.handle_action("run", 0, "close", SnapshotJson()),
              Application::ActionResult::kDone);
    EXPECT_EQ(application.presented(), nullptr);
    loop.run_until_idle();
  }
  // The stale-key "ask" and the "nothing" action are absent because neither reached a screen.
  // "main:disappear" comes last, from the Application's destruction at the end of the scope.
  EXPECT_EQ(log, (std::vector<std::string>{"main:appear", "run:appear", "run:ask", "run:unknown",
                                           "run:close", "run:disappear", "main:disappear"}));
}

// A typed lookup gives the screen only as its own class: another class, a
// closed screen or an empty place give null.
TEST(ApplicationTest, TypedLookupsGiveOnlyTheClassAskedFor) {
  // A screen of a second class, so lookups that match on id or key can be shown to still reject
  // the wrong class.
  class PlainScreen : public ScreenController {
   public:
    PlainScreen() : ScreenController("plain") {}
    SnapshotJson snapshot() const override { return SnapshotJson(); }
  };
  platform::EventLoop loop(std::make_shared<platform::ManualClock>());
  std::vector<std::string> log;
  Application application(loop);
  // With no detail set, the typed lookup returns null.
  EXPECT_EQ(application.detail<PlainScreen>(), nullptr);
  application.set_root(std::make_unique<CountingScreen>("main", &log));
  application.set_detail(std::make_unique<PlainScreen>());
  application.present(std::make_unique<CountingScreen>("run", &log));
  // The key is taken before the dismiss so that the same lookup can be retried once the screen has
  // closed.
  const uint64_t run = application.presented()->key();
  EXPECT_EQ(application.find<CountingScreen>("main"), application.root());
  // The id matches but the class does not, so the result is null.
  EXPECT_EQ(application.find<PlainScreen>("main"), nullptr);
  EXPECT_EQ(application.detail<PlainScreen>(), application.detail());
  EXPECT_EQ(application.detail<CountingScreen>(), nullptr);
  EXPECT_EQ(application.find<CountingScreen>(run), application.presented());
  EXPECT_EQ(application.find<PlainScreen>(run), nullptr);
  application.dismiss_presented();
  // After dismiss_presented, the lookup misses both by key and by id.
  EXPECT_EQ(application.find<CountingScreen>(run), nullptr);
  EXPECT_EQ(application.find<CountingScreen>("run"), nullptr);
  loop.run_until_idle();
}

TEST(ApplicationTest, AlertButtonIndices) {
  platform::EventLoop loop(std::make_shared<platform::ManualClock>());
  Application application(loop);
  std::vector<std::string> taps;
  // The arguments are title, message, cancel button, other buttons, a callback given the
  // other-button index, and a cancel callback.
  application.show_alert(AlertView::make(
      "Open?", "", "No", {"Yes", "Later"},
      [&](int index) { taps.push_back("dismiss " + std::to_string(index)); },
      [&] { taps.push_back("cancel"); }));
  // The second alert queues behind the first: the snapshot below still shows the first alert's
  // buttons.
  application.show_alert(AlertView::make("Plain", "no blocks"));
  const SnapshotJson alert = application.snapshot()["alert"];
  // The cancel button comes first and the other buttons follow, so snapshot index 1 ("Yes")
  // reaches the callback as other-button index 0.
  EXPECT_EQ(alert["buttons"], SnapshotJson::array({"No", "Yes", "Later"}));
  // The id comes back out of the snapshot as a number, so taps use the same id a page would send.
  const uint64_t id = static_cast<uint64_t>(alert["id"].as_number());
  // Index 3 is one past the three buttons.
  EXPECT_FALSE(application.tap_alert_button(id, 3));      // past the buttons
  EXPECT_FALSE(application.tap_alert_button(id + 1, 0));  // not the alert in front
  EXPECT_TRUE(application.tap_alert_button(id, 1));       // "Yes" is other button 0
  EXPECT_EQ(taps, std::vector<std::string>{"dismiss 0"});
  // The plain alert's one button is "Dismiss" and calls nothing.
  const SnapshotJson plain = application.snapshot()["alert"];
  EXPECT_EQ(plain["buttons"], SnapshotJson::array({"Dismiss"}));
  // Tapping its only button closes the plain alert and adds nothing to taps.
  EXPECT_TRUE(application.tap_alert_button(static_cast<uint64_t>(plain["id"].as_number()), 0));
  EXPECT_EQ(taps.size(), 1u);
  EXPECT_TRUE(application.snapshot()["alert"].is_null());

  AlertView no_yes = AlertView::make(
      "Q", "", "No", {"Yes"}, [&](int i) { taps.push_back(std::to_string(i)); },
      [&] { taps.push_back("no"); });
  // Index 0 is the cancel button and calls the cancel callback ("no"). Index 1 is other button 0,
  // so the callback receives "0".
  no_yes.dismiss_with_button_index(0);
  no_yes.dismiss_with_button_index(1);
  EXPECT_EQ(taps, (std::vector<std::string>{"dismiss 0", "no", "0"}));
}

// The count of network requests under way reaches the page as a mark, and
// every snapshot carries the text a page shows once its server is gone.
TEST(ApplicationTest, SnapshotCarriesNetworkActivityAndTheRestartText) {
  platform::EventLoop loop(std::make_shared<platform::ManualClock>());
  Application application(loop);
  // The mark is off until activity is set.
  EXPECT_FALSE(application.snapshot()["device"]["network_activity"].as_bool());
  application.set_network_activity(true);
  EXPECT_TRUE(application.snapshot()["device"]["network_activity"].as_bool());
  application.set_network_activity(false);
  EXPECT_FALSE(application.snapshot()["device"]["network_activity"].as_bool());
  EXPECT_EQ(application.snapshot()["texts"]["server_restarted"].as_string(),
            "The server was restarted. Open the address it printed to go on.");
}

// Every screen's contract is checked in the base, whichever screen it is: a
// screen's own change reported from another thread, and a screen made on
// another thread then shown, both stop the program.
TEST(ApplicationDeathTest, AScreenUsedOffItsThreadStops) {
  // Without compiled-in checks the statements would not abort, so the test would fail rather than
  // prove anything.
  if (!platform::SequenceChecker::kEnabled)
    GTEST_SKIP() << "checks are compiled out in this build";
  // The "threadsafe" style re-executes the test binary for each death statement, which suits
  // statements that start threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  class ChangingScreen : public ScreenController {
   public:
    ChangingScreen() : ScreenController("main") {}
    SnapshotJson snapshot() const override { return SnapshotJson(); }
    // Exposes the protected state_changed so the test can report a change from a second thread.
    void change() { state_changed(); }
  };
  // The screen is made and shown on the test thread, and only its change report comes from another
  // thread.
  EXPECT_DEATH(
      {
        platform::EventLoop loop(std::make_shared<platform::ManualClock>());
        Application application(loop);
        auto screen = std::make_unique<ChangingScreen>();
        ChangingScreen* shown = screen.get();
        application.set_root(std::move(screen));
        std::thread([&] { shown->change(); }).join();
      },
      "called on the wrong thread");
  // The screen is constructed on a joined worker thread and then shown on the test thread. That
  // mismatch must abort.
  EXPECT_DEATH(
      {
        platform::EventLoop loop(std::make_shared<platform::ManualClock>());
        Application application(loop);
        std::unique_ptr<ChangingScreen> screen;
        std::thread([&] { screen = std::make_unique<ChangingScreen>(); }).join();
        application.set_root(std::move(screen));
      },
      "called on the wrong thread");
}

// The block timer belongs to its loop: made on another thread while the loop
// runs, it stops the program in every build.
TEST(ApplicationDeathTest, ABlockTimerMadeOffItsLoopStops) {
  // The "threadsafe" style is needed because the statement runs a loop on its own thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The loop must be running before the timer is made, so that making the timer from the test
  // thread is off the loop's thread.
  EXPECT_DEATH(
      {
        platform::EventLoopThread loop_thread(std::make_shared<platform::SteadyLoopClock>());
        platform::EventLoop& loop = loop_thread.loop();
        while (!loop.running())
          std::this_thread::yield();
        platform::ScopedTimer timer = vx_scheduledTimerWithTimeInterval(loop, 1.0, false, [] {});
      },
      "on_loop_thread");
}

}  // namespace
}  // namespace app
