#ifndef BASE_TIMER_H_
#define BASE_TIMER_H_

#include <string>

// Interval timer in seconds on the monotonic high-resolution clock: the
// benchmark's measuring instrument. The clock's origin is arbitrary, so only
// differences mean something.
//
// start() and stop() may come in any order and any number of times; each
// overwrites only its own time and the running flag. elapsed() is now - start
// while running, stop - start otherwise, and never negative: a negative or
// NaN result stops the program.
//
// A Timer is a plain value used by one thread at a time. start, stop and
// elapsed read the clock without allocating or locking, since they bracket
// every timed iteration.
class Timer {
 public:
  Timer();

  void reset();
  void start();
  void stop();

  double elapsed() const;

  // Whole seconds as "hh:mm:ss", hours not wrapped at 24:
  // 3661.5 gives "01:01:01", 360000 gives "100:00:00". The seconds are
  // floored and saturated to a 32-bit int first; a negative argument keeps
  // its signs per field (-1.5 gives "00:00:-2").
  static std::string elapsed_string(double seconds);
  // The same text for this timer's elapsed().
  std::string elapsed_string() const;

  // Monotonic seconds at the last start(), 0.0 if never started.
  double start_time() const { return start_; }

 private:
  friend class TimerTestPeer;

  double start_ = 0.0;
  double stop_ = 0.0;
  bool running_ = false;
};

#endif  // BASE_TIMER_H_
