#include "app/app_delegate.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "base/asset_manager.h"
#include "base/logging.h"
#include "cloud/db_app_settings.h"
#include "app/application.h"
#include "app/controllers/connect_view_controller.h"
#include "app/controllers/settings_view_controller.h"
#include "app/dropbox_service.h"
#include "platform/preferences.h"
#include "corvalane/document/result_store.h"
#include "app/controllers/battery_recovery.h"
#include "app/controllers/battery_view_controller.h"
#include "app/controllers/benchmark_view_controller.h"
#include "app/controllers/history_view_controller.h"
#include "app/controllers/system_information_view_controller.h"
#include "app/controllers/thermal_view_controller.h"
#include "app/file_pair/vx_document.h"
#include "app/endurance_environment.h"

namespace app {

int CorvalaneAppDelegate::create_document_paths(const std::string& root) {
  int failures = 0;
  for (ResultKind kind : {ResultKind::kProcessor, ResultKind::kBattery, ResultKind::kThermal}) {
    const std::filesystem::path path = std::filesystem::path(root) / result_kind_folder(kind);
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
      CV_LOG(kError) << "Error creating path: " << path.string() << " " << error.message();
      ++failures;
    }
  }
  return failures;
}

void CorvalaneAppDelegate::wire_segues(VXSystemInformationViewController& main_screen,
                                       std::shared_ptr<EnduranceEnvironment> endurance) {
  main_screen.set_segue(VXSystemInformationViewController::kRunProcessorBenchmark,
                        [] { return std::make_unique<VXBenchmarkViewController>(); });
  // One linking road for the main screen's application, made at the first
  // link. The main screen and every settings screen hold it, so it outlives
  // every login screen it presents: they close before the main screen does.
  auto linking = std::make_shared<std::unique_ptr<VXLinking>>();
  main_screen.set_segue(VXSystemInformationViewController::kShowSettings, [&main_screen, linking] {
    VXDropboxService& dropbox = VXDropboxService::sharedDropboxService();
    Application* application = main_screen.application();
    return std::make_unique<VXSettingsViewController>(
        dropbox.session(), [application, &dropbox, linking] {
          if (application == nullptr)
            return;
          if (*linking == nullptr)
            *linking = std::make_unique<VXLinking>(*application, dropbox);
          (*linking)->link();
        });
  });
  main_screen.set_segue(VXSystemInformationViewController::kPreviousBenchmarks,
                        [] { return std::make_unique<VXHistoryViewController>(); });
  if (endurance == nullptr)
    return;
  // A battery run the process did not survive left its result's place in
  // the defaults; the next appearance of the menu opens that result.
  main_screen.set_appearance_handler([endurance](VXSystemInformationViewController& screen) {
    std::shared_ptr<VXBatteryDocument> recovered =
        take_interrupted_battery_result(endurance->defaults());
    if (recovered)
      screen.show_result(std::move(recovered), false);
  });
  main_screen.set_segue(VXSystemInformationViewController::kRunBatteryBenchmark, [endurance] {
    EnduranceEnvironment* environment = endurance.get();
    return std::make_unique<VXBatteryViewController>(
        environment->loop(), environment->battery(), environment->defaults(),
        [endurance] { return std::make_shared<VXBatteryOperation>(endurance->run_setup()); });
  });
  main_screen.set_segue(VXSystemInformationViewController::kRunThermalBenchmark, [endurance] {
    EnduranceEnvironment* environment = endurance.get();
    return std::make_unique<VXThermalViewController>(
        environment->loop(), environment->battery(),
        [endurance] { return std::make_shared<VXThermalOperation>(endurance->run_setup()); });
  });
}

std::vector<std::string> CorvalaneAppDelegate::apply_appearance() {
  std::vector<std::string> failures;
  for (const char* name : kThemeImages) {
    if (!AssetManager::file_exists(std::string("web/images/") + name + ".svg")) {
      failures.push_back(std::string("Image ") + name + " not found");
      CV_LOG(kError) << failures.back();
    }
  }
  return failures;
}

void CorvalaneAppDelegate::did_finish_launching(Application& application) {
  apply_appearance();
  // The storage service: its session from the app settings (key and secret
  // are settings with the registered values as defaults), its network.
  VXDropboxService& dropbox = VXDropboxService::sharedDropboxService();
  platform::Preferences& defaults = platform::standard_preferences();
  if (dropbox.session() == nullptr) {
    dropbox.warmup(cloud::DBAppSettings::fromPreferences(defaults), &defaults);
    dropbox.setUpNetwork(application.loop(), defaults, application.seams());
    dropbox.setIndicatorHandler(
        [&application](bool visible) { application.set_network_activity(visible); });
    // A link or unlink finished elsewhere: the settings row follows at once.
    dropbox.addLinkStateHandler([&application] {
      if (auto* settings = application.find<VXSettingsViewController>("settings"))
        settings->refreshDropboxStatus();
      application.state_changed();
    });
  }
  const std::string root = VXDocument::results_root();
  if (!root.empty()) {
    create_document_paths(root);
    // What a save killed half-way left: stale temporary files go, a data file
    // without its record gets one.
    for (ResultKind kind : {ResultKind::kProcessor, ResultKind::kBattery, ResultKind::kThermal})
      ResultStore(root, kind).tidy();
  }
  auto main_screen = std::make_unique<VXSystemInformationViewController>();
  wire_segues(*main_screen,
              std::make_shared<EnduranceEnvironment>(
                  application.loop(), platform::standard_preferences(), application.seams()));
  application.set_root(std::move(main_screen));
}

}  // namespace app
