#ifndef APP_SCREEN_CONTROLLER_H_
#define APP_SCREEN_CONTROLLER_H_

#include <cstdint>
#include <optional>
#include <string>

#include "app/snapshot_json.h"
#include "platform/sequence_checker.h"

namespace app {

class Application;

// One screen of the application: a stable id the page draws it by ("main",
// "processor-run", "viewer", "help", ...), a snapshot of what the page must
// draw, and the taps the page sends. Each presentation of a screen is a new
// controller with a new key, so the page can tell a fresh presentation from
// the one it already draws.
//
// Every method runs on the application's loop thread, the one that made the
// screen: the application checks it on every call into a screen, and
// state_changed() and check_on_loop_thread() check it inside one. A
// controller calls state_changed() after any change the page must see.
class ScreenController {
 public:
  explicit ScreenController(std::string id);
  ScreenController(const ScreenController&) = delete;
  ScreenController& operator=(const ScreenController&) = delete;
  virtual ~ScreenController();

  const std::string& id() const { return id_; }
  uint64_t key() const { return key_; }
  // Null until the application shows the screen.
  Application* application() const { return application_; }

  // What the page draws: the screen's own fields. The application adds the
  // id, the key and the title around it.
  virtual SnapshotJson snapshot() const = 0;
  virtual std::string title() const { return std::string(); }
  // A tap; false for an action the screen does not know (the page then gets
  // a 400).
  [[nodiscard]] virtual bool handle_action(const std::string& action, const SnapshotJson& args);

  // A large text the page fetches on its own (GET /resource/<key>/<name>)
  // instead of receiving it in every snapshot, such as a result page; the
  // snapshot names it. std::nullopt for an unknown name.
  virtual std::optional<std::string> resource(const std::string& name) { return std::nullopt; }
  // The media type the resource is served as.
  virtual std::string resource_type(const std::string& name) const {
    return "text/html; charset=utf-8";
  }

  // Called once when the screen is shown (presented, pushed or made the
  // detail), never again for that presentation: a page reload or a second
  // tab does not call it.
  virtual void did_appear() {}
  // Called once before the application destroys the screen.
  virtual void will_disappear() {}
  // Called whenever the screen becomes the top of its stack again (after
  // another screen above it went away), and after did_appear.
  virtual void will_appear() {}

 protected:
  // Tells the application that the snapshot changed; harmless before the
  // screen is shown.
  void state_changed();
  // The answer the page receives for the tap being handled (handle_action
  // only); {"ok": true} when none is given.
  void reply(SnapshotJson value) { reply_ = std::move(value); }
  // For the screen's own entry points that the application does not call,
  // such as its timers' and operations' callbacks.
  void check_on_loop_thread() const { CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_); }

 private:
  friend class Application;

  platform::SequenceChecker sequence_checker_;
  std::string id_;
  uint64_t key_;
  Application* application_ = nullptr;
  SnapshotJson reply_;
};

// `screen` as the class T (a screen class, or an interface some screens
// add); null when it is null or of another class. Every typed lookup of a
// screen goes through here.
template <typename T>
T* screen_as(ScreenController* screen) {
  return dynamic_cast<T*>(screen);
}

}  // namespace app

#endif  // APP_SCREEN_CONTROLLER_H_
