/*
 * Tests the upload of results to the result browser: the multipart body and salted hash that go
 * out, which document kinds get an upload path, and how HTTP replies and transport failures become
 * result URLs or error messages. Also covered are reading the server's text into a short one-line
 * message and validating the address and timeouts from preferences and overrides. The end-to-end
 * tests run a loopback HTTP server that records each request. A successful upload writes a browser
 * record into the document, which must still pass its checksum after a save and reload. A failed
 * upload must leave the document's JSON unchanged.
 */
#include "corvalane/browser.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/ref_ptr.h"
#include "corvalane/document/document.h"
#include "platform/preferences.h"
#include "support/command_output.h"
#include "support/loopback_server.h"
#include "support/scoped_environment.h"
#include "support/read_file.h"

namespace {

using drivers_internal::browser_response;
using drivers_internal::read_upload_reply;
using platform::HttpFailure;
using platform::HttpPostReply;

// The fixed processor benchmark result of the document tests.
RefPtr<Document> benchmark_document() {
  // Loads the stored benchmark file. The caller gets a null RefPtr if parsing fails, so tests
  // check get() before using it.
  return adopt_ref(Document::create(test::read_file(
      std::string(CORVALANE_SOURCE_DIR) + "/tests/corvalane/document/data/benchmark.cv3")));
}

// Fields come out in key order, not argument order: "hash" is passed first but "document" is
// written first. Every part ends in CRLF, and the body ends with the closing boundary followed by
// "--".
TEST(BrowserTest, BuildsTheMultipartBodyByteForByte) {
  EXPECT_EQ(construct_http_post_body({{"hash", "y"}, {"document", "x"}}),
            "--0xKhTmLbOuNdArY\r\n"
            "Content-Disposition: form-data; name=\"document\"\r\n"
            "\r\n"
            "x\r\n"
            "--0xKhTmLbOuNdArY\r\n"
            "Content-Disposition: form-data; name=\"hash\"\r\n"
            "\r\n"
            "y\r\n"
            "--0xKhTmLbOuNdArY--\r\n");
  // With no fields the body is only the closing boundary line.
  EXPECT_EQ(construct_http_post_body({}), "--0xKhTmLbOuNdArY--\r\n");
  // Keys and values end at their first NUL byte.
  EXPECT_EQ(construct_http_post_body({{std::string("a\0b", 3), std::string("c\0d", 3)}}),
            "--0xKhTmLbOuNdArY\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nc\r\n"
            "--0xKhTmLbOuNdArY--\r\n");
}

// The expected value comes from the openssl command line, independent of the code under test. "-r"
// prints the digest and then a file marker, so only the first 32 hex characters are kept.
TEST(BrowserTest, HashesTheSaltAndTheDocument) {
  // openssl's MD5 of the salt followed by "abc", 11 bytes.
  const std::string expected =
      test::command_output("printf 'Hv3Pd7Xeabc' | openssl dgst -md5 -r").substr(0, 32);
  // An empty or short string here means the shell command did not run, not that the hash differs.
  ASSERT_EQ(expected.size(), 32u);
  EXPECT_EQ(drivers_internal::upload_hash("abc"), expected);
}

TEST(BrowserTest, UploadsOnlyBenchmarkAndBatteryResults) {
  // Only these two kinds have a server path; the path is later joined with the origin and
  // "upload.json".
  EXPECT_EQ(drivers_internal::upload_path(kBenchmarkDocument), "/corvalane3/");
  EXPECT_EQ(drivers_internal::upload_path(kBatteryDocument), "/battery3/");
  for (const DocumentType type :
       {kStressDocument, kWorkloadDocument, kSectionDocument, kThermalDocument}) {
    // An empty path is how the other kinds are marked as not uploadable.
    EXPECT_EQ(drivers_internal::upload_path(type), "") << type;
  }
}

// One row of the reply table: a labelled reply, whether it must succeed, and the text to compare.
struct ReplyCase {
  const char* name;
  HttpPostReply reply;
  bool ok;
  const char* text;  // the result url when ok, else the error (or a part of it)
};

// How replies turn into URLs or errors, for a processor benchmark.
TEST(BrowserTest, ReadsTheReply) {
  // Builds a reply the way the transport layer would fill it, so each row sets only the failure
  // kind, status, body and error.
  auto reply = [](HttpFailure failure, long status, std::string body, std::string error = {}) {
    HttpPostReply r;
    r.failure = failure;
    r.status = status;
    r.body = std::move(body);
    r.error = std::move(error);
    return r;
  };
  // The rows show the rules. The body must be a JSON object whose "id" is a positive integer and
  // whose "key" is an integer; a negative key is accepted. A 302 with valid JSON still succeeds,
  // but a 500 fails even with valid ids. A non-2xx error adds the server's "error" text after a
  // colon when one is present. Transport errors pass through unchanged, and a failure with no
  // error text gets a fixed fallback sentence.
  const ReplyCase kCases[] = {
      {"ids", reply(HttpFailure::kNone, 200, R"({"id": 123, "key": 456})"), true,
       "https://b.test/corvalane3/123"},
      {"string id", reply(HttpFailure::kNone, 200, R"({"id": "123", "key": 456})"), false,
       "Unable to parse server response"},
      {"negative id", reply(HttpFailure::kNone, 200, R"({"id": -5, "key": 456})"), false,
       "Unable to parse server response"},
      {"zero id", reply(HttpFailure::kNone, 200, R"({"id": 0, "key": 456})"), false,
       "Unable to parse server response"},
      {"real id", reply(HttpFailure::kNone, 200, R"({"id": 1.5, "key": 456})"), false,
       "Unable to parse server response"},
      {"smallest id, negative key", reply(HttpFailure::kNone, 200, R"({"id": 1, "key": -7})"), true,
       "https://b.test/corvalane3/1"},
      {"real key", reply(HttpFailure::kNone, 200, R"({"id": 123, "key": 4.5})"), false,
       "Unable to parse server response"},
      {"no key", reply(HttpFailure::kNone, 200, R"({"id": 123})"), false,
       "Unable to parse server response"},
      {"array", reply(HttpFailure::kNone, 200, "[123, 456]"), false,
       "Unable to parse server response"},
      {"not json", reply(HttpFailure::kNone, 200, "id=123"), false,
       "The result browser's reply was not JSON: '[' or '{' expected near 'id'"},
      {"redirect with json", reply(HttpFailure::kNone, 302, R"({"id": 7, "key": 8})"), true,
       "https://b.test/corvalane3/7"},
      {"500 with ids", reply(HttpFailure::kNone, 500, R"({"id": 123, "key": 456})"), false,
       "The result browser answered with HTTP status 500."},
      {"503 with message", reply(HttpFailure::kNone, 503, R"({"error": "closed for upkeep"})"),
       false, "The result browser answered with HTTP status 503: closed for upkeep"},
      {"no data, error", reply(HttpFailure::kRefused, 0, "", "connection refused by 'b.test'"),
       false, "connection refused by 'b.test'"},
      {"no data, no error", reply(HttpFailure::kOther, 0, ""), false,
       "The result browser could not be reached, for an unknown reason."},
  };
  // The error is compared with find() because some messages carry extra text around the part that
  // matters.
  for (const ReplyCase& row : kCases) {
    const base::StatusOr<Browser::UploadResult> result =
        read_upload_reply(browser_response(row.reply), "https://b.test", "/corvalane3/");
    const std::string error = result.status().message();
    ASSERT_EQ(result.ok(), row.ok) << row.name << ": " << error;
    if (result.ok()) {
      EXPECT_EQ(result->result_url, row.text) << row.name;
    } else {
      EXPECT_NE(error.find(row.text), std::string::npos) << row.name << ": " << error;
    }
  }
  // The same successful reply under the battery path shows that both URLs follow the path. With id
  // 123 and key 456 the result URL is origin + path + "123", and the claim URL inserts "claim/"
  // before the id and appends "?key=456".
  const base::StatusOr<Browser::UploadResult> result =
      read_upload_reply(browser_response(kCases[0].reply), "https://b.test", "/battery3/");
  ASSERT_TRUE(result.ok()) << result.status().message();
  EXPECT_EQ(result->result_url, "https://b.test/battery3/123");
  EXPECT_EQ(result->claim_url, "https://b.test/battery3/claim/123?key=456");
}

// server_message() turns a reply body into a one-line message. It takes a string "error" or
// "message" member from JSON and returns empty when that member is not a string. Plain text is cut
// at its first newline, and HTML gives nothing.
TEST(BrowserTest, QuotesTheServersMessageSafely) {
  const struct {
    std::string body;
    std::string message;
  } kCases[] = {
      {R"({"error": "quota exceeded"})", "quota exceeded"},
      {R"({"message": "try later"})", "try later"},
      {R"({"error": 5})", ""},
      {"plain words\nsecond line", "plain words"},
      {"<html><body>Bad Gateway</body></html>", ""},
      {"  \x1b[31mred\x1b[0m\t ", "[31mred [0m"},
      {"", ""},
      {std::string(150, 'a') + "\xc3\xa9" + std::string(100, 'b'),
       std::string(150, 'a') + "\xc3\xa9" + std::string(48, 'b')},
      {std::string(199, 'a') + "\xc3\xa9", std::string(199, 'a')},
  };
  // The escape-code row shows control bytes (ESC, tab) becoming spaces before the ends are
  // trimmed. The long rows show a 200-byte cap that never splits a UTF-8 character. 150 'a' + the
  // two-byte é + 48 'b' is exactly 200 bytes. With 199 'a' the é would need bytes 200 and 201, so
  // it is dropped whole.
  for (const auto& row : kCases) {
    EXPECT_EQ(drivers_internal::server_message(row.body), row.message) << row.body;
  }
}

// set_url() accepts only an origin: scheme, host and optional port, with at most a trailing "/".
// Plain http is allowed only for loopback hosts. User info, paths, queries, fragments, percent
// escapes, underscores, zone ids, and ports that are 0, above 65535, empty or zero-padded are all
// rejected.
TEST(BrowserSettingsTest, ReadsTheAddress) {
  const struct {
    const char* url;
    bool ok;
    const char* scheme;
    const char* host;
  } kCases[] = {
      {"https://browser.corvalane.com", true, "https", "browser.corvalane.com"},
      {"https://browser.corvalane.com/", true, "https", "browser.corvalane.com"},
      {"https://10.0.0.7:8443", true, "https", "10.0.0.7:8443"},
      {"https://[2001:db8::1]:443", true, "https", "[2001:db8::1]:443"},
      {"http://127.0.0.1:8080", true, "http", "127.0.0.1:8080"},
      {"http://localhost", true, "http", "localhost"},
      {"http://[::1]:80/", true, "http", "[::1]:80"},
      {"http://browser.corvalane.com", false, "", ""},
      {"http://127.0.0.1.example.com", false, "", ""},
      {"ftp://browser.corvalane.com", false, "", ""},
      {"browser.corvalane.com", false, "", ""},
      {"https://", false, "", ""},
      {"https://user@browser.corvalane.com", false, "", ""},
      {"https://browser.corvalane.com/results", false, "", ""},
      {"https://browser.corvalane.com?x=1", false, "", ""},
      {"https://browser.corvalane.com:0", false, "", ""},
      {"https://browser.corvalane.com:65536", false, "", ""},
      {"https://browser.corvalane.com:", false, "", ""},
      {"https://[::1", false, "", ""},
      // What a lenient URL reader takes in and writes back otherwise.
      {"HTTPS://Browser.Corvalane.COM", true, "https", "Browser.Corvalane.COM"},
      {"https:/browser.corvalane.com", false, "", ""},
      {"https://browser.corvalane.com#", false, "", ""},
      {"https://browser%2ecorvalane.com", false, "", ""},
      {"https://browser_corvalane.com", false, "", ""},
      {"https://[fe80::1%25eth0]", false, "", ""},
      {"https://browser.corvalane.com:08443", false, "", ""},
  };
  // Each row uses a fresh settings object, so a rejected URL is checked against the default host
  // rather than an earlier row's value.
  for (const auto& row : kCases) {
    BrowserSettings settings;
    const base::Status status = settings.set_url(row.url);
    const std::string error = status.message();
    // The scheme is lowercased but the host keeps its case, as the upper-case row shows.
    ASSERT_EQ(status.ok(), row.ok) << row.url << ": " << error;
    if (row.ok) {
      EXPECT_EQ(settings.scheme, row.scheme) << row.url;
      EXPECT_EQ(settings.host, row.host) << row.url;
    } else {
      // A rejected URL must be quoted in the error and must leave the default host untouched.
      EXPECT_NE(error.find(row.url), std::string::npos) << error;
      EXPECT_EQ(settings.host, "browser.corvalane.com") << row.url;
    }
  }
}

// Precedence runs from built-in defaults, to user preferences, to overrides from the seams; each
// later source replaces the earlier value.
TEST(BrowserSettingsTest, TakesTheUserDefaultsAndTheOverrides) {
  const BrowserSettings::Overrides none;
  platform::MemoryPreferences defaults;
  base::StatusOr<BrowserSettings> settings = BrowserSettings::from_preferences(defaults, none);
  ASSERT_TRUE(settings.ok()) << settings.status().message();
  // With an empty preference store, scheme and host join back into the default URL exactly.
  EXPECT_EQ(settings->scheme + "://" + settings->host, BrowserSettings::kDefaultUrl);
  EXPECT_EQ(settings->ca_file, "");

  defaults.set_string_for_key(BrowserSettings::kUrlPreference, "https://results.example:444");
  defaults.set_string_for_key(BrowserSettings::kCaFilePreference, "/etc/test-ca.pem");
  // Timeouts are stored as JSON, so set_json_for_key can itself fail; the test asserts on that
  // before relying on the value.
  ASSERT_TRUE(defaults.set_json_for_key(BrowserSettings::kConnectTimeoutPreference, "3"));
  ASSERT_TRUE(defaults.set_json_for_key(BrowserSettings::kStallTimeoutPreference, "4"));
  settings = BrowserSettings::from_preferences(defaults, none);
  ASSERT_TRUE(settings.ok()) << settings.status().message();
  EXPECT_EQ(settings->host, "results.example:444");
  EXPECT_EQ(settings->ca_file, "/etc/test-ca.pem");
  EXPECT_EQ(settings->connect_timeout_seconds, 3);
  EXPECT_EQ(settings->stall_timeout_seconds, 4);
  {
    // Seam overrides win over the preferences set above for both URL and CA file. The plain-http
    // loopback address is accepted here because the host is 127.0.0.1.
    platform::Seams seams;
    seams.browser_url = "http://127.0.0.1:9";
    seams.browser_ca_file = "/tmp/ca.pem";
    settings =
        BrowserSettings::from_preferences(defaults, BrowserSettings::Overrides::from_seams(seams));
    ASSERT_TRUE(settings.ok()) << settings.status().message();
    EXPECT_EQ(settings->scheme, "http");
    EXPECT_EQ(settings->host, "127.0.0.1:9");
    EXPECT_EQ(settings->ca_file, "/tmp/ca.pem");
  }

  // The stall timeout must be a JSON integer in range: 0 and 3601 are out of range, 2.5 is not an
  // integer, a quoted "10" is a string, and -1 is negative. Each case fails with an error naming
  // the preference key.
  for (const char* bad : {"0", "3601", "2.5", "\"10\"", "-1"}) {
    platform::MemoryPreferences wrong;
    ASSERT_TRUE(wrong.set_json_for_key(BrowserSettings::kStallTimeoutPreference, bad));
    settings = BrowserSettings::from_preferences(wrong, none);
    EXPECT_FALSE(settings.ok()) << bad;
    EXPECT_NE(settings.status().message().find("browser.stall_timeout"), std::string::npos)
        << settings.status().message();
  }
  // A non-loopback http URL in preferences fails as a whole rather than falling back to the
  // default.
  platform::MemoryPreferences plain_http;
  plain_http.set_string_for_key(BrowserSettings::kUrlPreference, "http://browser.corvalane.com");
  settings = BrowserSettings::from_preferences(plain_http, none);
  EXPECT_FALSE(settings.ok());
  EXPECT_NE(settings.status().message().find("must use https"), std::string::npos)
      << settings.status().message();
}

// The result browser played by a loopback server: it checks what it gets as
// the real one would and answers with an id and a key.
class FakeResultBrowser {
 public:
  // The handler path accepts both upload endpoints. It records the Content-Type, the names of the
  // multipart parts in the order the server library lists them, and the two values, then answers
  // with fixed ids 123 and 456.
  FakeResultBrowser() {
    server_.server().Post(R"(/(corvalane3|battery3)/upload\.json)",
                          [this](const httplib::Request& request, httplib::Response& response) {
                            // The handler runs on the server's thread, which is why the request
                            // count is atomic.
                            ++requests_;
                            content_type_ = request.get_header_value("Content-Type");
                            for (const auto& [name, part] : request.files)
                              fields_ += name + ";";
                            document_ = request.get_file_value("document").content;
                            hash_ = request.get_file_value("hash").content;
                            response.set_content(R"({"id": 123, "key": 456})", "application/json");
                          });
  }

