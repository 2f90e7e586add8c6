/*
 * Drives DBRequest against a local fake HTTP service and the event loop from the network test
 * base. It covers error replies, typed JSON parsing, downloads to a file, the in-memory size cap,
 * plain HTTP limited to loopback hosts, and certificate checks over TLS. get() builds a request
 * whose URL carries an oauth_signature query parameter, attaches the path as user info, and
 * optionally sets a result file. run() spins the loop until the completion callback has fired.
 * completions_ is shared by every request in a test and is reset before each new one.
 */
#include "cloud/db_request.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "network_fixture.h"

namespace cloud {
namespace {

class DBRequestTest : public cloud_test::NetworkTestBase {
 protected:
  RefPtr<DBRequest> get(const std::string& path, const std::string& destination = "") {
    URLRequest request;
    // The signature value "hidden" lets the tests search the log for any leak of the query.
    request.url = "http://" + fake_.host() + path + "?oauth_signature=hidden";
    JsonObject info;
    info.set("path", JsonValue(path));
    RefPtr<DBRequest> made = DBRequest::initWithURLRequest(
        request, [this](DBRequest*) { ++completions_; }, context_);
    made->setUserInfo(info);
    if (!destination.empty())
      made->setResultFilename(destination);
    return made;
  }

  bool run(const RefPtr<DBRequest>& request) {
    (void)request;
    // The request argument is unused: completion is seen through the shared counter, and the
    // result of spin is returned for the caller to assert.
    return spin([&] { return completions_ > 0; });
  }

  int completions_ = 0;
};

TEST_F(DBRequestTest, ErrorRepliesCarryTheirStatusAndJsonEntries) {
  struct Row {
    int status;
    std::string body;
    const char* error;  // "error" entry expected, or null
    bool warned;
  };
  // A JSON body adds its entries to the error's user info beside the request's path. A 304 has no
  // body and logs no warning, and an HTML body adds nothing to the user info but is still warned
  // about.
  const std::vector<Row> rows = {
      {404, R"({"error": "Path not found", "extra": 7})", "Path not found", true},
      {304, "", nullptr, false},
      {500, "<html>oops</html>", nullptr, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status);
    fake_.on("GET", "/r" + std::to_string(row.status),
             [row](const httplib::Request&, httplib::Response& response) {
               response.status = row.status;
               if (!row.body.empty())
                 response.set_content(row.body, "text/plain");
             });
    completions_ = 0;
    lines_.clear();
    RefPtr<DBRequest> request = get("/r" + std::to_string(row.status));
    ASSERT_TRUE(run(request));
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->domain, DBErrorDomain);
    EXPECT_EQ(request->error()->code, row.status);
    const JsonObject& info = request->error()->userInfo;
    EXPECT_EQ(info.find("path")->as_string(), "/r" + std::to_string(row.status));
    if (row.error) {
      EXPECT_EQ(info.find("error")->as_string(), row.error);
      // Three entries: the request's own "path" plus the body's "error" and "extra".
      EXPECT_EQ(info.size(), 3u);
    } else {
      EXPECT_EQ(info.size(), 1u);  // just the request's own user info
    }
    bool warning = false;
    for (const std::string& line : lines_) {
      if (line.find("[WARNING] DropboxSDK: error making request") == std::string::npos)
        continue;
      warning = true;
      // The warning names the path and status, then the JSON error text or else the error domain;
      // the query with the signature is left out.
      const std::string expected = "to /r" + std::to_string(row.status) + " - (" +
                                   std::to_string(row.status) + ") " +
                                   (row.error ? row.error : "Error Domain=dropbox.com");
      EXPECT_NE(line.find(expected), std::string::npos) << line;
      EXPECT_EQ(line.find("hidden"), std::string::npos) << line;
    }
    EXPECT_EQ(warning, row.warned);
  }
  EXPECT_EQ(network_.started, 3);
  EXPECT_EQ(network_.stopped, 3);
}

TEST_F(DBRequestTest, ParseResponseAsTypeRecordsTheWrongKind) {
  fake_.on("GET", "/list", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("[1]", "application/json");
  });
  RefPtr<DBRequest> request = get("/list");
  ASSERT_TRUE(run(request));
  EXPECT_FALSE(request->error());
  EXPECT_TRUE(request->parseResponseAsType(JsonValue::Kind::kArray));
  EXPECT_FALSE(request->parseResponseAsType(JsonValue::Kind::kObject));
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->code, 1004);
  // Once an error is set nothing more is parsed.
  EXPECT_FALSE(request->parseResponseAsType(JsonValue::Kind::kArray));
}

