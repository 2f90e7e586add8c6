#include "app/snapshot_json.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(SnapshotJsonTest, DumpsSortedAndEscapedForScripts) {
  SnapshotJson value = SnapshotJson::object({{"b", 1}, {"a", "x</script>&\u2028"}});
  value.set("c", SnapshotJson::array({true, nullptr, 2.5}));
  EXPECT_EQ(value.dump(), R"({"a":"x\u003c/script\u003e\u0026\u2028","b":1,"c":[true,null,2.5]})");
}

TEST(SnapshotJsonTest, ParseRoundTrips) {
  const char* texts[] = {R"({"a":[1,2,{"b":"\u00e9\ud83d\ude00"}],"c":null,"d":-0.125})", "[]",
                         "{}", R"("line\nbreak")"};
  for (const char* text : texts) {
    const std::optional<SnapshotJson> value = SnapshotJson::parse(text);
    ASSERT_TRUE(value) << text;
    EXPECT_EQ(SnapshotJson::parse(value->dump()), value) << text;
  }
  EXPECT_EQ((*SnapshotJson::parse(R"({"k":"\u00e9"})"))["k"].as_string(), "\xC3\xA9");
}

TEST(SnapshotJsonTest, RejectsBrokenAndDeepInput) {
  // A lone high surrogate, trailing content and nan each fail.
  for (const char* text : {"", "{", "[1,]", "{\"a\" 1}", "\"\\ud800\"", "tru", "1 2", "nan"}) {
    EXPECT_FALSE(SnapshotJson::parse(text)) << text;
  }
  // Ten thousand nested arrays are refused even though they are well-formed, so parsing stops at
  // some depth below that.
  EXPECT_FALSE(SnapshotJson::parse(std::string(10000, '[') + std::string(10000, ']')));
}

TEST(SnapshotJsonTest, CopiesAreIndependent) {
  SnapshotJson a = SnapshotJson::object({{"x", 1}});
  SnapshotJson b = a;
  b.set("x", 2);
  EXPECT_EQ(a["x"].as_number(), 1);
  EXPECT_EQ(b["x"].as_number(), 2);
}

}  // namespace
}  // namespace app