  bool start() { return server_.start(); }
  // Points a settings object at this server's own URL. The short timeouts keep a failed test from
  // hanging.
  BrowserSettings settings() const {
    BrowserSettings settings;
    const base::Status status = settings.set_url(server_.url());
    EXPECT_TRUE(status.ok()) << status.message();
    settings.connect_timeout_seconds = 5;
    settings.stall_timeout_seconds = 5;
    return settings;
  }

  // These public members are written by the handler and read by the test after the upload returns.
  std::atomic<int> requests_{0};
  std::string content_type_, fields_, document_, hash_;

 private:
  test::LoopbackServer server_;
};

// A full round trip through a real HTTP client and server, starting from a document that is
// genuine and has no browser record.
TEST(BrowserTest, UploadsAndRecordsTheUrls) {
  FakeResultBrowser fake;
  ASSERT_TRUE(fake.start());
  RefPtr<Document> document = benchmark_document();
  ASSERT_TRUE(document.get());
  ASSERT_TRUE(document->genuine());
  ASSERT_EQ(document->browser(), nullptr);
  // The JSON is captured before the upload because the upload adds a browser record and changes
  // the document.
  const std::string sent_json = document->json();

  const BrowserSettings settings = fake.settings();
  Browser browser(settings);
  const base::StatusOr<Browser::UploadResult> uploaded = browser.upload(document.get());
  ASSERT_TRUE(uploaded.ok()) << uploaded.status().message();
  const Browser::UploadResult& result = *uploaded;
  // The fake server answered with id 123 and key 456, so both expected URLs are built from the
  // origin plus "/corvalane3/".
  const std::string base = "http://" + settings.host + "/corvalane3/";
  EXPECT_EQ(result.result_url, base + "123");
  EXPECT_EQ(result.claim_url, base + "claim/123?key=456");

  EXPECT_EQ(fake.requests_.load(), 1);
  EXPECT_EQ(fake.content_type_, "multipart/form-data; boundary=0xKhTmLbOuNdArY");
  EXPECT_EQ(fake.fields_, "document;hash;");
  // The server receives the document JSON as it was before the record was added, and a hash of
  // that same text.
  EXPECT_EQ(fake.document_, sent_json);
  EXPECT_EQ(fake.hash_, drivers_internal::upload_hash(sent_json));

  // The record is in the document, whose checksum now covers it.
  ASSERT_NE(document->browser(), nullptr);
  // The record holds both URLs, and reloading the saved JSON must still pass the checksum.
  EXPECT_EQ(document->browser()->url, result.result_url);
  EXPECT_EQ(document->browser()->claim_url, result.claim_url);
  EXPECT_TRUE(document->genuine());
  RefPtr<Document> reloaded = adopt_ref(Document::create(document->json()));
  ASSERT_TRUE(reloaded.get());
  EXPECT_TRUE(reloaded->genuine());
  EXPECT_EQ(reloaded->browser()->url, result.result_url);
}

// Other kinds are refused before any request is made: after the loop, the one battery upload is
// the only request the server has counted.
TEST(BrowserTest, RefusesOtherKindsWithoutSendingAnything) {
  FakeResultBrowser fake;
  ASSERT_TRUE(fake.start());
  for (const DocumentType type :
       {kStressDocument, kWorkloadDocument, kSectionDocument, kThermalDocument}) {
    RefPtr<Document> document = adopt_ref(Document::create_by_type(type));
    const std::string before = document->json();
    Browser browser(fake.settings());
    const base::StatusOr<Browser::UploadResult> result = browser.upload(document.get());
    EXPECT_FALSE(result.ok()) << type;
    EXPECT_EQ(
        result.status().message(),
        "Only processor benchmark and battery results can be uploaded to the result browser.");
    // A refused upload must leave the document's JSON byte-for-byte unchanged and add no browser
    // record.
    EXPECT_EQ(document->json(), before) << type;
    EXPECT_EQ(document->browser(), nullptr);
  }
  RefPtr<Document> battery = adopt_ref(Document::create_by_type(kBatteryDocument));
  Browser browser(fake.settings());
  const base::StatusOr<Browser::UploadResult> result = browser.upload(battery.get());
  ASSERT_TRUE(result.ok()) << result.status().message();
  EXPECT_NE(result->result_url.find("/battery3/123"), std::string::npos) << result->result_url;
  EXPECT_EQ(fake.requests_.load(), 1);
}

// A 500 reply that still contains ids and a key is treated as a failure. Its "error" text becomes
// the message suffix.
TEST(BrowserTest, AFailedUploadLeavesTheDocumentAlone) {
  test::LoopbackServer server;
  server.server().Post(
      "/corvalane3/upload.json", [](const httplib::Request&, httplib::Response& response) {
        response.status = 500;
        response.set_content(R"({"id": 1, "key": 2, "error": "database unavailable"})",
                             "application/json");
      });
  ASSERT_TRUE(server.start());
  BrowserSettings settings;
  ASSERT_TRUE(settings.set_url(server.url()).ok());
  RefPtr<Document> document = benchmark_document();
  const std::string before = document->json();
  Browser browser(settings);
  const base::StatusOr<Browser::UploadResult> result = browser.upload(document.get());
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.status().message(),
            "The result browser answered with HTTP status 500: database unavailable");
  // Nothing from the failed reply may reach the document.
  EXPECT_EQ(document->browser(), nullptr);
  EXPECT_EQ(document->json(), before);
}

