/*
 * Tests the check macros: CV_CHECK and CV_CHECK_MSG abort with a "Check failed" line naming the
 * expression or message and the source file, while CV_SOFT_CHECK and CV_SOFT_CHECK_MSG log to
 * stderr, return whether the condition held and let execution continue.
 */
#include "base/check.h"

#include <gtest/gtest.h>

#include <string>

// In a debug build the test is skipped, because its point is that the hard check still aborts
// under NDEBUG.
TEST(CheckDeathTest, HardCheckAbortsInEveryBuild) {
  // The test binaries build with NDEBUG, so this also proves the check
  // survives a release build.
#ifndef NDEBUG
  GTEST_SKIP() << "expects a release (NDEBUG) build";
#endif
  int zero = 0;
  EXPECT_DEATH(CV_CHECK(zero == 1), "Check failed: \\(zero == 1\\).*function.*check_unittest.cc");
}

TEST(CheckTest, SoftCheckLogsOneFatalRecordShownTwiceAndCarriesOn) {
  testing::internal::CaptureStderr();
  int value = 3;
  bool ok = CV_SOFT_CHECK(value == 4);
  // Reached only if the failed soft check returned instead of stopping the program.
  bool carried_on = true;
  std::string err = testing::internal::GetCapturedStderr();

  EXPECT_FALSE(ok);
  EXPECT_TRUE(carried_on);
  const std::string needle = "Assert failed: value == 4. \n";
  size_t first = err.find(needle);
  ASSERT_NE(first, std::string::npos) << err;
  // The same record must appear exactly twice and never a third time, with FATAL severity and this
  // file's path.
  size_t second = err.find(needle, first + 1);
  ASSERT_NE(second, std::string::npos) << err;
  EXPECT_EQ(err.find(needle, second + 1), std::string::npos) << err;
  EXPECT_NE(err.find(":FATAL:tests/base/check_unittest.cc("), std::string::npos) << err;
}

TEST(CheckTest, PassingSoftCheckIsSilent) {
  testing::internal::CaptureStderr();
  EXPECT_TRUE(CV_SOFT_CHECK(1 + 1 == 2));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(CheckDeathTest, MessageFormPrintsTheMessageForTheExpression) {
  int zero = 0;
  const std::string computed = std::string("cache of ") + "sobel";
  EXPECT_DEATH(CV_CHECK_MSG(zero == 1, computed.c_str()),
               "Check failed: \\(cache of sobel\\), function.*check_unittest.cc");
  // A passing check never evaluates its message.
  bool evaluated = false;
  // The comma expression sets evaluated only if the message argument is evaluated.
  CV_CHECK_MSG(zero == 0, (evaluated = true, "evaluated"));
  EXPECT_FALSE(evaluated);
}

TEST(CheckTest, SoftMessageFormLogsTheMessageAndGivesTheTruth) {
  testing::internal::CaptureStderr();
  const bool failed = CV_SOFT_CHECK_MSG(2 < 1, "nodes in range");
  const bool passed = CV_SOFT_CHECK_MSG(1 < 2, "never shown");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(failed);
  EXPECT_TRUE(passed);
  EXPECT_NE(err.find("Assert failed: nodes in range. \n"), std::string::npos) << err;
  EXPECT_EQ(err.find("never shown"), std::string::npos) << err;
}
