#ifndef BASE_STATUS_H_
#define BASE_STATUS_H_

#include <optional>
#include <string>
#include <utility>

#include "base/check.h"

namespace base {

// The outcome of an operation that can fail in an expected way: ok, or a
// failure with its message, written for the user ("the result browser's
// address must use https ..."). The message travels unchanged to whichever
// front-end shows it. A plain value; the compiler warns when one is ignored.
//
//   base::Status status = settings.set_url(text);
//   if (!status.ok()) return report_failure(io, command, status.message());
class [[nodiscard]] Status {
 public:
  // Ok.
  Status() = default;
  // A failure. An empty message still counts as a failure.
  static Status error(std::string message) { return Status(std::move(message)); }

  bool ok() const { return !message_.has_value(); }
  // The failure's message; "" when ok.
  const std::string& message() const {
    static const std::string kNone;
    return message_ ? *message_ : kNone;
  }

 private:
  explicit Status(std::string message) : message_(std::move(message)) {}

  std::optional<std::string> message_;
};

// A value, or the failure that kept it from being made.
//
//   base::StatusOr<BrowserSettings> settings = BrowserSettings::from_preferences(...);
//   if (!settings.ok()) return settings.status();
//   use(*settings);
template <typename T>
class [[nodiscard]] StatusOr {
 public:
  // REQUIRES: !status.ok(); an ok status carries no value and stops the
  // program.
  StatusOr(Status status) : status_(std::move(status)) {  // NOLINT: implicit by design
    CV_CHECK_MSG(!status_.ok(), "StatusOr made from an ok Status");
  }
  StatusOr(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design

  bool ok() const { return value_.has_value(); }
  const Status& status() const { return status_; }

  // REQUIRES: ok(); reading the value of a failure stops the program.
  const T& value() const& {
    CV_CHECK_MSG(ok(), "value of a failed StatusOr");
    return *value_;
  }
  T& value() & {
    CV_CHECK_MSG(ok(), "value of a failed StatusOr");
    return *value_;
  }
  T&& value() && {
    CV_CHECK_MSG(ok(), "value of a failed StatusOr");
    return std::move(*value_);
  }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

 private:
  Status status_;
  std::optional<T> value_;
};

}  // namespace base

#endif  // BASE_STATUS_H_
