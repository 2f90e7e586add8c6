/*
 * Holds the one screen state that every page draws: a primary stack, a single detail, a presented
 * stack, an alert queue, named overlay layers and device flags. Every change goes through
 * state_changed, which folds any number of changes into one posted publish; that publish raises
 * the version, builds the full snapshot and passes its text to the publisher. Closed screens are
 * not destroyed in place. They move to retired_ and are cleared by a later posted task. Taps from
 * the page arrive at handle_action, which routes them to the alert, the page's own navigation, a
 * layer or a screen, in that order.
 */
#include "app/application.h"

#include <atomic>
#include <utility>

#include "app/localization.h"
#include "app/views/progress_hud_layer.h"

namespace app {

Application::Application(platform::EventLoop& loop, platform::Seams seams)
    : loop_(loop), seams_(std::move(seams)) {
  // Made in the constructor body, so it receives an application whose members are already
  // initialised.
  hud_layer_ = std::make_unique<ProgressHudLayer>(*this);
}

Application::~Application() {
  // Invalidated first, so the retirement and publish tasks that close_all posts are dropped.
  // retired_ is then cleared here directly, after the HUD has been reset.
  weak_factory_.invalidate_weak_ptrs();
  close_all();
  hud_layer_.reset();
  retired_.clear();
}

void Application::show(ScreenController* screen) {
  screen->check_on_loop_thread();
  screen->application_ = this;
  screen->did_appear();
  screen->will_appear();
  state_changed();
}

void Application::reappear(ScreenController& screen) {
  screen.check_on_loop_thread();
  screen.will_appear();
}

void Application::close(std::unique_ptr<ScreenController> screen) {
  if (screen == nullptr)
    return;
  screen->check_on_loop_thread();
  screen->will_disappear();
  // From here on the screen no longer belongs to the application, and any pending alerts about it
  // are dropped unanswered.
  screen->application_ = nullptr;
  const uint64_t key = screen->key();
  std::erase_if(alerts_, [key](const PendingAlert& pending) { return pending.screen_key == key; });
  state_changed();
  // Destroyed later on the loop, never under the caller: a screen may close
  // itself from one of its own taps.
  retired_.push_back(std::move(screen));
  // post_while runs the clear only while the weak pointer holds, so a task left behind by a
  // destroyed application does nothing. One clear empties every screen retired before it runs.
  platform::post_while(loop_, weak_factory_.get_weak_ptr(),
                       [](Application& application) { application.retired_.clear(); });
}

void Application::set_root(std::unique_ptr<ScreenController> screen) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // Old screens close from the top down, root last.
  while (!primary_.empty()) {
    std::unique_ptr<ScreenController> old = std::move(primary_.back());
    primary_.pop_back();
    close(std::move(old));
  }
  primary_.push_back(std::move(screen));
  show(primary_.back().get());
}

void Application::push(std::unique_ptr<ScreenController> screen) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  primary_.push_back(std::move(screen));
  show(primary_.back().get());
}

void Application::pop() {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // The root is never popped; with one screen or none this does nothing.
  if (primary_.size() <= 1)
    return;
  std::unique_ptr<ScreenController> old = std::move(primary_.back());
  primary_.pop_back();
  close(std::move(old));
  // The screen now on top gets will_appear again, not did_appear.
  reappear(*primary_.back());
}

void Application::set_detail(std::unique_ptr<ScreenController> screen) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  std::unique_ptr<ScreenController> old = std::move(detail_);
  // The old detail closes before the new one is shown. close ignores a null old detail, and a null
  // new one leaves the column empty.
  close(std::move(old));
  detail_ = std::move(screen);
  if (detail_ != nullptr)
    show(detail_.get());
  state_changed();
}

void Application::present(std::unique_ptr<ScreenController> screen) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  presented_.push_back(std::move(screen));
  show(presented_.back().get());
}

void Application::dismiss_presented() {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  if (presented_.empty())
    return;
  std::unique_ptr<ScreenController> old = std::move(presented_.back());
  presented_.pop_back();
  close(std::move(old));
  // The next presented screen, or else the top of the primary column, gets will_appear again; the
  // detail column is not told.
  if (!presented_.empty()) {
    reappear(*presented_.back());
  } else if (!primary_.empty()) {
    reappear(*primary_.back());
  }
}

