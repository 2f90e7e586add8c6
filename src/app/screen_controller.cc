/*
 * Gives each screen controller a unique key and routes its change notices to the application once
 * it is shown.
 */
#include "app/screen_controller.h"

#include <atomic>

#include "app/application.h"

namespace app {

namespace {

std::atomic<uint64_t> g_next_key{1};

}  // namespace

ScreenController::ScreenController(std::string id)
    : id_(std::move(id)), key_(g_next_key.fetch_add(1)) {}

ScreenController::~ScreenController() {
  check_on_loop_thread();
}

bool ScreenController::handle_action(const std::string& action, const SnapshotJson& args) {
  // The base screen knows no actions, so every tap is refused.
  return false;
}

void ScreenController::state_changed() {
  check_on_loop_thread();
  if (application_ != nullptr)
    application_->state_changed();
}

}  // namespace app
