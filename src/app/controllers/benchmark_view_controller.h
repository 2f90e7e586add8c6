#ifndef APP_CONTROLLERS_BENCHMARK_VIEW_CONTROLLER_H_
#define APP_CONTROLLERS_BENCHMARK_VIEW_CONTROLLER_H_

#include <functional>
#include <memory>
#include <string>

#include "app/controllers/run_screen.h"
#include "app/snapshot_json.h"
#include "app/screen_controller.h"
#include "platform/event_loop.h"
#include "platform/operation_queue.h"

namespace app {

class VXBenchmarkOperation;
class VXDocument;

// The processor run screen ("processor-run"), presented over the others:
// it starts one run when it is shown (never again for this presentation:
// a reload or a second tab sees the same run), shows the progress, what is
// running, the workload and the elapsed time, lets the user cancel, and
// hands the result, or null, to its completion handler.
//
// Main loop only; the operation's reports cross to the loop by post.
class VXBenchmarkViewController : public RunScreen {
 public:
  using OperationFactory = std::function<std::shared_ptr<VXBenchmarkOperation>()>;

  static constexpr double kTickInterval = 0.2;

  // A null factory makes the application's run (app_run_options() with the
  // application's seams).
  explicit VXBenchmarkViewController(OperationFactory factory = nullptr);
  ~VXBenchmarkViewController() override;

  // The bottom margin of the content for a view of this height: 110 from
  // 700 points up, else 36.
  static double bottom_margin_for_height(double height);

  // REQUIRES: shown (the run's reports come back through the application's
  // loop).
  void start_benchmark();
  void handle_cancel();

  float progress() const { return progress_; }
  const std::string& progress_label() const { return progress_label_; }
  const std::string& workload_label() const { return workload_label_; }
  const std::string& elapsed_label() const { return elapsed_label_; }
  bool cancel_enabled() const { return cancel_enabled_; }
  bool running() const { return running_; }
  VXBenchmarkOperation* operation() const { return operation_.get(); }

  SnapshotJson snapshot() const override;
  std::string title() const override;
  [[nodiscard]] bool handle_action(const std::string& action, const SnapshotJson& args) override;
  void did_appear() override;
  void will_disappear() override;

 private:
  void tick() override;
  void run_ended() override;

  OperationFactory factory_;
  platform::OperationQueue benchmark_queue_{platform::OperationQueue::kSerial};
  std::shared_ptr<VXBenchmarkOperation> operation_;

  float progress_ = 0.0f;
  std::string progress_label_;
  std::string workload_label_;
  std::string elapsed_label_;
  bool cancel_enabled_ = true;
  bool running_ = false;
  // Last: the run's posted reports reach only a screen that is still there.
  platform::WeakPtrFactory<VXBenchmarkViewController> weak_factory_{this};
};

}  // namespace app

#endif  // APP_CONTROLLERS_BENCHMARK_VIEW_CONTROLLER_H_
