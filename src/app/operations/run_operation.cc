/*
 * Keeps a run's end under ending_lock_, so main() can set it on the queue's thread and the
 * completion can read it on the loop.
 */
#include "app/operations/run_operation.h"

#include "app/file_pair/vx_document.h"

namespace app {

void RunOperation::set_ending(std::shared_ptr<VXDocument> document, RunOutcome outcome) {
  std::lock_guard<std::mutex> hold(ending_lock_);
  document_ = std::move(document);
  outcome_ = std::move(outcome);
}

RunOutcome RunOperation::ending(std::shared_ptr<VXDocument>* document) const {
  {
    std::lock_guard<std::mutex> hold(ending_lock_);
    if (outcome_) {
      *document = document_;
      return *outcome_;
    }
  }
  // When main() never set an ending, the queue's failure text decides the outcome: empty means
  // cancelled, otherwise failed.
  const std::string failure = this->failure();
  return failure.empty() ? RunOutcome::cancelled() : RunOutcome::failed(failure);
}

ResultRun::Save no_place_to_save() {
  return [](Document&, const ResultRecord&) -> base::StatusOr<std::string> {
    return base::Status::error("the result has no place to be saved");
  };
}

}  // namespace app
