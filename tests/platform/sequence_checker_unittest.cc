/*
 * Tests SequenceChecker's binding: a checker passes on the thread that made it, and after detach()
 * it binds to whichever thread calls it next. When SequenceChecker::kEnabled is false every thread
 * passes, so the expectations compare against !kEnabled rather than a fixed value. The death test
 * requires a wrong-thread check to stop the program with a file:line message.
 */
#include "platform/sequence_checker.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform {
namespace {

// What another thread finds.
bool checker_valid_on_another_thread(const SequenceChecker& checker) {
  bool valid = false;
  // The thread is joined before valid is read, so the result is never read while the other thread
  // is still writing it.
  std::thread other([&] { valid = checker.called_on_valid_sequence(); });
  other.join();
  return valid;
}

TEST(SequenceCheckerTest, PassesOnTheThreadThatMadeIt) {
  SequenceChecker checker;
  EXPECT_TRUE(checker.called_on_valid_sequence());
  CORVALANE_CHECK_SEQUENCE_OF(checker);
  EXPECT_EQ(checker_valid_on_another_thread(checker), !SequenceChecker::kEnabled);
}

TEST(SequenceCheckerTest, DetachRebindsToTheNextCaller) {
  SequenceChecker checker;
  checker.detach();
  EXPECT_TRUE(checker_valid_on_another_thread(checker)) << "binds the first caller";
  // The other thread bound the detached checker first, so the thread that created it is now the
  // wrong one.
  EXPECT_EQ(checker.called_on_valid_sequence(), !SequenceChecker::kEnabled);
  checker.detach();
  EXPECT_TRUE(checker.called_on_valid_sequence());
  EXPECT_EQ(checker_valid_on_another_thread(checker), !SequenceChecker::kEnabled);
}

TEST(SequenceCheckerDeathTest, AWrongThreadCallStops) {
  if (!SequenceChecker::kEnabled)
    GTEST_SKIP() << "checks are compiled out in this build";
  // The threadsafe style runs the death statement in a fresh process, which is needed because the
  // statement starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SequenceChecker checker;
  EXPECT_DEATH(
      {
        std::thread other([&] { CORVALANE_CHECK_SEQUENCE_OF(checker); });
        other.join();
      },
      "sequence_checker_unittest.cc:[0-9]+: called on the wrong thread");
}

}  // namespace
}  // namespace platform
