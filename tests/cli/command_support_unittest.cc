/*
 * Tests the plumbing the commands share. finish_output turns a successful status into 1 when the
 * standard output failed, and parse_number accepts only plain decimal text within a range.
 * run_corvalane dispatches the top-level command line, and start_command runs every command's
 * common start in a fixed order. Streams are captured in memory through the cli_test helpers, and
 * FailingBuffer gives an output that refuses every write.
 */
#include "cli/command_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "command_test_util.h"

namespace {

// finish_output checks the output stream after the writes. A status of 0 becomes 1 with one
// message on the error stream, and any other status passes through unchanged.
TEST(CommandSupportTest, AFailedWriteTurnsSuccessIntoOne) {
  cli_test::FailingBuffer failing;
  std::ostream out(&failing);
  std::ostringstream err;
  CommandIo io{&out, &err};
  out << "scores\n";
  EXPECT_EQ(finish_output(io, 0), 1);
  EXPECT_EQ(err.str(), "corvalane: write error on the standard output\n");
  // A status that already says failure is kept.
  EXPECT_EQ(finish_output(io, 130), 130);

  cli_test::CapturedIo fine;
  *fine.io.out << "text";
  EXPECT_EQ(finish_output(fine.io, 0), 0);
  EXPECT_EQ(fine.err.str(), "");
}

// Signs, blanks, hex and values past the bounds all fail; 1025 is one past the upper bound of
// 1024.
TEST(CommandSupportTest, NumbersAreWholeAndInRange) {
  struct Case {
    const char* text;
    bool parsed;
    int value;
  } const cases[] = {
      {"0", true, 0},     {"1024", true, 1024},      {"1025", false, 0}, {"-1", false, 0},
      {"", false, 0},     {"4x", false, 0},          {" 4", false, 0},   {"+4", false, 0},
      {"0x10", false, 0}, {"99999999999", false, 0},
  };
  for (const Case& c : cases) {
    // -7 is outside every parsed value, so seeing it afterwards shows that a failed parse leaves
    // the output untouched.
    int value = -7;
    EXPECT_EQ(cli_internal::parse_number(std::string_view(c.text), 0, 1024, &value), c.parsed)
        << c.text;
    EXPECT_EQ(value, c.parsed ? c.value : -7) << c.text;
  }
}

// The help text must name each registered command indented by two spaces, and an unknown command
// ends with 2 and names it.
TEST(CommandsTest, VersionHelpAndUnknownCommands) {
  cli_test::CapturedIo version;
  const cli_test::Argv version_argv("corvalane", {"--version"});
  EXPECT_EQ(run_corvalane(version_argv.argc(), version_argv.argv(), version.io), 0);
  EXPECT_EQ(version.out.str().rfind("corvalane ", 0), 0u);

  cli_test::CapturedIo help;
  const cli_test::Argv help_argv("corvalane", {"--help"});
  EXPECT_EQ(run_corvalane(help_argv.argc(), help_argv.argv(), help.io), 0);
  for (const Command& command : commands()) {
    EXPECT_NE(help.out.str().find(std::string("  ") + command.name), std::string::npos)
        << command.name;
  }

  cli_test::CapturedIo unknown;
  const cli_test::Argv unknown_argv("corvalane", {"bogus"});
  EXPECT_EQ(run_corvalane(unknown_argv.argc(), unknown_argv.argv(), unknown.io), 2);
  EXPECT_NE(unknown.err.str().find("unknown command 'bogus'"), std::string::npos);

  // Every command's --help goes to the output and ends in status 0.
  for (const Command& command : commands()) {
    cli_test::CapturedIo captured;
    // Each command's usage must begin with its full name, which shows that --help reached the
    // command and not the top level.
    const cli_test::Argv argv("corvalane", {command.name, "--help"});
    EXPECT_EQ(run_corvalane(argv.argc(), argv.argv(), captured.io), 0) << command.name;
    EXPECT_EQ(captured.out.str().rfind(std::string("usage: corvalane ") + command.name, 0), 0u)
        << command.name;
  }
}

}  // namespace

namespace {

// Every command begins the same way: a bad command line ends with 2 and the
// hint, --help with 0 and the whole usage, a status from `prepare` ends it
// there; only a start that got through runs the start-up. Each row says what
// the command line gives and what prepare returns.
TEST(CommandSupportTest, CommandsStartInOneOrder) {
  // prepared and ended are optional: nullopt from prepare lets the command go on, and
  // start_command then returns nullopt as well.
  struct Case {
    bool parsed;
    bool help;
    std::optional<int> prepared;
    std::optional<int> ended;
    bool prepare_ran;
    const char* out;
    const char* err;
  } const cases[] = {
      {false, false, std::nullopt, 2, false, "",
       "corvalane demo: unknown option '--x'\nTry 'corvalane demo --help'.\n"},
      // A bad argument after --help is still an error.
      {false, true, std::nullopt, 2, false, "",
       "corvalane demo: unknown option '--x'\nTry 'corvalane demo --help'.\n"},
      {true, true, std::nullopt, 0, false, "usage: demo\n  --more\n", ""},
      {true, false, 1, 1, true, "", ""},
      {true, false, 0, 0, true, "", ""},
      {true, false, std::nullopt, std::nullopt, true, "", ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    cli_test::CapturedIo captured;
    bool help = false;
    bool prepare_ran = false;
    // parse sets help before it reports its result, as a real parser would. That lets the rows
    // test the order of the error and help checks, since a parse error wins even when help was
    // seen.
    const CommandStart start = {
        .name = "demo",
        .parse =
            [&](std::string* error) {
              help = c.help;
              if (!c.parsed)
                *error = "unknown option '--x'";
              return c.parsed;
            },
        .help = &help,
        .usage = "usage: demo\n",
        .usage_more = "  --more\n",
        .prepare =
            [&] {
              prepare_ran = true;
              return c.prepared;
            },
    };
    // Each row checks the return value, whether prepare ran, and both streams, and i names the
    // failing row.
    EXPECT_EQ(start_command(captured.io, start), c.ended) << "i: " << i;
    EXPECT_EQ(prepare_ran, c.prepare_ran) << "i: " << i;
    EXPECT_EQ(captured.out.str(), c.out) << "i: " << i;
    EXPECT_EQ(captured.err.str(), c.err) << "i: " << i;
  }
}

}  // namespace
