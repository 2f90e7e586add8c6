#ifndef BASE_SYSTEM_TIMER_H_
#define BASE_SYSTEM_TIMER_H_

// Interval timer in whole seconds on the wall (calendar) clock. The benchmark
// runs one beside a monotonic Timer and reports a timer error when they
// disagree.
//
// The wall clock can be set back while it runs (by the user or the time
// service); elapsed() then returns the negative difference as it is rather
// than stopping the program, so the comparison with the monotonic Timer
// reports it.
//
// A plain value used by one thread at a time.
class SystemTimer {
 public:
  SystemTimer() = default;

  void start();
  void stop();

  // now - start while running, stop - start otherwise; a whole number.
  double elapsed() const;

 private:
  friend class SystemTimerTestPeer;

  double start_ = 0.0;
  double stop_ = 0.0;
  bool running_ = false;
};

#endif  // BASE_SYSTEM_TIMER_H_
