#include "cli/upload_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <jansson.h>

#include "base/ref_ptr.h"
#include "cli/command_test_util.h"
#include "cli/commands.h"
#include "corvalane/document/document.h"
#include "platform/preferences.h"
#include "support/command_output.h"
#include "support/loopback_server.h"
#include "support/scoped_environment.h"
#include "support/scoped_temp_dir.h"
#include "support/read_file.h"

namespace fs = std::filesystem;

namespace {

std::string fixture(const std::string& name) {
  return test::read_file(std::string(CORVALANE_SOURCE_DIR) + "/tests/corvalane/document/data/" +
                         name);
}

// The saved text with one change made through the JSON library: `change`
// edits the parsed object.
std::string forged(const std::string& text, const std::function<void(json_t*)>& change) {
  json_t* root = json_loads(text.c_str(), 0, nullptr);
  change(root);
  char* dumped = json_dumps(root, JSON_PRESERVE_ORDER);
  std::string result = std::string(dumped) + "\n";
  free(dumped);
  json_decref(root);
  return result;
}

// A replaced first occurrence, for what the JSON library cannot write (a
// member given twice).
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

// Results that are not genuine, as a forger would make them.
struct Forgery {
  const char* name;
  std::string text;
};

std::vector<Forgery> forgeries() {
  const std::string benchmark = fixture("benchmark.cv3");
  const std::string battery = fixture("battery.cv3");
  return {
      {"changed score",
       forged(benchmark,
              [](json_t* root) { json_object_set_new(root, "score", json_integer(99999)); })},
      {"changed workload score",
       forged(benchmark,
              [](json_t* root) {
                json_t* workload = json_array_get(
                    json_object_get(json_array_get(json_object_get(root, "sections"), 0),
                                    "workloads"),
                    0);
                json_object_set_new(json_array_get(json_object_get(workload, "results"), 0),
                                    "score", json_integer(99999));
              })},
      {"score given twice",
       replaced(benchmark, "\"score\": 4333,", "\"score\": 4333, \"score\": 99999,")},
      {"sections a string",
       forged(benchmark,
              [](json_t* root) { json_object_set_new(root, "sections", json_string("fast")); })},
      {"metrics null",
       forged(benchmark, [](json_t* root) { json_object_set_new(root, "metrics", json_null()); })},
      {"battery score changed",
       forged(battery,
              [](json_t* root) { json_object_set_new(root, "score", json_integer(99999)); })},
      {"processor result relabelled battery",
       forged(benchmark, [](json_t* root) { json_object_set_new(root, "type", json_integer(4)); })},
      {"checksum removed", forged(benchmark,
                                  [](json_t* root) {
                                    json_object_del(root, "checksum");
                                    json_object_set_new(root, "score", json_integer(99999));
                                    json_object_set_new(root, "multicore_score",
                                                        json_integer(999999));
                                  })},
  };
}

TEST(UploadCommandTest, ParsesOptions) {
  const struct {
    std::vector<const char*> args;  // after "upload"
    bool ok;
    const char* path_or_error;
  } kCases[] = {
      {{"a.cv3"}, true, "a.cv3"},
      {{"-"}, true, "-"},
      {{}, false, "no result file given"},
      {{"a.cv3", "b.cv3"}, false, "more than one file given ('b.cv3')"},
      {{"a.cv3", "--force"}, false, "unknown option '--force'"},
      {{"--url=https://x", "a.cv3"}, false, "unknown option '--url=https://x'"},
  };
  for (const auto& row : kCases) {
    std::vector<const char*> argv = {"upload"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    UploadCommandOptions options;
    std::string error;
    const bool ok =
        parse_upload_options(static_cast<int>(argv.size()), argv.data(), &options, &error);
    const std::string name = row.args.empty() ? "(none)" : std::string(row.args[0]) + "...";
    ASSERT_EQ(ok, row.ok) << name << ": " << error;
    if (ok) {
      EXPECT_EQ(options.path, row.path_or_error) << name;
    } else {
      EXPECT_NE(error.find(row.path_or_error), std::string::npos) << name << ": " << error;
    }
  }
  UploadCommandOptions options;
  std::string error;
  const char* help[] = {"upload", "-h"};
  ASSERT_TRUE(parse_upload_options(2, help, &options, &error));
  EXPECT_TRUE(options.help);
}

// `corvalane upload` run in-process against a result browser played by a
// loopback HTTPS server, with certificates made by openssl for the test. The
// user defaults are a fresh set in memory, and the address and the trusted
// authority come in through the environment, as for a real process.
class UploadCommandRunTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { certificates_ = new test::TestCertificates(); }
  static void TearDownTestSuite() {
    delete certificates_;
    certificates_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(certificates_->ok()) << "openssl could not make the test certificates";
    platform::set_standard_preferences(&defaults_);
    ASSERT_TRUE(defaults_.set_json_for_key(BrowserSettings::kConnectTimeoutPreference, "5"));
    ASSERT_TRUE(defaults_.set_json_for_key(BrowserSettings::kStallTimeoutPreference, "5"));
    result_path_ = (temp_.path() / "My Result.cv3").string();
    fs::copy_file(
        std::string(CORVALANE_SOURCE_DIR) + "/tests/corvalane/document/data/benchmark.cv3",
        result_path_);
    original_ = test::read_file(result_path_);
  }
  void TearDown() override { platform::set_standard_preferences(nullptr); }

  // A server with the trusted certificate unless told otherwise; the handler
  // for the processor benchmark folder counts its requests.
  std::unique_ptr<test::LoopbackServer> make_server(const std::string& cert,
                                                    const std::string& key,
                                                    httplib::Server::Handler handler) {
    auto server = std::make_unique<test::LoopbackServer>(cert, key);
    // Both folders count, so a result sent under another kind's path shows.
    server->server().Post(
        R"(/(corvalane3|battery3)/upload\.json)",
        [this, handler](const httplib::Request& request, httplib::Response& response) {
          ++requests_;
          handler(request, response);
        });
    EXPECT_TRUE(server->start());
    return server;
  }
  std::unique_ptr<test::LoopbackServer> make_server(httplib::Server::Handler handler) {
    return make_server(certificates_->server_cert(), certificates_->server_key(),
                       std::move(handler));
  }

  struct Outcome {
    int code;
    std::string out;
    std::string err;
  };

  Outcome upload(const std::string& url, const std::string& path) {
    test::ScopedEnvironment address(BrowserSettings::kUrlEnvironment, url.c_str());
    test::ScopedEnvironment authority(BrowserSettings::kCaFileEnvironment,
                                      certificates_->ca_file().c_str());
    cli_test::CapturedIo captured;
    const cli_test::Argv argv("corvalane", {"upload", path});
    const int code = run_corvalane(argv.argc(), argv.argv(), captured.io);
    return {code, captured.out.str(), captured.err.str()};
  }

  // The command failed, said why, sent at most `sent` requests and left the
  // file as it was.
  void expect_failed_and_unchanged(const Outcome& outcome, const std::string& reason, int sent) {
    EXPECT_EQ(outcome.code, 1) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("was not uploaded: "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(reason), std::string::npos) << outcome.err;
    EXPECT_EQ(requests_.load(), sent);
    EXPECT_EQ(test::read_file(result_path_), original_);
    EXPECT_EQ(std::distance(fs::directory_iterator(temp_.path()), fs::directory_iterator()), 1)
        << "no file but the result may be left in its folder";
  }

  static test::TestCertificates* certificates_;
  platform::MemoryPreferences defaults_;
  test::ScopedTempDir temp_{"upload-command"};
  std::string result_path_;
  std::string original_;
  std::atomic<int> requests_{0};
};

test::TestCertificates* UploadCommandRunTest::certificates_ = nullptr;

const auto kAnswerWithIds = [](const httplib::Request& request, httplib::Response& response) {
  if (!request.has_file("document") || !request.has_file("hash")) {
    response.status = 400;
    return;
  }
  response.set_content(R"({"id": 123, "key": 456})", "application/json");
};

TEST_F(UploadCommandRunTest, UploadsPrintsTheUrlsAndSavesTheRecord) {
  std::string received;
  const auto server =
      make_server([&](const httplib::Request& request, httplib::Response& response) {
        received = request.get_file_value("document").content;
        kAnswerWithIds(request, response);
      });
  const Outcome outcome = upload(server->url(), result_path_);
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  const std::string base = server->url() + "/corvalane3/";
  EXPECT_EQ(outcome.out, "Result: " + base + "123\nClaim:  " + base + "claim/123?key=456\n");
  // Where it goes is said before the exchange starts.
  EXPECT_EQ(outcome.err, "Uploading to " + server->url() + "...\n");
  EXPECT_EQ(requests_.load(), 1);

  // The file now carries the result's URL (the claim URL is never saved), its
  // checksum covers it, and it is otherwise the document that was sent.
  const std::string saved = test::read_file(result_path_);
  RefPtr<Document> document = adopt_ref(Document::create(saved));
  ASSERT_TRUE(document.get());
  EXPECT_TRUE(document->genuine());
  ASSERT_NE(document->browser(), nullptr);
  EXPECT_EQ(document->browser()->url, base + "123");
  EXPECT_EQ(saved.find("claim"), std::string::npos);
  RefPtr<Document> sent = adopt_ref(Document::create(received));
  ASSERT_TRUE(sent.get());
  EXPECT_EQ(sent->browser(), nullptr);
  EXPECT_EQ(sent->score(), document->score());
}

TEST_F(UploadCommandRunTest, AnUntrustedCertificateFailsClearly) {
  const auto server =
      make_server(certificates_->untrusted_cert(), certificates_->untrusted_key(), kAnswerWithIds);
  expect_failed_and_unchanged(upload(server->url(), result_path_), "TLS failure", 0);
}

TEST_F(UploadCommandRunTest, ACertificateForAnotherHostFails) {
  const auto server = make_server(certificates_->wrong_host_cert(), certificates_->wrong_host_key(),
                                  kAnswerWithIds);
  expect_failed_and_unchanged(upload(server->url(), result_path_), "TLS failure", 0);
}

TEST_F(UploadCommandRunTest, AStalledReplyTimesOut) {
  ASSERT_TRUE(defaults_.set_json_for_key(BrowserSettings::kStallTimeoutPreference, "1"));
  test::Gate gate;
  const auto server =
      make_server([&](const httplib::Request& request, httplib::Response& response) {
        gate.wait_up_to(std::chrono::seconds(20));
        kAnswerWithIds(request, response);
      });
  const Outcome outcome = upload(server->url(), result_path_);
  gate.open();
  // The message says how long it waited.
  expect_failed_and_unchanged(outcome, "timed out talking to '127.0.0.1': no data for 1 s (", 1);
}

TEST_F(UploadCommandRunTest, AReplyCutShortFails) {
  const auto server = make_server([](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(100, "application/json",
                                  [](size_t, size_t, httplib::DataSink& sink) {
                                    sink.write("{\"id\": 123", 10);
                                    return false;
                                  });
  });
  expect_failed_and_unchanged(upload(server->url(), result_path_), "closed the connection", 1);
}

TEST_F(UploadCommandRunTest, AnHttpErrorNamesTheStatusAndTheServersMessage) {
  const auto server = make_server([](const httplib::Request&, httplib::Response& response) {
    response.status = 403;
    response.set_content(R"({"error": "uploads from this build are not accepted"})",
                         "application/json");
  });
  expect_failed_and_unchanged(upload(server->url(), result_path_),
                              "HTTP status 403: uploads from this build are not accepted", 1);
}

TEST_F(UploadCommandRunTest, NothingListeningIsARefusedConnection) {
  int port = 0;
  {
    const auto gone = make_server(kAnswerWithIds);
    port = gone->port();
  }
  expect_failed_and_unchanged(upload("https://127.0.0.1:" + std::to_string(port), result_path_),
                              "connection refused", 0);
}

TEST_F(UploadCommandRunTest, RefusesOtherKindsAndOtherFiles) {
  const auto server = make_server(kAnswerWithIds);
  RefPtr<Document> thermal = adopt_ref(Document::create_by_type(kThermalDocument));
  { std::ofstream(result_path_, std::ios::binary | std::ios::trunc) << thermal->json() << "\n"; }
  original_ = test::read_file(result_path_);
  expect_failed_and_unchanged(upload(server->url(), result_path_),
                              "Only processor benchmark and battery results", 0);

  { std::ofstream(result_path_, std::ios::binary | std::ios::trunc) << "not a result"; }
  original_ = test::read_file(result_path_);
  const Outcome outcome = upload(server->url(), result_path_);
  EXPECT_EQ(outcome.code, 1);
  EXPECT_NE(outcome.err.find("is not a result file"), std::string::npos) << outcome.err;
  EXPECT_EQ(test::read_file(result_path_), original_);

  // JSON that only looks like a result is refused as show refuses it, before
  // a document is made of it.
  { std::ofstream(result_path_, std::ios::binary | std::ios::trunc) << R"({"type":0})"; }
  original_ = test::read_file(result_path_);
  const Outcome skeleton = upload(server->url(), result_path_);
  EXPECT_EQ(skeleton.code, 1);
  EXPECT_NE(skeleton.err.find("is not a result file: it is not a result (no \"version\""),
            std::string::npos)
      << skeleton.err;
  EXPECT_EQ(test::read_file(result_path_), original_);

  const Outcome missing = upload(server->url(), (temp_.path() / "none.cv3").string());
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("none.cv3' does not exist"), std::string::npos) << missing.err;
  EXPECT_EQ(requests_.load(), 0);
}

