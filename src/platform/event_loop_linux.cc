/*
 * Implements the clocks, EventLoop, its thread wrapper and ScopedTimer on Linux. One mutex guards
 * the queue, the timer map, the quit flag and the loop-thread id. run() and run_until_idle() take
 * one callback at a time through take_ready and release the lock while it runs, so a callback may
 * post, add timers or cancel them. Callbacks removed under the lock are moved into locals declared
 * before the guard, so they are destroyed only after the guard is released.
 */
#include "platform/event_loop.h"

#include <time.h>

#include <cmath>
#include <utility>
#include <vector>

#include "platform/named_thread.h"

namespace platform {

namespace {

// Releases a post_and_wait() caller when the wrapped task is destroyed,
// whether it ran or was dropped by quit().
struct WaitState {
  std::mutex lock;
  std::condition_variable done_signal;
  bool done = false;
  bool ran = false;
};

class WaitRelease {
 public:
  explicit WaitRelease(std::shared_ptr<WaitState> state) : state_(std::move(state)) {}
  WaitRelease(const WaitRelease&) = delete;
  WaitRelease& operator=(const WaitRelease&) = delete;
  // Runs when the last copy of the posted wrapper is destroyed: after it ran, or when post()
  // refuses it, or when quit() or the destructor drops the queue, so the waiter is always
  // released.
  ~WaitRelease() {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->done = true;
    state_->done_signal.notify_all();
  }

 private:
  std::shared_ptr<WaitState> state_;
};

}  // namespace

double SteadyLoopClock::now() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double ManualClock::now() const {
  std::lock_guard<std::mutex> guard(lock_);
  return now_;
}

void ManualClock::advance(double seconds) {
  std::lock_guard<std::mutex> guard(lock_);
  now_ += seconds;
}

void ManualClock::set(double seconds) {
  std::lock_guard<std::mutex> guard(lock_);
  now_ = seconds;
}

EventLoop::EventLoop(std::shared_ptr<LoopClock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<SteadyLoopClock>()) {}

EventLoop::~EventLoop() {
  std::deque<Task> dropped;
  std::map<TimerId, Timer> dropped_timers;
  {
    std::lock_guard<std::mutex> guard(lock_);
    quit_ = true;
    dropped.swap(tasks_);
    dropped_timers.swap(timers_);
  }
}

void EventLoop::post(Task task) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (quit_)
      return;  // `task` is destroyed outside the lock on return.
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

bool EventLoop::post_and_wait(Task task) {
  if (on_loop_thread()) {
    if (stopped())
      return false;
    task();
    return true;
  }
  auto state = std::make_shared<WaitState>();
  {
    // This local goes out of scope at the brace, which leaves the posted wrapper as the only owner
    // of release.
    auto release = std::make_shared<WaitRelease>(state);
    post([task = std::move(task), state, release]() {
      task();
      std::lock_guard<std::mutex> guard(state->lock);
      // Set only after task() returns; a wrapper that is dropped without running leaves ran false
      // while done still becomes true.
      state->ran = true;
    });
  }
  std::unique_lock<std::mutex> guard(state->lock);
  state->done_signal.wait(guard, [&] { return state->done; });
  return state->ran;
}

EventLoop::TimerId EventLoop::add_timer(double delay, bool repeating, Task task) {
  if (delay < 0 || std::isnan(delay))
    delay = 0;
  TimerId id;
  {
    std::lock_guard<std::mutex> guard(lock_);
    id = next_timer_id_++;
    // The id is still used up and returned after quit(), so a later cancel_timer on it finds
    // nothing and returns.
    if (quit_)
      return id;
    // A repeating timer needs a positive period or it would never let the
    // loop go idle; one millisecond is the floor.
    double interval = repeating ? std::max(delay, 0.001) : 0.0;
    timers_.emplace(id, Timer{clock_->now() + delay, interval, std::move(task)});
  }
  wake_.notify_one();
  return id;
}

void EventLoop::cancel_timer(TimerId id) {
  Task dropped;
  std::lock_guard<std::mutex> guard(lock_);
  auto it = timers_.find(id);
  if (it == timers_.end())
    return;
  dropped = std::move(it->second.task);
  timers_.erase(it);
}

// Queued tasks go before timers. The earliest due timer wins by a linear scan; on a tie the lowest
// id wins, because the map is ordered by id and only a strictly earlier due replaces the choice.
bool EventLoop::take_ready(std::unique_lock<std::mutex>& /*guard*/, Task* task) {
  if (!tasks_.empty()) {
    *task = std::move(tasks_.front());
    tasks_.pop_front();
    return true;
  }
  double now = clock_->now();
  auto earliest = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (earliest == timers_.end() || it->second.due < earliest->second.due)
      earliest = it;
  }
  if (earliest == timers_.end() || earliest->second.due > now)
    return false;
  Timer& timer = earliest->second;
  if (timer.interval > 0) {
    // Copy the callback so the timer can cancel itself from inside it.
    *task = timer.task;
    // Moves due past now in whole periods: due 10, interval 2, now 15.5 gives floor(2.75) + 1 = 3,
    // so due becomes 16 and the firings at 12 and 14 are skipped.
    double missed = std::floor((now - timer.due) / timer.interval) + 1;
    timer.due += missed * timer.interval;
  } else {
    *task = std::move(timer.task);
    timers_.erase(earliest);
  }
  return true;
}

