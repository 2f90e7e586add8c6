#include "base/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "base/barrier.h"
#include "base/timer.h"

namespace {

class QuickWorker : public Thread::Worker {
 public:
  void thread_main() override { ran_on = std::this_thread::get_id(); }
  std::thread::id ran_on;
};

// Holds its body until the test arrives at the gate.
class GatedWorker : public Thread::Worker {
 public:
  void thread_main() override {
    gate.wait();
    done.store(true);
  }
  Barrier gate{1};
  std::atomic<bool> done{false};
};

TEST(ThreadTest, QuickBodyIsTimedOnItsOwnThread) {
  QuickWorker worker;
  Timer clock;
  clock.start();
  double before = clock.start_time();
  auto* thread = new Thread(&worker);
  thread->join();
  EXPECT_NE(worker.ran_on, std::this_thread::get_id());
  EXPECT_GE(thread->start(), 0.0f);
  EXPECT_GE(thread->elapsed(), 0.0f);
  // The start is a monotonic reading taken after ours (up to float rounding).
  EXPECT_GE(thread->start(), static_cast<float>(before) * (1.0f - 1e-6f));
  delete thread;
}

TEST(ThreadTest, TimesReadMinusOneUntilTheBodyEnds) {
  GatedWorker worker;
  Thread thread(&worker);
  EXPECT_EQ(thread.start(), -1.0f);
  EXPECT_EQ(thread.elapsed(), -1.0f);
  worker.gate.wait();
  thread.join();
  EXPECT_TRUE(worker.done.load());
  EXPECT_GE(thread.start(), 0.0f);
  EXPECT_GE(thread.elapsed(), 0.0f);
}

TEST(ThreadTest, JoiningTwiceIsHarmless) {
  QuickWorker worker;
  Thread thread(&worker);
  thread.join();
  thread.join();
  EXPECT_GE(thread.elapsed(), 0.0f);
}

TEST(ThreadTest, DeletingAnUnjoinedThreadLetsItFinish) {
  GatedWorker worker;
  auto* thread = new Thread(&worker);
  delete thread;  // Must neither end the program nor leave the body stranded.
  worker.gate.wait();
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!worker.done.load() && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(worker.done.load());
  // Let the released thread write its times into the state it shares, which
  // the sanitizer builds check is still alive.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(ThreadTest, AFailedStartSaysSoAndNeverRunsTheWorker) {
  QuickWorker worker;
  Thread thread(&worker, [](pthread_t*, void* (*)(void*), void*) { return EAGAIN; });
  EXPECT_FALSE(thread.started());
  EXPECT_EQ(thread.start_error(), EAGAIN);
  thread.join();  // returns at once
  EXPECT_EQ(worker.ran_on, std::thread::id());
  EXPECT_EQ(thread.elapsed(), -1.0f);

  Thread real(&worker);
  EXPECT_TRUE(real.started());
  EXPECT_EQ(real.start_error(), 0);
  real.join();
  EXPECT_NE(worker.ran_on, std::thread::id());
}

TEST(ThreadTest, SleepZeroReturnsAndSleepWaitsAtLeastItsTime) {
  Timer timer;
  timer.start();
  base::sleep(0);
  base::sleep(20);
  timer.stop();
  EXPECT_GE(timer.elapsed(), 0.0199);
}

}  // namespace
