/*
 * Tests the sysinfo report, its option parser and the whole command. The report takes a lookup
 * callback and turns each metric it finds into a name and display-string row, showing blank or
 * zero values as "unknown". The option parser accepts only help flags. The command test runs on
 * the real machine and checks the output against uname, getconf and /proc/cpuinfo.
 */
#include "cli/sysinfo_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "command_test_util.h"
#include "support/command_output.h"

namespace {

using M = SystemMetricType;

TEST(SysinfoReportTest, UnknownValuesSayUnknown) {
  // A machine that tells little: no caches, no bus clock, no model.
  std::map<M, SystemMetric> cache = {
      {M::model, {0, " "}},
      {M::processor, {0, "Some CPU  "}},
      {M::threads, {8, "8"}},
      {M::cores, {0, "0"}},
      {M::processorl1d, {0, "0.00 B"}},
      {M::processorl1dcount, {1, "1"}},
      {M::processorl2, {1048576, "1.00 MB"}},
      {M::processorl2count, {1, "1"}},
      {M::busfrequency, {0, "0.00 Hz"}},
      {M::power_mode, {0, "0x0"}},
  };
  // The callback returns false for types missing from the map, and those types get no row, so the
  // rows match exactly the ten expected entries.
  const auto rows = sysinfo_report([&](M type, SystemMetric& metric) {
    auto it = cache.find(type);
    if (it == cache.end())
      return false;
    metric = it->second;
    return true;
  });
  // Trailing spaces are trimmed, and zero or blank values become "unknown". The L1 count of 1 also
  // reads "unknown" because its cache size is 0, while the L2 count stays "1" beside a known L2
  // size.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {sysinfo_name(M::model), "unknown"},
      {sysinfo_name(M::processor), "Some CPU"},
      {sysinfo_name(M::threads), "8"},
      {sysinfo_name(M::cores), "unknown"},
      {sysinfo_name(M::processorl1d), "unknown"},
      {sysinfo_name(M::processorl1dcount), "unknown"},
      {sysinfo_name(M::processorl2), "1.00 MB"},
      {sysinfo_name(M::processorl2count), "1"},
      {sysinfo_name(M::busfrequency), "unknown"},
      {sysinfo_name(M::power_mode), "unknown"},
  };
  EXPECT_EQ(rows, expected);
  // The cache, which documents read, keeps its raw values.
  EXPECT_EQ(cache[M::busfrequency].string, "0.00 Hz");
}

TEST(SysinfoOptionsTest, OnlyHelpIsKnownAndErrorsSayWhatWasWrong) {
  struct Case {
    std::vector<std::string> args;
    bool parsed;
    const char* error;
  } const cases[] = {
      {{}, true, ""},
      {{"--help"}, true, ""},
      {{"-h", "-h"}, true, ""},
      {{"--json"}, false, "unknown option '--json'"},
      {{"extra"}, false, "unexpected argument 'extra'"},
  };
  for (const Case& c : cases) {
    const cli_test::Argv argv("sysinfo", c.args);
    SysinfoCommandOptions options;
    std::string error;
    // Streaming the expected error labels whichever case fails.
    EXPECT_EQ(parse_sysinfo_options(argv.argc(), argv.argv(), &options, &error), c.parsed)
        << c.error;
    EXPECT_EQ(error, c.error);
  }
}

// This machine, plausibility only: every line labelled, the kernel, the
// online processors and the processor's model among the values.
TEST(SysinfoCommandTest, PrintsTheCachedMetricsOfThisMachine) {
  cli_test::CapturedIo captured;
  const cli_test::Argv argv("sysinfo", {});
  ASSERT_EQ(run_sysinfo_command(argv.argc(), argv.argv(), captured.io), 0) << captured.err.str();
  std::istringstream lines(captured.out.str());
  std::vector<std::string> values;
  std::string output = captured.out.str();
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(": ");
    ASSERT_NE(colon, std::string::npos) << line;
    ASSERT_GT(colon, 0u) << line;
    values.push_back(line.substr(colon + 2));
    EXPECT_NE(line.back(), ' ') << line;
  }
  // Expects 27 labelled lines, one for each metric the command prints.
  EXPECT_EQ(values.size(), 27u);
  const std::string release = test::command_output("uname -r");
  // The release may end a "Linux <release>" line or appear as "(kernel <release>)", so either form
  // passes.
  EXPECT_TRUE(output.find("Linux " + release + "\n") != std::string::npos ||
              output.find(" (kernel " + release + ")") != std::string::npos)
      << output;
  EXPECT_NE(output.find("Threads: " + test::command_output("getconf _NPROCESSORS_ONLN") + "\n"),
            std::string::npos)
      << output;
  const std::string model =
      test::command_output("sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1");
  // Machines whose /proc/cpuinfo has no "model name" line skip this check.
  if (!model.empty()) {
    EXPECT_NE(output.find(": " + model + "\n"), std::string::npos) << output;
  }

  cli_test::CapturedIo extra;
  const cli_test::Argv extra_argv("sysinfo", {"extra"});
  // A stray argument is a usage error, with exit status 2 and a message prefixed by the command's
  // name.
  EXPECT_EQ(run_sysinfo_command(extra_argv.argc(), extra_argv.argv(), extra.io), 2);
  EXPECT_NE(extra.err.str().find("corvalane sysinfo: unexpected argument 'extra'"),
            std::string::npos);
}

}  // namespace
