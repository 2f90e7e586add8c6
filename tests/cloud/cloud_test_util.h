#ifndef CLOUD_CLOUD_TEST_UTIL_H_
#define CLOUD_CLOUD_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cloud/db_json_parser.h"
#include "cloud/db_json_writer.h"
#include "cloud/db_keychain.h"
#include "cloud/db_log.h"
#include "platform/secret_store.h"

namespace cloud_test {

// Gives the client a secret store in memory and collects its log lines for
// the test's lifetime; restores the defaults afterwards.
class CloudTestBase : public testing::Test {
 protected:
  CloudTestBase() {
    cloud::DBKeychain::setSecretStore(&secrets_);
    cloud_internal::set_log_sink_for_testing(
        [this](const std::string& line) { lines_.push_back(line); });
  }
  ~CloudTestBase() override {
    cloud_internal::set_log_sink_for_testing(nullptr);
    cloud::DBKeychain::setSecretStore(nullptr);
  }

  // The stored item, as JSON text; std::nullopt when there is none.
  std::optional<std::string> stored_item() {
    std::string data;
    if (secrets_.find(cloud::DBKeychain::serviceName(), &data) != platform::kSecretSuccess) {
      return std::nullopt;
    }
    return data;
  }
  std::optional<cloud::JsonValue> stored_value() {
    std::optional<std::string> text = stored_item();
    if (!text)
      return std::nullopt;
    cloud::DBJsonParser parser;
    return parser.objectWithString(*text);
  }
  void store_item(const std::string& json) {
    secrets_.remove(cloud::DBKeychain::serviceName());
    ASSERT_EQ(secrets_.add(cloud::DBKeychain::serviceName(), json), platform::kSecretSuccess);
  }
  // The log lines, and a check that none shows any of the given secrets.
  void expect_no_secret_logged(const std::vector<std::string>& secrets) const {
    for (const std::string& line : lines_) {
      for (const std::string& secret : secrets) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
      }
    }
  }

  platform::MemorySecretStore secrets_;
  std::vector<std::string> lines_;
};

}  // namespace cloud_test

#endif  // CLOUD_CLOUD_TEST_UTIL_H_
