#ifndef APP_OPERATIONS_RUN_TIMER_H_
#define APP_OPERATIONS_RUN_TIMER_H_

#include <functional>
#include <mutex>
#include <string>

namespace app_internal {

// Monotonic seconds; tests hand in a manual clock's.
using SecondsClock = std::function<double()>;
SecondsClock monotonic_seconds_clock();

// The elapsed time of a run for the screen's clock: started and stopped on
// the run's thread, stopped by a cancel and read from the loop thread, hence
// the lock. Stopping twice keeps the first stop.
class RunTimer {
 public:
  explicit RunTimer(SecondsClock clock);

  void start();
  void stop();
  // "hh:mm:ss" of the elapsed time, live while it runs and frozen once
  // stopped; "-" before start().
  std::string elapsed_string() const;

 private:
  SecondsClock clock_;
  mutable std::mutex lock_;
  bool started_ = false;  // Guarded by lock_.
  bool running_ = false;  // Guarded by lock_.
  double start_ = 0.0;    // Guarded by lock_.
  double stop_ = 0.0;     // Guarded by lock_.
};

}  // namespace app_internal

#endif  // APP_OPERATIONS_RUN_TIMER_H_
