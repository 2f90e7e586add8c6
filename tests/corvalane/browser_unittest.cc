#include "corvalane/browser.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "base/ref_ptr.h"
#include "corvalane/document/document.h"
#include "platform/preferences.h"
#include "support/command_output.h"
#include "support/loopback_server.h"
#include "support/scoped_environment.h"

namespace {

using drivers_internal::browser_response;
using drivers_internal::read_upload_reply;
using platform::HttpFailure;
using platform::HttpPostReply;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fixed processor benchmark result of the document tests.
RefPtr<Document> benchmark_document() {
  return adopt_ref(Document::create(
      read_file(std::string(CORVALANE_SOURCE_DIR) + "/tests/corvalane/document/data/benchmark.cv3")));
}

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
  EXPECT_EQ(construct_http_post_body({}), "--0xKhTmLbOuNdArY--\r\n");
  // Keys and values end at their first NUL byte.
  EXPECT_EQ(construct_http_post_body({{std::string("a\0b", 3), std::string("c\0d", 3)}}),
            "--0xKhTmLbOuNdArY\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nc\r\n"
            "--0xKhTmLbOuNdArY--\r\n");
}

TEST(BrowserTest, HashesTheSaltAndTheDocument) {
  // openssl's MD5 of the salt followed by "abc", 11 bytes.
  const std::string expected =
      test::command_output("printf 'Hv3Pd7Xeabc' | openssl dgst -md5 -r").substr(0, 32);
  ASSERT_EQ(expected.size(), 32u);
  EXPECT_EQ(drivers_internal::upload_hash("abc"), expected);
}

TEST(BrowserTest, UploadsOnlyBenchmarkAndBatteryResults) {
  EXPECT_EQ(drivers_internal::upload_path(kBenchmarkDocument), "/corvalane3/");
  EXPECT_EQ(drivers_internal::upload_path(kBatteryDocument), "/battery3/");
  for (const DocumentType type : {kStressDocument, kWorkloadDocument, kSectionDocument, kThermalDocument}) {
    EXPECT_EQ(drivers_internal::upload_path(type), "") << type;
  }
}

struct ReplyCase {
  const char* name;
  HttpPostReply reply;
  bool ok;
  const char* text;  // the result url when ok, else the error (or a part of it)
};

// How replies turn into URLs or errors, for a processor benchmark.
TEST(BrowserTest, ReadsTheReply) {
  auto reply = [](HttpFailure failure, long status, std::string body, std::string error = {}) {
    HttpPostReply r;
    r.failure = failure;
    r.status = status;
    r.body = std::move(body);
    r.error = std::move(error);
    return r;
  };
  const ReplyCase kCases[] = {
      {"ids", reply(HttpFailure::kNone, 200, R"({"id": 123, "key": 456})"), true,
       "https://b.test/corvalane3/123"},
      {"string id", reply(HttpFailure::kNone, 200, R"({"id": "123", "key": 456})"), false,
       "Unable to parse server response"},
      {"real key", reply(HttpFailure::kNone, 200, R"({"id": 123, "key": 4.5})"), false,
       "Unable to parse server response"},
      {"no key", reply(HttpFailure::kNone, 200, R"({"id": 123})"), false,
       "Unable to parse server response"},
      {"array", reply(HttpFailure::kNone, 200, "[123, 456]"), false, "Unable to parse server response"},
      {"not json", reply(HttpFailure::kNone, 200, "id=123"), false,
       "The result browser's reply was not JSON: '[' or '{' expected near 'id'"},
      {"redirect with json", reply(HttpFailure::kNone, 302, R"({"id": 7, "key": 8})"), true,
       "https://b.test/corvalane3/7"},
      {"500 with ids", reply(HttpFailure::kNone, 500, R"({"id": 123, "key": 456})"), false,
       "The result browser answered with HTTP status 500."},
      {"503 with message", reply(HttpFailure::kNone, 503, R"({"error": "closed for upkeep"})"), false,
       "The result browser answered with HTTP status 503: closed for upkeep"},
      {"no data, error", reply(HttpFailure::kRefused, 0, "", "connection refused by 'b.test'"), false,
       "connection refused by 'b.test'"},
      {"no data, no error", reply(HttpFailure::kOther, 0, ""), false,
       "The result browser could not be reached, for an unknown reason."},
  };
  for (const ReplyCase& row : kCases) {
    Browser::UploadResult result;
    std::string error;
    const bool ok = read_upload_reply(browser_response(row.reply), "https://b.test", "/corvalane3/",
                                      &result, &error);
    ASSERT_EQ(ok, row.ok) << row.name << ": " << error;
    if (ok) {
      EXPECT_EQ(result.result_url, row.text) << row.name;
    } else {
      EXPECT_NE(error.find(row.text), std::string::npos) << row.name << ": " << error;
    }
  }
  Browser::UploadResult result;
  std::string error;
  ASSERT_TRUE(read_upload_reply(browser_response(kCases[0].reply), "https://b.test", "/battery3/",
                                &result, &error));
  EXPECT_EQ(result.result_url, "https://b.test/battery3/123");
  EXPECT_EQ(result.claim_url, "https://b.test/battery3/claim/123?key=456");
}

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
  for (const auto& row : kCases) {
    EXPECT_EQ(drivers_internal::server_message(row.body), row.message) << row.body;
  }
}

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
  };
  for (const auto& row : kCases) {
    BrowserSettings settings;
    std::string error;
    ASSERT_EQ(settings.set_url(row.url, &error), row.ok) << row.url << ": " << error;
    if (row.ok) {
      EXPECT_EQ(settings.scheme, row.scheme) << row.url;
      EXPECT_EQ(settings.host, row.host) << row.url;
    } else {
      EXPECT_NE(error.find(row.url), std::string::npos) << error;
      EXPECT_EQ(settings.host, "browser.corvalane.com") << row.url;
    }
  }
}

