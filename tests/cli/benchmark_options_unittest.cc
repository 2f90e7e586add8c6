/*
 * Checks parse_benchmark_options, which fills BenchmarkCommandOptions from a benchmark command
 * line or returns false with one error text. The tests cover the untouched defaults and every
 * option in both the spaced and the "=" form. They also check that later repeats override earlier
 * ones. Each rejected argument must give its exact wording, including range limits, missing values
 * and the two passes that exclude each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/benchmark_command.h"
#include "command_test_util.h"

namespace {

// Prepends "benchmark" as argv[0], so args hold only the options under test.
bool parse(std::vector<std::string> args, BenchmarkCommandOptions* options, std::string* error) {
  const cli_test::Argv argv("benchmark", std::move(args));
  return parse_benchmark_options(argv.argc(), argv.argv(), options, error);
}

// An empty command line leaves every field at its default: zero iterations, threads and size
// class, both passes on and no output folder.
TEST(BenchmarkOptionsTest, NoArgumentsGiveTheDriverDefaults) {
  BenchmarkCommandOptions options;
  std::string error;
  ASSERT_TRUE(parse({}, &options, &error)) << error;
  EXPECT_EQ(options.driver.iterations, 0);
  EXPECT_EQ(options.driver.threads, 0);
  EXPECT_EQ(options.driver.size_class, 0);
  EXPECT_TRUE(options.driver.single_threaded);
  EXPECT_TRUE(options.driver.multi_threaded);
  EXPECT_EQ(options.output_directory, "");
  EXPECT_FALSE(options.help);
}

// Mixes "--threads=2" with spaced values. --single-only clears multi_threaded and leaves
// single_threaded set, and -h is the short form of help.
TEST(BenchmarkOptionsTest, ReadsEveryOption) {
  BenchmarkCommandOptions options;
  std::string error;
  ASSERT_TRUE(parse({"--iterations", "1", "--threads=2", "--size", "1", "--single-only", "--output",
                     "/tmp/results dir"},
                    &options, &error))
      << error;
  EXPECT_EQ(options.driver.iterations, 1);
  EXPECT_EQ(options.driver.threads, 2);
  EXPECT_EQ(options.driver.size_class, 1);
  EXPECT_TRUE(options.driver.single_threaded);
  EXPECT_FALSE(options.driver.multi_threaded);
  EXPECT_EQ(options.output_directory, "/tmp/results dir");

  BenchmarkCommandOptions multi;
  ASSERT_TRUE(parse({"--multi-only", "-h"}, &multi, &error)) << error;
  EXPECT_FALSE(multi.driver.single_threaded);
  EXPECT_TRUE(multi.driver.multi_threaded);
  EXPECT_TRUE(multi.help);
}

// The last value of a repeated option wins: threads 3 then 5 gives 5, and a repeated --multi-only
// is accepted rather than rejected.
TEST(BenchmarkOptionsTest, RepeatsAndEqualsFormsAreHarmless) {
  BenchmarkCommandOptions options;
  std::string error;
  ASSERT_TRUE(parse({"--multi-only", "--multi-only", "--threads", "3", "--threads=5",
                     "--output=--x", "--size=1", "--iterations=7"},
                    &options, &error))
      << error;
  EXPECT_FALSE(options.driver.single_threaded);
  EXPECT_TRUE(options.driver.multi_threaded);
  EXPECT_EQ(options.driver.threads, 5);
  EXPECT_EQ(options.driver.size_class, 1);
  EXPECT_EQ(options.driver.iterations, 7);
  // "=" says plainly that the value is the folder's name.
  EXPECT_EQ(options.output_directory, "--x");
}

// An out-of-range number is echoed as written, even 99999999999, which no int holds. An option
// followed directly by another option, -h included, is reported as lacking a value.
TEST(BenchmarkOptionsTest, BadArgumentsAreNamed) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } const cases[] = {
      {{"--iterations", "0"}, "--iterations must be a number from 1 to 100000, not '0'"},
      {{"--iterations", "4x"}, "--iterations must be a number from 1 to 100000, not '4x'"},
      {{"--threads", "-1"}, "--threads must be a number from 1 to 1024, not '-1'"},
      {{"--threads=99999999999"}, "--threads must be a number from 1 to 1024, not '99999999999'"},
      {{"--size", "2"}, "--size must be 0 or 1, not '2'"},
      {{"--size", ""}, "--size must be 0 or 1, not ''"},
      {{"--threads"}, "--threads needs a value"},
      {{"--output="}, "--output needs a folder"},
      // A value is never taken from the next option.
      {{"--output", "--single-only"}, "--output needs a value"},
      {{"--threads", "--size", "1"}, "--threads needs a value"},
      {{"--iterations", "-h"}, "--iterations needs a value"},
      {{"--single-only", "--multi-only"}, "--single-only and --multi-only exclude each other"},
      {{"--single-only=yes"}, "--single-only takes no value"},
      {{"--fast"}, "unknown option '--fast'"},
      {{"extra"}, "unexpected argument 'extra'"},
  };
  // Each case starts from fresh options, and the error must match word for word.
  for (const Case& c : cases) {
    BenchmarkCommandOptions options;
    std::string error;
    EXPECT_FALSE(parse(c.args, &options, &error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
