/*
 * Tests the text and routing of log records. Each check writes one record through a LogMessage and
 * captures what reaches stderr, and some also read the log file. A record is a bracketed header of
 * optional fields, severity and file(line), followed by the text and a newline; fatal and
 * error-report records appear twice. Tests change the process-wide logging settings directly. The
 * fixture's TearDown restores them and removes any log file, so no test leaks state into the next.
 */
#include "base/logging.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/scoped_temp_dir.h"

namespace {

// Restores every logging setting a test changes.
class LoggingTest : public testing::Test {
 protected:
  void TearDown() override {
    // Puts back the values every test assumes. The log file is closed before its name is used to
    // delete it, and the name is dropped last.
    logging::min_log_level = 0;
    logging::logging_destination = logging::kLogToStderr;
    logging::log_filter_prefix.reset();
    logging::log_process_id = false;
    logging::log_thread_id = false;
    logging::log_timestamp = true;
    logging::log_tickcount = false;
    logging::internal::close_log_file_for_testing();
    if (logging::log_file_name)
      std::remove(logging::log_file_name->c_str());
    logging::log_file_name.reset();
  }

  static std::string capture(int severity, const char* file, const std::string& text) {
    testing::internal::CaptureStderr();
    // The temporary LogMessage is destroyed at the end of this statement, which emits the record
    // while stderr is still being captured.
    logging::LogMessage(file, 77, severity).stream() << text;
    return testing::internal::GetCapturedStderr();
  }

  static std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string temp_log_path() { return test::unique_temp_path("log") + ".log"; }
};

TEST_F(LoggingTest, ErrorRecordIsOneLineWithHeader) {
  std::string err = capture(logging::kError, "x/y", "hello");
  EXPECT_TRUE(std::regex_match(err, std::regex(R"(\[\d{4}/\d{6}:ERROR:x/y\(77\)\] hello\n)")))
      << err;
}

TEST_F(LoggingTest, FatalRecordIsShownTwice) {
  std::string err = capture(logging::kFatal, "f.cc", "boom");
  // The backreference \1 requires a second copy identical to the first.
  std::regex twice(R"((\[\d{4}/\d{6}:FATAL:f\.cc\(77\)\] boom\n)\1)");
  EXPECT_TRUE(std::regex_match(err, twice)) << err;
}

TEST_F(LoggingTest, ErrorReportIsShownTwice) {
  std::string err = capture(logging::kErrorReport, "f.cc", "r");
  // Two newlines mean the record was written twice.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

TEST_F(LoggingTest, FileFieldIsTextAfterLastBackslash) {
  // Only the text after the last backslash is kept, and a trailing backslash leaves an empty
  // field. Forward slashes do not split the name.
  struct Row {
    const char* file;
    const char* field;
  } rows[] = {
      {"a\\b\\c", ":INFO:c(77)] "},
      {"a\\b\\", ":INFO:(77)] "},
      {"src/base/alloc.cc", ":INFO:src/base/alloc.cc(77)] "},
  };
  for (const Row& row : rows) {
    std::string err = capture(logging::kInfo, row.file, "");
    EXPECT_NE(err.find(row.field), std::string::npos) << "file: " << row.file << " got " << err;
  }
}

TEST_F(LoggingTest, EmptyRecordStillHasHeaderAndNewline) {
  std::string err = capture(logging::kWarning, "w", "");
  EXPECT_TRUE(std::regex_match(err, std::regex(R"(\[\d{4}/\d{6}:WARNING:w\(77\)\] \n)"))) << err;
}

TEST_F(LoggingTest, OptionalHeaderFieldsInOrder) {
  logging::log_process_id = true;
  logging::log_thread_id = true;
  logging::log_timestamp = false;
  logging::log_tickcount = true;
  std::string err = capture(logging::kError, "h", "x");
  // Every optional field is on except the timestamp. Process id, thread id (which may print
  // negative) and tick count all come before the severity.
  EXPECT_TRUE(std::regex_match(err, std::regex(R"(\[\d+:-?\d+:\d+:ERROR:h\(77\)\] x\n)"))) << err;
}

TEST_F(LoggingTest, MinimumLevelDropsLowerSeverities) {
  logging::SetMinLogLevel(logging::kError);
  EXPECT_EQ(capture(logging::kInfo, "f", "i"), "");
  EXPECT_EQ(capture(logging::kWarning, "f", "w"), "");
  EXPECT_NE(capture(logging::kError, "f", "e"), "");
}

TEST_F(LoggingTest, FilterPrefixDropsOnlyInfoAndWarning) {
  // With a prefix set, a warning is kept only when its text carries the prefix; errors pass
  // regardless.
  logging::log_filter_prefix = "keep";
  EXPECT_EQ(capture(logging::kWarning, "f", "other"), "");
  EXPECT_NE(capture(logging::kWarning, "f", "keep this"), "");
  EXPECT_NE(capture(logging::kError, "f", "other"), "");
}

TEST_F(LoggingTest, DestinationNoneStillWritesErrors) {
  // Nothing goes to any log destination, yet errors still reach stderr.
  logging::logging_destination = logging::kLogNone;
  EXPECT_EQ(capture(logging::kInfo, "f", "i"), "");
  EXPECT_NE(capture(logging::kError, "f", "e"), "");
}

TEST_F(LoggingTest, DestinationFileSendsErrorsToBothAndInfoToFileOnly) {
  logging::log_file_name = temp_log_path();
  // Removing any leftover file makes its contents come only from these two records.
  std::remove(logging::log_file_name->c_str());
  logging::logging_destination = logging::kLogToFile;
  // Info goes to the file only; error goes to both stderr and the file.
  EXPECT_EQ(capture(logging::kInfo, "f", "info-line"), "");
  EXPECT_NE(capture(logging::kError, "f", "error-line"), "");
  std::string file = read_file(*logging::log_file_name);
  EXPECT_NE(file.find("] info-line\n"), std::string::npos) << file;
  EXPECT_NE(file.find("] error-line\n"), std::string::npos) << file;
}

TEST_F(LoggingTest, UnopenableLogFileIsSkippedSilently) {
  logging::log_file_name = "/nonexistent-dir/for/sure/debug.log";
  logging::logging_destination = logging::kLogToFile;
  EXPECT_EQ(capture(logging::kInfo, "f", "lost"), "");
  // Dropping the name keeps TearDown from removing a path this test never created.
  logging::log_file_name.reset();
}

}  // namespace