TEST(BrowserSettingsTest, TakesTheUserDefaultsAndTheEnvironment) {
  test::ScopedEnvironment no_url(BrowserSettings::kUrlEnvironment, nullptr);
  test::ScopedEnvironment no_ca(BrowserSettings::kCaFileEnvironment, nullptr);
  platform::MemoryPreferences defaults;
  BrowserSettings settings;
  std::string error;
  ASSERT_TRUE(BrowserSettings::from_preferences(defaults, &settings, &error)) << error;
  EXPECT_EQ(settings.scheme + "://" + settings.host, BrowserSettings::kDefaultUrl);
  EXPECT_EQ(settings.ca_file, "");

  defaults.set_string_for_key(BrowserSettings::kUrlPreference, "https://results.example:444");
  defaults.set_string_for_key(BrowserSettings::kCaFilePreference, "/etc/test-ca.pem");
  ASSERT_TRUE(defaults.set_json_for_key(BrowserSettings::kConnectTimeoutPreference, "3"));
  ASSERT_TRUE(defaults.set_json_for_key(BrowserSettings::kStallTimeoutPreference, "4"));
  ASSERT_TRUE(BrowserSettings::from_preferences(defaults, &settings, &error)) << error;
  EXPECT_EQ(settings.host, "results.example:444");
  EXPECT_EQ(settings.ca_file, "/etc/test-ca.pem");
  EXPECT_EQ(settings.connect_timeout_seconds, 3);
  EXPECT_EQ(settings.stall_timeout_seconds, 4);
  {
    test::ScopedEnvironment url(BrowserSettings::kUrlEnvironment, "http://127.0.0.1:9");
    test::ScopedEnvironment ca(BrowserSettings::kCaFileEnvironment, "/tmp/ca.pem");
    ASSERT_TRUE(BrowserSettings::from_preferences(defaults, &settings, &error)) << error;
    EXPECT_EQ(settings.scheme, "http");
    EXPECT_EQ(settings.host, "127.0.0.1:9");
    EXPECT_EQ(settings.ca_file, "/tmp/ca.pem");
  }

  for (const char* bad : {"0", "3601", "2.5", "\"10\"", "-1"}) {
    platform::MemoryPreferences wrong;
    ASSERT_TRUE(wrong.set_json_for_key(BrowserSettings::kStallTimeoutPreference, bad));
    EXPECT_FALSE(BrowserSettings::from_preferences(wrong, &settings, &error)) << bad;
    EXPECT_NE(error.find("browser.stall_timeout"), std::string::npos) << error;
  }
  platform::MemoryPreferences plain_http;
  plain_http.set_string_for_key(BrowserSettings::kUrlPreference, "http://browser.corvalane.com");
  EXPECT_FALSE(BrowserSettings::from_preferences(plain_http, &settings, &error));
  EXPECT_NE(error.find("must use https"), std::string::npos) << error;
}

// The result browser played by a loopback server: it checks what it gets as
// the real one would and answers with an id and a key.
class FakeResultBrowser {
 public:
  FakeResultBrowser() {
    server_.server().Post(R"(/(corvalane3|battery3)/upload\.json)",
                          [this](const httplib::Request& request, httplib::Response& response) {
                            ++requests_;
                            content_type_ = request.get_header_value("Content-Type");
                            for (const auto& [name, part] : request.files) fields_ += name + ";";
                            document_ = request.get_file_value("document").content;
                            hash_ = request.get_file_value("hash").content;
                            response.set_content(R"({"id": 123, "key": 456})", "application/json");
                          });
  }

