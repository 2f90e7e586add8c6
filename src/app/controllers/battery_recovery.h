#ifndef APP_CONTROLLERS_BATTERY_RECOVERY_H_
#define APP_CONTROLLERS_BATTERY_RECOVERY_H_

#include <memory>

#include "app/file_pair/vx_document.h"
#include "platform/preferences.h"

namespace app {

// The main screen's step on every appearance: takes the URL that a battery
// run left under kBatteryPathKey (a run the process did not survive),
// removes the key at once and for good (the defaults are saved, so the
// result is reopened once only), and reads that result. Null when no URL
// was stored or it is no file URL; a result that cannot be read is logged
// and still returned, unread, for the viewer to show.
std::shared_ptr<VXBatteryDocument> take_interrupted_battery_result(platform::Preferences& defaults);

}  // namespace app

#endif  // APP_CONTROLLERS_BATTERY_RECOVERY_H_