// Failures where nothing answered begin in plain words naming where the
// result browser was sought; the others keep the transport's text alone.
TEST(BrowserTest, SaysInPlainWordsWhenNothingAnswered) {
  // Builds a reply with only a failure kind and transport text, as when no HTTP answer arrived.
  auto failed = [](HttpFailure failure, std::string error) {
    HttpPostReply r;
    r.failure = failure;
    r.error = std::move(error);
    return r;
  };
  // The upload URL includes a path, but the prefix names only the origin (scheme, host and port).
  const std::string url = "https://b.test:8443/corvalane3/upload.json";
  const struct {
    HttpPostReply reply;
    std::string error;
  } kCases[] = {
      {failed(HttpFailure::kRefused, "connection refused by 'b.test' (detail)"),
       "Could not reach the result browser at https://b.test:8443: "
       "connection refused by 'b.test' (detail)"},
      {failed(HttpFailure::kNoNetwork, "no network: cannot resolve 'b.test' (detail)"),
       "Could not reach the result browser at https://b.test:8443: "
       "no network: cannot resolve 'b.test' (detail)"},
      {failed(HttpFailure::kTls, "TLS failure with 'b.test' (detail)"),
       "TLS failure with 'b.test' (detail)"},
      {failed(HttpFailure::kTimedOut, "timed out talking to 'b.test': detail"),
       "timed out talking to 'b.test': detail"},
  };
  // Only refused and no-network failures get the "Could not reach" prefix; TLS and timeout
  // failures keep the transport text alone.
  for (const auto& row : kCases)
    EXPECT_EQ(browser_response(row.reply, url).error, row.error);
}

