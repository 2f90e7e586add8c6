#ifndef CORVALANE_WORKLOAD_WORKLOAD_H_
#define CORVALANE_WORKLOAD_WORKLOAD_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "base/thread.h"
#include "corvalane/workload/workload_types.h"

// What one benchmark run asks of every workload. One instance per run, shared
// read-only by the workloads of that run; it must outlive them.
struct WorkloadOptions {
  // Sets the defaults; threads = default_thread_count().
  WorkloadOptions();

  // The larger of 2 and the processors this process may run on (its affinity
  // mask, as nproc counts them; the machine's logical processors when the mask
  // cannot be read). A process confined by taskset to 4 gets 4 workers.
  static uint32_t default_thread_count();

  bool integer_and_floating_point_only = false;  // driver: skip section 3
  bool gather_system_information = true;         // driver: begin with system information
  uint32_t iterations = 4;                       // timed iterations per run
  uint32_t size_class = 0;                       // 0 small (mobile) inputs, 1 large
  bool single_threaded = true;                   // driver: run a one-thread pass
  bool multi_threaded = true;                    // driver: run a many-thread pass
  uint32_t threads = 2;                          // threads of a many-thread pass
  // Set by another thread to stop the run at the next iteration boundary.
  // Not owned; null means the run cannot be cancelled.
  const std::atomic<bool>* cancel = nullptr;
};

// Which workload a factory builds, and whether it runs on one thread.
struct WorkloadParameters {
  WorkloadType type = static_cast<WorkloadType>(0);
  bool multithreaded = false;  // false: one thread; true: thread count from the governor
};

// What Workload::run leaves for the driver. All zero (times empty) until run.
struct WorkloadResult {
  uint32_t workload_id = 0;
  uint32_t units = 0;        // WorkloadUnit of rate
  int32_t threads = 0;       // threads that ran
  double rate = 0.0;         // work / runtime_min
  double runtime_min = 0.0;  // seconds
  double runtime_max = 0.0;
  double runtime_mean = 0.0;
  double runtime_median = 0.0;
  double runtime_stddev = 0.0;  // sample deviation; 0 with fewer than two times
  std::vector<double> times;    // every iteration time in run order
  uint64_t work = 0;            // work of one iteration, in the unit's numerator
};

// The statistics and rate of a run's iteration times, in the result's fields
// runtime_*, times, rate (work / runtime_min) and work; the other fields stay
// zero. Pure. Empty times give all zeros (work too); the deviation needs two
// times and is 0 with fewer.
WorkloadResult summarize_iterations(std::vector<double> times, uint64_t work);

// Times one iteration for Workload::run on the coordinating thread. The
// default reads the monotonic timer; tests install a scripted clock so that
// times, statistics and rates come out exact.
class IterationClock {
 public:
  virtual ~IterationClock() = default;
  // Called just before the coordinator arrives at the iteration's start.
  virtual void start() = 0;
  // Called right after every thread has finished the iteration; returns the
  // seconds since start().
  virtual double stop() = 0;
};

// An abstract benchmark kernel. A factory builds it (inputs made on the
// caller's thread, thread count fixed), run() times it once, the caller reads
// result() and deletes it. Not for use by several threads at once, apart from
// what run() does itself.
class Workload {
 public:
  using Governor = int (*)(int);

  // params and options are not owned and must outlive the workload.
  // thread_count = governor(options->threads) when params->multithreaded,
  // else 1.
  Workload(const WorkloadParameters* params, const WorkloadOptions* options, Governor governor);
  Workload(const Workload&) = delete;
  Workload& operator=(const Workload&) = delete;
  virtual ~Workload();

  virtual WorkloadUnit units() const = 0;
  // Called once on each worker thread before the first iteration; buffers a
  // thread works on are first touched here. Does nothing by default.
  virtual void initialize(int tid);
  // Called on the coordinating thread before every iteration while every
  // worker is parked, so it may touch shared state without locks.
  virtual void reset() = 0;
  // The timed work of thread tid for one iteration.
  virtual void worker(int tid) = 0;
  // Work of one iteration; called on the coordinating thread between
  // iterations. Must give the same value throughout a run.
  virtual uint64_t compute_work() const = 0;

