#include "platform/thread_primitives.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace platform {
namespace {

TEST(ThreadPrimitivesTest, WaitReturnsAtOnceWhenTheWordHasMovedOn) {
  std::atomic<uint32_t> word{7};
  // The kernel answers EAGAIN, an expected answer: no abort, no sleep.
  wait_on_word(&word, 6);
  EXPECT_EQ(word.load(), 7u);
}

TEST(ThreadPrimitivesTest, WakeWithNobodySleepingIsHarmless) {
  std::atomic<uint32_t> word{0};
  wake_all_on_word(&word);
}

TEST(ThreadPrimitivesTest, WakeReachesEverySleeper) {
  std::atomic<uint32_t> word{0};
  std::atomic<int> left{0};
  std::thread sleepers[3];
  for (std::thread& sleeper : sleepers) {
    sleeper = std::thread([&] {
      // Spurious returns are allowed; the loop tests again as callers must.
      while (word.load() == 0)
        wait_on_word(&word, 0);
      left.fetch_add(1);
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  word.store(1);
  wake_all_on_word(&word);
  for (std::thread& sleeper : sleepers)
    sleeper.join();
  EXPECT_EQ(left.load(), 3);
}

// The kernel's answers that are no failure pass; any other stops the program
// naming the call and the reason.
TEST(ThreadPrimitivesTest, OnlyExpectedAnswersPassTheCheck) {
  internal::check_word_call(0, 0, "futex wait");
  internal::check_word_call(2, 0, "futex wake");
  internal::check_word_call(-1, EAGAIN, "futex wait");
  internal::check_word_call(-1, EINTR, "futex wait");
  EXPECT_DEATH(internal::check_word_call(-1, EINVAL, "futex wait"),
               "futex wait failed: Invalid argument");
  EXPECT_DEATH(internal::check_word_call(-1, EFAULT, "futex wake"),
               "futex wake failed: Bad address");
  EXPECT_DEATH(internal::check_word_call(-1, ENOSYS, "futex wait"),
               "futex wait failed: Function not implemented");
}

}  // namespace
}  // namespace platform
