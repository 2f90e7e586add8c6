/*
 * Starts each worker's body on its own pthread and passes it a heap-allocated shared_ptr to the
 * Run record that both sides hold. The body is timed with a monotonic Timer, and the thread writes
 * its times into Run after the body returns.
 */
#include "base/thread.h"

#include <time.h>

#include "base/timer.h"
#include "platform/process_info.h"

Thread::Worker::~Worker() = default;

Thread::Thread(Worker* worker) : Thread(worker, StartFunction()) {}

Thread::Thread(Worker* worker, const StartFunction& start) : run_(std::make_shared<Run>()) {
  run_->worker = worker;
  // Owned here until a thread has taken it, so a start that fails or throws
  // frees it.
  auto shared = std::make_unique<std::shared_ptr<Run>>(run_);
  start_error_ = start ? start(&thread_, &Thread::thread_function, shared.get())
                       : pthread_create(&thread_, nullptr, &Thread::thread_function, shared.get());
  if (start_error_ == 0) {
    // The new thread now owns the heap pointer and frees it when its function returns.
    shared.release();
    joinable_ = true;
  }
}

Thread::~Thread() {
  if (joinable_)
    pthread_detach(thread_);
}

void Thread::join() {
  if (!joinable_)
    return;
  pthread_join(thread_, nullptr);
  joinable_ = false;
}

void* Thread::thread_function(void* arg) {
  // Taken back into a unique_ptr, so the thread's share of Run is released when the function
  // returns.
  std::unique_ptr<std::shared_ptr<Run>> shared(static_cast<std::shared_ptr<Run>*>(arg));
  Run& run = **shared;
  Timer timer;
  timer.start();
  run.worker->thread_main();
  timer.stop();
  run.start = static_cast<float>(timer.start_time());
  run.elapsed = static_cast<float>(timer.elapsed());
  return nullptr;
}

namespace base {

void sleep(unsigned int milliseconds) {
  if (milliseconds == 0)
    return;
  timespec duration;
  // 2,500 ms becomes 2 seconds and 500,000,000 nanoseconds, so tv_nsec always stays below one
  // second.
  duration.tv_sec = static_cast<time_t>(milliseconds / 1000);
  duration.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  nanosleep(&duration, nullptr);
}

}  // namespace base

void set_timer_affinity() {}

void set_worker_affinity(unsigned long thread_index) {
  platform::pin_calling_thread(thread_index);
}

void set_default_affinity() {}
