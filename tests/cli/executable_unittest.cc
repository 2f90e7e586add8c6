// The corvalane executable itself, for what only a real process shows: exit
// statuses, signals, standard output that cannot be written.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/asset_test_util.h"
#include "support/scoped_temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  bool exited = false;  // false: ended by a signal
  int status = -1;
  std::string err;
};

// Runs `corvalane <args>` through the shell with `environment` before it and
// its standard output sent to `out`.
Outcome run_corvalane(const std::string& environment,
                      const std::string& args,
                      const std::string& out = "/dev/null") {
  const std::string err_path = test::unique_temp_path("corvalane-err");
  const std::string command = environment + " '" + CORVALANE_EXECUTABLE + "' " + args + " >" + out +
                              " 2>'" + err_path + "'";
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.exited = WIFEXITED(raw);
  outcome.status = outcome.exited ? WEXITSTATUS(raw) : -1;
  outcome.err = asset_test::read_file(err_path);
  std::remove(err_path.c_str());
  return outcome;
}

std::string real_archive() {
  return asset_test::read_file(CORVALANE_TEST_ARCHIVE);
}

// Bytes flipped in the middle of the stored (compressed) language file.
std::string damaged_language_file() {
  std::string compressed = asset_test::bzip2_tool(R"({"error.asset.load": "Broken: $1"})");
  for (size_t i = compressed.size() / 2; i < compressed.size() / 2 + 8; ++i)
    compressed[i] ^= 0x5a;
  return asset_test::archive({{"l10n/en.json", compressed, 35}});
}

std::string random_bytes() {
  std::mt19937 generator(12);
  std::string bytes(4096, '\0');
  for (char& c : bytes)
    c = static_cast<char>(generator());
  return bytes;
}

TEST(ExecutableTest, ADamagedArchiveEndsEveryCommandWithAMessageAndStatusOne) {
  test::ScopedTempDir temp("damaged-archives");
  fs::create_directories(temp.path());
  const std::string archive = real_archive();
  ASSERT_GT(archive.size(), 100u);
  struct Case {
    const char* name;
    std::string bytes;  // written to the archive path unless a special case
  };
  const std::vector<Case> cases = {
      {"missing", ""},
      {"empty", ""},
      {"directory", ""},
      {"truncated header", archive.substr(0, 7)},
      {"truncated index", archive.substr(0, 40)},
      {"lengths past the end", "VXAR" + asset_test::u32(12) + asset_test::u32(36 + 12) +
                                   asset_test::entry("l10n/en.json", 60, 100000, 100000)},
      {"damaged compressed language file", damaged_language_file()},
      {"language file that is not JSON",
       asset_test::archive({asset_test::plain("l10n/en.json", "not JSON {")})},
      {"random bytes", random_bytes()},
      // The library takes an archive without files as valid; the commands
      // need the string table.
      {"zero-filled", std::string(4096, '\0')},
      {"/dev/zero", ""},
  };
  const std::string output = (temp.path() / "results").string();
  for (const Case& c : cases) {
    const std::string name = c.name;
    const fs::path path = name == "/dev/zero" ? fs::path(name) : temp.path() / (name + ".vxar");
    if (name == "/dev/zero") {
    } else if (name == "directory") {
      fs::create_directories(path);
    } else if (name != "missing") {
      asset_test::write_file(path.string(), c.bytes);
    }
    for (const std::string& args : std::vector<std::string>{
             "sysinfo", "workload 2002 --iterations 2", "benchmark --output '" + output + "'"}) {
      const Outcome outcome = run_corvalane("CORVALANE_ASSETS='" + path.string() + "'", args);
      SCOPED_TRACE(name + ": corvalane " + args + "\n" + outcome.err);
      ASSERT_TRUE(outcome.exited);
      EXPECT_EQ(outcome.status, 1);
      const std::string command = args.substr(0, args.find(' '));
      EXPECT_NE(outcome.err.find("corvalane " + command + ": "), std::string::npos);
      // The path, once, with why it could not be used.
      const std::string why = name == "missing"     ? "not found"
                              : name == "directory" ? "is a directory"
                              : name == "/dev/zero" ? "is not a regular file"
                                                    : "is damaged";
      EXPECT_NE(outcome.err.find("(looked for " + path.string() + ": " + why + ")"),
                std::string::npos);
      EXPECT_NE(outcome.err.find("set CORVALANE_ASSETS"), std::string::npos);
      // One plain line: no log records with their source positions.
      EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1);
      EXPECT_EQ(outcome.err.find(".cc("), std::string::npos);
    }
  }
  EXPECT_TRUE(fs::is_empty(fs::path(output) / "Processor Benchmarks"));
}

