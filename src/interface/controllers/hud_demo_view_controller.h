#ifndef INTERFACE_CONTROLLERS_HUD_DEMO_VIEW_CONTROLLER_H_
#define INTERFACE_CONTROLLERS_HUD_DEMO_VIEW_CONTROLLER_H_

#include <memory>
#include <string>

#include "interface/hud/ht_progress_hud.h"
#include "interface/json_value.h"
#include "interface/screen_controller.h"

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

  JsonValue snapshot() const override;
  std::string title() const override;
  [[nodiscard]] bool handle_action(const std::string& action, const JsonValue& args) override;
  // The overlay leaves with the demo's view.
  void will_disappear() override;

 private:
  // Applies the members of `args` it names; false when one is malformed.
  [[nodiscard]] bool apply_contents(const JsonValue& args);

  std::shared_ptr<hud::HTProgressHUD> hud_;
  std::shared_ptr<hud::View> view_;
};

}  // namespace app

#endif  // INTERFACE_CONTROLLERS_HUD_DEMO_VIEW_CONTROLLER_H_