// Every forged result is refused by the real executable before anything is
// sent, with show's verdict, and its file stays byte for byte as it was.
TEST_F(UploadCommandRunTest, ResultsThatAreNotGenuineAreNeverSent) {
  const auto server = make_server(kAnswerWithIds);
  for (const Forgery& forgery : forgeries()) {
    SCOPED_TRACE(forgery.name);
    { std::ofstream(result_path_, std::ios::binary | std::ios::trunc) << forgery.text; }
    const std::string environment = "env CORVALANE_BROWSER_URL='" + server->url() +
                                    "' CORVALANE_BROWSER_CA_FILE='" + certificates_->ca_file() +
                                    "' XDG_CONFIG_HOME='" + temp_.path().string() + "/config' '" +
                                    CORVALANE_EXECUTABLE + "' ";
    EXPECT_EQ(
        test::command_output(environment + "show '" + result_path_ + "' >/dev/null 2>&1; echo $?"),
        "1");
    const std::string output = test::command_output(environment + "upload '" + result_path_ +
                                                    "' 2>&1; echo \"status $?\"");
    EXPECT_EQ(output, "corvalane upload: '" + result_path_ +
                          "' is not genuine: it was changed after it was saved. It is not sent "
                          "anywhere.\nstatus 1");
    EXPECT_EQ(test::read_file(result_path_), forgery.text);
  }
  EXPECT_EQ(requests_.load(), 0);
}

