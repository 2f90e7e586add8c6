#ifndef CLOUD_DB_LOG_H_
#define CLOUD_DB_LOG_H_

#include <cstdarg>
#include <functional>
#include <string>

// The cloud-storage client's levelled log. A line is written only when its
// level is at least LogLevel (2: warnings and errors); it reads
//   2026-12-12 21:40:00.123 corvalane[4711:4712] [WARNING] the text
// after the platform log header. Never pass a token, a token secret or the
// consumer secret to these functions.
//
// Any thread may log; lines never interleave.

namespace cloud {

constexpr int kDBLogLevelInfo = 0;
constexpr int kDBLogLevelAnalytics = 1;
constexpr int kDBLogLevelWarning = 2;
constexpr int kDBLogLevelError = 3;
constexpr int kDBLogLevelFatal = 4;

// The minimum level; nothing in the program changes it.
extern const int LogLevel;

// Writes one line through the platform log (header, then text, then a line
// feed), whatever its level. The counterpart of the phone's NSLog.
void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

void DBLogv(int level, const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
void DBLogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DBLogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DBLogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace cloud

namespace cloud_internal {

// Where finished lines go (standard error by default). Tests only: the
// function receives each line with its header but without the line feed.
// An empty function restores standard error. Not to be called while another
// thread logs.
void set_log_sink_for_testing(std::function<void(const std::string& line)> sink);

// The header the platform log puts before every line.
std::string log_header();

}  // namespace cloud_internal

#endif  // CLOUD_DB_LOG_H_
