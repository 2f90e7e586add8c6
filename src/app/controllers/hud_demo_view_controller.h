#ifndef APP_CONTROLLERS_HUD_DEMO_VIEW_CONTROLLER_H_
#define APP_CONTROLLERS_HUD_DEMO_VIEW_CONTROLLER_H_

#include <memory>
#include <string>

#include "app/hud/ht_progress_hud.h"
#include "app/snapshot_json.h"
#include "app/screen_controller.h"

namespace app {

// The overlay's demo ("hud-demo"), presented over the others: a 320 x 480
// view the application's progress overlay covers, with taps that show it
// with an indicator, a text and a progress, change them, and hide it. The
// end-to-end tests measure the page's overlay against the numbers here.
//
// Taps:
//   show {indicator: 0 wheel | 1 pie | 2 ring | -1 none, text, progress,
//         position, animation: "fade" | "zoom", animated}
//   set  {text, progress, position} (any of them)
//   hide {animated}
//   close (dismisses the demo; the overlay leaves with it)
//
// Main loop only.
class HudDemoViewController : public ScreenController {
 public:
  static constexpr const char* kViewName = "hud-demo";
  static constexpr double kViewWidth = 320;
  static constexpr double kViewHeight = 480;

  explicit HudDemoViewController(std::shared_ptr<hud::HTProgressHUD> hud);

  SnapshotJson snapshot() const override;
  std::string title() const override;
  [[nodiscard]] bool handle_action(const std::string& action, const SnapshotJson& args) override;
  // The overlay leaves with the demo's view.
  void will_disappear() override;

 private:
  // Applies the members of `args` it names; false when one is malformed.
  [[nodiscard]] bool apply_contents(const SnapshotJson& args);

  std::shared_ptr<hud::HTProgressHUD> hud_;
  std::shared_ptr<hud::View> view_;
};

}  // namespace app

#endif  // APP_CONTROLLERS_HUD_DEMO_VIEW_CONTROLLER_H_
