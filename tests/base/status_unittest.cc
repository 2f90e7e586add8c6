/*
 * Tests Status, which is ok when default-built and failed when made by Status::error, even with an
 * empty message, and StatusOr, which holds either a value read through *, -> and value() or a
 * failed Status. Death tests show that building a StatusOr from an ok Status, or reading the value
 * of a failed one, ends the process with a message.
 */
#include "base/status.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace base {
namespace {

TEST(StatusTest, OkAndFailure) {
  const Status ok;
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.message(), "");
  const Status failed = Status::error("no network");
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.message(), "no network");
  // A failure without words is still a failure.
  EXPECT_FALSE(Status::error("").ok());
}

TEST(StatusOrTest, CarriesAValueOrTheFailure) {
  const StatusOr<std::string> value(std::string("https://results.example"));
  ASSERT_TRUE(value.ok());
  EXPECT_TRUE(value.status().ok());
  EXPECT_EQ(*value, "https://results.example");
  EXPECT_EQ(value->size(), 23u);

  const StatusOr<std::string> failed(Status::error("timed out"));
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.status().message(), "timed out");
}

TEST(StatusOrTest, MovesItsValueOut) {
  StatusOr<std::unique_ptr<int>> made(std::make_unique<int>(7));
  // Moving the StatusOr selects the value() that moves out, which a move-only unique_ptr requires.
  std::unique_ptr<int> taken = std::move(made).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 7);
}

TEST(StatusOrDeathTest, MisuseStops) {
  EXPECT_DEATH({ StatusOr<int> wrong{Status()}; }, "StatusOr made from an ok Status");
  EXPECT_DEATH(
      {
        const StatusOr<int> failed(Status::error("x"));
        (void)failed.value();
      },
      "value of a failed StatusOr");
}

}  // namespace
}  // namespace base
