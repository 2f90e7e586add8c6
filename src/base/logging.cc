/*
 * Builds each record's header when a LogMessage is created and decides at destruction whether the
 * finished line is emitted and where. The constructor writes the bracketed prefix and remembers
 * where the caller's text begins. The destructor filters by level and prefix, passes the text
 * through visible_text, and writes it to standard error, the log file or both. The file is opened
 * on the first file record, kept open and shared by all threads under one mutex.
 */
#include "base/logging.h"

#include <ctime>
#include <iomanip>

#include "base/mutex.h"
#include "base/string_util.h"
#include "platform/clock.h"
#include "platform/process_info.h"

namespace logging {

const char* const log_severity_names[5] = {"INFO", "WARNING", "ERROR", "ERROR_REPORT", "FATAL"};

int min_log_level = 0;
int logging_destination = kLogToStderr;
std::optional<std::string> log_file_name;
std::optional<std::string> log_filter_prefix;
bool log_process_id = false;
bool log_thread_id = false;
bool log_timestamp = true;
bool log_tickcount = false;

namespace {

// Function-local so the first file write from any thread creates it safely.
Mutex& log_lock() {
  // Allocated and never deleted, so no destructor runs for it at exit.
  static Mutex* lock = new Mutex;
  return *lock;
}

FILE* log_file = nullptr;  // Guarded by log_lock().

void write_to_log_file(const std::string& text) {
  MutexLock hold(log_lock());
  if (!log_file) {
    if (!log_file_name)
      log_file_name = "debug.log";
    // Append mode keeps the records already in the file.
    log_file = std::fopen(log_file_name->c_str(), "a");
    if (!log_file)
      return;  // Skipped silently; the next record tries again.
  }
  std::fwrite(text.data(), 1, text.size(), log_file);
  // Flushed after each record so the file is up to date even if the process ends abruptly.
  std::fflush(log_file);
}

}  // namespace

void SetMinLogLevel(int level) {
  min_log_level = level;
}

LogMessage::LogMessage(const char* file, int line, int severity) : severity_(severity) {
  Init(file, line);
}

void LogMessage::Init(const char* file, int line) {
  stream_ << '[';
  if (log_process_id)
    stream_ << platform::current_process_id() << ':';
  if (log_thread_id)
    stream_ << static_cast<int32_t>(platform::current_thread_id()) << ':';
  if (log_timestamp) {
    time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    // Each field is two digits, zero-padded, so month 4 and hour 9 print as 04 and 09.
    stream_ << std::setfill('0') << std::setw(2) << 1 + local.tm_mon << std::setw(2)
            << local.tm_mday << '/' << std::setw(2) << local.tm_hour << std::setw(2) << local.tm_min
            << std::setw(2) << local.tm_sec << ':';
  }
  if (log_tickcount)
    stream_ << platform::monotonic_ticks() << ':';
  stream_ << log_severity_names[severity_] << ':';

  // Only a backslash separates; "src/base/alloc.cc" is shown whole.
  std::string_view path(file);
  size_t last = path.rfind('\\');
  if (last != std::string_view::npos)
    path.remove_prefix(last + 1);
  stream_ << path << '(' << line << ")] ";
  // Offset of the caller's text within the record; the destructor's prefix filter compares from
  // here.
  message_start_ = static_cast<size_t>(stream_.tellp());
}

LogMessage::~LogMessage() {
  if (severity_ < min_log_level)
    return;

  // A logged file name or stored text must not drive the terminal.
  std::string text = visible_text(stream_.str());
  text += '\n';

  // The prefix is compared after the header, and only INFO and WARNING records can be dropped by
  // it: with prefix "net", "network up" passes and "disk full" is dropped.
  if (log_filter_prefix && severity_ <= kWarning &&
      text.compare(message_start_, log_filter_prefix->size(), *log_filter_prefix) != 0) {
    return;
  }

  // ERROR and above always reach standard error, whatever the destination, even with kLogNone.
  if (logging_destination == kLogToStderr || logging_destination == kLogToBoth ||
      severity_ >= kError) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
  }

  if (logging_destination == kLogToFile || logging_destination == kLogToBoth) {
    write_to_log_file(text);
  }

  if (severity_ == kErrorReport || severity_ == kFatal) {
    std::string shown = visible_text(stream_.str());
    if (!shown.empty()) {
      std::fprintf(stderr, "%s\n", shown.c_str());
      std::fflush(stderr);
    }
  }
}

namespace internal {

void close_log_file_for_testing() {
  MutexLock hold(log_lock());
  if (log_file)
    std::fclose(log_file);
  log_file = nullptr;
}

}  // namespace internal

}  // namespace logging
