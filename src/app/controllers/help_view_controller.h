#ifndef APP_CONTROLLERS_HELP_VIEW_CONTROLLER_H_
#define APP_CONTROLLERS_HELP_VIEW_CONTROLLER_H_

#include <optional>
#include <string>

#include "app/snapshot_json.h"
#include "app/screen_controller.h"

namespace app {

// Renders one template of the asset archive with no values.
class VXHTMLHelper {
 public:
  explicit VXHTMLHelper(std::optional<std::string> path) : path_(std::move(path)) {}
  // The page; std::nullopt without a path. A template the archive does not
  // hold (or cannot render) gives the empty page rather than a failure.
  std::optional<std::string> render() const;
  const std::optional<std::string>& path() const { return path_; }

 private:
  std::optional<std::string> path_;
};

// The help screen ("help"), presented over the others: the page of
// "html/help.html.mustache". Its links to web and mail addresses leave the
// application (a new browser tab or the mail program); any other link
// loads in place.
//
// Main loop only.
class VXHelpViewController : public ScreenController {
 public:
  enum class NavigationType { kLinkClicked = 0, kOther = 5 };
  enum class LinkDecision { kLoadInPlace, kOpenOutside };

  VXHelpViewController();

  // The link rule: a tapped link whose scheme is exactly "http", "https" or
  // "mailto" goes outside; everything else loads in place.
  static LinkDecision should_start_load(const std::string& url, NavigationType type);

  SnapshotJson snapshot() const override;
  std::string title() const override;
  [[nodiscard]] bool handle_action(const std::string& action, const SnapshotJson& args) override;
  std::optional<std::string> resource(const std::string& name) override;

 private:
  VXHTMLHelper html_helper_;
};

}  // namespace app

#endif  // APP_CONTROLLERS_HELP_VIEW_CONTROLLER_H_
