#include "base/barrier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;

// Polls until `done` holds; a generous limit only turns a hang into a failure.
bool eventually(const std::function<bool()>& done) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit)
      return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

// Arrivals on their own threads, so a blocked one can be observed.
class Arrivals {
 public:
  explicit Arrivals(Barrier& barrier) : barrier_(barrier) {}
  ~Arrivals() {
    for (std::thread& thread : threads_)
      thread.join();
  }

  void arrive() {
    threads_.emplace_back([this] {
      arrived_.fetch_add(1);
      barrier_.wait();
      passed_.fetch_add(1);
    });
  }

  // Lets the arrivals made so far reach the barrier, then reports how many
  // have passed it. A blocked arrival that later passes would only be missed,
  // never invented.
  int passed_after_settling(int arrived) {
    EXPECT_TRUE(eventually([&] { return arrived_.load() == arrived; }));
    std::this_thread::sleep_for(milliseconds(50));
    return passed_.load();
  }

  bool eventually_passed(int count) {
    return eventually([&] { return passed_.load() == count; });
  }

 private:
  Barrier& barrier_;
  std::vector<std::thread> threads_;
  std::atomic<int> arrived_{0};
  std::atomic<int> passed_{0};
};

// Every behaviour holds for a barrier whose waiters sleep at once and for one
// whose waiters spin first; the spin is long enough that the releases in
// these tests come while the waiters still spin.
class BarrierTest : public testing::TestWithParam<std::chrono::microseconds> {
 public:
  static std::string name(const testing::TestParamInfo<std::chrono::microseconds>& info) {
    return info.param.count() == 0 ? "Sleeping" : "Spinning";
  }
};

INSTANTIATE_TEST_SUITE_P(Waits,
                         BarrierTest,
                         testing::Values(std::chrono::microseconds(0),
                                         std::chrono::microseconds(200000)),
                         &BarrierTest::name);

TEST_P(BarrierTest, ZeroThresholdNeverBlocks) {
  Barrier barrier(0, GetParam());
  barrier.wait();
  barrier.wait();
  barrier.reset();
  barrier.wait();
}

TEST_P(BarrierTest, ReleasesOnTheArrivalAfterThreshold) {
  Barrier barrier(2, GetParam());
  Arrivals arrivals(barrier);

  arrivals.arrive();
  arrivals.arrive();
  EXPECT_EQ(arrivals.passed_after_settling(2), 0) << "the first two arrivals block";

  arrivals.arrive();
  EXPECT_TRUE(arrivals.eventually_passed(3)) << "the third arrival releases all three";

  arrivals.arrive();
  EXPECT_TRUE(arrivals.eventually_passed(4)) << "a fourth arrival before reset passes";

  barrier.reset();
  arrivals.arrive();
  EXPECT_EQ(arrivals.passed_after_settling(5), 4) << "after reset an arrival blocks again";

  arrivals.arrive();
  arrivals.arrive();
  EXPECT_TRUE(arrivals.eventually_passed(7));
}

// Workers and a coordinator meet as a timed run does: once after set-up, then
// at a start and an end barrier per round, the coordinator resetting each one
// right after passing it; finally the coordinator arrives at the start
// barrier once more, without a reset, to let the workers see the stop flag.
// The data is deliberately plain (not atomic): the barriers alone must order
// it, which ThreadSanitizer checks.
TEST_P(BarrierTest, ManyRoundsWithCoordinator) {
  constexpr int kWorkers = 3;
  constexpr int kRounds = 1000;
  Barrier ready(kWorkers, GetParam());
  Barrier start(kWorkers, GetParam());
  Barrier end(kWorkers, GetParam());
  int input = 0;
  bool stop = false;
  int output[kWorkers] = {};

  std::vector<std::thread> workers;
  for (int i = 0; i < kWorkers; ++i) {
    workers.emplace_back([&, i] {
      ready.wait();
      for (;;) {
        start.wait();
        if (stop)
          return;
        output[i] = input * (i + 1);
        end.wait();
      }
    });
  }

  ready.wait();
  int mismatches = 0;
  for (int round = 1; round <= kRounds; ++round) {
    input = round;
    start.wait();
    start.reset();
    end.wait();
    end.reset();
    for (int i = 0; i < kWorkers; ++i) {
      if (output[i] != round * (i + 1))
        ++mismatches;
    }
  }
  stop = true;
  start.wait();
  for (std::thread& worker : workers)
    worker.join();
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