// The archive missing beside a binary copied alone: the message names both
// places it was looked for.
TEST(ExecutableTest, ALoneBinaryNamesWhereTheArchiveMustBe) {
  test::ScopedTempDir temp("lone-binary");
  fs::create_directories(temp.path());
  const fs::path copy = temp.path() / "corvalane";
  fs::copy_file(CORVALANE_EXECUTABLE, copy);
  const std::string command = "env -u CORVALANE_ASSETS '" + copy.string() + "' sysinfo";
  const std::string err_path = (temp.path() / "err").string();
  const int raw = std::system((command + " >'" + err_path + "' 2>&1").c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  const std::string err = asset_test::read_file(err_path);
  // Each place once, each saying why it was passed over.
  const std::string beside = (temp.path() / "corvalane.vxar").string();
  const std::string shared =
      (temp.path().parent_path() / "share" / "corvalane" / "corvalane.vxar").string();
  EXPECT_NE(err.find("(looked for " + beside + ": not found; " + shared + ": not found)"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("Reinstall"), std::string::npos) << err;
  EXPECT_EQ(err.find(".cc("), std::string::npos) << err;
}

// An archive the first place holds but that cannot be used: the search
// stops there, as it does when loading, and says why.
TEST(ExecutableTest, AnUnusableArchiveBesideTheBinarySaysWhy) {
  test::ScopedTempDir temp("unusable-archive");
  fs::create_directories(temp.path() / "bin");
  const fs::path copy = temp.path() / "bin" / "corvalane";
  fs::copy_file(CORVALANE_EXECUTABLE, copy);
  const fs::path archive = temp.path() / "bin" / "corvalane.vxar";
  const std::string shared = (temp.path() / "share" / "corvalane" / "corvalane.vxar").string();
  const struct {
    const char* name;
    std::string said;
  } kCases[] = {
      {"directory", archive.string() + ": is a directory"},
      {"fifo", archive.string() + ": is not a regular file"},
      {"unreadable", archive.string() + ": Permission denied"},
      {"missing", archive.string() + ": not found; " + shared + ": not found"},
  };
  // Root reads a file whatever its mode: as root, the program runs as the
  // unprivileged user "nobody", who must reach it.
  const std::string as_user =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  for (const fs::path& folder : {temp.path(), temp.path() / "bin"})
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    const std::string name = row.name;
    fs::remove_all(archive);
    if (name == "directory") {
      fs::create_directories(archive);
    } else if (name == "fifo") {
      ASSERT_EQ(mkfifo(archive.c_str(), 0600), 0);
    } else if (name == "unreadable") {
      fs::copy_file(CORVALANE_TEST_ARCHIVE, archive);
      fs::permissions(archive, fs::perms::none);
    }
    const std::string err_path = (temp.path() / "err").string();
    const int raw = std::system(
        (as_user + "env -u CORVALANE_ASSETS '" + copy.string() + "' sysinfo 2>'" + err_path + "'")
            .c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_EQ(asset_test::read_file(err_path),
              "corvalane sysinfo: Unable to load the asset archive corvalane.vxar (looked for " +
                  row.said +
                  "). Reinstall Corvalane, or set CORVALANE_ASSETS to the archive's path.\n");
  }
}

// An archive that cannot be loaded for lack of memory says so, instead of
// asking for a reinstall. Address space is capped for the process; the
// sanitizers need far more than the cap to start at all.
TEST(ExecutableTest, RunningOutOfMemoryOnTheArchiveSaysSo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the cap";
#else
  const Outcome outcome = run_corvalane(
      "ulimit -v 60000; CORVALANE_ASSETS='" + std::string(CORVALANE_TEST_ARCHIVE) + "'", "sysinfo");
  ASSERT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "corvalane sysinfo: out of memory while loading the asset archive corvalane.vxar\n");
#endif
}

// A bad option gets its message and one line pointing at --help, exit status
// 2; the whole usage stays with --help.
TEST(ExecutableTest, AnOptionErrorPointsAtHelp) {
  const std::string archive = std::string("CORVALANE_ASSETS='") + CORVALANE_TEST_ARCHIVE + "'";
  const struct {
    const char* args;
    const char* said;
  } kCases[] = {
      {"benchmark --threads 0",
       "corvalane benchmark: --threads must be a number from 1 to 1024, not '0'\nTry 'corvalane "
       "benchmark --help'.\n"},
      {"show", "corvalane show: no result file given\nTry 'corvalane show --help'.\n"},
      {"upload a.cv3 b.cv3",
       "corvalane upload: more than one file given ('b.cv3')\nTry 'corvalane upload --help'.\n"},
      {"sysinfo --fast",
       "corvalane sysinfo: unknown option '--fast'\nTry 'corvalane sysinfo --help'.\n"},
      {"workload 99999",
       "corvalane workload: no workload has the id 99999\nTry 'corvalane workload --help'.\n"},
      {"battery --output",
       "corvalane battery: --output needs a value\nTry 'corvalane battery --help'.\n"},
      {"thermal --duration x", nullptr},
      {"serve --port x", nullptr},
      {"frobnicate", "corvalane: unknown command 'frobnicate'\nTry 'corvalane --help'.\n"},
  };
  for (const auto& row : kCases) {
    const Outcome outcome = run_corvalane(archive, row.args);
    SCOPED_TRACE(row.args);
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 2);
    if (row.said != nullptr) {
      EXPECT_EQ(outcome.err, row.said);
    } else {
      EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 2) << outcome.err;
      EXPECT_TRUE(outcome.err.ends_with(" --help'.\n")) << outcome.err;
    }
  }
  // --help keeps the whole text.
  const std::string out = test::unique_temp_path("corvalane-help");
  EXPECT_EQ(run_corvalane(archive, "show --help", out).status, 0);
  EXPECT_EQ(asset_test::read_file(out).rfind("usage: corvalane show FILE.cv3", 0), 0u);
  std::remove(out.c_str());
}

