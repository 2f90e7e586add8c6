#ifndef PLATFORM_EVENT_LOOP_H_
#define PLATFORM_EVENT_LOOP_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/sequence_checker.h"

// The application's run loop: one thread runs posted tasks and due timers in
// order. Other threads hand work to it with post() (fire and forget) or
// post_and_wait() (block until it ran). Timers are measured on a LoopClock,
// so tests drive time by hand with a ManualClock and run_until_idle().
//
// Any thread may call post, post_and_wait, add_timer, cancel_timer, quit and
// now. run() and run_until_idle() make the calling thread the loop's thread
// for as long as they run.

namespace platform {

// Monotonic seconds for timers.
class LoopClock {
 public:
  virtual ~LoopClock() = default;
  virtual double now() const = 0;
};

// CLOCK_MONOTONIC.
class SteadyLoopClock : public LoopClock {
 public:
  double now() const override;
};

// Time that moves only when a test says so. Thread-safe.
class ManualClock : public LoopClock {
 public:
  explicit ManualClock(double start = 0.0) : now_(start) {}
  double now() const override;
  void advance(double seconds);
  void set(double seconds);

 private:
  mutable std::mutex lock_;
  double now_;  // Guarded by lock_.
};

class EventLoop {
 public:
  using Task = std::function<void()>;
  using TimerId = uint64_t;

  // A null clock means the steady clock.
  explicit EventLoop(std::shared_ptr<LoopClock> clock = nullptr);
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;
  // REQUIRES: run() has returned. Pending tasks are dropped; any thread
  // still blocked in post_and_wait() is released.
  ~EventLoop();

  void post(Task task);
  // Runs the task on the loop's thread and returns after it ran. On the
  // loop's own thread it runs inline (waiting would deadlock). Returns false
  // without running it once the loop has been stopped by quit().
  bool post_and_wait(Task task);

  // Runs task once after `delay` seconds, or every `delay` seconds when
  // `repeating` (a repeating timer never fires twice for one due time; a
  // late loop skips the missed firings). Returns an id for cancel_timer.
  TimerId add_timer(double delay, bool repeating, Task task);
  // Harmless for an id that fired (one-shot) or was cancelled.
  void cancel_timer(TimerId id);

  // Runs tasks and timers on the calling thread until quit().
  void run();
  // Makes run() return after the task in progress; later posts are dropped
  // and post_and_wait() returns false.
  void quit();
  bool stopped() const;

  // Runs every task posted so far and every timer due at now(), then
  // returns how many callbacks ran. For tests with a ManualClock.
  size_t run_until_idle();

  bool on_loop_thread() const;
  // True while run() or run_until_idle() runs on some thread.
  bool running() const;
  double now() const { return clock_->now(); }
  LoopClock& clock() const { return *clock_; }

 private:
  struct Timer {
    double due;
    double interval;  // 0 for a one-shot timer.
    Task task;
  };

  // Takes the next runnable callback, or returns false when none is ready.
  bool take_ready(std::unique_lock<std::mutex>& guard, Task* task);
  // Seconds until the earliest timer, or a negative value for none.
  double seconds_to_next_timer() const;  // REQUIRES: lock_ held.

  std::shared_ptr<LoopClock> clock_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;           // Guarded by lock_.
  std::map<TimerId, Timer> timers_;  // Guarded by lock_.
  TimerId next_timer_id_ = 1;        // Guarded by lock_.
  bool quit_ = false;                // Guarded by lock_.
  std::thread::id loop_thread_;      // Guarded by lock_.
};

// An EventLoop running on a thread of its own for the object's lifetime;
// the destructor quits the loop and joins the thread.
class EventLoopThread {
 public:
  explicit EventLoopThread(std::shared_ptr<LoopClock> clock = nullptr);
  EventLoopThread(const EventLoopThread&) = delete;
  EventLoopThread& operator=(const EventLoopThread&) = delete;
  ~EventLoopThread();

  EventLoop& loop() { return loop_; }

 private:
  EventLoop loop_;
  std::thread thread_;
};

// A timer that cancels itself when destroyed: a screen's repeating timer
// cannot outlive the screen.
class ScopedTimer {
 public:
  ScopedTimer() = default;
  ScopedTimer(EventLoop& loop, double delay, bool repeating, EventLoop::Task task);
  ScopedTimer(ScopedTimer&& other) noexcept;
  ScopedTimer& operator=(ScopedTimer&& other) noexcept;
  ~ScopedTimer();

