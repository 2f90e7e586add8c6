#include "corvalane/endurance_run.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "base/barrier.h"
#include "base/thread.h"
#include "corvalane/workload/bzip2_task.h"
#include "corvalane/workload/image_filter_workloads.h"
#include "corvalane/workload/stream_task.h"
#include "platform/clock.h"
#include "platform/cpu_frequency.h"
#include "platform/exception_text.h"
#include "platform/named_thread.h"
#include "sysinfo/processor_clock.h"
#include "sysinfo/sysinfo.h"

namespace endurance {

namespace {

constexpr int kWorkers = 2;
constexpr uint32_t kBZip2Length = 170000;
constexpr float kSharpenScale = 0.17f;
constexpr size_t kStreamFloats = 0x180000;

// Holds the workers back until all of them have started: the barriers
// count on every worker, so a worker whose companion never started must go
// home without meeting them. Any thread.
class StartGate {
 public:
  // Lets every worker through (true) or sends them home (false). Once.
  void open(bool go) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      verdict_ = go ? Verdict::kGo : Verdict::kGoHome;
    }
    opened_.notify_all();
  }

  // Blocks until open(); true to go on.
  bool wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    opened_.wait(hold, [this] { return verdict_ != Verdict::kWaiting; });
    return verdict_ == Verdict::kGo;
  }

 private:
  enum class Verdict { kWaiting, kGo, kGoHome };
  std::mutex mutex_;
  std::condition_variable opened_;
  Verdict verdict_ = Verdict::kWaiting;  // Guarded by mutex_.
};

class EnduranceWorker : public Thread::Worker {
 public:
  EnduranceWorker(StartGate* gate, Barrier* start, Barrier* end, const bool* stop)
      : gate_(gate),
        start_(start),
        end_(end),
        stop_(stop),
        bzip2_(kBZip2Length),
        sharpen_(kSharpenScale),
        stream_(kStreamFloats) {}

  void thread_main() override {
    if (!gate_->wait())
      return;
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
  StartGate* gate_;
  Barrier* start_;
  Barrier* end_;
  const bool* stop_;
  BZip2Task bzip2_;
  SharpenTask sharpen_;
  StreamTask stream_;
};

class WorkerLoad : public EnduranceLoad {
 public:
  explicit WorkerLoad(const Thread::StartFunction& start) {
    // Every worker (and its task buffers) exists before any thread starts, so
    // a throwing task leaves no thread behind.
    for (int i = 0; i < kWorkers; ++i) {
      workers_.push_back(std::make_unique<EnduranceWorker>(&gate_, &start_, &end_, &stop_));
    }
    threads_.reserve(kWorkers);
    try {
      for (int i = 0; i < kWorkers; ++i) {
        threads_.push_back(std::make_unique<Thread>(workers_[i].get(), start));
        if (const int error = threads_.back()->start_error(); error != 0) {
          throw platform::thread_start_error("workload worker", error);
        }
      }
    } catch (...) {
      // The workers that started go home before their barriers and workers
      // are destroyed.
      gate_.open(false);
      for (auto& thread : threads_)
        thread->join();
      throw;
    }
    gate_.open(true);
  }

  ~WorkerLoad() override {
    stop_ = true;
    start_.wait();
    for (auto& thread : threads_)
      thread->join();
  }

  void run_pass() override {
    start_.wait();
    start_.reset();
    end_.wait();
    end_.reset();
  }

 private:
  StartGate gate_;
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

std::unique_ptr<EnduranceLoad> make_worker_load(const Thread::StartFunction& start) {
  return std::make_unique<WorkerLoad>(start);
}

EnduranceSources EnduranceSources::live(const platform::SystemSource& system) {
  EnduranceSources sources;
  sources.clock = monotonic_nanoseconds;
  sources.sleep_ms = [](unsigned int ms) { base::sleep(ms); };
  sources.make_load = [] { return make_worker_load(); };
  sources.battery = [system] { return platform::read_battery(system); };
  sources.frequencies = [system] {
    std::vector<uint64_t> hz(threads_available());
    // A clock that no file tells is measured, once for the whole report: the
    // estimate runs on this thread, whatever core is asked about.
    std::optional<uint64_t> estimate;
    for (size_t i = 0; i < hz.size(); ++i) {
      hz[i] = platform::current_cpu_frequency(system, static_cast<int>(i));
      if (hz[i] != 0)
        continue;
      if (!estimate)
        estimate = estimate_processor_clock(kCurrentClockRuns);
      hz[i] = *estimate;
    }
    return hz;
  };
  return sources;
}

std::string failure_text(const std::exception& e) {
  return platform::exception_text(e, "the run failed");
}

double seconds_between(uint64_t from, uint64_t to) {
  return static_cast<double>(to - from) / 1e9;
}

BusyStatistics busy_statistics(const std::vector<double>& samples) {
  BusyStatistics statistics;
  if (samples.empty())
    return statistics;
  // Neumaier's compensated sum.
  double sum = 0.0;
  double compensation = 0.0;
  for (double sample : samples) {
    const double next = sum + sample;
    compensation +=
        std::fabs(sum) >= std::fabs(sample) ? (sum - next) + sample : (sample - next) + sum;
    sum = next;
  }
  statistics.mean = (sum + compensation) / static_cast<double>(samples.size());
  if (samples.size() < 2)
    return statistics;
  // Deviations from the compensated mean, so equal samples deviate by 0.
  double squares = 0.0;
  for (double sample : samples)
    squares += (sample - statistics.mean) * (sample - statistics.mean);
  statistics.stddev = std::sqrt(squares / static_cast<double>(samples.size() - 1));
  return statistics;
}

}  // namespace endurance