TEST(ExecutableTest, AFullStandardOutputIsAWriteError) {
  const std::string archive = std::string("CORVALANE_ASSETS='") + CORVALANE_TEST_ARCHIVE + "'";
  for (const char* args : {"--help", "--version", "sysinfo", "sysinfo --help", "workload --list",
                           "workload 2002 --single-only --iterations 2"}) {
    const Outcome outcome = run_corvalane(archive, args, "/dev/full");
    SCOPED_TRACE(std::string("corvalane ") + args + "\n" + outcome.err);
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("write error"), std::string::npos);
  }
}

// serve prints its address once: an output that cannot take it ends the
// command at once instead of serving a page nobody can find. A port asked
// for that is taken says how to choose another. (timeout turns a serve that
// never ends into a failure rather than a hung test.)
TEST(ExecutableTest, ServeEndsWhenItsAddressCannotBeShownOrItsPortIsTaken) {
  test::ScopedTempDir home("serve-home");
  const std::string environment = std::string("CORVALANE_ASSETS='") + CORVALANE_TEST_ARCHIVE +
                                  "' XDG_CONFIG_HOME='" + (home.path() / "config").string() +
                                  "' XDG_DATA_HOME='" + (home.path() / "data").string() +
                                  "' timeout 30";
  const Outcome full = run_corvalane(environment, "serve --port 0", "/dev/full");
  SCOPED_TRACE(full.err);
  ASSERT_TRUE(full.exited);
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("write error"), std::string::npos);

  httplib::Server holder;
  const int port = holder.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  const Outcome taken = run_corvalane(environment, "serve --port " + std::to_string(port));
  SCOPED_TRACE(taken.err);
  ASSERT_TRUE(taken.exited);
  EXPECT_EQ(taken.status, 1);
  EXPECT_NE(taken.err.find("cannot listen on 127.0.0.1 port " + std::to_string(port) +
                           " (it may be in use or need privileges: choose another with --port, "
                           "or --port 0 for any free one)"),
            std::string::npos);
}

