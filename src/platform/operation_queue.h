#ifndef PLATFORM_OPERATION_QUEUE_H_
#define PLATFORM_OPERATION_QUEUE_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/event_loop.h"

// Background work in the shape the application's screens use: an Operation
// is queued once, runs main() on one of the queue's threads, and always
// finishes — an operation cancelled before it starts skips main() but still
// runs its completion, so whoever waits for it (a run screen) closes.

namespace platform {

class Operation {
 public:
  Operation() = default;
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;
  virtual ~Operation() = default;

  // Any thread. main() reads is_cancelled() to stop early.
  void cancel() { cancelled_.store(true, std::memory_order_release); }
  bool is_cancelled() const { return cancelled_.load(std::memory_order_acquire); }
  bool is_finished() const { return finished_.load(std::memory_order_acquire); }

  // Runs on the queue's thread once the operation finished, cancelled or
  // not. REQUIRES: set before the operation is queued.
  void set_completion(std::function<void()> completion) { completion_ = std::move(completion); }
  // The completion as an answer at home: once the operation finished,
  // reply(owner) runs on `loop`, and only while `owner` stands then (a
  // member function of T or a callable taking T&). REQUIRES: as above.
  template <typename T, typename F>
  void set_completion(EventLoop& loop, WeakPtr<T> owner, F reply) {
    set_completion(std::function<void()>(bind_to_loop(loop, std::move(owner), std::move(reply))));
  }

  // Runs the operation on the calling thread: main() unless cancelled, then
  // the completion. The queue calls it; tests may call it directly. What
  // main() throws (a std::exception) ends the operation, not the program:
  // failure() then says what it was, and the completion still runs.
  void start();

  // Why main() ended with an exception: "out of memory" for std::bad_alloc,
  // otherwise its what() ("the operation failed" when that is empty); empty
  // when it did not. Any thread, once the operation finished.
  std::string failure() const;

 protected:
  virtual void main() = 0;

 private:
  friend class OperationQueue;

  // Marks the operation finished, with `failure` for failure() (empty for
  // none), and runs the completion on the calling thread: after main(), or
  // instead of it when the operation could not be started.
  void finish(std::string failure);

  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  std::function<void()> completion_;
  mutable std::mutex failure_lock_;
  std::string failure_;  // Guarded by failure_lock_.
};

// An operation made of a function.
class BlockOperation : public Operation {
 public:
  explicit BlockOperation(std::function<void(BlockOperation&)> body) : body_(std::move(body)) {}

 protected:
  void main() override { body_(*this); }

 private:
  std::function<void(BlockOperation&)> body_;
};

// Runs queued operations in order on at most `width` threads at once
// (1: serial; 999: as wide as the work). Threads are made as work needs them
// and kept until the queue is destroyed. Any thread may call any method.
// An operation added when the queue has no thread and none can start
// finishes at once without running, its failure() saying so ("could not
// start operation queue thread: Resource temporarily unavailable").
class OperationQueue {
 public:
  static constexpr size_t kSerial = 1;
  static constexpr size_t kWide = 999;

  explicit OperationQueue(size_t width);
  OperationQueue(const OperationQueue&) = delete;
  OperationQueue& operator=(const OperationQueue&) = delete;
  // Cancels what has not started, lets every operation finish (their
  // completions run), then joins the threads.
  ~OperationQueue();

  void add(std::shared_ptr<Operation> operation);
  void add(std::function<void()> body);
  // Cancels every queued and running operation; each still finishes.
  void cancel_all();
  // Blocks until nothing is queued or running. REQUIRES: not called from one
  // of this queue's operations.
  void wait_until_all_finished();
  size_t operation_count() const;

 private:
  void worker_loop();

  const size_t width_;
  mutable std::mutex lock_;
  std::condition_variable work_ready_;
  std::condition_variable all_finished_;
  std::deque<std::shared_ptr<Operation>> queued_;    // Guarded by lock_.
  std::vector<std::shared_ptr<Operation>> running_;  // Guarded by lock_.
  std::vector<std::thread> threads_;                 // Guarded by lock_.
  size_t idle_threads_ = 0;                          // Guarded by lock_.
  bool shutting_down_ = false;                       // Guarded by lock_.
};

}  // namespace platform

#endif  // PLATFORM_OPERATION_QUEUE_H_
