/*
 * Takes a stored battery result path out of the defaults and reopens it. The key is removed before
 * anything is read, so a result that fails to reopen is not tried again.
 */
#include "app/controllers/battery_recovery.h"

#include <optional>
#include <string>

#include "base/logging.h"
#include "app/controllers/battery_view_controller.h"
#include "app/file_url.h"

namespace app {

std::shared_ptr<VXBatteryDocument> take_interrupted_battery_result(
    platform::Preferences& defaults) {
  std::optional<std::string> url = defaults.string_for_key(kBatteryPathKey);
  // Checked apart from the string read, so a key holding a non-string value is still removed and
  // the removal saved.
  bool had_key = defaults.json_for_key(kBatteryPathKey).has_value();
  defaults.remove_key(kBatteryPathKey);
  if (had_key) {
    std::string error;
    if (!defaults.synchronize(&error))
      CV_LOG(kError) << "Saving the user defaults failed: " << error;
  }
  if (!url)
    return nullptr;
  std::optional<std::string> path = path_from_file_url(*url);
  if (!path) {
    CV_LOG(kError) << "Error when reading document: " << *url << " is no file URL";
    return nullptr;
  }
  std::shared_ptr<VXBatteryDocument> document = VXBatteryDocument::from_file(*path);
  std::string error;
  if (!document->read(&error))
    CV_LOG(kError) << "Error when reading document: " << *path << " " << error;
  return document;
}

}  // namespace app
