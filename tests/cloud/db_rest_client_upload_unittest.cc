#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "cloud/db_rest_client.h"
#include "network_fixture.h"

namespace cloud {
namespace {

using cloud_test::RecordedRequest;

class DBRestClientUploadTest : public cloud_test::NetworkTestBase {
 protected:
  DBRestClientUploadTest() {
    delegate_.uploadedFileFromMetadata = [this](DBRestClient*, const std::string& dest,
                                                const std::string& src,
                                                const RefPtr<DBMetadata>& metadata) {
      uploaded_ = dest + " from " + src;
      metadata_ = metadata;
    };
    delegate_.uploadFileFailedWithError = [this](DBRestClient*, const DBError& error) {
      error_ = error;
    };
    delegate_.uploadProgressForFileFrom = [this](DBRestClient*, double progress,
                                                 const std::string&, const std::string&) {
      progress_.push_back(progress);
    };
  }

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
  for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 31 + i / 7);
  const std::string source = write_file("a b.cv3", contents);
  fake_.on("POST", "/1/files_put/sandbox/a%20b.cv3",
           [](const httplib::Request&, httplib::Response& response) {
             response.set_content(R"({"path": "/a b.cv3", "rev": "1f", "bytes": 3145745,
                                      "is_dir": false, "root": "app_folder"})",
                                  "application/json");
           });

  RefPtr<DBRestClient> client = make_client();
  client->uploadFile("a b.cv3", "/", std::nullopt, source);
  EXPECT_EQ(client->requestCount(), 1u);
  ASSERT_TRUE(spin([&] { return ended(); }));

  ASSERT_FALSE(error_) << error_->description();
  EXPECT_EQ(uploaded_, "/a b.cv3 from " + source);
  ASSERT_TRUE(metadata_);
  EXPECT_EQ(metadata_->path(), "/a b.cv3");
  EXPECT_EQ(metadata_->rev(), "1f");
  EXPECT_EQ(metadata_->totalBytes(), 3145745);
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
  EXPECT_TRUE(std::regex_match(sent.query, query)) << sent.query;
  EXPECT_EQ(sent.header("Content-Length"), std::to_string(contents.size()));
  EXPECT_EQ(sent.header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(sent.header("Expect"), "");
  EXPECT_EQ(sent.header("Accept-Encoding"), "");
  EXPECT_EQ(sent.header("User-Agent"), "");
  EXPECT_TRUE(sent.body == contents);

  ASSERT_FALSE(progress_.empty());
  EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));
  EXPECT_GT(progress_.front(), 0.0);
  EXPECT_DOUBLE_EQ(progress_.back(), 1.0);
  // The signature and the token never reach the log.
  expect_no_secret_logged({"tsec", "secret"});
}

TEST_F(DBRestClientUploadTest, SecondUploadToOneDestinationKeepsBothTracked) {
  const std::string source = write_file("r.cv3", "data");
  fake_.on("POST", "/1/files_put/sandbox/r.cv3",
           [this](const httplib::Request&, httplib::Response& response) {
             fake_.stall();
             response.set_content("{}", "application/json");
           });
  RefPtr<DBRestClient> client = make_client();
  client->uploadFile("r.cv3", "/", std::nullopt, source);
  client->uploadFile("r.cv3", "/", std::nullopt, source);
  EXPECT_EQ(client->requestCount(), 2u);
  client->cancelFileUpload("/r.cv3");
  EXPECT_EQ(client->requestCount(), 0u);
  EXPECT_EQ(network_.started, 2);
  EXPECT_EQ(network_.stopped, 2);
  fake_.release();
  loop_.run_until_idle();
  EXPECT_FALSE(ended());
}

TEST_F(DBRestClientUploadTest, ClientWithoutUserSignsWithConsumerCredentialsOnly) {
  RefPtr<DBSession> unlinked =
      DBSession::create("appkey", "app&secret", kDBRootAppFolder, &defaults_);
  unlinked->unlinkAll();
  const std::string source = write_file("r.cv3", "x");
  fake_.on("POST", "/1/files_put/sandbox/r.cv3",
           [](const httplib::Request&, httplib::Response& response) {
             response.set_content("{}", "application/json");
           });
  RefPtr<DBRestClient> client = DBRestClient::initWithSession(unlinked.get(), context_);
  client->setDelegate(&delegate_);
  EXPECT_FALSE(client->userId());
  client->uploadFile("r.cv3", "/", source);
  ASSERT_TRUE(spin([&] { return ended(); }));
  ASSERT_EQ(fake_.request_count(), 1u);
  const std::string query = fake_.requests()[0].query;
  EXPECT_EQ(query.find("oauth_token"), std::string::npos) << query;
  EXPECT_EQ(query.find("overwrite"), std::string::npos) << query;
  EXPECT_NE(query.find("&oauth_signature=app%2526secret%26"), std::string::npos) << query;
}

}  // namespace
}  // namespace cloud
