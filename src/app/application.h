#ifndef APP_APPLICATION_H_
#define APP_APPLICATION_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/snapshot_json.h"
#include "app/screen_controller.h"
#include "app/views/alert_view.h"
#include "platform/event_loop.h"
#include "platform/operation_queue.h"
#include "platform/seams.h"
#include "platform/sequence_checker.h"

namespace app {

class ProgressHudLayer;

// The one application state every open tab shows: the screens, the alert in
// front, the overlay layers and the device requests (keep awake, dim).
//
// Screens live in three places, as in a split view on a tablet:
//   - the primary column, a navigation stack whose root is the main menu;
//   - the detail column, one screen or none (the welcome placeholder);
//   - presented screens (the run screens), modal over both columns.
// A narrow page shows the detail on top of the primary column and nothing
// for an empty detail; a wide page shows both columns.
//
// Every method runs on the loop's thread (the application's main thread)
// unless it says otherwise; the application is made there too (checked in
// debug and sanitizer builds). The loop must outlive the application.
class Application {
 public:
  enum class ActionResult { kDone, kNoScreen, kUnknownAction };

  // What a page hears once its server no longer knows it (the cookie of a
  // server that has since stopped), in the page and as the refusal's text.
  static constexpr const char* kServerRestartedText =
      "The server was restarted. Open the address it printed to go on.";

  // `seams` are the process's test seams, which the screens and services
  // the application makes read from it.
  explicit Application(platform::EventLoop& loop, platform::Seams seams = platform::Seams());
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

  platform::EventLoop& loop() const { return loop_; }
  const platform::Seams& seams() const { return seams_; }

  // Screen changes. Each shown screen gets did_appear() once.
  void set_root(std::unique_ptr<ScreenController> screen);
  void push(std::unique_ptr<ScreenController> screen);
  // Pops the primary column's top screen unless it is the root.
  void pop();
  // Replaces the detail column (null empties it).
  void set_detail(std::unique_ptr<ScreenController> screen);
  void present(std::unique_ptr<ScreenController> screen);
  // Dismisses the presented screen on top; harmless when none is.
  void dismiss_presented();
  // Dismisses this presented screen (and anything presented over it).
  void dismiss(ScreenController* screen);

  // The top-most shown screen with the id (presented first, then the detail,
  // then the primary column from its top); null when none is shown.
  ScreenController* find_screen(std::string_view id) const;
  ScreenController* detail() const { return detail_.get(); }
  // The same as a screen of class T: the top-most with the id, the one shown
  // under the key, the detail; null when none is shown or it is another
  // class.
  template <typename T>
  T* find(std::string_view id) const {
    return screen_as<T>(find_screen(id));
  }
  template <typename T>
  T* find(uint64_t key) const {
    return screen_as<T>(screen_with_key(key));
  }
  template <typename T>
  T* detail() const {
    return screen_as<T>(detail());
  }
  ScreenController* presented() const {
    return presented_.empty() ? nullptr : presented_.back().get();
  }
  ScreenController* root() const { return primary_.empty() ? nullptr : primary_.front().get(); }

  // Queues an alert; the page shows the first one until a button is tapped.
  void show_alert(AlertView alert);
  // Queues an alert about the shown screen with this key, unless one about
  // it is queued already: repeated refusals make one alert, not a queue to
  // dismiss one by one. It goes, unanswered, when that screen closes.
  void show_alert_about(uint64_t screen_key, AlertView alert);
  size_t alert_count() const { return alerts_.size(); }
  // Taps a button of the alert in front (button indices as AlertView counts).
  [[nodiscard]] bool tap_alert_button(uint64_t alert_id, int button_index);

  // The page keeps the display awake (a wake lock) while any holder asks.
  void set_idle_timer_disabled(bool disabled);
  bool idle_timer_disabled() const { return idle_timer_disabled_; }
  // A black overlay over the page stands for the lowest brightness.
  void set_screen_dimmed(bool dimmed);
  // The page shows an activity mark in its header while requests to the
  // network are under way.
  void set_network_activity(bool active);

  // The progress overlay every screen shares, drawn as the layer "hud".
  ProgressHudLayer& hud_layer() const { return *hud_layer_; }
  // Where the viewers' result-browser uploads run; an upload outlives the
  // viewer that started it, not the application.
  platform::OperationQueue& upload_queue() { return uploads_; }

  // An overlay layer such as the progress HUD: every snapshot asks `state`
  // for the layer's picture (under "layers"/name), so a changed layer only
  // calls state_changed(); taps for screen `name` go to the handler.
  void set_layer(const std::string& name,
                 std::function<SnapshotJson()> state,
                 std::function<bool(const std::string&, const SnapshotJson&)> handler = nullptr);
  void remove_layer(const std::string& name);

  // A tap from the page for the screen `screen_id` (its top-most instance;
  // with a non-zero `key`, only that presentation). *reply gets what the
  // screen answers (null for a plain tap).
  ActionResult handle_action(const std::string& screen_id,
                             uint64_t key,
                             const std::string& action,
                             const SnapshotJson& args,
                             SnapshotJson* reply = nullptr);
  // A shown screen by its presentation key; null when it is gone.
  ScreenController* screen_with_key(uint64_t key) const;

  // Marks the state as changed; one snapshot goes out for any number of
  // changes made before the loop gets to it. Any thread.
  void state_changed();
  // The full state the page draws.
  SnapshotJson snapshot() const;
  // Receives every published snapshot's text, on the loop's thread.
  void set_publisher(std::function<void(const std::string&)> publisher);
  // Builds and publishes a snapshot now.
  void publish();

  // Closes every screen (presented first), as on shutdown: their runs are
  // cancelled by their will_disappear().
  void close_all();

 private:
  struct Layer {
    std::function<SnapshotJson()> state;
    std::function<bool(const std::string&, const SnapshotJson&)> handler;
  };
  struct PendingAlert {
    uint64_t id;
    AlertView alert;
    uint64_t screen_key = 0;  // the screen it is about; 0 for none
  };

  void show(ScreenController* screen);
  // Checked like every call into a screen.
  void reappear(ScreenController& screen);
  void close(std::unique_ptr<ScreenController> screen);
  SnapshotJson screen_snapshot(const ScreenController& screen) const;

  platform::EventLoop& loop_;
  const platform::Seams seams_;
  std::vector<std::unique_ptr<ScreenController>> primary_;
  std::unique_ptr<ScreenController> detail_;
  std::vector<std::unique_ptr<ScreenController>> presented_;
  // Closed screens waiting to be destroyed on the loop.
  std::vector<std::unique_ptr<ScreenController>> retired_;
  std::deque<PendingAlert> alerts_;
  uint64_t next_alert_id_ = 1;
  std::map<std::string, Layer> layers_;
  std::unique_ptr<ProgressHudLayer> hud_layer_;
  bool idle_timer_disabled_ = false;
  bool screen_dimmed_ = false;
  bool network_activity_ = false;
  std::function<void(const std::string&)> publisher_;
  uint64_t version_ = 0;
  std::atomic<bool> publish_pending_{false};
  // Drained before the rest goes: an upload's record is posted to the loop
  // while everything it reaches still stands.
  platform::OperationQueue uploads_{platform::OperationQueue::kWide};
  platform::SequenceChecker sequence_checker_;
  // Last: posted publishes and retirements of an application that is gone
  // are dropped.
  platform::WeakPtrFactory<Application> weak_factory_{this};
};

}  // namespace app

#endif  // APP_APPLICATION_H_
