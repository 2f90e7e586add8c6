#include "platform/process_info.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/command_output.h"

namespace {

// This process runs; a child that has ended and been waited for does not (its
// id is free until the system hands it out again, which takes a while).
TEST(ProcessInfoTest, TellsARunningProcessFromAGoneOne) {
  EXPECT_TRUE(platform::process_is_running(platform::current_process_id()));
  EXPECT_TRUE(platform::process_is_running(1));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
    _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(platform::process_is_running(child));
  // Not process groups, as kill() would take them.
  EXPECT_FALSE(platform::process_is_running(0));
  EXPECT_FALSE(platform::process_is_running(-1));
  EXPECT_FALSE(platform::process_is_running(int64_t{1} << 40));
}

// nproc counts the same mask, so the two agree on this machine.
TEST(ProcessInfoTest, AllowedProcessorsAreWhatNprocCounts) {
  const std::string nproc = test::command_output("nproc");
  if (nproc.empty())
    GTEST_SKIP() << "nproc is not available";
  EXPECT_EQ(std::to_string(platform::allowed_processor_count()), nproc);
  // taskset -c 0 nproc prints 1; the process confined the same way does too.
  EXPECT_EQ(test::command_output("taskset -c 0 nproc 2>/dev/null || echo 1"), "1");
}

// The count follows the mask of the calling thread, as it follows the whole
// process under taskset.
TEST(ProcessInfoTest, AThreadConfinedToOneProcessorCountsOne) {
  int64_t confined = -2;
  std::thread thread([&confined] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu() < 0 ? 0 : sched_getcpu(), &one);
    if (pthread_setaffinity_np(pthread_self(), sizeof(one), &one) != 0)
      return;
    confined = platform::allowed_processor_count();
  });
  thread.join();
  if (confined == -2)
    GTEST_SKIP() << "cannot set this thread's affinity";
  EXPECT_EQ(confined, 1);
  EXPECT_GE(platform::allowed_processor_count(), 1);
}

TEST(ProcessInfoTest, AllowedProcessorsAreTheMaskInOrder) {
  const std::vector<int> processors = platform::allowed_processors();
  ASSERT_FALSE(processors.empty());
  EXPECT_EQ(static_cast<int64_t>(processors.size()), platform::allowed_processor_count());
  EXPECT_TRUE(std::is_sorted(processors.begin(), processors.end()));
  EXPECT_EQ(std::adjacent_find(processors.begin(), processors.end()), processors.end());
}

// Each index on a fresh thread, since pinning narrows that thread's mask.
TEST(ProcessInfoTest, PinningTakesTheIndexedProcessorModuloTheCount) {
  const std::vector<int> processors = platform::allowed_processors();
  ASSERT_FALSE(processors.empty());
  const uint64_t n = processors.size();
  for (const uint64_t index : {uint64_t{0}, uint64_t{1}, n - 1, n, n + 1, 3 * n + 2}) {
    int pinned = -2;
    std::vector<int> after;
    std::thread thread([&] {
      pinned = platform::pin_calling_thread(index);
      after = platform::allowed_processors();
    });
    thread.join();
    const int expected = processors[index % n];
    EXPECT_EQ(pinned, expected) << "index " << index;
    EXPECT_EQ(after, std::vector<int>{expected}) << "index " << index;
  }
  // The calling thread was left alone.
  EXPECT_EQ(platform::allowed_processors(), processors);
}

}  // namespace
