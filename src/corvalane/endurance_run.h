#ifndef CORVALANE_ENDURANCE_RUN_H_
#define CORVALANE_ENDURANCE_RUN_H_

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/thread.h"
#include "platform/battery.h"
#include "platform/system_source.h"

// The parts of a battery or thermal run that the drivers share and the
// front-ends start runs with.
namespace endurance {

// One iteration's load of an endurance run. The real one is two worker
// threads, each running a bzip2 pass, a sharpen pass and a stream pass, in
// lock step with the driver through a pair of barriers.
class EnduranceLoad {
 public:
  virtual ~EnduranceLoad() = default;
  // Runs one pass on every worker and returns when all have finished.
  virtual void run_pass() = 0;
};

// The two-worker load, its threads started through `start` (empty:
// pthread_create). Its tasks prepare their inputs here, so building it
// throws what they throw (a missing photograph, std::bad_alloc); a worker
// thread that cannot start throws std::system_error ("could not start
// workload worker thread: Resource temporarily unavailable"). Either way the workers already
// started are sent home and joined first. The destructor stops and joins the workers.
std::unique_ptr<EnduranceLoad> make_worker_load(const Thread::StartFunction& start = {});

// What an endurance run reads from the world; tests replace any of it.
struct EnduranceSources {
  // Monotonic nanoseconds (whole, so busy times come out exact), and
  // sleeping for whole milliseconds.
  std::function<uint64_t()> clock;
  std::function<void(unsigned int)> sleep_ms;
  std::function<std::unique_ptr<EnduranceLoad>()> make_load;
  // The machine's battery (the battery run only).
  std::function<platform::BatteryReading()> battery;
  // The current clock of every logical processor in Hz (the thermal run);
  // live, one timed estimate stands for every processor whose clock no file
  // tells.
  std::function<std::vector<uint64_t>()> frequencies;
  // Whether the document gathers the machine's system information.
  bool gather_sysinfo = true;
  // Seconds between reports; 0 keeps the run's own (10 for the battery, 5
  // for the thermal run). Only a test shortens it.
  double report_interval = 0.0;

  // The live machine: the monotonic clock, real sleeps, the worker load,
  // and the battery and every processor's clock read under `system`'s root
  // (sys/class/power_supply, cpufreq).
  static EnduranceSources live(
      const platform::SystemSource& system = platform::SystemSource::live());
};

// What a failed run says, in every front-end: platform::exception_text's
// words ("out of memory" for std::bad_alloc, otherwise what()), and "the run
// failed" when what() is empty.
std::string failure_text(const std::exception& e);

// Seconds between two readings of the run's clock.
double seconds_between(uint64_t from, uint64_t to);

// Mean and sample deviation of the busy times. The sum is compensated, so
// equal samples give exactly their value as the mean (a plain sum of 100
// samples of 0.05 s gives a mean just below 0.05 and a duty cycle of 49
// instead of 50). A single sample has no deviation: it is stored as 0, not
// as NaN.
struct BusyStatistics {
  double mean = 0.0;
  double stddev = 0.0;
};
BusyStatistics busy_statistics(const std::vector<double>& samples);

}  // namespace endurance

#endif  // CORVALANE_ENDURANCE_RUN_H_
