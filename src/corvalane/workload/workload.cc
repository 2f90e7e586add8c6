#include "corvalane/workload/workload.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <latch>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <system_error>

#include "base/alloc.h"
#include "base/barrier.h"
#include "base/logging.h"
#include "base/math_util.h"
#include "base/thread.h"
#include "base/timer.h"
#include "corvalane/workload/scoring.h"
#include "platform/named_thread.h"
#include "platform/process_info.h"
#include "sysinfo/sysinfo.h"

// One thread body per worker thread of a run. The workers first wait at the
// crew's launch latch, so a run whose threads could not all be started can
// send the ones that did start home before they touch a barrier. After that
// the coordinating thread takes the decision to stop once per iteration and
// writes it to `stop` before it arrives at `start`; the workers read it after
// passing `start`, so every party leaves the loop at the same boundary and no
// barrier waits for a party that has gone. The latch and the barriers' mutex
// order the write before the reads.
//
// What initialize() or worker() throws is kept in the worker's own slot and
// read by the coordinator once the worker is parked at the next barrier.
//
// Each worker has cache lines of its own: the workers are made one after
// another, and each writes its timer as its timed call begins and ends, when
// the others are writing theirs.
class alignas(64) Workload::Worker : public Thread::Worker {
 public:
  Worker(Workload* workload, Crew* crew, int tid) : workload_(workload), crew_(crew), tid_(tid) {}

  void thread_main() override;

  // Seconds of this worker's latest worker() call. Read by the coordinator
  // only while this thread is parked at a barrier.
  double last_seconds() const { return timer_.elapsed(); }
  // What this worker's latest call threw; null when nothing. Read as above.
  const std::exception_ptr& failure() const { return failure_; }

 private:
  Workload* workload_;
  Crew* crew_;
  Timer timer_;
  std::exception_ptr failure_;
  int tid_;
};

// The worker threads of one run and the meeting points they share. Its
// destructor sends every started thread home and joins it, wherever the run
// stopped, so a failure anywhere in run() never leaves a thread parked.
// Used by the coordinating thread only (the workers use the public members).
class Workload::Crew {
 public:
  // Workers reach `start` right after `end`, and the coordinator releases it
  // after a little bookkeeping and reset(); how long they spin there is
  // workload_internal::start_spin(). The coordinator waits at `end` for the
  // whole iteration, and early finishers would spin there beside working
  // threads, so `end` does not.
  Crew(int n, std::chrono::microseconds start_spin, bool pin)
      : init(n), start(n, start_spin), end(n), pin_workers(pin) {}
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;
  ~Crew() { release_and_join(); }

  // Lets the started workers go on to initialise themselves and waits until
  // every one has. REQUIRES: every worker thread started.
  void launch() {
    launched_ = true;
    launch_latch.count_down();
    init.wait();
  }

  // One timed iteration: release the parked workers, wait for them all.
  void run_iteration() {
    start.wait();
    start.reset();
    end.wait();
    end.reset();
  }

  // Rethrows the first failure a worker reported. REQUIRES: workers parked.
  void rethrow_failure() const {
    for (const std::unique_ptr<Worker>& worker : workers) {
      if (worker->failure())
        std::rethrow_exception(worker->failure());
    }
  }

  // Sends every started worker out of its loop and joins it. Does nothing
  // the second time.
  void release_and_join() {
    if (released_)
      return;
    released_ = true;
    stop.store(true, std::memory_order_relaxed);
    if (launched_) {
      start.wait();  // the workers are parked here between iterations
    } else {
      launch_latch.count_down();
    }
    for (const std::unique_ptr<Thread>& thread : threads)
      thread->join();
  }

  Barrier init;
  Barrier start;
  Barrier end;
  std::latch launch_latch{1};
  std::atomic<bool> stop{false};
  const bool pin_workers;
  std::vector<std::unique_ptr<Worker>> workers;
  std::vector<std::unique_ptr<Thread>> threads;

 private:
  bool launched_ = false;
  bool released_ = false;
};

void Workload::Worker::thread_main() {
  crew_->launch_latch.wait();
  if (crew_->stop.load(std::memory_order_relaxed))
    return;
  if (crew_->pin_workers)
    set_worker_affinity(static_cast<size_t>(tid_));
  try {
    workload_->initialize(tid_);
  } catch (...) {
    failure_ = std::current_exception();
  }
  crew_->init.wait();
  for (;;) {
    crew_->start.wait();
    if (crew_->stop.load(std::memory_order_relaxed))
      break;
    timer_.start();
    try {
      workload_->worker(tid_);
    } catch (...) {
      failure_ = std::current_exception();
    }
    timer_.stop();
    crew_->end.wait();
  }
}

namespace {

class TimerClock : public IterationClock {
 public:
  void start() override {
    timer_.reset();
    timer_.start();
  }
  double stop() override {
    timer_.stop();
    return timer_.elapsed();
  }

 private:
  Timer timer_;
};

}  // namespace

WorkloadOptions::WorkloadOptions() : threads(default_thread_count()) {}