  void invalidate();
  bool valid() const { return loop_ != nullptr; }

 private:
  EventLoop* loop_ = nullptr;
  EventLoop::TimerId id_ = 0;
};

namespace internal {

// What every weak pointer of one factory shares. `valid` is atomic so a
// pointer may be copied and carried on any thread; only the owner's loop
// thread, which is also where the owner is destroyed, may act on it.
struct WeakReferenceFlag {
  WeakReferenceFlag() { sequence_checker.detach(); }
  std::atomic<bool> valid{true};
  // Bound by the first dereference.
  SequenceChecker sequence_checker;
};

}  // namespace internal

// A pointer that turns null once its owner is gone: for a callback that may
// outlive the object it calls (a run's answer, an alert's button, a timer).
// Made by the owner's WeakPtrFactory. Any thread may copy, move and destroy
// one; get() is for the owner's loop thread only (checked), since the answer
// holds only until the owner's thread next destroys something.
template <typename T>
class WeakPtr {
 public:
  WeakPtr() = default;

  // The owner, or null once it is gone.
  T* get() const {
    if (flag_ == nullptr)
      return nullptr;
    CORVALANE_CHECK_SEQUENCE_OF(flag_->sequence_checker);
    return flag_->valid.load(std::memory_order_acquire) ? owner_ : nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }

 private:
  template <typename U>
  friend class WeakPtrFactory;

  WeakPtr(T* owner, std::shared_ptr<internal::WeakReferenceFlag> flag)
      : owner_(owner), flag_(std::move(flag)) {}

  T* owner_ = nullptr;
  std::shared_ptr<internal::WeakReferenceFlag> flag_;
};

// Hands out weak pointers to its owner and makes them null when it is
// destroyed. Declare it as the owner's last member, so it is destroyed
// first and no callback reaches a half-destroyed owner:
//
//   class Screen {
//     ...
//     platform::WeakPtrFactory<Screen> weak_factory_{this};  // Last.
//   };
//
// One factory per owner replaces a lifetime token per class.
template <typename T>
class WeakPtrFactory {
 public:
  explicit WeakPtrFactory(T* owner)
      : owner_(owner), flag_(std::make_shared<internal::WeakReferenceFlag>()) {}
  WeakPtrFactory(const WeakPtrFactory&) = delete;
  WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;
  ~WeakPtrFactory() { invalidate_weak_ptrs(); }

  // Any thread.
  WeakPtr<T> get_weak_ptr() const { return WeakPtr<T>(owner_, flag_); }
  // Makes every pointer null at once, those handed out later too: for an
  // owner whose destructor must cut its callbacks off before it takes
  // itself apart.
  void invalidate_weak_ptrs() { flag_->valid.store(false, std::memory_order_release); }

 private:
  T* const owner_;
  const std::shared_ptr<internal::WeakReferenceFlag> flag_;
};

// Work elsewhere, answer at home: returns a function that any thread may
// call with arguments; each call posts `reply` to `loop` with copies of
// them, and there runs it as reply(owner, arguments...) only while `owner`
// still stands. An answer for an owner that is gone is dropped silently.
// `reply` is a callable taking T& first, or a member function of T:
//
//   auto done = bind_to_loop(loop, weak_factory_.get_weak_ptr(), &Screen::finished);
//   done(document);  // On the run's thread; Screen::finished(document) runs on the loop.
//
// The loop must outlive the calls.
template <typename T, typename F>
auto bind_to_loop(EventLoop& loop, WeakPtr<T> owner, F reply) {
  return [loop = &loop, owner = std::move(owner), reply = std::move(reply)](auto&&... args) {
    loop->post([owner, reply, ... args = std::forward<decltype(args)>(args)]() mutable {
      if (T* self = owner.get())
        std::invoke(reply, *self, std::move(args)...);
    });
  };
}

// Posts reply(owner) to `loop`, to run only while `owner` stands. Any thread.
template <typename T, typename F>
void post_while(EventLoop& loop, WeakPtr<T> owner, F reply) {
  bind_to_loop(loop, std::move(owner), std::move(reply))();
}

}  // namespace platform

#endif  // PLATFORM_EVENT_LOOP_H_
