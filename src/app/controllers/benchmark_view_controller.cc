/*
 * Runs one processor benchmark each time the screen appears and shows its reports on the page.
 * start_benchmark() makes the operation and wires its progress, workload and error callbacks to
 * post back to the loop through a weak pointer. It then queues the operation on a serial queue. A
 * timer refreshes the elapsed label, and run_ended() marks the run over. Cancelling switches the
 * page to its canceling look at once, and the callbacks check is_cancelled() so later progress
 * cannot overwrite it.
 */
#include "app/controllers/benchmark_view_controller.h"

#include "base/check.h"
#include "app/application.h"
#include "app/file_pair/vx_document.h"
#include "app/localization.h"
#include "app/operations/benchmark_operation.h"
#include "app/theme.h"
#include "app/views/alert_view.h"

namespace app {

namespace {

std::shared_ptr<VXBenchmarkOperation> make_app_operation(const platform::Seams& seams) {
  // Filled by app_run_options() when the seams ask for a short run, which then replaces the
  // workload list.
  bool short_run = false;
  const DriverOptions options = app_run_options(seams.short_run, &short_run);
  auto operation = std::make_shared<VXBenchmarkOperation>(options);
  if (short_run)
    operation->set_workloads(short_run_workloads());
  return operation;
}

}  // namespace

VXBenchmarkViewController::VXBenchmarkViewController(OperationFactory factory)
    : RunScreen("processor-run"), factory_(std::move(factory)) {}

VXBenchmarkViewController::~VXBenchmarkViewController() {
  if (operation_ != nullptr)
    operation_->cancel();
  // benchmark_queue_ waits for the run to stop before the screen goes.
}

double VXBenchmarkViewController::bottom_margin_for_height(double height) {
  // 699.9 gives 36, and 700 gives 110.
  return height >= 700.0 ? 110.0 : 36.0;
}

void VXBenchmarkViewController::did_appear() {
  // As the screen appears: progress 0 and empty labels, then the run.
  progress_ = 0.0f;
  progress_label_.clear();
  workload_label_.clear();
  elapsed_label_.clear();
  start_benchmark();
}

void VXBenchmarkViewController::will_disappear() {
  if (running_ && operation_ != nullptr)
    operation_->cancel();
  stop_ticking();
}

void VXBenchmarkViewController::start_benchmark() {
  Application* app = application();
  // The run's reports come back through the application's loop.
  CV_CHECK(app != nullptr);
  // A given factory wins; otherwise the run comes from the application's seams.
  operation_ = factory_ ? factory_() : make_app_operation(app->seams());
  // Handlers stored on the operation capture this raw pointer; capturing operation_ would make the
  // operation own itself.
  VXBenchmarkOperation* operation = operation_.get();

  start_ticking(app->loop(), kTickInterval);
  // Each report is made on the run's thread and shown on the loop while
  // this screen lives.
  platform::EventLoop& loop = app->loop();
  const platform::WeakPtr<VXBenchmarkViewController> weak = weak_factory_.get_weak_ptr();
  auto show_progress =
      platform::bind_to_loop(loop, weak, [](VXBenchmarkViewController& screen, float value) {
        screen.progress_ = value;
        screen.state_changed();
      });
  auto show_workload = platform::bind_to_loop(
      loop, weak, [](VXBenchmarkViewController& screen, const std::string& name) {
        screen.workload_label_ = format_localized(localized_string("Running %1$@"), {name});
        screen.state_changed();
      });
  auto show_error = platform::bind_to_loop(
      loop, weak,
      [](VXBenchmarkViewController& screen, const std::string& title, const std::string& body) {
        if (screen.application() != nullptr)
          screen.application()->show_alert(AlertView::make(title, body));
      });
  // Progress after a cancel is dropped, so the 1.0 set by handle_cancel() stays.
  operation->progress_handler = [operation, show_progress](float value) {
    if (operation->is_cancelled())
      return;
    show_progress(value);
  };
  operation->workload_start_handler = [operation, show_workload](const std::string& name) {
    if (operation->is_cancelled())
      return;
    show_workload(name);
  };
  // The timer cross-check failed: the run's result is not trusted, and the
  // user is told why instead of seeing a silent cancel.
  operation->error_handler = show_error;
  finish_on(*operation, loop);

  progress_label_ = string_for_key("running_benchmarks");
  elapsed_label_ = operation->elapsed_string();
  set_keep_awake(true);
  progress_ = 0.0f;
  cancel_enabled_ = true;
  running_ = true;
  benchmark_queue_.add(operation_);
  state_changed();
}

void VXBenchmarkViewController::tick() {
  // No null check here: ticking is started in start_benchmark() after operation_ is set.
  elapsed_label_ = operation_->elapsed_string();
  state_changed();
}

void VXBenchmarkViewController::run_ended() {
  // running_ set to false also greys out cancel in the snapshot. operation_ is kept so its final
  // elapsed time can still be read.
  running_ = false;
  workload_label_.clear();
  if (operation_ != nullptr)
    elapsed_label_ = operation_->elapsed_string();
}

void VXBenchmarkViewController::handle_cancel() {
  // Ignored after the first tap or once the run is over, so handle_cancel() sends cancel() at most
  // once per run.
  if (!running_ || !cancel_enabled_)
    return;
  cancel_enabled_ = false;
  if (operation_ != nullptr)
    operation_->cancel();
  // The bar fills at once to show the run is winding down, before the run actually stops.
  progress_ = 1.0f;
  progress_label_ = string_for_key("canceling_benchmarks");
  workload_label_.clear();
  state_changed();
}

SnapshotJson VXBenchmarkViewController::snapshot() const {
  return SnapshotJson::object({
      {"progress", static_cast<double>(progress_)},
      {"progress_label", progress_label_},
      {"workload_label", workload_label_},
      {"elapsed_label", elapsed_label_},
      {"cancel_title", string_for_key("dialog_cancel")},
      {"cancel_enabled", cancel_enabled_ && running_},
      {"running", running_},
      {"icon", "processorIcon"},
      {"bottom_margin", SnapshotJson::object({{"threshold", 700.0},
                                              {"tall", bottom_margin_for_height(700.0)},
                                              {"short", bottom_margin_for_height(0.0)}})},
  });
}

std::string VXBenchmarkViewController::title() const {
  return localized_string("Processor Benchmark");
}

bool VXBenchmarkViewController::handle_action(const std::string& action, const SnapshotJson& args) {
  if (action == "cancel") {
    handle_cancel();
    return true;
  }
  return false;
}

}  // namespace app