// Only a regular file of at most 64 MiB is read: the real executable refuses
// anything else at once, naming the path and what it is, for show and upload
// alike, and sends nothing.
TEST_F(UploadCommandRunTest, FilesThatAreNotResultsAreRefusedInPlainWords) {
  const auto server = make_server(kAnswerWithIds);
  const fs::path folder = temp_.path() / "others";
  fs::create_directories(folder / "a directory.cv3");
  ASSERT_EQ(std::system(("mkfifo '" + (folder / "fifo.cv3").string() + "'").c_str()), 0);
  {
    std::ofstream(folder / "large.cv3");
    std::ofstream(folder / "empty.cv3");
    std::ofstream(folder / "text.cv3") << "Corvalane Score 4333\n";
  }
  fs::resize_file(folder / "large.cv3", (std::uintmax_t{64} << 20) + 1);
  const struct {
    std::string path;
    const char* said;  // after the quoted path
  } kCases[] = {
      {(folder / "a directory.cv3").string(), "is a directory"},
      {"/dev/zero", "is not a regular file"},
      {(folder / "fifo.cv3").string(), "is a FIFO"},
      {(folder / "large.cv3").string(), "is larger than 64 MiB"},
      {(folder / "missing.cv3").string(), "does not exist"},
      {(folder / "empty.cv3").string(), "is empty, not a result file"},
      {(folder / "text.cv3").string(), "is not a result file: it is not JSON"},
  };
  const std::string environment = "env CORVALANE_BROWSER_URL='" + server->url() +
                                  "' CORVALANE_BROWSER_CA_FILE='" + certificates_->ca_file() +
                                  "' XDG_CONFIG_HOME='" + temp_.path().string() + "/config' '" +
                                  CORVALANE_EXECUTABLE + "' ";
  for (const auto& row : kCases) {
    for (const char* command : {"show", "upload"}) {
      SCOPED_TRACE(std::string(command) + " " + row.path);
      // timeout turns a hang into a failure instead of a stuck test.
      const std::string output = test::command_output("timeout 20 " + environment + command + " '" +
                                                      row.path + "' 2>&1; echo \"status $?\"");
      EXPECT_EQ(output, "corvalane " + std::string(command) + ": '" + row.path + "' " + row.said +
                            "\nstatus 1");
    }
  }
  EXPECT_EQ(requests_.load(), 0);
}

