#ifndef APP_VIEWS_PROGRESS_HUD_LAYER_H_
#define APP_VIEWS_PROGRESS_HUD_LAYER_H_

#include <memory>
#include <string>

#include "app/hud/ht_progress_hud.h"
#include "app/snapshot_json.h"
#include "platform/event_loop.h"
#include "platform/sequence_checker.h"

namespace app {

class Application;

// The application's progress overlay as the page's layer "hud": every change
// of the overlay marks the application's state changed, and the snapshot
// that follows draws the overlay's picture. The layer's
// taps ({"screen": "hud", ...}):
//   measured {text, width, height}  the page's fitted size of a label text
//   demo                            presents the overlay's demo screen, only
//                                   with the CORVALANE_APP_HUD_DEMO seam
//
// Main thread only (the application's loop, which makes it; checked); the
// overlay itself takes calls from any thread. The application must outlive the layer.
class ProgressHudLayer {
 public:
  static constexpr const char* kLayerName = "hud";

  explicit ProgressHudLayer(Application& application);
  ProgressHudLayer(const ProgressHudLayer&) = delete;
  ProgressHudLayer& operator=(const ProgressHudLayer&) = delete;
  ~ProgressHudLayer();

  const std::shared_ptr<hud::HTProgressHUD>& hud() const { return hud_; }

  // The picture the page draws.
  static SnapshotJson to_json(const hud::HUDDisplay& display);

 private:
  bool handle_action(const std::string& action, const SnapshotJson& args);

  Application& application_;
  std::shared_ptr<hud::HTProgressHUD> hud_;
  platform::SequenceChecker sequence_checker_;
  platform::WeakPtrFactory<ProgressHudLayer> weak_factory_{this};  // Last.
};

}  // namespace app

#endif  // APP_VIEWS_PROGRESS_HUD_LAYER_H_