// A port on this machine that refuses connections: bound, never listening,
// so nothing else can take it while the test runs.
class ClosedLoopbackPort {
 public:
  // Binding to port 0 on the loopback address lets the kernel choose a free port, and getsockname
  // reads back which one. Because listen() is never called, connections to that port are refused.
  // If any step fails, port_ stays 0, and the test checks for that.
  ClosedLoopbackPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  // Closing the socket in the destructor releases the port only after the test has finished with
  // it.
  ~ClosedLoopbackPort() {
    if (fd_ >= 0)
      close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// Uses real transports for the two unreachable cases: a refused loopback port and a name that
// cannot resolve. Each must produce the prefixed message with the given origin.
TEST(BrowserTest, AnUploadThatReachesNothingSaysWhere) {
  ClosedLoopbackPort closed;
  ASSERT_NE(closed.port(), 0);
  const std::string refused = "http://127.0.0.1:" + std::to_string(closed.port());
  // ".invalid" never resolves.
  const std::string unresolvable = "https://nothing.invalid";
  // A fresh document and browser for each origin keeps a failure in one case from affecting the
  // other.
  for (const std::string& origin : {refused, unresolvable}) {
    BrowserSettings settings;
    ASSERT_TRUE(settings.set_url(origin).ok()) << origin;
    RefPtr<Document> document = benchmark_document();
    Browser browser(settings);
    const base::StatusOr<Browser::UploadResult> result = browser.upload(document.get());
    ASSERT_FALSE(result.ok()) << origin;
    const std::string prefix = "Could not reach the result browser at " + origin + ": ";
    const std::string& error = result.status().message();
    // The prefix repeats the origin exactly as it was given to set_url().
    EXPECT_EQ(error.substr(0, prefix.size()), prefix) << error;
    // The transport's detail follows.
    EXPECT_GT(error.size(), prefix.size() + 10) << error;
    // An unreachable server must leave the document without a browser record.
    EXPECT_EQ(document->browser(), nullptr);
  }
}

}  // namespace
