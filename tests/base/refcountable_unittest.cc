/*
 * Tests that a Refcountable subclass stays alive while references remain and is destroyed at the
 * release of the last one, and that deleting it directly while it still holds a reference logs a
 * warning yet still runs the destructor. Counted reports its destruction through a flag owned by
 * the test. The fixture puts back the global minimum log level after each test, so a test that
 * changes the level does not affect later ones. Captured stderr shows whether a warning was
 * printed.
 */
#include "base/refcountable.h"

#include <gtest/gtest.h>

#include <string>

#include "base/logging.h"

namespace {

// Reports its own destruction; public destructor so a test can delete it
// directly, as a careless owner would.
class Counted : public Refcountable {
 public:
  explicit Counted(bool* destroyed) : destroyed_(destroyed) {}
  ~Counted() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

class RefcountableTest : public testing::Test {
 protected:
  void TearDown() override { logging::min_log_level = saved_level_; }

 private:
  // Read when the fixture is built, before the test body changes the level, so TearDown can
  // restore it.
  int saved_level_ = logging::min_log_level;
};

TEST_F(RefcountableTest, ReleaseOfTheOnlyReferenceDeletesSilently) {
  bool destroyed = false;
  testing::internal::CaptureStderr();
  (new Counted(&destroyed))->release();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(destroyed);
}

TEST_F(RefcountableTest, EachRetainNeedsItsRelease) {
  bool destroyed = false;
  auto* object = new Counted(&destroyed);
  object->retain();
  object->release();
  EXPECT_FALSE(destroyed) << "retain then release leaves the creator's reference";

  object->retain();
  object->retain();
  object->release();
  object->release();
  EXPECT_FALSE(destroyed);
  testing::internal::CaptureStderr();
  object->release();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(destroyed) << "deleted at the release of the last reference";
}

TEST_F(RefcountableTest, DirectDeleteWithReferencesWarnsAndStillDestroys) {
  // Info is below warning, so the warning passes the filter; the fixture restores the global
  // afterwards.
  logging::min_log_level = logging::kInfo;
  bool destroyed = false;
  auto* object = new Counted(&destroyed);
  testing::internal::CaptureStderr();
  delete object;
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(destroyed);
  // Only the level, source file and message are checked; the line number between the parentheses
  // is left free.
  EXPECT_NE(err.find(":WARNING:src/base/refcountable.cc("), std::string::npos) << err;
  EXPECT_NE(err.find(")] Deleting an object with a non-zero reference count.\n"), std::string::npos)
      << err;
}

TEST_F(RefcountableTest, DirectDeleteWarningIsFilteredAtErrorLevel) {
  logging::SetMinLogLevel(logging::kError);
  bool destroyed = false;
  auto* object = new Counted(&destroyed);
  testing::internal::CaptureStderr();
  delete object;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(destroyed);
}

}  // namespace
