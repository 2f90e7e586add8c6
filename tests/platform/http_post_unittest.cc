#include "platform/http_post.h"

#include <atomic>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "platform/http_transport.h"
#include "support/loopback_server.h"

namespace {

using platform::HttpFailure;
using platform::HttpPostReply;
using platform::HttpPostRequest;

HttpPostRequest request_to(const std::string& url) {
  HttpPostRequest request;
  request.url = url;
  request.content_type = "application/octet-stream";
  request.connect_timeout_seconds = 5;
  request.stall_timeout_seconds = 5;
  return request;
}

TEST(HttpPostTest, KnowsLoopbackHosts) {
  const struct {
    const char* host;
    bool loopback;
  } kCases[] = {
      {"127.0.0.1", true},
      {"127.1.2.3", true},
      {"localhost", true},
      {"LocalHost", true},
      {"::1", true},
      {"[::1]", true},
      {"128.0.0.1", false},
      {"127.0.0.256", false},
      {"127.0.0", false},
      {"127.0.0.1.", false},
      {"127.0.0.1.5", false},
      {"0127.0.0.1", false},
      {"127.0.0.1x", false},
      {"localhost.example", false},
      {"[::2]", false},
      {"", false},
      {"browser.corvalane.com", false},
      // Text that only begins like a loopback address names some other host.
      {"127.evil.com", false},
      {"127.", false},
      {"1270.0.0.1", false},
      {"127.1", false},
      {"localhost.", false},
      {"[::1", false},
      {"::1]", false},
      {"127.255.255.255", true},
      // The wildcards are every address of the machine, not only its own.
      {"0.0.0.0", false},
      {"::", false},
      {"[::]", false},
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(platform::is_loopback_host(row.host), row.loopback) << row.host;
  }
}

// Every failure class comes from the transport's code, in one table.
TEST(HttpPostTest, ClassifiesTheTransportsFailures) {
  const struct {
    int code;
    HttpFailure failure;
  } kCases[] = {
      {0, HttpFailure::kNone},
      {platform::kURLErrorBadURL, HttpFailure::kBadUrl},
      {platform::kURLErrorUnsupportedURL, HttpFailure::kBadUrl},
      {platform::kURLErrorSecureConnectionRequired, HttpFailure::kBadUrl},
      {platform::kURLErrorCannotFindHost, HttpFailure::kNoNetwork},
      {platform::kURLErrorNotConnectedToInternet, HttpFailure::kNoNetwork},
      {platform::kURLErrorCannotConnectToHost, HttpFailure::kRefused},
      {platform::kURLErrorSecureConnectionFailed, HttpFailure::kTls},
      {platform::kURLErrorServerCertificateUntrusted, HttpFailure::kTls},
      {platform::kURLErrorTimedOut, HttpFailure::kTimedOut},
      {platform::kURLErrorDataLengthExceedsMaximum, HttpFailure::kTooLarge},
      {platform::kURLErrorNetworkConnectionLost, HttpFailure::kConnectionLost},
      {platform::kURLErrorBadServerResponse, HttpFailure::kOther},
      {platform::kURLErrorCannotOpenFile, HttpFailure::kOther},
      {platform::kURLErrorUnknown, HttpFailure::kOther},
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(platform::http_failure_for(row.code), row.failure) << row.code;
  }
}

TEST(HttpPostTest, RefusesPlainHttpToOtherMachinesAndOtherSchemes) {
  // Refused before any connection is tried: 192.0.2.1 is a documentation
  // address that nothing answers.
  for (const char* url : {"http://192.0.2.1/upload.json", "http://localhost.example/x",
                          "ftp://127.0.0.1/x", "file:///etc/passwd", "not a url"}) {
    const HttpPostReply reply = platform::http_post(request_to(url));
    EXPECT_EQ(reply.failure, HttpFailure::kBadUrl) << url << ": " << reply.error;
    EXPECT_FALSE(reply.error.empty()) << url;
  }
}

TEST(HttpPostTest, PostsTheBodyAsGivenAndHandsBackAnyStatus) {
  test::LoopbackServer server;
  std::atomic<int> requests{0};
  std::string received_body, received_type, expect_header;
  server.server().Post("/in", [&](const httplib::Request& request, httplib::Response& response) {
    ++requests;
    received_body = request.body;
    received_type = request.get_header_value("Content-Type");
    expect_header = request.get_header_value("Expect");
    response.status = 418;
    response.set_content("short and stout", "text/plain");
  });
  ASSERT_TRUE(server.start());

  HttpPostRequest request = request_to(server.url() + "/in");
  request.content_type = "application/x-corvalane-test; v=1";
  request.body = std::string("a\0b\r\n", 5) + std::string(5000, 'z');
  const HttpPostReply reply = platform::http_post(request);
  ASSERT_EQ(reply.failure, HttpFailure::kNone) << reply.error;
  EXPECT_EQ(reply.status, 418);
  EXPECT_EQ(reply.body, "short and stout");
  EXPECT_EQ(received_body, request.body);
  EXPECT_EQ(received_type, "application/x-corvalane-test; v=1");
  EXPECT_EQ(expect_header, "");
  EXPECT_EQ(requests.load(), 1);
}

TEST(HttpPostTest, DoesNotFollowRedirects) {
  test::LoopbackServer server;
  std::atomic<int> redirected{0};
  server.server().Post("/from", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("/to", 302);
    response.set_content("{\"moved\":true}", "application/json");
  });
  server.server().Post("/to", [&](const httplib::Request&, httplib::Response&) { ++redirected; });
  server.server().Get("/to", [&](const httplib::Request&, httplib::Response&) { ++redirected; });
  ASSERT_TRUE(server.start());