// serve decides on the address as it is bound: every spelling of a
// wildcard is refused, a loopback address in any spelling is this machine's
// only (no warning) and is printed in its usual form, and anything else
// warns. Standard output is /dev/full, so each run ends as soon as the
// warning's moment has passed; no address here needs a name looked up, and
// 192.0.2.1 (a documentation address) cannot be bound.
TEST(ExecutableTest, ServeWarnsUnlessItListensOnThisMachineOnly) {
  test::ScopedTempDir home("serve-listen");
  const std::string environment = std::string("CORVALANE_ASSETS='") + CORVALANE_TEST_ARCHIVE +
                                  "' XDG_CONFIG_HOME='" + (home.path() / "config").string() +
                                  "' XDG_DATA_HOME='" + (home.path() / "data").string() +
                                  "' timeout 30";
  const struct {
    const char* listen;
    int status;  // 2: refused; 1: the address could not be printed
    const char* warned_for;
  } kCases[] = {
      {"127.0.0.1", 1, nullptr},
      {"127.1.2.3", 1, nullptr},
      {"::1", 1, nullptr},
      {"[::1]", 1, nullptr},
      {"127.1", 1, nullptr},
      {"::ffff:127.0.0.1", 1, nullptr},
      {"192.0.2.1", 1, "192.0.2.1"},
      {"::ffff:192.0.2.1", 1, "192.0.2.1"},
      {"0", 2, nullptr},
      {"0.0", 2, nullptr},
      {"000.000.000.000", 2, nullptr},
      {"::0", 2, nullptr},
      {"0:0:0:0:0:0:0:0", 2, nullptr},
      {"::ffff:0.0.0.0", 2, nullptr},
      {"[::]", 2, nullptr},
  };
  for (const auto& row : kCases) {
    const Outcome outcome = run_corvalane(
        environment, std::string("serve --port 0 --listen '") + row.listen + "'", "/dev/full");
    SCOPED_TRACE(std::string(row.listen) + ": " + outcome.err);
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.err.find("warning") != std::string::npos, row.warned_for != nullptr);
    if (row.warned_for != nullptr) {
      EXPECT_NE(
          outcome.err.find("corvalane serve: warning: listening on " + std::string(row.warned_for) +
                           " lets other machines reach the application"),
          std::string::npos);
    }
    if (row.status == 2) {
      EXPECT_EQ(
          outcome.err.rfind("corvalane serve: --listen takes one of this machine's addresses", 0),
          0u);
      EXPECT_NE(outcome.err.find(std::string("not the wildcard '") + row.listen + "'"),
                std::string::npos);
    }
  }
}

// The printed address names the loopback address in its usual form, which
// is what a browser shows and sends: "127.1" used to be printed as given,
// and the Host the browser then sent was refused. Each run ends by Ctrl-C
// once its address is out.
TEST(ExecutableTest, ServePrintsTheAddressItListensOn) {
  test::ScopedTempDir home("serve-printed");
  const std::string out = (home.path() / "out").string();
  const struct {
    const char* listen;
    const char* printed;
  } kCases[] = {
      {"127.1", "http://127.0.0.1:"},
      {"0x7f.0.0.1", "http://127.0.0.1:"},
      {"[::1]", "http://[::1]:"},
      {"0:0:0:0:0:0:0:1", "http://[::1]:"},
      {"::ffff:127.0.0.1", "http://127.0.0.1:"},
  };
  for (const auto& row : kCases) {
    std::remove(out.c_str());
    const std::string command =
        std::string("CORVALANE_ASSETS='") + CORVALANE_TEST_ARCHIVE + "' XDG_CONFIG_HOME='" +
        (home.path() / "config").string() + "' XDG_DATA_HOME='" + (home.path() / "data").string() +
        "' '" + CORVALANE_EXECUTABLE + "' serve --port 0 --listen '" + row.listen + "' >'" + out +
        "' 2>&1 & pid=$!; " + "for i in $(seq 600); do grep -q 'Ctrl-C' '" + out +
        "' && break; sleep 0.1; done; kill -INT $pid; wait $pid";
    const int raw = std::system(command.c_str());
    const std::string printed = asset_test::read_file(out);
    SCOPED_TRACE(std::string(row.listen) + ": " + printed);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    EXPECT_EQ(printed.rfind(std::string("Corvalane is running at ") + row.printed, 0), 0u);
    EXPECT_EQ(printed.find("warning"), std::string::npos);
  }
}