TEST_F(UploadCommandRunTest, ABadAddressSettingIsReported) {
  defaults_.set_string_for_key(BrowserSettings::kUrlPreference, "http://results.example");
  cli_test::CapturedIo captured;
  test::ScopedEnvironment no_address(BrowserSettings::kUrlEnvironment, nullptr);
  const cli_test::Argv argv("corvalane", {"upload", result_path_});
  EXPECT_EQ(run_corvalane(argv.argc(), argv.argv(), captured.io), 1);
  EXPECT_NE(captured.err.str().find("must use https"), std::string::npos) << captured.err.str();
  EXPECT_EQ(test::read_file(result_path_), original_);
}

// The real executable reads the address and the trusted authority from the
// user-defaults file.
TEST_F(UploadCommandRunTest, TheExecutableReadsTheDefaultsFile) {
  const auto server = make_server(kAnswerWithIds);
  const fs::path config = temp_.path() / "config";
  fs::create_directories(config / "corvalane");
  std::ofstream(config / "corvalane" / "defaults.json")
      << "{\"browser.url\": \"" << server->url() << "\", \"browser.ca_file\": \""
      << certificates_->ca_file() << "\"}\n";
  const std::string output = test::command_output(
      "env -u CORVALANE_BROWSER_URL -u CORVALANE_BROWSER_CA_FILE XDG_CONFIG_HOME='" +
      config.string() + "' '" + CORVALANE_EXECUTABLE + "' upload '" + result_path_ +
      "' 2>&1; echo \"status $?\"");
  EXPECT_EQ(output, "Uploading to " + server->url() + "...\nResult: " + server->url() +
                        "/corvalane3/123\nClaim:  " + server->url() +
                        "/corvalane3/claim/123?key=456\nstatus 0");
  EXPECT_EQ(requests_.load(), 1);

  // Uploaded again, the result says where it went before, and goes again.
  const std::string again = test::command_output(
      "env -u CORVALANE_BROWSER_URL -u CORVALANE_BROWSER_CA_FILE XDG_CONFIG_HOME='" +
      config.string() + "' '" + CORVALANE_EXECUTABLE + "' upload '" + result_path_ +
      "' 2>&1; echo \"status $?\"");
  EXPECT_EQ(again.rfind("Uploading to " + server->url() + "...\ncorvalane upload: notice: '" +
                            result_path_ + "' was uploaded before, as " + server->url() +
                            "/corvalane3/123; it is uploaded again\nResult: ",
                        0),
            0u)
      << again;
  EXPECT_TRUE(again.ends_with("\nstatus 0")) << again;
  EXPECT_EQ(requests_.load(), 2);

  // The help names both environment variables.
  const std::string help =
      test::command_output(std::string("'") + CORVALANE_EXECUTABLE + "' upload --help");
  EXPECT_NE(help.find("CORVALANE_BROWSER_URL"), std::string::npos);
  EXPECT_NE(help.find("CORVALANE_BROWSER_CA_FILE"), std::string::npos);
}