void Application::dismiss(ScreenController* screen) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  for (size_t i = 0; i < presented_.size(); ++i) {
    if (presented_[i].get() != screen)
      continue;
    // Every screen from index i up is dismissed, top first, and each dismissal makes the one below
    // reappear. For example, with A, B, C presented and screen B (i = 1), C and then B go and A
    // stays. A screen that is not presented leaves the stack unchanged.
    while (presented_.size() > i)
      dismiss_presented();
    return;
  }
}

ScreenController* Application::find_screen(std::string_view id) const {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // The order follows what is in front: presented screens from the top, then the detail, then the
  // primary column from its top.
  for (auto it = presented_.rbegin(); it != presented_.rend(); ++it) {
    if ((*it)->id() == id)
      return it->get();
  }
  if (detail_ != nullptr && detail_->id() == id)
    return detail_.get();
  for (auto it = primary_.rbegin(); it != primary_.rend(); ++it) {
    if ((*it)->id() == id)
      return it->get();
  }
  return nullptr;
}

void Application::show_alert(AlertView alert) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  alerts_.push_back({next_alert_id_++, std::move(alert)});
  state_changed();
}

void Application::show_alert_about(uint64_t screen_key, AlertView alert) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  for (const PendingAlert& pending : alerts_) {
    if (pending.screen_key == screen_key)
      return;
  }
  alerts_.push_back({next_alert_id_++, std::move(alert), screen_key});
  state_changed();
}

bool Application::tap_alert_button(uint64_t alert_id, int button_index) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // Only the front alert can be answered, so a page tapping a later alert's id fails. For example,
  // with alerts 4 and 5 queued, tapping 5 returns false until 4 is answered.
  if (alerts_.empty() || alerts_.front().id != alert_id)
    return false;
  // The index must lie in [0, button_count()); the default -1 that handle_action uses fails here.
  if (button_index < 0 || button_index >= alerts_.front().alert.button_count())
    return false;
  // Taken off first: a block may show the next alert.
  const AlertView alert = std::move(alerts_.front().alert);
  alerts_.pop_front();
  state_changed();
  alert.dismiss_with_button_index(button_index);
  return true;
}

void Application::set_idle_timer_disabled(bool disabled) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // Repeating the current value publishes nothing; the two setters below follow the same rule.
  if (idle_timer_disabled_ == disabled)
    return;
  idle_timer_disabled_ = disabled;
  state_changed();
}

void Application::set_screen_dimmed(bool dimmed) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  if (screen_dimmed_ == dimmed)
    return;
  screen_dimmed_ = dimmed;
  state_changed();
}

void Application::set_network_activity(bool active) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  if (network_activity_ == active)
    return;
  network_activity_ = active;
  state_changed();
}

void Application::set_layer(const std::string& name,
                            std::function<SnapshotJson()> state,
                            std::function<bool(const std::string&, const SnapshotJson&)> handler) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // operator[] creates the layer on first use. A later call with a null handler keeps the earlier
  // handler and replaces only the state.
  Layer& layer = layers_[name];
  layer.state = std::move(state);
  if (handler)
    layer.handler = std::move(handler);
  state_changed();
}

void Application::remove_layer(const std::string& name) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // erase returns 0 for an unknown name, and then nothing is published.
  if (layers_.erase(name) > 0)
    state_changed();
}

Application::ActionResult Application::handle_action(const std::string& screen_id,
                                                     uint64_t key,
                                                     const std::string& action,
                                                     const SnapshotJson& args,
                                                     SnapshotJson* reply) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // Missing id or button fields default to 0 and -1, which tap_alert_button refuses, so the result
  // is kNoScreen.
  if (screen_id == "alert") {
    if (action != "tap")
      return ActionResult::kUnknownAction;
    const bool tapped = tap_alert_button(static_cast<uint64_t>(args["id"].as_number(0)),
                                         static_cast<int>(args["button"].as_number(-1)));
    return tapped ? ActionResult::kDone : ActionResult::kNoScreen;
  }
  if (screen_id == "app") {
    // The page's own navigation: the back button of a pushed screen and of a
    // detail shown in one column.
    if (action == "back") {
      // A key of 0 acts on whatever is on top, and the detail is closed before the primary column
      // is popped. For example, with a detail shown and two primary screens, back with key 0
      // empties the detail and leaves the stack at two.
      if (detail_ != nullptr && (key == 0 || detail_->key() == key)) {
        set_detail(nullptr);
      } else if (primary_.size() > 1 && (key == 0 || primary_.back()->key() == key)) {
        pop();
      } else {
        return ActionResult::kNoScreen;
      }
      return ActionResult::kDone;
    }
    return ActionResult::kUnknownAction;
  }
  const auto layer = layers_.find(screen_id);
  // A layer with a handler takes the tap before any screen with the same id, and its false is
  // reported as kUnknownAction.
  if (layer != layers_.end() && layer->second.handler) {
    return layer->second.handler(action, args) ? ActionResult::kDone : ActionResult::kUnknownAction;
  }
  // With a key, the screen found must still carry screen_id, otherwise the result is kNoScreen.
  ScreenController* screen = key != 0 ? screen_with_key(key) : find_screen(screen_id);
  if (screen == nullptr || screen->id() != screen_id)
    return ActionResult::kNoScreen;
  screen->check_on_loop_thread();
  // reply_ is emptied before and after the call, so one action's answer never carries into the
  // next, even when the caller passes no reply.
  screen->reply_ = SnapshotJson();
  const bool handled = screen->handle_action(action, args);
  if (reply != nullptr)
    *reply = std::move(screen->reply_);
  screen->reply_ = SnapshotJson();
  return handled ? ActionResult::kDone : ActionResult::kUnknownAction;
}