// --open says so when no browser could be started: an xdg-open that fails,
// and none at all. (The run ends by Ctrl-C from timeout.)
TEST(ExecutableTest, ServeSaysWhenNoBrowserCouldBeStarted) {
  test::ScopedTempDir home("serve-open");
  const fs::path failing = home.path() / "failing";
  const fs::path none = home.path() / "none";
  fs::create_directories(failing);
  fs::create_directories(none);
  asset_test::write_file((failing / "xdg-open").string(), "#!/bin/sh\nexit 3\n");
  fs::permissions(failing / "xdg-open", fs::perms::owner_all);
  const struct {
    const fs::path* path;
    const char* said;
  } kCases[] = {
      {&failing,
       "corvalane serve: no browser could be started (xdg-open ended with status 3); open the "
       "address above yourself\n"},
      {&none,
       "corvalane serve: no browser could be started (xdg-open could not be run); open the address "
       "above yourself\n"},
  };
  for (const auto& row : kCases) {
    const Outcome outcome =
        run_corvalane(std::string("CORVALANE_ASSETS='") + CORVALANE_TEST_ARCHIVE +
                          "' XDG_CONFIG_HOME='" + (home.path() / "config").string() +
                          "' XDG_DATA_HOME='" + (home.path() / "data").string() + "' PATH='" +
                          row.path->string() + "' /usr/bin/timeout -s INT 3",
                      "serve --port 0 --open");
    SCOPED_TRACE(outcome.err);
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 124);  // timeout's status for a command it ended
    EXPECT_EQ(outcome.err, row.said);
  }
}

// A command makes only its own kind's results folder, and a folder that
// cannot be made is the one named.
TEST(ExecutableTest, ACommandMakesOnlyItsOwnResultsFolder) {
  test::ScopedTempDir temp("own-folder");
  const struct {
    const char* command;
    const char* folder;
  } kCases[] = {
      {"benchmark", "Processor Benchmarks"},
      {"battery", "Battery Benchmarks"},
      {"thermal", "Thermal Benchmarks"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.command);
    // Every kind's folder a plain file: each command names its own.
    const fs::path root = temp.path() / row.command;
    fs::create_directories(root);
    for (const auto& kind : kCases)
      asset_test::write_file((root / kind.folder).string(), "");
    const Outcome outcome =
        run_corvalane("CORVALANE_TEST_POWER_SUPPLY_ROOT='" + temp.path().string() + "'",
                      std::string(row.command) + " --output '" + root.string() + "'");
    EXPECT_EQ(outcome.status, 1);
    const std::string folder = (root / row.folder).string();
    EXPECT_EQ(outcome.err, "corvalane " + std::string(row.command) + ": cannot save results in " +
                               folder + ": cannot create " + folder + ": Not a directory\n");
  }
  // A whole run makes its own folder and no other.
  const fs::path root = temp.path() / "thermal-run";
  const Outcome outcome = run_corvalane("CORVALANE_TEST_REPORT_INTERVAL=0.2",
                                        "thermal --duration 1 --output '" + root.string() + "'");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  std::vector<std::string> made;
  for (const auto& entry : fs::directory_iterator(root))
    made.push_back(entry.path().filename().string());
  EXPECT_EQ(made, std::vector<std::string>{"Thermal Benchmarks"});
}

// Help texts list the options together; notes such as how to cancel stand
// apart, and the test seams are left to the README.
TEST(ExecutableTest, HelpListsTheOptionsTogether) {
  for (const std::string command :
       {"benchmark", "battery", "thermal", "serve", "workload", "show", "sysinfo", "upload"}) {
    SCOPED_TRACE(command);
    const std::string out_path = test::unique_temp_path("help");
    ASSERT_EQ(run_corvalane("", command + " --help", "'" + out_path + "'").status, 0);
    const std::string help = asset_test::read_file(out_path);
    std::remove(out_path.c_str());
    EXPECT_EQ(help.find("CORVALANE_TEST_"), std::string::npos) << help;
    // From the first option to the end or a blank line, every line is an
    // option or its continuation.
    size_t at = help.find("\n  -");
    bool in_options = at != std::string::npos;
    while (in_options && (at = help.find('\n', at + 1)) != std::string::npos &&
           at + 1 < help.size()) {
      const std::string_view next = std::string_view(help).substr(at + 1);
      if (next.starts_with("\n"))
        break;
      EXPECT_TRUE(next.starts_with("  "))
          << "among the options: " << next.substr(0, next.find('\n'));
    }
  }
}

}  // namespace
