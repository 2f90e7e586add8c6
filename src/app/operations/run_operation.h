#ifndef APP_OPERATIONS_RUN_OPERATION_H_
#define APP_OPERATIONS_RUN_OPERATION_H_

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "corvalane/run_outcome.h"
#include "platform/event_loop.h"
#include "platform/operation_queue.h"

namespace app {

class VXDocument;

// What the processor, battery and thermal operations share: main() ends
// the run through the core's run_and_save(), and the run's end reaches the
// screen on its loop as one value, the core's outcome, with the result
// object made of it.
class RunOperation : public platform::Operation {
 public:
  // Once the run ended, cancelled or not, handler(owner, document, outcome)
  // runs on `loop`, and only while `owner` stands. `document` is the result
  // object, null when there is no document; `outcome` says how the run
  // ended. An operation cancelled before it started ends cancelled; one
  // whose main() the queue could not run (or that threw outside the run)
  // ends failed with the queue's words. `handler` is a member function of T
  // or a callable taking T& first.
  // REQUIRES: set before the operation is queued; `owner` holds the
  // operation while it stands (the answer reads the operation's end).
  template <typename T, typename F>
  void set_completion_handler(platform::EventLoop& loop, platform::WeakPtr<T> owner, F handler) {
    set_completion(loop, std::move(owner), [this, handler = std::move(handler)](T& self) {
      std::shared_ptr<VXDocument> document;
      const RunOutcome outcome = ending(&document);
      std::invoke(handler, self, std::move(document), outcome);
    });
  }

 protected:
  // main()'s end: the result object (null for none) and the core's outcome.
  void set_ending(std::shared_ptr<VXDocument> document, RunOutcome outcome);

 private:
  RunOutcome ending(std::shared_ptr<VXDocument>* document) const;

  mutable std::mutex ending_lock_;
  std::shared_ptr<VXDocument> document_;  // Guarded by ending_lock_.
  std::optional<RunOutcome> outcome_;     // Guarded by ending_lock_.
};

// The save of a result that has no place on disk (no home folder): it
// fails, saying so, and the result is kept in memory.
ResultRun::Save no_place_to_save();

}  // namespace app

#endif  // APP_OPERATIONS_RUN_OPERATION_H_