// A defaults file that cannot be read, or a result-browser setting that is
// wrong, stops the real executable before anything is sent: exit 1 naming
// the file, the key and what is wrong. The file is left as it is, so a second
// attempt is refused the same way instead of going to the built-in address.
TEST_F(UploadCommandRunTest, ADamagedSettingsFileStopsTheUploadEveryTime) {
  const auto server = make_server(kAnswerWithIds);
  const fs::path config = temp_.path() / "config";
  const fs::path file = config / "corvalane" / "defaults.json";
  const std::string url = server->url();
  const struct {
    const char* name;
    std::string text;  // empty: the file is a directory
    std::string said;
  } kCases[] = {
      {"trailing comma", "{\"browser.url\": \"" + url + "\",}\n",
       "corvalane upload: defaults file " + file.string() +
           " has an error at line 1; it is left as it is; nothing is uploaded until it is "
           "mended\n"},
      {"not an object", "[\"browser.url\"]\n",
       "corvalane upload: defaults file " + file.string() +
           " is not a JSON object; it is left as it is; nothing is uploaded until it is mended\n"},
      {"empty", "\n",
       "corvalane upload: defaults file " + file.string() +
           " is empty; it is left as it is; nothing is uploaded until it is mended\n"},
      {"unreadable", "", "defaults file " + file.string() + " is a directory"},
      {"address a number", "{\"browser.url\": 5}\n",
       "defaults file " + file.string() + ": setting browser.url must be a string, not 5"},
      {"authority a list", "{\"browser.ca_file\": []}\n",
       "defaults file " + file.string() + ": setting browser.ca_file must be a string, not []"},
      {"plain http elsewhere", "{\"browser.url\": \"http://results.example\"}\n", "must use https"},
      {"timeout a string", "{\"browser.stall_timeout\": \"30\"}\n",
       "defaults file " + file.string() + ": setting browser.stall_timeout must be a whole number"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    fs::remove_all(config);
    fs::create_directories(config / "corvalane");
    if (row.text.empty()) {
      fs::create_directories(file);
    } else {
      std::ofstream(file, std::ios::binary) << row.text;
    }
    // The address in the environment would take the upload to the fake
    // browser, where it would be counted, if the settings were passed over.
    const std::string command =
        "env CORVALANE_BROWSER_URL='" + url + "' CORVALANE_BROWSER_CA_FILE='" +
        certificates_->ca_file() + "' XDG_CONFIG_HOME='" + config.string() + "' '" +
        CORVALANE_EXECUTABLE + "' upload '" + result_path_ + "' 2>&1; echo \"status $?\"";
    for (int attempt = 0; attempt < 2; ++attempt) {
      const std::string output = test::command_output(command);
      EXPECT_EQ(output.rfind("corvalane upload: ", 0), 0u) << output;
      EXPECT_NE(output.find(row.said), std::string::npos) << output;
      EXPECT_TRUE(output.ends_with("\nstatus 1")) << output;
      EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    }
    if (!row.text.empty()) {
      EXPECT_EQ(test::read_file(file.string()), row.text);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(config / "corvalane"), fs::directory_iterator()),
              1)
        << "nothing is set aside";
    EXPECT_EQ(test::read_file(result_path_), original_);
  }
  EXPECT_EQ(requests_.load(), 0);
}