uint32_t WorkloadOptions::default_thread_count() {
  // The multi-threaded pass always runs at least two workers, even when the
  // process is confined to one processor.
  const int64_t allowed = platform::allowed_processor_count();
  if (allowed >= 1)
    return static_cast<uint32_t>(std::clamp<int64_t>(allowed, 2, UINT32_MAX));
  return std::max<uint32_t>(threads_available(), 2);
}

WorkloadResult summarize_iterations(std::vector<double> times, uint64_t work) {
  WorkloadResult result;
  if (!times.empty()) {
    const auto [min, max] = std::minmax_element(times.begin(), times.end());
    result.runtime_min = *min;
    result.runtime_max = *max;
    result.runtime_mean =
        std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(times.size());
    result.runtime_median = median(times);
    if (times.size() >= 2)
      result.runtime_stddev = standard_deviation(times);
    result.rate = static_cast<double>(work) / result.runtime_min;
    result.work = work;
  }
  result.times = std::move(times);
  return result;
}

Workload::Workload(const WorkloadParameters* params,
                   const WorkloadOptions* options,
                   Governor governor)
    : params_(params),
      options_(options),
      thread_count_(params->multithreaded ? governor(static_cast<int>(options->threads)) : 1) {}

Workload::~Workload() = default;

void Workload::initialize(int tid) {}

std::chrono::microseconds Workload::start_spin() const {
  return workload_internal::start_spin(thread_count_, platform::allowed_processor_count());
}

bool Workload::pins_workers() const {
  return workload_internal::pins_workers(thread_count_, platform::allowed_processor_count());
}

int Workload::processor_governor(int n) {
  return n;
}

int Workload::memory_governor(int n) {
  return workload_internal::memory_governor(n, sysinfo_value_integer(SystemMetricType::processors));
}

int Workload::memory_thread_cap() {
  return memory_governor(std::numeric_limits<int>::max());
}

bool Workload::cancelled() const {
  return options_->cancel && options_->cancel->load(std::memory_order_relaxed);
}

void Workload::run() {
  const uint32_t id = params_->type;
  Crew crew(thread_count_, start_spin(), pins_workers());
  CV_LOG(kInfo) << "workload " << id << " alloc size " << cv_alloc_stats().first << " bytes";
  CV_LOG(kInfo) << "workload " << id << " spawning " << thread_count_ << " worker(s)";
  start_workers(&crew);
  crew.launch();
  crew.rethrow_failure();
  std::vector<double> times = time_iterations(&crew);
  crew.release_and_join();
  for (int tid = 0; tid < thread_count_; ++tid) {
    CV_LOG(kInfo) << "workload " << id << " tid " << tid << " "
                  << static_cast<double>(crew.threads[tid]->elapsed()) << "s";
  }

  const uint64_t work = times.empty() ? 0 : compute_work();
  result_ = summarize_iterations(std::move(times), work);
  result_.workload_id = id;
  result_.units = units();
  result_.threads = thread_count_;
}

void Workload::start_workers(Crew* crew) {
  const int n = thread_count_;
  crew->workers.reserve(n);
  crew->threads.reserve(n);
  for (int tid = 0; tid < n; ++tid) {
    crew->workers.push_back(std::make_unique<Worker>(this, crew, tid));
    crew->threads.push_back(std::make_unique<Thread>(crew->workers.back().get(), thread_start_));
    const int error = crew->threads.back()->start_error();
    if (error != 0) {
      // The crew's destructor sends the threads already started home.
      std::system_error failure = platform::thread_start_error("workload worker", error);
      CV_LOG(kError) << "workload " << params_->type << ": " << failure.what();
      throw failure;
    }
  }
}

std::vector<double> Workload::time_iterations(Crew* crew) {
  std::vector<double> times;
  times.reserve(options_->iterations);
  TimerClock timer_clock;
  IterationClock* clock = clock_ ? clock_ : &timer_clock;
  for (uint32_t i = 0; i < options_->iterations && !cancelled(); ++i) {
    reset();
    clock->start();
    crew->run_iteration();
    const double t = clock->stop();
    crew->rethrow_failure();
    times.push_back(t);
    log_iteration(*crew, i, t);
  }
  return times;
}

void Workload::log_iteration(const Crew& crew, uint32_t iteration, double seconds) {
  const uint32_t id = params_->type;
  for (int tid = 0; tid < thread_count_; ++tid) {
    CV_LOG(kInfo) << "workload " << id << " tid " << tid << " iteration " << iteration << " "
                  << crew.workers[tid]->last_seconds() << "s";
  }
  const uint64_t work = compute_work();
  CV_LOG(kInfo) << "workload " << id << " "
                << format_workload_rate(static_cast<float>(static_cast<double>(work) / seconds),
                                        units())
                << " " << seconds << "s";
}

namespace workload_internal {

std::chrono::microseconds start_spin(int workers, int64_t processors) {
  if (processors < 1 || workers >= processors)
    return std::chrono::microseconds(0);
  return kStartSpin;
}

bool pins_workers(int workers, int64_t processors) {
  return processors >= 1 && workers >= processors;
}

int memory_governor(int n, int64_t packages) {
  // Clamped so that twice the count stays a valid int.
  const int64_t p = std::clamp<int64_t>(packages, 1, std::numeric_limits<int32_t>::max() / 2);
  return std::min<int64_t>(n, 2 * p);
}

}  // namespace workload_internal
