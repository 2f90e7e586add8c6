#include "corvalane/endurance_run.h"

#include <cmath>

#include "base/barrier.h"
#include "base/thread.h"
#include "corvalane/workload/bzip2_task.h"
#include "corvalane/workload/image_filter_workloads.h"
#include "corvalane/workload/stream_task.h"
#include "platform/clock.h"
#include "platform/cpu_frequency.h"
#include "sysinfo/sysinfo.h"

namespace drivers_internal {

namespace {

constexpr int kWorkers = 2;
constexpr uint32_t kBZip2Length = 170000;
constexpr float kSharpenScale = 0.17f;
constexpr size_t kStreamFloats = 0x180000;

class EnduranceWorker : public Thread::Worker {
 public:
  EnduranceWorker(Barrier* start, Barrier* end, const bool* stop)
      : start_(start), end_(end), stop_(stop), bzip2_(kBZip2Length), sharpen_(kSharpenScale),
        stream_(kStreamFloats) {}

  void thread_main() override {
    // The stop flag is read only after the start barrier, whose mutex orders
    // the driver's write before this read.
    start_->wait();
    while (!*stop_) {
      bzip2_.run();
      sharpen_.run();
      stream_.run();
      end_->wait();
      start_->wait();
    }
  }

 private:
  Barrier* start_;
  Barrier* end_;
  const bool* stop_;
  BZip2Task bzip2_;
  SharpenTask sharpen_;
  StreamTask stream_;
};

class WorkerLoad : public EnduranceLoad {
 public:
  WorkerLoad() {
    // Every worker (and its task buffers) exists before any thread starts, so
    // a throwing task leaves no thread waiting at a barrier.
    for (int i = 0; i < kWorkers; ++i) workers_.push_back(std::make_unique<EnduranceWorker>(&start_, &end_, &stop_));
    for (auto& worker : workers_) threads_.push_back(std::make_unique<Thread>(worker.get()));
  }

  ~WorkerLoad() override {
    stop_ = true;
    start_.wait();
    for (auto& thread : threads_) thread->join();
  }

  void run_pass() override {
    start_.wait();
    start_.reset();
    end_.wait();
    end_.reset();
  }

 private:
  Barrier start_{kWorkers};
  Barrier end_{kWorkers};
  bool stop_ = false;
  std::vector<std::unique_ptr<EnduranceWorker>> workers_;
  std::vector<std::unique_ptr<Thread>> threads_;
};

uint64_t monotonic_nanoseconds() {
  const platform::Timebase base = platform::monotonic_timebase();
  return platform::monotonic_ticks() * base.numer / base.denom;
}

}  // namespace

std::unique_ptr<EnduranceLoad> make_worker_load() { return std::make_unique<WorkerLoad>(); }

EnduranceSources EnduranceSources::live(const platform::SystemSource& system) {
  EnduranceSources sources;
  sources.clock = monotonic_nanoseconds;
  sources.sleep_ms = [](unsigned int ms) { base::sleep(ms); };
  sources.make_load = make_worker_load;
  sources.battery = [system] { return platform::read_battery(system); };
  sources.frequencies = [system] {
    std::vector<uint64_t> hz(threads_available());
    for (size_t i = 0; i < hz.size(); ++i) hz[i] = platform::current_cpu_frequency(system, static_cast<int>(i));
    return hz;
  };
  return sources;
}

double seconds_between(uint64_t from, uint64_t to) { return static_cast<double>(to - from) / 1e9; }

BusyStatistics busy_statistics(const std::vector<double>& samples) {
  BusyStatistics statistics;
  if (samples.empty()) return statistics;
  // Neumaier's compensated sum.
  double sum = 0.0;
  double compensation = 0.0;
  for (double sample : samples) {
    const double next = sum + sample;
    compensation += std::fabs(sum) >= std::fabs(sample) ? (sum - next) + sample : (sample - next) + sum;
    sum = next;
  }
  statistics.mean = (sum + compensation) / static_cast<double>(samples.size());
  if (samples.size() < 2) return statistics;
  // Deviations from the compensated mean, so equal samples deviate by 0.
  double squares = 0.0;
  for (double sample : samples) squares += (sample - statistics.mean) * (sample - statistics.mean);
  statistics.stddev = std::sqrt(squares / static_cast<double>(samples.size() - 1));
  return statistics;
}

}  // namespace drivers_internal