// A defaults file that is not a regular file, or is far larger than any
// settings, stops the real executable at once: a FIFO without a writer would
// leave it waiting for good, /dev/zero would fill its memory.
TEST_F(UploadCommandRunTest, ADefaultsFileThatIsNoFileStopsTheUploadAtOnce) {
  const auto server = make_server(kAnswerWithIds);
  const fs::path config = temp_.path() / "config";
  const fs::path file = config / "corvalane" / "defaults.json";
  for (const auto& row : cli_test::unusable_defaults_files()) {
    SCOPED_TRACE(row.name);
    fs::remove_all(config);
    fs::create_directories(config / "corvalane");
    row.make(file);
    // timeout turns a hang into a failure instead of a stuck test.
    const std::string output = test::command_output(
        "env CORVALANE_BROWSER_URL='" + server->url() + "' CORVALANE_BROWSER_CA_FILE='" +
        certificates_->ca_file() + "' XDG_CONFIG_HOME='" + config.string() + "' timeout 20 '" +
        CORVALANE_EXECUTABLE + "' upload '" + result_path_ + "' 2>&1; echo \"status $?\"");
    EXPECT_EQ(output, "corvalane upload: defaults file " + file.string() + " " + row.said +
                          "; nothing is uploaded until it is mended\nstatus 1");
    EXPECT_TRUE(fs::exists(fs::symlink_status(file)));
  }
  EXPECT_EQ(requests_.load(), 0);
}

