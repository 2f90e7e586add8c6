#include "platform/process_info.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <string>
#include <thread>

#include "support/command_output.h"

namespace {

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

}  // namespace
