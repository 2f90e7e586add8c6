/*
 * Formats printf-style messages and writes each one as a single line, prefixed by a local-time and
 * process/thread header, to standard error or to a test sink. The level functions drop anything
 * below LogLevel, add the bracketed level word and pass through emit; NSLog uses emit with no
 * level. emit holds one process-wide mutex for the write, and the test sink setter takes the same
 * mutex.
 */
#include "cloud/db_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "base/string_util.h"
#include "platform/process_info.h"

namespace {

// Allocated once and never destroyed, so logging from other static destructors at exit still finds
// a live mutex and sink.
std::mutex& sink_lock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::function<void(const std::string&)>& sink() {
  static auto* function = new std::function<void(const std::string&)>;
  return *function;
}

std::string vformat(const char* format, va_list arguments) {
  va_list copy;
  va_copy(copy, arguments);
  // A copy is measured because vsnprintf consumes the va_list; the original is then used for the
  // real write.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // An empty result and a formatting error (negative length) both give empty text.
  if (length <= 0)
    return std::string();
  // The extra byte holds the NUL that vsnprintf writes; the resize removes it again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, arguments);
  text.resize(static_cast<size_t>(length));
  return text;
}

void emit(const std::string& text) {
  // The header is built outside the lock, so the lock covers only the write.
  const std::string line = cloud_internal::log_header() + text;
  std::lock_guard<std::mutex> hold(sink_lock());
  if (sink()) {
    sink()(line);
    return;
  }
  // Without a sink, the line feed is added here and stderr is flushed so each line appears at
  // once.
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

const char* level_word(int level) {
  static const char* const kWords[] = {"INFO", "ANALYTICS", "WARNING", "ERROR", "FATAL"};
  // Levels outside 0 to 4 get an empty word, which gives "[] " before the text.
  return level >= 0 && level <= 4 ? kWords[level] : "";
}

}  // namespace

namespace cloud_internal {

void set_log_sink_for_testing(std::function<void(const std::string& line)> function) {
  std::lock_guard<std::mutex> hold(sink_lock());
  sink() = std::move(function);
}

std::string log_header() {
  const auto now = std::chrono::system_clock::now();
  const time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Milliseconds within the current second: 1234567 ms since the epoch gives 567.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  struct tm local;
  // localtime_r fills the caller's struct, so concurrent loggers do not share a buffer.
  localtime_r(&seconds, &local);
  return string_format("%04d-%02d-%02d %02d:%02d:%02d.%03d corvalane[%d:%d] ", local.tm_year + 1900,
                       local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                       static_cast<int>(millis), static_cast<int>(platform::current_process_id()),
                       static_cast<int>(platform::current_thread_id()));
}

}  // namespace cloud_internal

namespace cloud {

const int LogLevel = kDBLogLevelWarning;

void NSLog(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string text = vformat(format, arguments);
  va_end(arguments);
  emit(text);
}

void DBLogv(int level, const char* format, va_list arguments) {
  // With LogLevel 2, info (0) and analytics (1) lines are dropped, while warning, error and fatal
  // lines pass.
  if (level < LogLevel)
    return;
  emit(std::string("[") + level_word(level) + "] " + vformat(format, arguments));
}

void DBLogInfo(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  DBLogv(kDBLogLevelInfo, format, arguments);
  va_end(arguments);
}

void DBLogWarning(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  DBLogv(kDBLogLevelWarning, format, arguments);
  va_end(arguments);
}

void DBLogError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  DBLogv(kDBLogLevelError, format, arguments);
  va_end(arguments);
}

}  // namespace cloud
