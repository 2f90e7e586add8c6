/*
 * Sets up the application at launch by creating the result folders under the results root, then
 * building the system-information screen, wiring its processor-benchmark segue and making it the
 * root.
 */
#include "interface/app_delegate.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "base/logging.h"
#include "interface/application.h"
#include "interface/controllers/benchmark_view_controller.h"
#include "interface/controllers/system_information_view_controller.h"
#include "interface/document/vx_document.h"

namespace app {

int CorvalaneAppDelegate::create_document_paths(const std::string& root) {
  int failures = 0;
  for (const char* folder : kResultFolders) {
    const std::filesystem::path path = std::filesystem::path(root) / folder;
    std::error_code error;
    // The error_code overload reports a failure instead of throwing, and an existing folder is no
    // error; each failure is logged and counted while the loop goes on.
    std::filesystem::create_directories(path, error);
    if (error) {
      CV_LOG(kError) << "Error creating path: " << path.string() << " " << error.message();
      ++failures;
    }
  }
  return failures;
}

void CorvalaneAppDelegate::wire_segues(VXSystemInformationViewController& main_screen) {
  main_screen.set_segue(VXSystemInformationViewController::kRunProcessorBenchmark,
                        [] { return std::make_unique<VXBenchmarkViewController>(); });
}

void CorvalaneAppDelegate::did_finish_launching(Application& application) {
  const std::string root = VXDocument::results_root();
  // An empty root skips folder creation, and launch goes on whatever count of failures comes back.
  if (!root.empty()) create_document_paths(root);
  auto main_screen = std::make_unique<VXSystemInformationViewController>();
  // Must come before the move below, which leaves main_screen empty.
  wire_segues(*main_screen);
  application.set_root(std::move(main_screen));
}

}  // namespace app