// A loopback server that answers every connection with bytes that are not
// HTTP, then closes it.
class NotHttpServer {
 public:
  NotHttpServer() {
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listen_fd_, 4) != 0 ||
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no loopback socket";
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        const int fd = accept(listen_fd_, nullptr, nullptr);
        if (fd < 0)
          return;
        char request[4096];
        [[maybe_unused]] const ssize_t got = recv(fd, request, sizeof request, 0);
        const char kGarbage[] = "garbage, not a status line\r\n\r\n";
        [[maybe_unused]] const ssize_t sent = send(fd, kGarbage, sizeof kGarbage - 1, MSG_NOSIGNAL);
        close(fd);
      }
    });
  }
  ~NotHttpServer() {
    shutdown(listen_fd_, SHUT_RDWR);
    if (thread_.joinable())
      thread_.join();
    close(listen_fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int listen_fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// The real executable with the address and authorities of the environment
// and an empty settings folder; its standard error and exit status.
std::string run_upload(const std::string& url,
                       const std::string& ca_file,
                       const std::string& config,
                       const std::string& path) {
  return test::command_output("env CORVALANE_BROWSER_URL='" + url +
                              "' CORVALANE_BROWSER_CA_FILE='" + ca_file + "' XDG_CONFIG_HOME='" +
                              config + "' '" + CORVALANE_EXECUTABLE + "' upload '" + path +
                              "' 2>&1 >/dev/null; echo \"status $?\"");
}

// A wrong address in the environment is blamed on the variable, not on a
// defaults file that does not exist.
TEST_F(UploadCommandRunTest, AWrongAddressInTheEnvironmentNamesTheVariable) {
  const std::string config = (temp_.path() / "config").string();
  for (const std::string url : {"garbage", "ftp://127.0.0.1", "https://h/path"}) {
    EXPECT_EQ(run_upload(url, "", config, result_path_),
              "corvalane upload: environment variable CORVALANE_BROWSER_URL: the result "
              "browser's address must look like https://HOST or https://HOST:PORT, not '" +
                  url + "'\nstatus 1")
        << url;
  }
  EXPECT_FALSE(fs::exists(config));
  EXPECT_EQ(test::read_file(result_path_), original_);
}

// A result's number below 1, or one that is not a whole number, is no
// result: the upload fails and the file is left as it was.
TEST_F(UploadCommandRunTest, AResultNumberBelowOneIsRefused) {
  std::string answer;
  const auto server = make_server([&](const httplib::Request&, httplib::Response& response) {
    response.set_content(answer, "application/json");
  });
  const std::string config = (temp_.path() / "config").string();
  for (const std::string id : {"-5", "0", "1.5", "\"7\""}) {
    answer = R"({"id": )" + id + R"(, "key": 456})";
    EXPECT_EQ(run_upload(server->url(), certificates_->ca_file(), config, result_path_),
              "Uploading to " + server->url() + "...\ncorvalane upload: '" + result_path_ +
                  "' was not uploaded: Unable to parse server response\nstatus 1")
        << id;
    EXPECT_EQ(test::read_file(result_path_), original_) << id;
  }
  // The smallest number is taken, and any key.
  answer = R"({"id": 1, "key": -3})";
  EXPECT_EQ(run_upload(server->url(), certificates_->ca_file(), config, result_path_),
            "Uploading to " + server->url() + "...\nstatus 0");
  EXPECT_NE(test::read_file(result_path_).find(server->url() + "/corvalane3/1"), std::string::npos);
  EXPECT_EQ(requests_.load(), 5);
}

// A host that answers with something other than HTTP is said to, not taken
// for a bad address.
TEST_F(UploadCommandRunTest, AReplyThatIsNotHttpSaysSo) {
  NotHttpServer server;
  const std::string config = (temp_.path() / "config").string();
  EXPECT_EQ(run_upload(server.url(), "", config, result_path_),
            "Uploading to " + server.url() + "...\ncorvalane upload: '" + result_path_ +
                "' was not uploaded: the reply from '127.0.0.1' was not HTTP (Received HTTP/0.9 "
                "when not allowed)\nstatus 1");
  EXPECT_EQ(test::read_file(result_path_), original_);
}

}  // namespace