TEST_F(DBRequestTest, DownloadReplacesTheFileOnlyWhenComplete) {
  const std::string destination = write_file("d.bin", "old contents");
  const std::string good(200000, 'g');
  // A chunked reply has no Content-Length; the metadata header's size is
  // then the body size to check against.
  auto chunked = [](std::string body, int64_t claimed) {
    return [body, claimed](const httplib::Request&, httplib::Response& response) {
      response.set_header("X-Dropbox-Metadata", "{\"bytes\": " + std::to_string(claimed) + "}");
      response.set_chunked_content_provider(
          "application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
            if (offset < body.size()) {
              // Sends at most 65536 bytes per call; the provider is called again at the new offset
              // until it calls done.
              sink.write(body.data() + offset, std::min<size_t>(65536, body.size() - offset));
            } else {
              sink.done();
            }
            return true;
          });
    };
  };
  // Claims 5000 bytes but sends 1000, so the size check against the header fails with code 1000.
  fake_.on("GET", "/short", chunked(std::string(1000, 's'), 5000));
  fake_.on("GET", "/good", chunked(good, static_cast<int64_t>(good.size())));

  RefPtr<DBRequest> mismatch = get("/short", destination);
  ASSERT_TRUE(run(mismatch));
  ASSERT_TRUE(mismatch->error());
  EXPECT_EQ(mismatch->error()->code, 1000);
  // The failed download leaves the existing file untouched.
  EXPECT_EQ(read_file(destination), "old contents");

  completions_ = 0;
  std::vector<double> progress;
  RefPtr<DBRequest> download = get("/good", destination);
  download->setDownloadProgressSelector(
      [&](DBRequest* r) { progress.push_back(r->downloadProgress()); });
  ASSERT_TRUE(run(download));
  EXPECT_FALSE(download->error());
  EXPECT_EQ(read_file(destination), good);
  // With a result file the body is written there, not kept in memory.
  EXPECT_TRUE(download->resultData().empty());
  ASSERT_FALSE(progress.empty());
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
  EXPECT_EQ(download->xDropboxMetadataJSON()->get_number("bytes")->to_int64(), 200000);

  // No temporary file is left beside the destination.
  size_t files = 0;
  // Only d.bin should remain in the temporary folder.
  for (const auto& entry : std::filesystem::directory_iterator(temp_.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(DBRequestTest, UncreatableTemporaryFileFailsAtOnce) {
  fake_.on("GET", "/file", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("data", "application/octet-stream");
  });
  // The parent folder does not exist, so the temporary file beside the destination cannot be
  // created and the request fails when its first data arrives.
  RefPtr<DBRequest> request = get("/file", (temp_.path() / "no-such-folder" / "f").string());
  ASSERT_TRUE(run(request));
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->domain, DBErrorDomain);
  EXPECT_EQ(request->error()->code, 1002);
  EXPECT_EQ(network_.stopped, 1);
  EXPECT_NE(lines_.front().find("[ERROR] DBRequest#connection:didReceiveData: Error creating "
                                "temp file: (2) No such file or directory"),
            std::string::npos)
      << lines_.front();
}

