/*
 * Serves the help screen: resource("page") asks the helper to render its mustache template with an
 * empty value map. A missing file or a render that throws gives an empty page rather than no page.
 * Link taps arrive as the "link" action. should_start_load decides from the URL's scheme whether
 * the link leaves the application, and the reply says "outside" or "in-place". The "close" action
 * dismisses the screen when it belongs to an application.
 */
#include "app/controllers/help_view_controller.h"

#include <exception>
#include <memory>

#include "base/asset_manager.h"
#include "base/file_asset.h"
#include "app/application.h"
#include "app/localization.h"
#include "mustache/mustache.h"

namespace app {

std::optional<std::string> VXHTMLHelper::render() const {
  if (!path_)
    return std::nullopt;
  try {
    // A missing file is an empty page, not std::nullopt, so the screen still has a page to load.
    if (!AssetManager::file_exists(*path_))
      return std::string();
    // The map stays empty, so every tag in the template renders with no value.
    mustache::HashMap map;
    return mustache::render(AssetManager::find_file(*path_)->string(), &map);
  } catch (const std::exception&) {
    return std::string();
  }
}

VXHelpViewController::VXHelpViewController()
    : ScreenController("help"), html_helper_(std::string("html/help.html.mustache")) {}

VXHelpViewController::LinkDecision VXHelpViewController::should_start_load(const std::string& url,
                                                                           NavigationType type) {
  if (type != NavigationType::kLinkClicked)
    return LinkDecision::kLoadInPlace;
  // For example, "mailto:a@b" has its colon at 6, so its scheme is "mailto" and it opens outside.
  // "about:blank" loads in place, and so does a URL without a colon.
  const size_t colon = url.find(':');
  if (colon == std::string::npos)
    return LinkDecision::kLoadInPlace;
  const std::string scheme = url.substr(0, colon);
  // Compared exactly: "HTTP:" stays in place.
  if (scheme == "http" || scheme == "https" || scheme == "mailto") {
    return LinkDecision::kOpenOutside;
  }
  return LinkDecision::kLoadInPlace;
}

SnapshotJson VXHelpViewController::snapshot() const {
  return SnapshotJson::object({{"page", "page"}, {"close_title", localized_string("Close")}});
}

std::string VXHelpViewController::title() const {
  return localized_string("Help");
}

bool VXHelpViewController::handle_action(const std::string& action, const SnapshotJson& args) {
  if (action == "close") {
    if (application() != nullptr)
      application()->dismiss(this);
    return true;
  }
  if (action == "link") {
    const LinkDecision decision = should_start_load(
        args["url"].as_string(),
        args["clicked"].as_bool(true) ? NavigationType::kLinkClicked : NavigationType::kOther);
    reply(SnapshotJson::object(
        {{"open", decision == LinkDecision::kOpenOutside ? "outside" : "in-place"}}));
    return true;
  }
  return false;
}

std::optional<std::string> VXHelpViewController::resource(const std::string& name) {
  if (name != "page")
    return std::nullopt;
  // Names other than "page" return std::nullopt. A helper without a path still gives the empty
  // page here.
  return html_helper_.render().value_or(std::string());
}

}  // namespace app
