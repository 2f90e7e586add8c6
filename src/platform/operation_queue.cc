/*
 * Operation::start runs main() unless the operation is cancelled, turns a thrown exception into
 * failure text, and hands off to finish(). finish() stores that text, marks the operation finished
 * and runs the completion. OperationQueue keeps queued_ and running_ under lock_. add() starts
 * worker threads lazily, up to width_. Workers take operations from the front, run them outside
 * the lock, and signal all_finished_ once both lists are empty. The destructor cancels what is
 * queued, waits for everything to drain, sets shutting_down_, wakes idle workers and joins them.
 */
#include "platform/operation_queue.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "platform/exception_text.h"
#include "platform/named_thread.h"

namespace platform {

void Operation::start() {
  std::string failure;
  if (!is_cancelled()) {
    try {
      main();
    } catch (const std::exception& e) {
      failure = exception_text(e, "the operation failed");
    }
  }
  finish(std::move(failure));
}

void Operation::finish(std::string failure) {
  if (!failure.empty()) {
    // Guarded because failure() may read it from another thread.
    std::lock_guard<std::mutex> hold(failure_lock_);
    failure_ = std::move(failure);
  }
  // Set before the completion runs, so the completion already sees is_finished() as true.
  finished_.store(true, std::memory_order_release);
  if (completion_) {
    // Release what the completion holds once it ran.
    std::function<void()> completion = std::move(completion_);
    completion();
  }
}

std::string Operation::failure() const {
  std::lock_guard<std::mutex> hold(failure_lock_);
  return failure_;
}

// A width of 0 becomes 1, so an added operation can always get a thread.
OperationQueue::OperationQueue(size_t width) : width_(std::max<size_t>(width, 1)) {}

OperationQueue::~OperationQueue() {
  std::vector<std::thread> threads;
  {
    std::unique_lock<std::mutex> guard(lock_);
    for (auto& operation : queued_)
      operation->cancel();
    // Cancelled operations still pass through start() on the workers, so their completions run
    // before shutting_down_ is set.
    all_finished_.wait(guard, [&] { return queued_.empty() && running_.empty(); });
    shutting_down_ = true;
    // The threads are joined outside lock_, because the workers need that lock in order to return.
    threads.swap(threads_);
  }
  work_ready_.notify_all();
  for (auto& thread : threads)
    thread.join();
}

void OperationQueue::add(std::shared_ptr<Operation> operation) {
  std::string refused;
  {
    std::lock_guard<std::mutex> guard(lock_);
    queued_.push_back(operation);
    // Idle threads each take one queued operation; beyond those, a new thread.
    if (queued_.size() > idle_threads_ && threads_.size() < width_) {
      try {
        threads_.push_back(start_thread("operation queue", [this] { worker_loop(); }));
      } catch (const std::system_error& e) {
        // A thread already running takes it in turn; with none, it would
        // wait for ever.
        if (threads_.empty()) {
          // This operation was just pushed at the back, so pop_back removes it and nothing else.
          queued_.pop_back();
          refused = e.what();
        }
      }
    } else {
      // No new thread is needed here, so one idle worker is woken. A newly started thread checks
      // the queue before it waits.
      work_ready_.notify_one();
    }
  }
  // Outside the lock: the completion may add again.
  if (!refused.empty())
    operation->finish(std::move(refused));
}

void OperationQueue::add(std::function<void()> body) {
  add(std::make_shared<BlockOperation>([body = std::move(body)](BlockOperation&) { body(); }));
}

void OperationQueue::cancel_all() {
  std::lock_guard<std::mutex> guard(lock_);
  for (auto& operation : queued_)
    operation->cancel();
  for (auto& operation : running_)
    operation->cancel();
}

void OperationQueue::wait_until_all_finished() {
  std::unique_lock<std::mutex> guard(lock_);
  all_finished_.wait(guard, [&] { return queued_.empty() && running_.empty(); });
}

size_t OperationQueue::operation_count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return queued_.size() + running_.size();
}

void OperationQueue::worker_loop() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    if (queued_.empty()) {
      if (shutting_down_)
        return;
      ++idle_threads_;
      // The worker is counted as idle while it sleeps, so add() knows a sleeper will take the
      // work.
      work_ready_.wait(guard, [&] { return shutting_down_ || !queued_.empty(); });
      --idle_threads_;
      continue;
    }
    std::shared_ptr<Operation> operation = std::move(queued_.front());
    queued_.pop_front();
    running_.push_back(operation);
    // The lock is released while the operation runs, so other workers can proceed and an operation
    // can add to this queue without deadlock.
    guard.unlock();
    operation->start();
    guard.lock();
    // Found by pointer, because with a width above 1 the operations finish in any order.
    running_.erase(std::find(running_.begin(), running_.end(), operation));
    if (queued_.empty() && running_.empty())
      all_finished_.notify_all();
  }
}

}  // namespace platform
