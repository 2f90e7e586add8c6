/*
 * Tests DBRestClient file uploads against a scripted loopback fake, checking the request it sends,
 * the delegate callbacks it makes and its request bookkeeping. The fixture routes the delegate's
 * three upload callbacks into plain fields, and ended() reports when a success or failure callback
 * has fired. Each test scripts a route on the fake, calls uploadFile, then either spins the event
 * loop until ended() holds or runs it until idle. It then compares the callbacks, the requests the
 * fake recorded, the client's request count, the fixture's network start and stop counters and the
 * logged lines.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "cloud/db_rest_client.h"
#include "cloud/mp_url_request_parameter.h"
#include "network_fixture.h"

namespace cloud {
namespace {

using cloud_test::RecordedRequest;

// Fixture whose delegate callbacks write into fields, so assertions can run after the event loop
// has delivered them.
class DBRestClientUploadTest : public cloud_test::NetworkTestBase {
 protected:
  DBRestClientUploadTest() {
    // Success folds both paths into one "dest from src" string, so one comparison checks both; the
    // metadata is kept for field-by-field checks.
    delegate_.uploadedFileFromMetadata = [this](DBRestClient*, const std::string& dest,
                                                const std::string& src,
                                                const RefPtr<DBMetadata>& metadata) {
      uploaded_ = dest + " from " + src;
      metadata_ = metadata;
    };
    delegate_.uploadFileFailedWithError = [this](DBRestClient*, const DBError& error) {
      error_ = error;
    };
    // Progress values are appended in arrival order, which lets a test check that they never
    // decrease and that the last one is 1.0.
    delegate_.uploadProgressForFileFrom = [this](DBRestClient*, double progress, const std::string&,
                                                 const std::string&) {
      progress_.push_back(progress);
    };
  }

  // Only the two terminal callbacks end an upload; progress alone does not, so spin() keeps
  // running the loop until success or failure has arrived.
  bool ended() const { return !uploaded_.empty() || error_.has_value(); }

  std::string uploaded_;
  RefPtr<DBMetadata> metadata_;
  std::optional<DBError> error_;
  std::vector<double> progress_;
};

// The upload road end to end through the real transport.
TEST_F(DBRestClientUploadTest, UploadsTheFileAsSignedStreamedPost) {
  // 3 MiB and a bit, so the body leaves in many pieces.
  std::string contents(3 * 1024 * 1024 + 17, '\0');
  // Each byte depends on its position, so a dropped, repeated or reordered chunk changes the body
  // and fails the equality check further down.
  for (size_t i = 0; i < contents.size(); ++i)
    contents[i] = static_cast<char>(i * 31 + i / 7);
  // The space in the name checks path escaping: the route only matches "a%20b.cv3".
  const std::string source = write_file("a b.cv3", contents);
  // The reply's byte count 3145745 is 3 * 1048576 + 17, the size of the file, so totalBytes can be
  // checked against it.
  fake_.on("POST", "/1/files_put/sandbox/a%20b.cv3",
           [](const httplib::Request&, httplib::Response& response) {
             response.set_content(R"({"path": "/a b.cv3", "rev": "1f", "bytes": 3145745,
                                      "is_dir": false, "root": "app_folder"})",
                                  "application/json");
           });

  RefPtr<DBRestClient> client = make_client();
  // Destination "/" plus the name gives "/a b.cv3"; this four-argument form puts overwrite=false
  // in the query, unlike the three-argument call in the unlinked-session test.
  client->uploadFile("a b.cv3", "/", std::nullopt, source);
  // The request is counted as soon as uploadFile returns, before the loop has run anything.
  EXPECT_EQ(client->requestCount(), 1u);
  ASSERT_TRUE(spin([&] { return ended(); }));

  ASSERT_FALSE(error_) << error_->description();
  EXPECT_EQ(uploaded_, "/a b.cv3 from " + source);
  ASSERT_TRUE(metadata_);
  EXPECT_EQ(metadata_->path(), "/a b.cv3");
  EXPECT_EQ(metadata_->rev(), "1f");
  EXPECT_EQ(metadata_->totalBytes(), 3145745);
  // After the success callback the client no longer tracks the request, and the network start and
  // stop counts balance at one each.
  EXPECT_EQ(client->requestCount(), 0u);
  EXPECT_EQ(network_.started, 1);
  EXPECT_EQ(network_.stopped, 1);

  const std::vector<RecordedRequest> requests = fake_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& sent = requests[0];
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.path, "/1/files_put/sandbox/a%20b.cv3");
  // Sorted parameters, the signature last: PLAINTEXT is the signing key
  // "app%26secret&tsec", escaped once more.
  const std::regex query(
      "oauth_consumer_key=appkey&oauth_nonce=[0-9A-F-]{36}&oauth_signature_method=PLAINTEXT"
      "&oauth_timestamp=[0-9]+&oauth_token=tok&oauth_version=1\\.0&overwrite=false"
      "&oauth_signature=app%2526secret%26tsec");
  // regex_match must match the whole query, so any extra, missing or reordered parameter fails.
  // Worked signature: secret "app&secret" escapes to "app%26secret", is joined to token secret
  // "tsec" as "app%26secret&tsec", and escaping that again gives "app%2526secret%26tsec".
  EXPECT_TRUE(std::regex_match(sent.query, query)) << sent.query;
  EXPECT_EQ(sent.header("Content-Length"), std::to_string(contents.size()));
  EXPECT_EQ(sent.header("Content-Type"), "application/octet-stream");
  // header() returns an empty string for an absent header, so these three lines assert that no
  // Expect, Accept-Encoding or User-Agent header is sent.
  EXPECT_EQ(sent.header("Expect"), "");
  EXPECT_EQ(sent.header("Accept-Encoding"), "");
  EXPECT_EQ(sent.header("User-Agent"), "");
  // A plain == inside EXPECT_TRUE avoids printing two 3 MiB strings when they differ.
  EXPECT_TRUE(sent.body == contents);

  ASSERT_FALSE(progress_.empty());
  // is_sorted accepts equal neighbours, so repeated progress values pass; only a decrease fails.
  EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));
  EXPECT_GT(progress_.front(), 0.0);
  EXPECT_DOUBLE_EQ(progress_.back(), 1.0);
  // The signature and the token never reach the log.
  expect_no_secret_logged({"tsec", "secret"});
}

// Two uploads to one destination are both tracked, and a single cancel by destination path drops
// both, so each start is matched by a stop.
TEST_F(DBRestClientUploadTest, SecondUploadToOneDestinationKeepsBothTracked) {
  const std::string source = write_file("r.cv3", "data");
  fake_.on("POST", "/1/files_put/sandbox/r.cv3",
           [this](const httplib::Request&, httplib::Response& response) {
             // The route blocks the server's handler until release(), so both requests are still
             // in flight when the cancel runs.
             fake_.stall();
             response.set_content("{}", "application/json");
           });
  RefPtr<DBRestClient> client = make_client();
  client->uploadFile("r.cv3", "/", std::nullopt, source);
  client->uploadFile("r.cv3", "/", std::nullopt, source);
  EXPECT_EQ(client->requestCount(), 2u);
  // Cancelling is keyed by the destination path "/r.cv3", not by the source file.
  client->cancelFileUpload("/r.cv3");
  EXPECT_EQ(client->requestCount(), 0u);
  EXPECT_EQ(network_.started, 2);
  EXPECT_EQ(network_.stopped, 2);
  // Once released, the fake answers both requests; running the loop afterwards must deliver no
  // callback for them, so ended() stays false.
  fake_.release();
  loop_.run_until_idle();
  EXPECT_FALSE(ended());
}

TEST_F(DBRestClientUploadTest, ClientWithoutUserSignsWithConsumerCredentialsOnly) {
  RefPtr<DBSession> unlinked =
      DBSession::create("appkey", "app&secret", kDBRootAppFolder, &defaults_);
  // After unlinkAll the session has no user, so the client built on it has no userId and signs
  // without a token.
  unlinked->unlinkAll();
  const std::string source = write_file("r.cv3", "x");
  fake_.on("POST", "/1/files_put/sandbox/r.cv3",
           [](const httplib::Request&, httplib::Response& response) {
             response.set_content("{}", "application/json");
           });
  RefPtr<DBRestClient> client = DBRestClient::initWithSession(unlinked.get(), context_);
  client->setDelegate(&delegate_);
  EXPECT_FALSE(client->userId());
  // The three-argument form adds no overwrite parameter, which the check at the end of this test
  // relies on.
  client->uploadFile("r.cv3", "/", source);
  ASSERT_TRUE(spin([&] { return ended(); }));
  ASSERT_EQ(fake_.request_count(), 1u);
  const std::string query = fake_.requests()[0].query;
  EXPECT_EQ(query.find("oauth_token"), std::string::npos) << query;
  EXPECT_EQ(query.find("overwrite"), std::string::npos) << query;
  // With no token secret the key is "app%26secret&", and escaping it again gives
  // "app%2526secret%26" with nothing after it.
  EXPECT_NE(query.find("&oauth_signature=app%2526secret%26"), std::string::npos) << query;
}

// Every way an upload can fail ends in the failure callback with the
// expected error, the stop notice balanced and the request forgotten.
TEST_F(DBRestClientUploadTest, FailuresTable) {
  const std::string path = "/1/files_put/sandbox/r.cv3";
  // One row per failure: how to script the fake, the expected error domain and code, how many
  // requests the fake should record, and the optional "error" text in userInfo.
  struct Row {
    const char* name;
    // Scripts the fake; returns false when the row needs no request at all.
    std::function<void(cloud_test::FakeService&)> route;
    std::string domain;
    int code;
    size_t sent;
    const char* message;  // the "error" the user info carries, if any
  };
  // Builds a scripting function that answers with a fixed status and body; status and body are
  // captured by value so the route stays valid after this helper returns.
  auto reply = [path](int status, std::string body) {
    return [path, status, body](cloud_test::FakeService& fake) {
      fake.on("POST", path, [status, body](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, "application/json");
      });
    };
  };
  // In the client's own error domain an HTTP error keeps its status as the code (401, 507), and a
  // 200 whose body is not a JSON object gives 1004. Transport failures map to URL-domain codes.
  const std::vector<Row> rows = {
      {"401", reply(401, R"({"error": "bad token"})"), DBErrorDomain, 401, 1, "bad token"},
      {"200 with an array", reply(200, "[1, 2]"), DBErrorDomain, 1004, 1, nullptr},
      {"200 with a bare value", reply(200, "\"text\""), DBErrorDomain, 1004, 1, nullptr},
      {"507", reply(507, R"({"error": "over quota"})"), DBErrorDomain, 507, 1, "over quota"},
      {"dropped mid-body",
       [path](cloud_test::FakeService& fake) {
         fake.on("POST", path, [](const httplib::Request&, httplib::Response& response) {
           // The provider declares 100 bytes but writes only 9 and then returns false, so the
           // connection closes mid-body and the client reports a lost connection.
           response.set_content_provider(100, "application/json",
                                         [](size_t, size_t, httplib::DataSink& sink) {
                                           sink.write("{\"path\": ", 9);
                                           return false;
                                         });
         });
       },
       platform::kURLErrorDomain, platform::kURLErrorNetworkConnectionLost, 1, nullptr},
      {"stalled",
       [path](cloud_test::FakeService& fake) {
         // The route blocks for up to the fake's five-second cap, but the one-second idle limit
         // set below makes the client time out first.
         fake.on("POST", path, [&fake](const httplib::Request&, httplib::Response& response) {
           fake.stall();
           response.set_content("{}", "application/json");
         });
       },
       platform::kURLErrorDomain, platform::kURLErrorTimedOut, 1, nullptr},
  };
  const std::string source = write_file("r.cv3", std::string(70000, 'r'));
  // Every row uses this transport; without the short idle limit the stalled row would wait for the
  // fake's own stall cap.
  use_transport({.ca_file = "", .max_idle_timeout = 1.0});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a fresh fake, so its routes and request count start empty; point_at sends the
    // client's requests to it.
    cloud_test::FakeService fake;
    row.route(fake);
    point_at(fake);
    // The fields ended() reads are shared across rows, so they are cleared before each upload.
    error_.reset();
    uploaded_.clear();
    session_delegate_.failures.clear();
    lines_.clear();
    RefPtr<DBRestClient> client = make_client();
    client->uploadFile("r.cv3", "/", std::nullopt, source);
    ASSERT_TRUE(spin([&] { return ended(); }));
    ASSERT_TRUE(error_);
    EXPECT_EQ(error_->domain, row.domain);
    EXPECT_EQ(error_->code, row.code);
    // userInfo carries both the source and destination paths whatever the failure.
    EXPECT_EQ(error_->userInfo.find("sourcePath")->as_string(), source);
    EXPECT_EQ(error_->userInfo.find("destinationPath")->as_string(), "/r.cv3");
    if (row.message) {
      EXPECT_EQ(error_->userInfo.find("error")->as_string(), row.message);
    }
    EXPECT_EQ(fake.request_count(), row.sent);
    EXPECT_EQ(client->requestCount(), 0u);
    EXPECT_EQ(network_.started, network_.stopped);
    // Only a 401 in the client's domain reaches the session's delegate.
    EXPECT_EQ(session_delegate_.failures,
              row.code == 401 ? std::vector<std::string>{"user1"} : std::vector<std::string>{});
    // The warning names the path, never the query with its signature.
    ASSERT_FALSE(lines_.empty());
    // For the 401 row the warning must contain "error making request to /1/files_put/sandbox/r.cv3
    // - (401)"; the "?" check below confirms the query was never logged.
    EXPECT_NE(lines_.back().find("[WARNING] DropboxSDK: error making request to " + path + " - (" +
                                 std::to_string(row.code) + ")"),
              std::string::npos)
        << lines_.back();
    expect_no_secret_logged({"oauth", "?"});
    // Both references are released so the client is gone before this row's fake is destroyed at
    // the end of the iteration.
    client = nullptr;
    client_ = nullptr;
  }
}

TEST_F(DBRestClientUploadTest, ClosedPortCannotConnect) {
  std::string host;
  {
    // The fake is destroyed at the end of this block, closing its port, so the host left behind
    // has nothing listening and the connect fails.
    cloud_test::FakeService closed;
    host = closed.host();
  }
  context_.endpoints.apiContentHost = host;
  RefPtr<DBRestClient> client = make_client();
  client->uploadFile("r.cv3", "/", std::nullopt, write_file("r.cv3", "x"));
  ASSERT_TRUE(spin([&] { return ended(); }));
  ASSERT_TRUE(error_);
  EXPECT_EQ(error_->domain, platform::kURLErrorDomain);
  EXPECT_EQ(error_->code, platform::kURLErrorCannotConnectToHost);
  EXPECT_EQ(client->requestCount(), 0u);
}

// Cancelling while callbacks are queued must suppress them all and stop the network exactly once.
TEST_F(DBRestClientUploadTest, CancelCallsNothingBackAndStopsOnce) {
  const std::string source = write_file("r.cv3", std::string(1 << 20, 'c'));
  fake_.on("POST", "/1/files_put/sandbox/r.cv3",
           [this](const httplib::Request&, httplib::Response& response) {
             fake_.stall();
             response.set_content("{}", "application/json");
           });
  RefPtr<DBRestClient> client = make_client();
  client->uploadFile("r.cv3", "/", std::nullopt, source);
  // Let events pile up on the loop, then cancel before they are run.
  ASSERT_TRUE(cloud_test::spin_until(loop_, [&] { return fake_.request_count() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  client->cancelFileUpload("/r.cv3");
  EXPECT_EQ(client->requestCount(), 0u);
  // Stop is counted at cancel time; the counts are checked again below to show the queued events
  // stop nothing more.
  EXPECT_EQ(network_.stopped, 1);
  fake_.release();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  loop_.run_until_idle();
  EXPECT_FALSE(ended());
  // Progress delivered while spinning, before the cancel, may be present, but no value above 1.0
  // may appear.
  EXPECT_TRUE(progress_.empty() || progress_.back() <= 1.0);
  EXPECT_EQ(network_.started, 1);
  EXPECT_EQ(network_.stopped, 1);
}

TEST_F(DBRestClientUploadTest, RejectedSourcesSendNothing) {
  struct Row {
    const char* name;
    std::string source;
    int code;
    const char* warning;
  };
  // A directory is rejected as a source, with its own code and warning.
  std::filesystem::create_directory(temp_.path() / "folder");
  const std::vector<Row> rows = {
      {"missing", (temp_.path() / "missing.cv3").string(), 1001, "File does not exist"},
      {"folder", (temp_.path() / "folder").string(), 1003, "Unable to upload folders"},
  };
  RefPtr<DBRestClient> client = make_client();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    error_.reset();
    client->uploadFile("r.cv3", "/", std::nullopt, row.source);
    // The failure callback fires inside uploadFile itself, before the loop has run.
    ASSERT_TRUE(error_);  // at once, before the loop runs
    EXPECT_EQ(error_->domain, DBErrorDomain);
    EXPECT_EQ(error_->code, row.code);
    EXPECT_EQ(error_->userInfo.find("sourcePath")->as_string(), row.source);
    EXPECT_EQ(client->requestCount(), 0u);
    // Everything before "[WARNING]" is skipped, and the rest must be the exact warning followed by
    // the source path in parentheses.
    EXPECT_EQ(lines_.back().substr(lines_.back().find("[WARNING]")),
              std::string("[WARNING] DropboxSDK: ") + row.warning + " (" + row.source + ")");
  }
  loop_.run_until_idle();
  EXPECT_EQ(fake_.request_count(), 0u);
  EXPECT_EQ(network_.started, 0);
}

// Signing for a user who was unlinked dereferenced a missing credential
// store; it answers nothing, with a warning, as the other unlinked roads do.
TEST_F(DBRestClientUploadTest, UnlinkedUserGetsAnEmptySignature) {
  RefPtr<DBRestClient> client = make_client();
  const std::vector<MPURLRequestParameter> params = {MPURLRequestParameter("upload_id", "u1")};
  const std::string url = "http://" + fake_.host() + "/1/commit_chunked_upload/sandbox/r.cv3";
  // While the user is linked the signature is not empty.
  EXPECT_NE(client->signatureForParams(params, url), "");
  session_->unlinkUserId("user1");
  lines_.clear();
  // After unlinking, signing gives an empty string and logs exactly one warning line.
  EXPECT_EQ(client->signatureForParams(params, url), "");
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NE(
      lines_[0].find("[WARNING] DropboxSDK: the client's user is not linked; nothing was signed"),
      std::string::npos)
      << lines_[0];
}

TEST_F(DBRestClientUploadTest, UnlinkedUserFailsLocallyWith401) {
  RefPtr<DBRestClient> client = make_client();
  session_->unlinkUserId("user1");
  // An unlinked user's upload fails inside the call with 401 in the client's domain; nothing is
  // sent and the network is never started.
  client->uploadFile("r.cv3", "/", std::nullopt, write_file("r.cv3", "x"));
  ASSERT_TRUE(error_);
  EXPECT_EQ(error_->domain, DBErrorDomain);
  EXPECT_EQ(error_->code, 401);
  loop_.run_until_idle();
  EXPECT_EQ(fake_.request_count(), 0u);
  EXPECT_EQ(network_.started, 0);
  EXPECT_EQ(client->requestCount(), 0u);
}

}  // namespace
}  // namespace cloud