  // Runs the timed iterations on thread_count() worker threads and fills
  // result(). Called once, on the caller's thread; every thread it starts is
  // joined before it returns or throws, also after a cancel.
  //
  // Failures end the run before it is measured further and leave result()
  // as it was: a worker thread that cannot be started throws std::system_error
  // ("could not start workload worker thread: ..."), and whatever initialize(),
  // reset(), worker() or compute_work() throw (std::bad_alloc when a buffer
  // cannot be allocated) passes to the caller once every thread has been
  // released and joined. The driver passes both on to its caller.
  void run();

  // Replaces the iteration clock of run(). Not owned; null restores the
  // monotonic timer. REQUIRES: not called during run().
  void set_clock(IterationClock* clock) { clock_ = clock; }
  // Replaces how run() starts its worker threads (a test seam that makes a
  // start fail); empty restores pthread_create. REQUIRES: not during run().
  void set_thread_start(Thread::StartFunction start) { thread_start_ = std::move(start); }

  const WorkloadParameters* params() const { return params_; }
  const WorkloadOptions* options() const { return options_; }
  const WorkloadResult& result() const { return result_; }
  int thread_count() const { return thread_count_; }
  // How long run()'s workers spin at the start barrier before they sleep:
  // workload_internal::start_spin() for this crew on the processors this
  // process may run on.
  std::chrono::microseconds start_spin() const;
  // Whether run() confines each worker to a processor of its own
  // (set_worker_affinity): workload_internal::pins_workers() for this crew on
  // the processors this process may run on.
  bool pins_workers() const;

  // Governors: the thread count of a many-thread pass given the asked count.
  // Every workload but Stream runs as many threads as asked.
  static int processor_governor(int n);
  // Memory workloads run at most memory_thread_cap() threads.
  static int memory_governor(int n);
  // Two threads per processor package of this machine (at least 2): what a
  // larger --threads is cut down to for the memory workloads.
  static int memory_thread_cap();

 private:
  class Worker;
  class Crew;

  bool cancelled() const;
  // The steps of run(). The crew's threads are parked at a barrier between
  // steps.
  void start_workers(Crew* crew);
  std::vector<double> time_iterations(Crew* crew);
  void log_iteration(const Crew& crew, uint32_t iteration, double seconds);

  const WorkloadParameters* params_;
  const WorkloadOptions* options_;
  WorkloadResult result_;
  int thread_count_;
  IterationClock* clock_ = nullptr;
  Thread::StartFunction thread_start_;
};

namespace workload_internal {

// How long workers parked between iterations spin at the start barrier
// before they sleep.
inline constexpr std::chrono::microseconds kStartSpin{500};

// The start barrier's spin for a crew of `workers` on `processors` allowed
// processors (below 1: unknown). Spinning lets the workers leave together
// the moment the iteration's clock runs, instead of being woken one after
// another (tens of microseconds each on a virtual machine, against
// iterations of about a millisecond for AES). But only a crew that leaves a
// processor to the coordinator may spin: otherwise the coordinator's
// hand-over displaces a spinning worker onto a busy processor, the two take
// turns there while another processor idles, and as neither sleeps before
// it runs, no wake-up moves one away, so the pair can stay together for the
// whole pass. A sleeping worker's wake-up lets the scheduler place it on an
// idle processor.
std::chrono::microseconds start_spin(int workers, int64_t processors);

// Whether a crew of `workers` on `processors` allowed processors (below 1:
// unknown) confines each worker to one processor: only when it leaves none
// spare. There the scheduler, waking a worker while the coordinator still
// held that worker's processor, parked it beside another worker while a
// processor idled, and the pair could stay for part or all of a pass,
// doubling its iterations (each waits for the slowest worker). A crew with a
// processor to spare is left to the scheduler, which can then move a worker
// off a processor that something else keeps busy.
bool pins_workers(int workers, int64_t processors);

// memory_governor for a given package count; a count below 1 counts as 1, so
// the governor never yields 0 threads.
int memory_governor(int n, int64_t packages);
}  // namespace workload_internal

#endif  // CORVALANE_WORKLOAD_WORKLOAD_H_