double EventLoop::seconds_to_next_timer() const {
  double next = -1;
  double now = clock_->now();
  for (const auto& [id, timer] : timers_) {
    double wait = std::max(0.0, timer.due - now);
    if (next < 0 || wait < next)
      next = wait;
  }
  return next;
}

void EventLoop::run() {
  std::unique_lock<std::mutex> guard(lock_);
  loop_thread_ = std::this_thread::get_id();
  while (!quit_) {
    Task task;
    if (take_ready(guard, &task)) {
      guard.unlock();
      task();
      // The callback and its captures are destroyed before the lock is taken again, so their
      // destructors may post or cancel timers.
      task = nullptr;
      guard.lock();
      continue;
    }
    double wait = seconds_to_next_timer();
    if (wait < 0) {
      // With no timer, it sleeps until a post, add_timer or quit notifies it.
      wake_.wait(guard);
    } else {
      // A manual clock never moves by itself; poll it so a test that
      // advances it while run() waits still sees its timers fire.
      wait = std::min(wait, 0.05);
      wake_.wait_for(guard, std::chrono::duration<double>(wait));
    }
  }
  // Cleared so that running() and on_loop_thread() report false once run() has returned.
  loop_thread_ = std::thread::id();
}

size_t EventLoop::run_until_idle() {
  size_t ran = 0;
  std::unique_lock<std::mutex> guard(lock_);
  // Saved and restored so that a call made from inside run() leaves run's thread as the loop's
  // thread afterwards.
  std::thread::id previous = loop_thread_;
  loop_thread_ = std::this_thread::get_id();
  Task task;
  while (!quit_ && take_ready(guard, &task)) {
    guard.unlock();
    task();
    task = nullptr;
    ++ran;
    guard.lock();
  }
  loop_thread_ = previous;
  return ran;
}

void EventLoop::quit() {
  std::deque<Task> dropped;
  {
    std::lock_guard<std::mutex> guard(lock_);
    quit_ = true;
    // Only queued tasks are dropped, and they are destroyed after the lock is released; timers
    // stay until the destructor.
    dropped.swap(tasks_);
  }
  wake_.notify_all();
}

bool EventLoop::stopped() const {
  std::lock_guard<std::mutex> guard(lock_);
  return quit_;
}

bool EventLoop::on_loop_thread() const {
  std::lock_guard<std::mutex> guard(lock_);
  return loop_thread_ == std::this_thread::get_id();
}

bool EventLoop::running() const {
  std::lock_guard<std::mutex> guard(lock_);
  return loop_thread_ != std::thread::id();
}

EventLoopThread::EventLoopThread(std::shared_ptr<LoopClock> clock)
    : loop_(std::move(clock)), thread_(start_thread("event loop", [this] { loop_.run(); })) {}

EventLoopThread::~EventLoopThread() {
  // Quit comes first so that run() returns; otherwise join would block forever.
  loop_.quit();
  thread_.join();
}

ScopedTimer::ScopedTimer(EventLoop& loop, double delay, bool repeating, EventLoop::Task task)
    : loop_(&loop), id_(loop.add_timer(delay, repeating, std::move(task))) {}

ScopedTimer::ScopedTimer(ScopedTimer&& other) noexcept
    : loop_(std::exchange(other.loop_, nullptr)), id_(std::exchange(other.id_, 0)) {}

ScopedTimer& ScopedTimer::operator=(ScopedTimer&& other) noexcept {
  if (this != &other) {
    // Cancels this object's own timer before it takes over the other object's.
    invalidate();
    loop_ = std::exchange(other.loop_, nullptr);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

ScopedTimer::~ScopedTimer() {
  invalidate();
}

void ScopedTimer::invalidate() {
  if (loop_ != nullptr)
    loop_->cancel_timer(id_);
  loop_ = nullptr;
  id_ = 0;
}

}  // namespace platform
