#ifndef CORVALANE_TIMER_CHECK_H_
#define CORVALANE_TIMER_CHECK_H_

#include <string>

// A benchmark run is timed twice: by the monotonic high-resolution timer that
// times every iteration, and by the wall clock in whole seconds. When the two
// disagree by more than the tolerance the high-resolution timer cannot be
// trusted and the run is thrown away.
struct TimerCheck {
  double timer = 0.0;       // monotonic seconds
  double wall = 0.0;        // whole wall-clock seconds
  double difference = 0.0;  // |timer - wall|
  double tolerance = 0.0;   // the larger of 1% of wall and 1 second

  // A difference equal to the tolerance still passes.
  bool passed() const { return !(difference > tolerance); }
};

// wall 100 gives a tolerance of 1.0, wall 500 one of 5.0.
TimerCheck check_timers(double timer, double wall);

// A number of the timer error text: three significant digits in general
// notation, whatever the process locale: 2.345 gives "2.35", 1234 gives
// "1.23e+03".
std::string format_timer_number(double value);

#endif  // CORVALANE_TIMER_CHECK_H_
