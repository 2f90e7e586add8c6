#ifndef INTERFACE_VIEWS_PROGRESS_HUD_LAYER_H_
#define INTERFACE_VIEWS_PROGRESS_HUD_LAYER_H_

#include <memory>
#include <string>

#include "interface/hud/ht_progress_hud.h"
#include "interface/json_value.h"

namespace app {

class Application;

// The application's progress overlay as the page's layer "hud": every change
// of the overlay puts its picture into the application's state. The layer's
// taps ({"screen": "hud", ...}):
//   measured {text, width, height}  the page's fitted size of a label text
//   demo                            presents the overlay's demo screen, only
//                                   with the CORVALANE_APP_HUD_DEMO seam
//
// Main thread only (the application's loop); the overlay itself takes calls
// from any thread. The application must outlive the layer.
class ProgressHudLayer {
 public:
  static constexpr const char* kLayerName = "hud";

  explicit ProgressHudLayer(Application& application);
  ProgressHudLayer(const ProgressHudLayer&) = delete;
  ProgressHudLayer& operator=(const ProgressHudLayer&) = delete;
  ~ProgressHudLayer();

  const std::shared_ptr<hud::HTProgressHUD>& hud() const { return hud_; }

  // The picture the page draws.
  static JsonValue to_json(const hud::HUDDisplay& display);

 private:
  // Puts the overlay's picture into the application's state; many changes
  // in one turn of the loop make one picture.
  void schedule_publish();
  void publish();
  bool handle_action(const std::string& action, const JsonValue& args);

  Application& application_;
  std::shared_ptr<hud::HTProgressHUD> hud_;
  // Shared with posted tasks, which do nothing once the layer is gone.
  std::shared_ptr<bool> alive_;
  bool publish_pending_ = false;
};

}  // namespace app

#endif  // INTERFACE_VIEWS_PROGRESS_HUD_LAYER_H_