  const HttpPostReply reply = platform::http_post(request_to(server.url() + "/from"));
  ASSERT_EQ(reply.failure, HttpFailure::kNone) << reply.error;
  EXPECT_EQ(reply.status, 302);
  EXPECT_EQ(reply.body, "{\"moved\":true}");
  EXPECT_EQ(redirected.load(), 0);
}

TEST(HttpPostTest, RefusesRepliesOverTheCap) {
  test::LoopbackServer server;
  // One reply says its length up front, the other streams in chunks.
  server.server().Post("/sized", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(4096, 'x'), "text/plain");
  });
  server.server().Post("/chunked", [](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      if (offset >= 4096) {
        sink.done();
        return true;
      }
      const std::string chunk(512, 'x');
      return sink.write(chunk.data(), chunk.size());
    });
  });
  ASSERT_TRUE(server.start());
  for (const char* path : {"/sized", "/chunked"}) {
    HttpPostRequest request = request_to(server.url() + path);
    request.max_reply_bytes = 1000;
    const HttpPostReply reply = platform::http_post(request);
    EXPECT_EQ(reply.failure, HttpFailure::kTooLarge) << path << ": " << reply.error;
    EXPECT_NE(reply.error.find("larger than 1000 bytes"), std::string::npos) << reply.error;
    request.max_reply_bytes = 4096;
    EXPECT_EQ(platform::http_post(request).failure, HttpFailure::kNone) << path;
  }
}

TEST(HttpPostTest, SaysWhenNothingListens) {
  int port = 0;
  {
    test::LoopbackServer closed;
    ASSERT_TRUE(closed.start());
    port = closed.port();
  }
  const HttpPostReply reply =
      platform::http_post(request_to("http://127.0.0.1:" + std::to_string(port) + "/"));
  EXPECT_EQ(reply.failure, HttpFailure::kRefused) << reply.error;
  EXPECT_NE(reply.error.find("connection refused"), std::string::npos) << reply.error;
}

TEST(HttpPostTest, GivesUpOnAStalledOrBrokenReply) {
  test::LoopbackServer server;
  test::Gate gate;
  server.server().Post("/stall", [&](const httplib::Request&, httplib::Response& response) {
    gate.wait_up_to(std::chrono::seconds(20));
    response.set_content("{}", "application/json");
  });
  // Promises 100 bytes, sends 7, then drops the connection.
  server.server().Post("/cut", [](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(100, "application/json",
                                  [](size_t, size_t, httplib::DataSink& sink) {
                                    sink.write("{\"id\":1", 7);
                                    return false;
                                  });
  });
  ASSERT_TRUE(server.start());

  HttpPostRequest stalled = request_to(server.url() + "/stall");
  stalled.stall_timeout_seconds = 1;
  const HttpPostReply stall_reply = platform::http_post(stalled);
  gate.open();
  EXPECT_EQ(stall_reply.failure, HttpFailure::kTimedOut) << stall_reply.error;
  EXPECT_NE(stall_reply.error.find("timed out"), std::string::npos) << stall_reply.error;

  const HttpPostReply cut_reply = platform::http_post(request_to(server.url() + "/cut"));
  EXPECT_EQ(cut_reply.failure, HttpFailure::kConnectionLost) << cut_reply.error;
  EXPECT_NE(cut_reply.error.find("closed the connection"), std::string::npos) << cut_reply.error;
}

// The server's certificate must chain to a trusted authority and name the
// host that was asked for; neither check can be turned off.
TEST(HttpPostTest, VerifiesTheServersCertificateAndName) {
  const test::TestCertificates certificates;
  ASSERT_TRUE(certificates.ok()) << "openssl could not make the test certificates";
  const struct {
    const char* name;
    std::string cert;
    std::string key;
    HttpFailure failure;
  } kCases[] = {
      {"trusted", certificates.server_cert(), certificates.server_key(), HttpFailure::kNone},
      {"unknown authority", certificates.untrusted_cert(), certificates.untrusted_key(),
       HttpFailure::kTls},
      {"other host name", certificates.wrong_host_cert(), certificates.wrong_host_key(),
       HttpFailure::kTls},
  };
  for (const auto& row : kCases) {
    test::LoopbackServer server(row.cert, row.key);
    std::atomic<int> requests{0};
    server.server().Post("/x", [&](const httplib::Request&, httplib::Response& response) {
      ++requests;
      response.set_content("ok", "text/plain");
    });
    ASSERT_TRUE(server.start()) << row.name;
    HttpPostRequest request = request_to(server.url() + "/x");
    request.ca_file = certificates.ca_file();
    const HttpPostReply reply = platform::http_post(request);
    EXPECT_EQ(reply.failure, row.failure) << row.name << ": " << reply.error;
    EXPECT_EQ(requests.load(), row.failure == HttpFailure::kNone ? 1 : 0) << row.name;
    if (row.failure == HttpFailure::kTls) {
      EXPECT_NE(reply.error.find("TLS"), std::string::npos) << reply.error;
    } else {
      EXPECT_EQ(reply.body, "ok");
    }
  }
}

}  // namespace
