#include "corvalane/workload/workload.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>

#include "base/alloc.h"
#include "base/barrier.h"
#include "base/logging.h"
#include "base/math_util.h"
#include "base/thread.h"
#include "base/timer.h"
#include "corvalane/workload/scoring.h"
#include "sysinfo/sysinfo.h"

// One thread body per worker thread of a run. The coordinating thread takes
// the decision to stop once per iteration and writes it to `stop` before it
// arrives at `start`; the workers read it after passing `start`, so every
// party leaves the loop at the same boundary and no barrier waits for a party
// that has gone. The barrier's mutex orders the write before the reads.
class Workload::Worker : public Thread::Worker {
 public:
  Worker(Workload* workload, Barrier* init, Barrier* start, Barrier* end,
         const std::atomic<bool>* stop, int tid)
      : workload_(workload), init_(init), start_(start), end_(end), stop_(stop), tid_(tid) {}

  void thread_main() override {
    set_worker_affinity(static_cast<size_t>(tid_));
    workload_->initialize(tid_);
    init_->wait();
    for (;;) {
      start_->wait();
      if (stop_->load(std::memory_order_relaxed)) break;
      timer_.start();
      workload_->worker(tid_);
      timer_.stop();
      end_->wait();
    }
  }

  // Seconds of this worker's latest worker() call. Read by the coordinator
  // only while this thread is parked at a barrier.
  double last_seconds() const { return timer_.elapsed(); }

 private:
  Workload* workload_;
  Barrier* init_;
  Barrier* start_;
  Barrier* end_;
  const std::atomic<bool>* stop_;
  Timer timer_;
  int tid_;
};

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

WorkloadOptions::WorkloadOptions() {
  threads = std::max<uint32_t>(threads_available(), 2);
}

Workload::Workload(const WorkloadParameters* params, const WorkloadOptions* options,
                   Governor governor)
    : params_(params),
      options_(options),
      thread_count_(params->multithreaded ? governor(static_cast<int>(options->threads)) : 1) {}

Workload::~Workload() = default;

void Workload::initialize(int tid) {}

int Workload::processor_governor(int n) { return n; }

int Workload::memory_governor(int n) {
  return internal::memory_governor(n, sysinfo_value_integer(SystemMetricType::processors));
}

bool Workload::cancelled() const {
  return options_->cancel && options_->cancel->load(std::memory_order_relaxed);
}

void Workload::run() {
  const int n = thread_count_;
  const uint32_t id = params_->type;

  std::vector<std::unique_ptr<Worker>> workers;
  std::vector<std::unique_ptr<Thread>> threads;
  workers.reserve(n);
  threads.reserve(n);
  std::vector<double> times;
  times.reserve(options_->iterations);
  // The workers stay parked at a barrier whenever the coordinator logs, so
  // their timers can be read without a race.
  Barrier init(n);
  Barrier start(n);
  Barrier end(n);
  std::atomic<bool> stop{false};
  TimerClock timer_clock;
  IterationClock* clock = clock_ ? clock_ : &timer_clock;

  CV_LOG(kInfo) << "workload " << id << " alloc size " << cv_alloc_stats().first << " bytes";
  CV_LOG(kInfo) << "workload " << id << " spawning " << n << " worker(s)";
  for (int tid = 0; tid < n; ++tid) {
    workers.push_back(std::make_unique<Worker>(this, &init, &start, &end, &stop, tid));
    threads.push_back(std::make_unique<Thread>(workers.back().get()));
  }

  init.wait();
  for (uint32_t i = 0;; ++i) {
    if (i >= options_->iterations || cancelled()) {
      // Release the parked workers once more; they see the decision and end.
      stop.store(true, std::memory_order_relaxed);
      start.wait();
      break;
    }
    reset();
    clock->start();
    start.wait();
    start.reset();
    end.wait();
    end.reset();
    const double t = clock->stop();
    times.push_back(t);

    for (int tid = 0; tid < n; ++tid) {
      CV_LOG(kInfo) << "workload " << id << " tid " << tid << " iteration " << i << " "
                    << workers[tid]->last_seconds() << "s";
    }
    const uint64_t work = compute_work();
    CV_LOG(kInfo) << "workload " << id << " "
                  << format_workload_rate(static_cast<float>(static_cast<double>(work) / t),
                                          units())
                  << " " << t << "s";
  }

  for (int tid = 0; tid < n; ++tid) {
    threads[tid]->join();
    CV_LOG(kInfo) << "workload " << id << " tid " << tid << " "
                  << static_cast<double>(threads[tid]->elapsed()) << "s";
    threads[tid].reset();
  }

  result_.units = units();
  if (!times.empty()) {
    const auto [min, max] = std::minmax_element(times.begin(), times.end());
    result_.runtime_min = *min;
    result_.runtime_max = *max;
    result_.runtime_mean = std::accumulate(times.begin(), times.end(), 0.0) /
                           static_cast<double>(times.size());
    result_.runtime_median = median(times);
    result_.rate = static_cast<double>(compute_work()) / result_.runtime_min;
    result_.work = compute_work();
    if (times.size() >= 2) result_.runtime_stddev = standard_deviation(times);
  }
  result_.times = std::move(times);
  result_.workload_id = id;
  result_.threads = n;
}

double median(const std::vector<double>& values) {
  std::vector<double> sorted(values);
  std::sort(sorted.begin(), sorted.end());
  const size_t mid = sorted.size() / 2;
  if (sorted.size() % 2 == 0) return (sorted[mid - 1] + sorted[mid]) / 2.0;
  return sorted[mid];
}

namespace internal {

int memory_governor(int n, int64_t packages) {
  // Clamped so that twice the count stays a valid int.
  const int64_t p = std::clamp<int64_t>(packages, 1, std::numeric_limits<int32_t>::max() / 2);
  return std::min<int64_t>(n, 2 * p);
}

}  // namespace internal
