/*
 * Drives the workload command end to end, and its option parser on its own. The tests check parse
 * results and error texts, exit statuses, the list output and the report printed for single- and
 * multi-threaded passes. The run helper builds an argument vector and sends output into a captured
 * stream pair, so every check reads plain text. has_line anchors a regular expression to a whole
 * line, so report rows can be matched without caring about their neighbours. The crypto test
 * forces the portable form, and it must clear that global switch again before any assertion can
 * return.
 */
#include "cli/workload_command.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/string_table.h"
#include "command_test_util.h"
#include "corvalane/benchmark_driver.h"
#include "corvalane/workload/crypto_forms.h"

namespace {

// Builds argc and argv with "workload" ahead of the given arguments, so args holds only what
// follows it on a command line; the result is the command's exit status.
int run(std::vector<std::string> args, cli_test::CapturedIo* captured) {
  const cli_test::Argv argv("workload", std::move(args));
  return run_workload_command(argv.argc(), argv.argv(), captured->io);
}

// The pattern must match a whole line: it starts at the text's start or after a newline, and ends
// at a newline or the text's end. So "  threads +2" does not match "  threads 2 (this workload
// runs at most ...)".
bool has_line(const std::string& text, const std::string& pattern) {
  return std::regex_search(text, std::regex("(^|\n)" + pattern + "(\n|$)"));
}

// Both spellings, --size=1 and --threads 3, are read. The id 2002 and --multi-only each appear
// twice and are accepted, and --multi-only alone leaves single_threaded false.
TEST(WorkloadOptionsTest, ReadsTheSharedRunOptions) {
  const cli_test::Argv argv("workload", {"--size=1", "2002", "--threads", "3", "--iterations=2",
                                         "--multi-only", "2002", "--multi-only"});
  WorkloadCommandOptions options;
  std::string error;
  ASSERT_TRUE(parse_workload_options(argv.argc(), argv.argv(), &options, &error)) << error;
  EXPECT_EQ(options.id, 2002u);
  EXPECT_EQ(options.run.size_class, 1);
  EXPECT_EQ(options.run.threads, 3);
  EXPECT_EQ(options.run.iterations, 2);
  EXPECT_FALSE(options.run.single_threaded);
  EXPECT_TRUE(options.run.multi_threaded);
}

TEST(WorkloadOptionsTest, BadArgumentsAreNamed) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } const cases[] = {
      {{}, "no workload id given (corvalane workload --list shows them)"},
      {{"2002", "--size", "2"}, "--size must be 0 or 1, not '2'"},
      {{"2002", "--threads", "0"}, "--threads must be a number from 1 to 1024, not '0'"},
      {{"2002", "--iterations", "x"}, "--iterations must be a number from 1 to 100000, not 'x'"},
      {{"2002", "--iterations"}, "--iterations needs a value"},
      {{"2002", "--threads", "--single-only"}, "--threads needs a value"},
      {{"2002", "--bogus"}, "unknown option '--bogus'"},
      {{"2002", "--single-only", "--multi-only"},
       "--single-only and --multi-only exclude each other"},
      {{"2002", "2001"}, "more than one workload id given"},
      {{"abc"}, "'abc' is not a workload id"},
  };
  // Each case must fail and name its reason word for word. A flag followed by another option, as
  // in --threads --single-only, counts as a missing value rather than a bad number.
  for (const Case& c : cases) {
    const cli_test::Argv argv("workload", c.args);
    WorkloadCommandOptions options;
    std::string error;
    EXPECT_FALSE(parse_workload_options(argv.argc(), argv.argv(), &options, &error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(WorkloadCommandTest, BadUsageExitsWithTwoAndAReason) {
  // An unknown id such as 9999 and the misspelled --single and --multi are usage errors too; each
  // must end with status 2 and a reason.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"9999"}, {"2002", "--size", "2"}, {"2002", "--single", "--multi"}, {"abc"}}) {
    cli_test::CapturedIo captured;
    EXPECT_EQ(run(args, &captured), 2) << args.size();
    // rfind with a start position of 0 only tests whether the error text begins with the command's
    // prefix.
    EXPECT_EQ(captured.err.str().rfind("corvalane workload: ", 0), 0u) << captured.err.str();
  }
}

TEST(WorkloadCommandTest, ListShowsEveryIdWithItsNameAndWhetherItIsBuilt) {
  cli_test::CapturedIo captured;
  ASSERT_EQ(run({"--list"}, &captured), 0);
  const std::string out = captured.out.str();
  EXPECT_TRUE(has_line(out, " 2002  Mandelbrot +built")) << out;
  EXPECT_TRUE(has_line(out, " 3004  Stream Triad +built")) << out;
  // `corvalane workload 2012` runs it, though the benchmark does not.
  EXPECT_TRUE(has_line(out, " 2012  Bicubic \\(in no section\\) +built")) << out;
  // One line per workload, each saying whether it is built.
  size_t lines = 0;
  std::istringstream rows(out);
  // Every output line, including the last, must be one workload row. A header or blank line would
  // fail here and also throw off the count.
  for (std::string row; std::getline(rows, row); ++lines) {
    EXPECT_TRUE(std::regex_match(row, std::regex(" *[0-9]+  .+ (built|not built yet)"))) << row;
  }
  // Counts the workloads the driver's sections hold. Bicubic (2012) belongs to none yet is listed,
  // so 27 section workloads plus it make the 28 rows.
  size_t workloads = 0;
  for (const SectionType section : BenchmarkDriver::section_order()) {
    workloads += BenchmarkDriver::section_workloads(section).size();
  }
  EXPECT_EQ(lines, workloads + 1);  // and Bicubic
  EXPECT_EQ(lines, 28u);            // every row of the workload table
}

TEST(WorkloadCommandTest, SinglePassPrintsRateThreadsAndStatistics) {
  cli_test::CapturedIo captured;
  ASSERT_EQ(run({"2002", "--single-only", "--iterations", "2"}, &captured), 0)
      << captured.err.str();
  const std::string out = captured.out.str();
  EXPECT_TRUE(has_line(out, "Mandelbrot \\(2002\\), size class 0, 2 iteration\\(s\\)")) << out;
  EXPECT_TRUE(has_line(out, "single-threaded:")) << out;
  EXPECT_EQ(out.find("multi-threaded"), std::string::npos) << out;
  EXPECT_TRUE(has_line(out, "  rate +[0-9]+\\.[0-9]+ [KMGT]?Flops")) << out;
  EXPECT_TRUE(has_line(out, "  threads +1")) << out;
  EXPECT_TRUE(has_line(out, "  iterations +2")) << out;
  EXPECT_TRUE(has_line(out,
                       "  time \\(s\\) +min [0-9.]+  median [0-9.]+  mean [0-9.]+  "
                       "max [0-9.]+  stddev [0-9.]+"))
      << out;
  EXPECT_EQ(captured.err.str(), "");
  // Mandelbrot is no crypto workload, so its report has no form row.
  EXPECT_EQ(out.find("  form"), std::string::npos) << out;
}

TEST(WorkloadCommandTest, AesAndSha1SayWhichFormRan) {
  struct Row {
    const char* id;
    WorkloadType type;
    const char* portable;  // the portable form's text
    const char* x86;       // the hardware form's text on x86_64
  } const rows[] = {
      {"1001", kWorkloadAES, "portable \\(lookup tables\\)", "AES-NI instructions"},
      {"1003", kWorkloadSHA1, "portable", "SHA-NI instructions"},
  };
  for (const Row& row : rows) {
    // Forcing the portable form is global state. It is cleared right after the run and before the
    // ASSERT, which would otherwise return early and leave it set for later tests.
    force_portable_crypto(true);
    cli_test::CapturedIo portable;
    // Without --single-only or --multi-only both passes run, and the pattern below requires a form
    // row after each pass header.
    const int status = run({row.id, "--iterations", "1", "--threads", "2"}, &portable);
    force_portable_crypto(false);
    ASSERT_EQ(status, 0) << portable.err.str();
    // Both passes say so.
    const std::string line = std::string("  form +") + row.portable;
    EXPECT_TRUE(has_line(portable.out.str(), "single-threaded:\n(.*\n)*" + line +
                                                 "\n(.*\n)*multi-threaded:\n(.*\n)*" + line))
        << portable.out.str();

    cli_test::CapturedIo chosen;
    ASSERT_EQ(run({row.id, "--single-only", "--iterations", "1"}, &chosen), 0) << chosen.err.str();
    // The second run uses whatever form crypto_forms picks on this machine, so the expected text
    // comes from the string table by crypto_form_key, with the exact spacing after form checked.
    const CryptoForms forms = crypto_forms();
    const CryptoForm form = row.type == kWorkloadAES ? forms.aes : forms.sha1;
    const std::string text = StringTable::instance()->get_string(crypto_form_key(row.type));
    EXPECT_FALSE(text.empty()) << row.id;
    EXPECT_NE(chosen.out.str().find("  form        " + text + "\n"), std::string::npos)
        << chosen.out.str();
    // The hardware text is only known here for the x86 form; on other machines only the string
    // table text is checked.
    if (form == CryptoForm::kX86) {
      EXPECT_TRUE(has_line(chosen.out.str(), std::string("  form +") + row.x86))
          << chosen.out.str();
    }
  }
}

TEST(WorkloadCommandTest, MultiPassSaysWhereThreadsAreCappedAndWarnsOfOneIteration) {
  cli_test::CapturedIo captured;
  ASSERT_EQ(run({"3004", "--multi-only", "--threads", "64", "--iterations", "1"}, &captured), 0)
      << captured.err.str();
  const std::string out = captured.out.str();
  EXPECT_TRUE(has_line(out, "  rate +[0-9]+\\.[0-9]+ [KMGT]?B/sec")) << out;
  EXPECT_EQ(out.find("single-threaded"), std::string::npos) << out;
  // The memory workloads run fewer threads than asked, and say so.
  EXPECT_TRUE(has_line(out, "  threads +[0-9]+ \\(this workload runs at most [0-9]+, not 64\\)"))
      << out;
  // One iteration draws a warning on standard error, yet the run still exits 0.
  EXPECT_NE(captured.err.str().find("warning: with one iteration"), std::string::npos);

  cli_test::CapturedIo two;
  ASSERT_EQ(run({"3004", "--multi-only", "--threads", "2", "--iterations", "1"}, &two), 0);
  // At 2 threads nothing is capped: has_line needs the row to end right after the 2, so the
  // parenthetical note must be absent.
  EXPECT_TRUE(has_line(two.out.str(), "  threads +2")) << two.out.str();
}

}  // namespace
