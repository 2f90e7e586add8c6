#ifndef BASE_THREAD_H_
#define BASE_THREAD_H_

#include <pthread.h>

#include <functional>
#include <memory>

// One operating-system thread per worker object, started at construction and
// timed: once the worker's thread_main has returned, start() holds the
// monotonic second (as a Timer reads it) at which the body began and
// elapsed() the seconds it took; both read -1.0 until then.
//
// There is no pool: owners create a Thread on the heap per worker, join() it,
// read the timing, delete the Thread, then delete the worker. The worker is
// borrowed and must outlive the thread's run.
//
// start() and elapsed() are written by the new thread as its last action;
// read them from another thread only after join() has returned.
//
// A thread that failed to start says so (started() is false, start_error()
// holds the errno value of pthread_create), is never joined (join() returns
// at once) and keeps both times at -1.0; its worker never runs. Deleting a
// Thread that was not joined does not end the program: the thread is let go
// and still runs its body to the end.
class Thread {
 public:
  // Starts a thread as pthread_create does (default attributes), returning 0
  // or an errno value. A seam for tests that make a start fail; what it
  // throws leaves the constructor, and no thread has started then.
  using StartFunction = std::function<int(pthread_t*, void* (*)(void*), void*)>;

  // The body of a thread. Implementations keep their own state.
  class Worker {
   public:
    virtual ~Worker();
    // Runs on the new thread.
    virtual void thread_main() = 0;
  };

  explicit Thread(Worker* worker);
  // Starts the thread through start; an empty function means pthread_create.
  Thread(Worker* worker, const StartFunction& start);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  virtual ~Thread();

  // Waits for the thread to end. Called by the owner only.
  void join();

  bool started() const { return start_error_ == 0; }
  int start_error() const { return start_error_; }

  float start() const { return run_->start; }
  float elapsed() const { return run_->elapsed; }

 private:
  // What the running thread writes. Shared with it, so a Thread deleted
  // before its body ends leaves the thread nothing dangling to write to.
  struct Run {
    Worker* worker;
    float start = -1.0f;
    float elapsed = -1.0f;
  };

  static void* thread_function(void* arg);

  std::shared_ptr<Run> run_;
  pthread_t thread_{};
  int start_error_ = 0;
  bool joinable_ = false;  // Started and not yet joined.
};

namespace base {

// Sleeps for the given milliseconds, once: a sleep interrupted by a signal
// ends early. 0 returns at once.
void sleep(unsigned int milliseconds);

}  // namespace base

// Thread-placement hooks. Nothing depends on where threads run for its
// results. The timer hooks leave placement to the scheduler.
// Before the whole-benchmark timers are started.
void set_timer_affinity();
// First thing on a workload worker thread, with its index, when its crew
// leaves no processor spare: confines the thread to the (index mod count)-th
// of the processors it may run on, so each worker has one of its own while
// there are enough. When the mask cannot be read or set the thread stays
// where the scheduler puts it.
void set_worker_affinity(unsigned long thread_index);
// After the benchmark has finished and its timers are stopped.
void set_default_affinity();

#endif  // BASE_THREAD_H_
