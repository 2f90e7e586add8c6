/*
 * Tests the json wrappers Object, Array and Value over the underlying parser library, whose
 * failures surface as exceptions. thrown runs a callable and returns the exception's message, so
 * each text can be compared exactly. Parse errors, key lookup, array indexing and every typed get
 * are checked, including the messages for wrong types and null wrappers. The last test follows
 * reference ownership across nested lookups, copies, moves and self-assignment. It relies on the
 * sanitizer build to flag a dropped or extra reference.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/thrown.h"

namespace {

using test::thrown;

TEST(JsonTest, ParseErrorsCarryTheLibraryText) {
  // Each text fails as a whole document: empty, a bare number, a missing value, trailing text and
  // a cut-off literal.
  for (const char* text : {"", "12", "{\"a\": }", "{\"a\": 1} trailing", "nul"}) {
    std::string message = thrown([&] { json::Object::parse(text); });
    // rfind at position 0 is a starts-with test; the size check below also demands the library's
    // own description after the prefix.
    EXPECT_EQ(message.rfind("json_loads() error: ", 0), 0u)
        << "text: " << text << " -> " << message;
    EXPECT_GT(message.size(), std::string("json_loads() error: ").size()) << "text: " << text;
  }
}

TEST(JsonTest, EmptyObjectAndTopLevelArray) {
  json::Object empty = json::Object::parse("{}");
  EXPECT_TRUE(empty.keys().empty());

  // A top-level array parses without error but acts as an object with no keys, so a lookup gets
  // the same null-return error as a missing key.
  json::Object array = json::Object::parse("[1, 2]");
  EXPECT_TRUE(array.keys().empty());
  EXPECT_EQ(thrown([&] { array.value("0"); }), "json_object_get() returned NULL for key '0'");
}

TEST(JsonTest, KeysAndCaseSensitiveLookup) {
  json::Object root = json::Object::parse(R"({"b": "2", "a": "1", "Key": "k"})");
  std::vector<std::string> keys = root.keys();
  // Key order is not relied on, so the list is sorted first. The later lookup of 'key' fails
  // because lookup is case-sensitive.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"Key", "a", "b"}));
  EXPECT_EQ(root.value("Key").get<std::string>(), "k");
  EXPECT_EQ(thrown([&] { root.value("key"); }), "json_object_get() returned NULL for key 'key'");
}

TEST(JsonTest, TypedGettersAndTheirMessages) {
  json::Object root = json::Object::parse(R"({
    "s": "text", "n": null, "i": 42, "neg": -7, "big": 4294967297,
    "min": 2147483648, "r": 1.0, "e": 1e3, "t": true, "o": {"x": 1}, "arr": [1]
  })");
  EXPECT_EQ(root.value("s").get<std::string>(), "text");
  // A JSON null reads as an empty string.
  EXPECT_EQ(root.value("n").get<std::string>(), "");
  EXPECT_EQ(root.value("i").get<int>(), 42);
  EXPECT_EQ(root.value("neg").get<int>(), -7);
  // 4294967297 is 2^32 + 1, so its low 32 bits are 1. 2147483648 is 2^31, which as a 32-bit int is
  // the most negative value.
  EXPECT_EQ(root.value("big").get<int>(), 1);                // low 32 bits
  EXPECT_EQ(root.value("min").get<int>(), -2147483647 - 1);  // two's complement
  EXPECT_EQ(root.value("o").get<json::Object>().value("x").get<int>(), 1);
  EXPECT_EQ(root.value("arr").get<json::Array>().size(), 1u);

  const std::string kNotString = "JSON value is not a string";
  const std::string kNotInteger = "JSON value is not an integer";
  const std::string kNotObject = "JSON value is not an object";
  const std::string kNotArray = "JSON value is not an array";
  // Each case pairs a key with a getter and the exact expected message. message refers to the
  // constants above, which outlive the table.
  struct Case {
    const char* key;
    std::function<void(const json::Value&)> get;
    const std::string& message;
  };
  auto as_string = [](const json::Value& v) { v.get<std::string>(); };
  auto as_int = [](const json::Value& v) { v.get<int>(); };
  auto as_object = [](const json::Value& v) { v.get<json::Object>(); };
  auto as_array = [](const json::Value& v) { v.get<json::Array>(); };
  // Reals such as 1.0 and 1e3 are not integers, true is neither a string nor an integer, and an
  // array is not an object.
  const Case cases[] = {
      {"i", as_string, kNotString}, {"t", as_string, kNotString}, {"o", as_string, kNotString},
      {"n", as_int, kNotInteger},   {"r", as_int, kNotInteger},   {"e", as_int, kNotInteger},
      {"s", as_int, kNotInteger},   {"t", as_int, kNotInteger},   {"arr", as_object, kNotObject},
      {"n", as_object, kNotObject}, {"o", as_array, kNotArray},   {"s", as_array, kNotArray},
  };
  for (const Case& c : cases) {
    json::Value value = root.value(c.key);
    EXPECT_EQ(thrown([&] { c.get(value); }), c.message) << "key: " << c.key;
  }
}

TEST(JsonTest, ArrayIndexPastTheEnd) {
  json::Array array = json::Object::parse(R"({"a": ["x", null]})").value("a").get<json::Array>();
  ASSERT_EQ(array.size(), 2u);
  EXPECT_EQ(array.value(0).get<std::string>(), "x");
  EXPECT_EQ(array.value(1).get<std::string>(), "");
  EXPECT_EQ(thrown([&] { array.value(2); }), "json_array_get() returned NULL for offset 2");
  // The largest size_t index is printed unchanged in the message.
  EXPECT_EQ(thrown([&] { array.value(18446744073709551615u); }),
            "json_array_get() returned NULL for offset 18446744073709551615");
}

TEST(JsonTest, EmptyWrappersAreHarmless) {
  // Wrappers built from null act as empty: no keys and size 0. Every lookup or conversion throws
  // the same message as for a missing or wrong-typed value.
  json::Object object(nullptr);
  json::Array array(nullptr);
  json::Value value(nullptr);
  EXPECT_TRUE(object.keys().empty());
  EXPECT_EQ(array.size(), 0u);
  EXPECT_EQ(thrown([&] { object.value("k"); }), "json_object_get() returned NULL for key 'k'");
  EXPECT_EQ(thrown([&] { array.value(0); }), "json_array_get() returned NULL for offset 0");
  EXPECT_EQ(thrown([&] { value.get<std::string>(); }), "JSON value is not a string");
  EXPECT_EQ(thrown([&] { value.get<int>(); }), "JSON value is not an integer");
  EXPECT_EQ(thrown([&] { value.get<json::Object>(); }), "JSON value is not an object");
  EXPECT_EQ(thrown([&] { value.get<json::Array>(); }), "JSON value is not an array");
}

// Each wrapper holds its own reference: the tree lives exactly as long as the
// last wrapper on any part of it. The sanitizer build turns a missing
// reference into a use-after-free and an extra one into a leak.
TEST(JsonTest, WrappersOwnOneReferenceEach) {
  // inner and member start null and outlive the scope that created root, so each must hold its own
  // reference to keep the subtree alive.
  json::Object inner(nullptr);
  {
    json::Value member(nullptr);
    {
      json::Object root = json::Object::parse(R"({"o": {"x": "deep"}})");
      member = root.value("o");
    }
    inner = member.get<json::Object>();
  }
  EXPECT_EQ(inner.value("x").get<std::string>(), "deep");

  json::Object copy = inner;  // another reference
  // After the move, inner is empty while copy and moved each hold a reference to the same subtree.
  json::Object moved = std::move(inner);
  EXPECT_TRUE(inner.keys().empty());  // NOLINT(bugprone-use-after-move): moved-from is empty
  EXPECT_EQ(copy.value("x").get<std::string>(), "deep");
  EXPECT_EQ(moved.value("x").get<std::string>(), "deep");

  copy = copy;  // self-assignment keeps the reference
  EXPECT_EQ(copy.value("x").get<std::string>(), "deep");
  // Move-assigning drops moved's old reference and takes copy's; assigning a null Object
  // afterwards releases the last one.
  moved = std::move(copy);
  EXPECT_EQ(moved.value("x").get<std::string>(), "deep");
  moved = json::Object(nullptr);
  EXPECT_TRUE(moved.keys().empty());
}

}  // namespace