TEST_F(DBRequestTest, InMemoryBodyIsCapped) {
  // Lowers the cap to 1000 bytes for this test; 0 restores the default, and this is done before
  // any assertion so a failure cannot carry the cap into later tests.
  cloud_internal::set_max_result_data_size_for_testing(1000);
  fake_.on("GET", "/big", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(5000, 'b'), "application/json");
  });
  RefPtr<DBRequest> request = get("/big");
  const bool ended = run(request);
  cloud_internal::set_max_result_data_size_for_testing(0);
  ASSERT_TRUE(ended);
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->domain, platform::kURLErrorDomain);
  EXPECT_EQ(request->error()->code, platform::kURLErrorDataLengthExceedsMaximum);
  EXPECT_LE(request->resultData().size(), 1000u);
  // Draining the loop after the abort shows that the completion still fired only once.
  loop_.run_until_idle();
  EXPECT_EQ(completions_, 1);
  EXPECT_EQ(network_.stopped, 1);
}

TEST_F(DBRequestTest, PlainHttpOnlyToLoopbackHosts) {
  URLRequest request;
  // A non-loopback address over plain http is refused with a secure-connection error.
  request.url = "http://192.0.2.1/1/metadata";
  RefPtr<DBRequest> made = DBRequest::initWithURLRequest(
      request, [this](DBRequest*) { ++completions_; }, context_);
  ASSERT_TRUE(run(made));
  EXPECT_EQ(made->error()->domain, platform::kURLErrorDomain);
  EXPECT_EQ(made->error()->code, platform::kURLErrorSecureConnectionRequired);
  EXPECT_TRUE(platform::HttpTransport::is_loopback_url("http://127.0.0.1:80/x"));
  EXPECT_TRUE(platform::HttpTransport::is_loopback_url("http://localhost/x"));
  EXPECT_TRUE(platform::HttpTransport::is_loopback_url("http://[::1]:8/x"));
  EXPECT_FALSE(platform::HttpTransport::is_loopback_url("http://127.0.0.1.example.com/x"));
  EXPECT_FALSE(platform::HttpTransport::is_loopback_url("http://10.0.0.1/x"));
}

// TLS against fakes whose certificates a CA made here by openssl signed.
class DBRequestTlsTest : public DBRequestTest {
 protected:
  RefPtr<DBRequest> get_tls(const std::string& cert, const std::string& key) {
    // Each call replaces the TLS service, so every row gets a fresh server with its own
    // certificate and request count.
    tls_ = std::make_unique<cloud_test::FakeService>(cert, key);
    tls_->on("GET", "/hello", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("{\"ok\": true}", "application/json");
    });
    // Trusts the certificate file of the test CA.
    use_transport({.ca_file = certificates_.ca_file(), .max_idle_timeout = 0});
    URLRequest request;
    request.url = "https://" + tls_->host() + "/hello";
    completions_ = 0;
    return DBRequest::initWithURLRequest(
        request, [this](DBRequest*) { ++completions_; }, context_);
  }

  test::TestCertificates certificates_;
  std::unique_ptr<cloud_test::FakeService> tls_;
};

TEST_F(DBRequestTlsTest, TrustedPassesUntrustedIsRefused) {
  ASSERT_TRUE(certificates_.ok());
  RefPtr<DBRequest> trusted = get_tls(certificates_.server_cert(), certificates_.server_key());
  ASSERT_TRUE(run(trusted));
  EXPECT_FALSE(trusted->error());
  EXPECT_EQ(trusted->resultString(), "{\"ok\": true}");

  struct Row {
    const char* name;
    std::string cert;
    std::string key;
  };
  const std::vector<Row> rows = {
      {"unknown authority", certificates_.untrusted_cert(), certificates_.untrusted_key()},
      {"another host's name", certificates_.wrong_host_cert(), certificates_.wrong_host_key()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RefPtr<DBRequest> refused = get_tls(row.cert, row.key);
    ASSERT_TRUE(run(refused));
    ASSERT_TRUE(refused->error());
    EXPECT_EQ(refused->error()->domain, platform::kURLErrorDomain);
    EXPECT_EQ(refused->error()->code, platform::kURLErrorServerCertificateUntrusted);
    // The handshake is refused, so the handler never sees a request.
    EXPECT_EQ(tls_->request_count(), 0u);
  }
}

}  // namespace
}  // namespace cloud
