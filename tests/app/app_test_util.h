#ifndef TESTS_INTERFACE_APP_TEST_UTIL_H_
#define TESTS_INTERFACE_APP_TEST_UTIL_H_

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "corvalane/endurance_run.h"
#include "app/operations/endurance_operation.h"
#include "app/operations/run_operation.h"
#include "corvalane/run_outcome.h"
#include "platform/battery.h"
#include "platform/event_loop.h"

namespace app_test {

// A battery whose reading the test sets from any thread.
struct FakeBattery {
  std::atomic<int32_t> level{100};
  std::atomic<int32_t> state{static_cast<int32_t>(platform::BatteryState::kFull)};

  platform::BatteryReading read() const {
    platform::BatteryReading reading;
    reading.level = level.load();
    reading.state = static_cast<platform::BatteryState>(state.load());
    return reading;
  }
  void set(platform::BatteryState new_state, int32_t new_level) {
    state = static_cast<int32_t>(new_state);
    level = new_level;
  }
};

// An endurance run on a fake clock: each pass of the load takes 0.05 s of
// the run's time (and a real millisecond, so a run cannot spin), sleeps
// take no real time, so a report comes every 200 passes.
struct FakeEndurance {
  std::atomic<uint64_t> now_ns{0};
  std::atomic<int> passes{0};

  class Load : public endurance::EnduranceLoad {
   public:
    explicit Load(FakeEndurance* run) : run_(run) {}
    void run_pass() override {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      run_->now_ns += 50000000;
      ++run_->passes;
    }

   private:
    FakeEndurance* run_;
  };

  endurance::EnduranceSources sources(const FakeBattery* battery) {
    endurance::EnduranceSources sources;
    sources.clock = [this] { return now_ns.load(); };
    sources.sleep_ms = [this](unsigned int ms) { now_ns += uint64_t{ms} * 1000000; };
    sources.make_load = [this] {
      return std::unique_ptr<endurance::EnduranceLoad>(new Load(this));
    };
    sources.battery = [battery] { return battery->read(); };
    sources.frequencies = [] { return std::vector<uint64_t>{1800000000, 2400000000}; };
    sources.gather_sysinfo = false;
    return sources;
  }
};

// The real two-worker load, whose second worker thread cannot start.
inline std::unique_ptr<endurance::EnduranceLoad> load_whose_second_worker_cannot_start() {
  int attempts = 0;
  return endurance::make_worker_load(
      [&attempts](pthread_t* thread, void* (*body)(void*), void* arg) {
        return attempts++ == 0 ? pthread_create(thread, nullptr, body, arg) : EAGAIN;
      });
}
// What that load throws, as the commands print it (glibc's text for EAGAIN).
inline constexpr char kSecondWorkerCannotStart[] =
    "could not start workload worker thread: Resource temporarily unavailable";

// Runs the loop's ready work until `done` holds, waiting for other threads'
// posts; fails the test after 20 seconds.
inline bool pump_until(platform::EventLoop& loop, const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (true) {
    loop.run_until_idle();
    if (done())
      return true;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "timed out";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Takes a run operation's end on the loop, as a run screen does: the result
// object and the outcome of every completion.
struct RunEnding {
  int completions = 0;
  std::shared_ptr<app::VXDocument> document;
  std::optional<RunOutcome> outcome;

  void ended(std::shared_ptr<app::VXDocument> ended_document, const RunOutcome& ended_outcome) {
    ++completions;
    document = std::move(ended_document);
    outcome = ended_outcome;
  }
  // Hands the operation's end to this object on `loop`.
  void watch(app::RunOperation& operation, platform::EventLoop& loop) {
    operation.set_completion_handler(loop, weak_factory.get_weak_ptr(), &RunEnding::ended);
  }

  platform::WeakPtrFactory<RunEnding> weak_factory{this};  // Last.
};

}  // namespace app_test

#endif  // TESTS_INTERFACE_APP_TEST_UTIL_H_