  bool start() { return server_.start(); }
  BrowserSettings settings() const {
    BrowserSettings settings;
    std::string error;
    EXPECT_TRUE(settings.set_url(server_.url(), &error)) << error;
    settings.connect_timeout_seconds = 5;
    settings.stall_timeout_seconds = 5;
    return settings;
  }

  std::atomic<int> requests_{0};
  std::string content_type_, fields_, document_, hash_;

 private:
  test::LoopbackServer server_;
};

TEST(BrowserTest, UploadsAndRecordsTheUrls) {
  FakeResultBrowser fake;
  ASSERT_TRUE(fake.start());
  RefPtr<Document> document = benchmark_document();
  ASSERT_TRUE(document.get());
  ASSERT_TRUE(document->genuine());
  ASSERT_EQ(document->browser(), nullptr);
  const std::string sent_json = document->json();

  const BrowserSettings settings = fake.settings();
  Browser browser(settings);
  Browser::UploadResult result;
  std::string error;
  ASSERT_TRUE(browser.upload(*document, result, error)) << error;
  const std::string base = "http://" + settings.host + "/corvalane3/";
  EXPECT_EQ(result.result_url, base + "123");
  EXPECT_EQ(result.claim_url, base + "claim/123?key=456");

  EXPECT_EQ(fake.requests_.load(), 1);
  EXPECT_EQ(fake.content_type_, "multipart/form-data; boundary=0xKhTmLbOuNdArY");
  EXPECT_EQ(fake.fields_, "document;hash;");
  EXPECT_EQ(fake.document_, sent_json);
  EXPECT_EQ(fake.hash_, drivers_internal::upload_hash(sent_json));

  // The record is in the document, whose checksum now covers it.
  ASSERT_NE(document->browser(), nullptr);
  EXPECT_EQ(document->browser()->url, result.result_url);
  EXPECT_EQ(document->browser()->claim_url, result.claim_url);
  EXPECT_TRUE(document->genuine());
  RefPtr<Document> reloaded = adopt_ref(Document::create(document->json()));
  ASSERT_TRUE(reloaded.get());
  EXPECT_TRUE(reloaded->genuine());
  EXPECT_EQ(reloaded->browser()->url, result.result_url);
}

TEST(BrowserTest, RefusesOtherKindsWithoutSendingAnything) {
  FakeResultBrowser fake;
  ASSERT_TRUE(fake.start());
  for (const DocumentType type : {kStressDocument, kWorkloadDocument, kSectionDocument, kThermalDocument}) {
    RefPtr<Document> document = adopt_ref(Document::create_by_type(type));
    const std::string before = document->json();
    Browser browser(fake.settings());
    Browser::UploadResult result;
    std::string error;
    EXPECT_FALSE(browser.upload(*document, result, error)) << type;
    EXPECT_EQ(error, "Only processor benchmark and battery results can be uploaded to the result browser.");
    EXPECT_EQ(document->json(), before) << type;
    EXPECT_EQ(document->browser(), nullptr);
  }
  RefPtr<Document> battery = adopt_ref(Document::create_by_type(kBatteryDocument));
  Browser browser(fake.settings());
  Browser::UploadResult result;
  std::string error;
  ASSERT_TRUE(browser.upload(*battery, result, error)) << error;
  EXPECT_NE(result.result_url.find("/battery3/123"), std::string::npos) << result.result_url;
  EXPECT_EQ(fake.requests_.load(), 1);
}

TEST(BrowserTest, AFailedUploadLeavesTheDocumentAlone) {
  test::LoopbackServer server;
  server.server().Post("/corvalane3/upload.json", [](const httplib::Request&, httplib::Response& response) {
    response.status = 500;
    response.set_content(R"({"id": 1, "key": 2, "error": "database unavailable"})", "application/json");
  });
  ASSERT_TRUE(server.start());
  BrowserSettings settings;
  std::string error;
  ASSERT_TRUE(settings.set_url(server.url(), &error)) << error;
  RefPtr<Document> document = benchmark_document();
  const std::string before = document->json();
  Browser browser(settings);
  Browser::UploadResult result;
  EXPECT_FALSE(browser.upload(*document, result, error));
  EXPECT_EQ(error, "The result browser answered with HTTP status 500: database unavailable");
  EXPECT_EQ(document->browser(), nullptr);
  EXPECT_EQ(document->json(), before);
  EXPECT_EQ(result.result_url, "");
}

}  // namespace
