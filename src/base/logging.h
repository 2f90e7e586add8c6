#ifndef BASE_LOGGING_H_
#define BASE_LOGGING_H_

#include <cstddef>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

// Stream-style log records, one line each:
//   [0412/093015:WARNING:src/base/alloc.cc(77)] text
// Every record is formatted in full; the severity is compared with the
// minimum only when the record is emitted. FATAL never stops the program.
//
// Any thread may log at any time. The settings below are read without locks:
// change them only at start-up (or in a single-threaded test).

namespace logging {

constexpr int kInfo = 0;
constexpr int kWarning = 1;
constexpr int kError = 2;
constexpr int kErrorReport = 3;
constexpr int kFatal = 4;

extern const char* const log_severity_names[5];

// Destinations.
constexpr int kLogNone = 0;
constexpr int kLogToFile = 1;
constexpr int kLogToStderr = 2;
constexpr int kLogToBoth = 3;

extern int min_log_level;                             // initially 0
extern int logging_destination;                       // initially kLogToStderr
extern std::optional<std::string> log_file_name;      // "debug.log" on first file write
extern std::optional<std::string> log_filter_prefix;  // drops INFO/WARNING not starting with it
extern bool log_process_id;                           // initially false
extern bool log_thread_id;                            // initially false
extern bool log_timestamp;                            // initially true
extern bool log_tickcount;                            // initially false

void SetMinLogLevel(int level);

// One record under construction; emitted by the destructor. Lives on its
// caller's stack for one statement and is never shared between threads.
class LogMessage {
 public:
  // REQUIRES: 0 <= severity <= 4.
  LogMessage(const char* file, int line, int severity);
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  ~LogMessage();

  std::ostream& stream() { return stream_; }

 private:
  void Init(const char* file, int line);

  int severity_;
  std::ostringstream stream_;
  size_t message_start_ = 0;
};

namespace internal {
// Closes the log file opened by an earlier record, so the next file record
// opens log_file_name again. Only for tests that redirect the file.
void close_log_file_for_testing();
}  // namespace internal

}  // namespace logging

#define CV_LOG(severity) ::logging::LogMessage(__FILE__, __LINE__, ::logging::severity).stream()

#endif  // BASE_LOGGING_H_