ScreenController* Application::screen_with_key(uint64_t key) const {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  for (const auto* list : {&presented_, &primary_}) {
    for (const auto& candidate : *list) {
      if (candidate->key() == key)
        return candidate.get();
    }
  }
  if (detail_ != nullptr && detail_->key() == key)
    return detail_.get();
  return nullptr;
}

void Application::state_changed() {
  // exchange returns the earlier flag, so only the first change after a publish posts a task;
  // later changes before it runs are folded in. Being atomic is what lets other threads call this.
  if (publish_pending_.exchange(true))
    return;
  platform::post_while(loop_, weak_factory_.get_weak_ptr(), &Application::publish);
}

SnapshotJson Application::screen_snapshot(const ScreenController& screen) const {
  screen.check_on_loop_thread();
  return SnapshotJson::object({{"id", screen.id()},
                               {"key", screen.key()},
                               {"title", screen.title()},
                               {"state", screen.snapshot()}});
}

SnapshotJson Application::snapshot() const {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  SnapshotJson primary = SnapshotJson::array();
  for (const auto& screen : primary_)
    primary.push(screen_snapshot(*screen));
  SnapshotJson presented = SnapshotJson::array();
  for (const auto& screen : presented_)
    presented.push(screen_snapshot(*screen));
  SnapshotJson alert;
  // Only the front alert is drawn, with its queue id so the page's tap can name it.
  if (!alerts_.empty()) {
    alert = alerts_.front().alert.snapshot();
    alert.set("id", alerts_.front().id);
  }
  SnapshotJson layers = SnapshotJson::object();
  for (const auto& [name, layer] : layers_)
    layers.set(name, layer.state ? layer.state() : SnapshotJson());
  return SnapshotJson::object({
      {"version", version_},
      {"primary", primary},
      {"detail", detail_ != nullptr ? screen_snapshot(*detail_) : SnapshotJson()},
      {"presented", presented},
      {"alert", alert},
      {"layers", layers},
      {"device", SnapshotJson::object({{"keep_awake", idle_timer_disabled_},
                                       {"dimmed", screen_dimmed_},
                                       {"network_activity", network_activity_}})},
      // Shown by the page when it can no longer hear from this server.
      {"texts",
       SnapshotJson::object({{"server_restarted", localized_string(kServerRestartedText)}})},
  });
}

void Application::set_publisher(std::function<void(const std::string&)> publisher) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  publisher_ = std::move(publisher);
}

void Application::publish() {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // Cleared before the snapshot is built, so a change made while publishing posts another publish.
  // version_ rises on every publish, even with no publisher set.
  publish_pending_.store(false);
  ++version_;
  if (publisher_)
    publisher_(snapshot().dump());
}

void Application::close_all() {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // Presented screens close first, then the detail, then the primary column from its top.
  while (!presented_.empty()) {
    std::unique_ptr<ScreenController> old = std::move(presented_.back());
    presented_.pop_back();
    close(std::move(old));
  }
  std::unique_ptr<ScreenController> old_detail = std::move(detail_);
  close(std::move(old_detail));
  while (!primary_.empty()) {
    std::unique_ptr<ScreenController> old = std::move(primary_.back());
    primary_.pop_back();
    close(std::move(old));
  }
}

}  // namespace app
