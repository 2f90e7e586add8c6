// corvalane serve's options; the server it starts is tested with the web
// library (tests/app/web) and in Chromium (tests/e2e).

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/serve_command.h"
#include "command_test_util.h"
#include "support/command_output.h"
#include "support/scoped_temp_dir.h"

namespace {

TEST(ServeOptionsTest, Table) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    int port;
    std::string listen_or_error;
    bool open;
  };
  const Case kCases[] = {
      {{}, true, -1, "127.0.0.1", false},
      {{"--port", "0"}, true, 0, "127.0.0.1", false},
      {{"--port=65535", "--open"}, true, 65535, "127.0.0.1", true},
      {{"--listen", "192.168.1.5", "--port", "8080"}, true, 8080, "192.168.1.5", false},
      // A wildcard would answer every other host name with a refusal.
      {{"--listen", "0.0.0.0"},
       false,
       0,
       "--listen takes one of this machine's addresses (such as 127.0.0.1 or the address of one "
       "network card), not the wildcard '0.0.0.0'",
       false},
      {{"--listen=::"}, false, 0, "not the wildcard '::'", false},
      {{"--listen=::1"}, true, -1, "::1", false},
      // Every spelling of the wildcards the system reads when it binds.
      {{"--listen", "0.0"}, false, 0, "not the wildcard '0.0'", false},
      {{"--listen", "000.000.000.000"}, false, 0, "not the wildcard '000.000.000.000'", false},
      {{"--listen", "0"}, false, 0, "not the wildcard '0'", false},
      {{"--listen", "0x0"}, false, 0, "not the wildcard '0x0'", false},
      {{"--listen", "::0"}, false, 0, "not the wildcard '::0'", false},
      {{"--listen", "0:0:0:0:0:0:0:0"}, false, 0, "not the wildcard '0:0:0:0:0:0:0:0'", false},
      {{"--listen", "::ffff:0.0.0.0"}, false, 0, "not the wildcard '::ffff:0.0.0.0'", false},
      {{"--listen", "::FFFF:0:0"}, false, 0, "not the wildcard '::FFFF:0:0'", false},
      {{"--listen", "[::]"}, false, 0, "not the wildcard '[::]'", false},
      {{"--listen", "[0::0]"}, false, 0, "not the wildcard '[0::0]'", false},
      // Other addresses as they are bound, in their usual form.
      {{"--listen", "127.1"}, true, -1, "127.0.0.1", false},
      {{"--listen", "127.0.0.001"}, true, -1, "127.0.0.1", false},
      {{"--listen", "0x7f.1"}, true, -1, "127.0.0.1", false},
      {{"--listen", "2130706433"}, true, -1, "127.0.0.1", false},
      {{"--listen", "127.2.3"}, true, -1, "127.2.0.3", false},
      {{"--listen", "[::1]"}, true, -1, "::1", false},
      {{"--listen", "0:0:0:0:0:0:0:1"}, true, -1, "::1", false},
      {{"--listen", "::ffff:127.0.0.1"}, true, -1, "127.0.0.1", false},
      {{"--listen", "[::FFFF:7F00:2]"}, true, -1, "127.0.0.2", false},
      {{"--listen", "FE80:0::1"}, true, -1, "fe80::1", false},
      // Host names are the system's to look up, as given.
      {{"--listen", "localhost"}, true, -1, "localhost", false},
      {{"--listen", "127.0.0.1 "}, true, -1, "127.0.0.1 ", false},
      {{"--listen", "[host]"}, true, -1, "[host]", false},
      {{"--port", "65536"},
       false,
       0,
       "--port must be a number from 0 to 65535, not '65536'",
       false},
      {{"--port", "-1"}, false, 0, "not '-1'", false},
      {{"--port"}, false, 0, "--port needs a value", false},
      {{"--listen"}, false, 0, "--listen needs a value", false},
      {{"--listen", "--open"}, false, 0, "--listen needs a value", false},
      {{"--open=yes"}, false, 0, "--open", false},
      {{"--token", "x"}, false, 0, "unknown option '--token'", false},
      {{"x"}, false, 0, "unexpected argument 'x'", false},
  };
  for (const Case& row : kCases) {
    const cli_test::Argv argv("serve", row.args);
    ServeCommandOptions options;
    std::string error;
    const bool ok = parse_serve_options(argv.argc(), argv.argv(), &options, &error);
    ASSERT_EQ(ok, row.ok) << testing::PrintToString(row.args) << ": " << error;
    if (ok) {
      EXPECT_EQ(options.port, row.port);
      EXPECT_EQ(options.listen_address, row.listen_or_error);
      EXPECT_EQ(options.open, row.open);
    } else {
      EXPECT_NE(error.find(row.listen_or_error), std::string::npos) << error;
    }
  }
}

namespace fs = std::filesystem;

// The real executable refuses a defaults file that is not a regular file, or
// is far larger than any settings, at start-up and serves with the built-in
// settings: a FIFO without a writer would otherwise keep it from ever
// starting, /dev/zero would fill its memory.
TEST(ServeStartTest, ADefaultsFileThatIsNoFileIsRefusedAtOnce) {
  const test::ScopedTempDir temp("serve-defaults");
  const fs::path file = temp.path() / "config" / "corvalane" / "defaults.json";
  const std::string output = (temp.path() / "output").string();
  for (const auto& row : cli_test::unusable_defaults_files()) {
    SCOPED_TRACE(row.name);
    fs::remove_all(file);
    fs::create_directories(file.parent_path());
    row.make(file);
    // Started in the background, it is stopped with Ctrl-C once it says it
    // runs; timeout ends one that never does.
    test::command_output("env XDG_CONFIG_HOME='" + (temp.path() / "config").string() +
                         "' XDG_DATA_HOME='" + (temp.path() / "data").string() +
                         "' timeout -s INT 30 '" + CORVALANE_EXECUTABLE + "' serve --port 0 >'" +
                         output + "' 2>&1 & pid=$!; for i in $(seq 300); do grep -q " +
                         "'Press Ctrl-C' '" + output +
                         "' && break; sleep 0.1; done; kill -INT $pid; wait $pid; " + "true");
    const std::string said = test::command_output("cat '" + output + "'");
    EXPECT_NE(said.find("corvalane serve: warning: defaults file " + file.string() + " " +
                        row.said + "; the settings start from their defaults\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("\nPress Ctrl-C to stop."), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(fs::symlink_status(file)));
  }
}

}  // namespace
