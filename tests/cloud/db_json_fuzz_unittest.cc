#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cloud/db_json.h"

namespace cloud {
namespace {

// Mutates valid documents at random (fixed seed, so a failure repeats) and
// feeds them to the reader: every input must either fail with a trace or
// read into a value that writes and reads back to itself. Run under the
// sanitizers this also shows no out-of-bounds read on truncated input.
TEST(DBJsonFuzzTest, MutatedDocumentsFailCleanlyOrRoundTrip) {
  const std::vector<std::string> seeds = {
      R"({"path":"/r.cv3","bytes":1234,"is_dir":false,"modified":"Sat, 21 Aug 2010 22:31:20 +0000"})",
      R"([1,-2.5e3,0.0001,true,false,null,"\u00e9\ud83d\ude00\n\"",{"a":[[{}]]}])",
      R"({"quota_info":{"normal":1,"shared":2,"quota":3},"uid":12345678901234567890})",
      R"(["\\\/\b\f\n\r\t", "caf)"
      "\xc3\xa9"
      R"(", 1E+2, -0, [ ] ,{ }])",
  };
  const std::string alphabet = "[]{}:,\"\\/ -+.0123456789eEtrufalsn\t\n\x01\x7f\xc3\xa9\xff\0u";
  std::mt19937 random(20261212);
  int read = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = seeds[random() % seeds.size()];
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const size_t at = random() % text.size();
      switch (random() % 4) {
        case 0:
          text[at] = alphabet[random() % alphabet.size()];
          break;
        case 1:
          text.insert(at, 1, alphabet[random() % alphabet.size()]);
          break;
        case 2:
          text.erase(at, 1);
          break;
        default:
          text.resize(at);
      }
    }
    DBJsonParser parser;
    std::optional<JsonValue> value = parser.fragmentWithString(text);
    if (!value) {
      ASSERT_FALSE(parser.errorTrace().empty()) << text;
      continue;
    }
    ++read;
    ASSERT_TRUE(parser.errorTrace().empty());
    DBJsonWriter writer;
    std::optional<std::string> written = writer.stringWithFragment(*value);
    ASSERT_TRUE(written) << text;
    std::optional<JsonValue> again = parser.fragmentWithString(*written);
    ASSERT_TRUE(again) << *written;
    EXPECT_EQ(*again, *value) << text;
  }
  // The mutations must leave a fair share readable, or the round trip
  // above was never exercised.
  EXPECT_GT(read, 1000);
}

}  // namespace
}  // namespace cloud
