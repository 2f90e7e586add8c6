#ifndef APP_APP_DELEGATE_H_
#define APP_APP_DELEGATE_H_

#include <memory>
#include <string>
#include <vector>

namespace app {

class Application;
class EnduranceEnvironment;
class VXSystemInformationViewController;

// The application's start: the result folders, then the main screen with
// every segue wired, as the root of the menu's column.
class CorvalaneAppDelegate {
 public:
  // The images the theme draws with (the page's style sheet names them);
  // a missing one is a broken archive, reported "Image <name> not found".
  static constexpr const char* kThemeImages[] = {"segmentedControl-background",
                                                 "segmentedControl-backgroundSelected",
                                                 "segmentedControl-divider-noneSelected",
                                                 "segmentedControl-divider-leftSelected",
                                                 "segmentedControl-divider-rightSelected",
                                                 "progressBarProgress",
                                                 "progressBarTrack",
                                                 "whiteNavBariOS7",
                                                 "chevron"};

  // Runs on the application's loop. Folders that cannot be made are logged
  // ("Error creating path: <path> <reason>") and the launch goes on; each
  // result folder is tidied (ResultStore::tidy).
  static void did_finish_launching(Application& application);
  // Checks the theme's images; returns the failure texts (none when whole).
  static std::vector<std::string> apply_appearance();
  // Creates the folders under `root`; returns how many could not be made.
  static int create_document_paths(const std::string& root);
  // The segues of the main screen: each run screen and the other screens.
  // The battery and thermal screens need `endurance`; without it they are
  // not wired.
  static void wire_segues(VXSystemInformationViewController& main_screen,
                          std::shared_ptr<EnduranceEnvironment> endurance = nullptr);
};

}  // namespace app

#endif  // APP_APP_DELEGATE_H_
