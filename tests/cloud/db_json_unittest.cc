/*
 * Checks the JSON reader, the writer and the facade over both, along with the decimal number and
 * value types they exchange. Reading failures are compared as error traces, listed innermost
 * first, whose last entry carries the code of the outermost failure. Limits are tested from both
 * sides: the default nesting depth of 512, the depth ceiling that holds even with the caller's
 * limit off, input length, number range and rounding. Small JsonConvertible subclasses show how
 * foreign objects are written through a proxy or refused. The facade tests check that errors are
 * copied out and that the one-shot functions log on failure.
 */
#include "cloud/db_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/db_log.h"

namespace cloud {
namespace {

// The messages of a trace, innermost first.
std::vector<std::string> messages(const DBJsonBase& base) {
  // Copies just the message of each trace entry, keeping trace order, so tests can compare whole
  // traces against a list of strings.
  std::vector<std::string> result;
  for (const DBJsonError& e : base.errorTrace())
    result.push_back(e.message);
  return result;
}

// Dereferences from_string without a check, so text must be a number DecimalNumber accepts.
JsonValue number(const char* text) {
  return JsonValue(*DecimalNumber::from_string(text));
}

// One refused input: the code expected on the trace's last entry, and the full list of messages
// from innermost to outermost.
struct ReadCase {
  std::string input;
  int code;  // of the outermost error
  std::vector<std::string> trace;
};

TEST(DBJsonParserTest, RefusesMalformedInputWithTheCodeAndMessageOfItsRule) {
  using namespace std::string_literals;
  // An error inside an array element adds an outer "Expected value while parsing array" entry, and
  // one inside an object value adds a "for key" entry, so nesting shows as a longer trace. Input
  // that ends inside a string is reported as an unescaped 0x0. Trailing commas, trailing garbage
  // and early end of input report their own codes with no outer entry.
  const std::vector<ReadCase> cases = {
      {"[01]", 3, {"Leading 0 disallowed in number", "Expected value while parsing array"}},
      {"[+1]", 3, {"Leading + disallowed in number", "Expected value while parsing array"}},
      {"[-]", 3, {"No digits after initial minus", "Expected value while parsing array"}},
      {"[1.]", 3, {"No digits after decimal point", "Expected value while parsing array"}},
      {"[1e]", 3, {"No digits after exponent", "Expected value while parsing array"}},
      {"[1e+]", 3, {"No digits after exponent", "Expected value while parsing array"}},
      {"[1e999]", 3, {"Failed creating decimal instance", "Expected value while parsing array"}},
      {"[1,]", 9, {"Trailing comma disallowed in array"}},
      {"{\"a\":1 , }", 9, {"Trailing comma disallowed in object"}},
      {"[\"a\tb\"]",
       3,
       {"Unescaped control character '0x9'", "Expected value while parsing array"}},
      {"[\"a\nb\"]",
       3,
       {"Unescaped control character '0xa'", "Expected value while parsing array"}},
      {"[\"abc", 3, {"Unescaped control character '0x0'", "Expected value while parsing array"}},
      {"[\"\\x\"]", 3, {"Illegal escape sequence '0x78'", "Expected value while parsing array"}},
      {"[\"\\", 3, {"Unexpected EOF while parsing string", "Expected value while parsing array"}},
      {"[\"\\udc00\"]",
       3,
       {"Invalid high character in surrogate pair", "Broken unicode character",
        "Expected value while parsing array"}},
      {"[\"\\ud800x\"]",
       3,
       {"Missing low character in surrogate pair", "Broken unicode character",
        "Expected value while parsing array"}},
      {"[\"\\ud800\\u0041\"]",
       3,
       {"Invalid low surrogate char", "Broken unicode character",
        "Expected value while parsing array"}},
      {"[\"\\u12g4\"]",
       3,
       {"Missing hex digit in quad", "Missing hex quad", "Broken unicode character",
        "Expected value while parsing array"}},
      {"[tru]", 3, {"Expected 'true'", "Expected value while parsing array"}},
      {"[fals]", 3, {"Expected 'false'", "Expected value while parsing array"}},
      {"[nul]", 3, {"Expected 'null'", "Expected value while parsing array"}},
      {"[True]", 3, {"Unrecognised leading character", "Expected value while parsing array"}},
      {"{1:2}", 3, {"Object key string expected"}},
      {"{\"a\" 1}", 3, {"Expected ':' separating key and value"}},
      {"{\"a\":}", 3, {"Unrecognised leading character", "Object value expected for key: a"}},
      {"{\"a\":[01]}",
       3,
       {"Leading 0 disallowed in number", "Expected value while parsing array",
        "Object value expected for key: a"}},
      {"[1] x", 10, {"Garbage after JSON"}},
      {"", 11, {"Unexpected end of string"}},
      {"   ", 11, {"Unexpected end of string"}},
      {"[", 11, {"End of input while parsing array"}},
      {"{", 11, {"End of input while parsing object"}},
      {"[1 ", 11, {"End of input while parsing array"}},
      {"1", 4, {"Valid fragment, but not JSON"}},
      {"\"s\"", 4, {"Valid fragment, but not JSON"}},
      {"null", 4, {"Valid fragment, but not JSON"}},
      {"[\"\xff\"]", 3, {"Input is not valid UTF-8"}},
      {"[\"\xc0\xaf\"]", 3, {"Input is not valid UTF-8"}},      // overlong "/"
      {"[\"\xed\xa0\x80\"]", 3, {"Input is not valid UTF-8"}},  // encoded surrogate
  };
  // objectWithString must fail, leave a trace, and put the expected code on its outermost entry.
  for (const ReadCase& c : cases) {
    DBJsonParser parser;
    EXPECT_FALSE(parser.objectWithString(c.input)) << "input: " << c.input;
    ASSERT_FALSE(parser.errorTrace().empty()) << "input: " << c.input;
    EXPECT_EQ(parser.errorTrace().back().code, c.code) << "input: " << c.input;
    EXPECT_EQ(messages(parser), c.trace) << "input: " << c.input;
  }
}

TEST(DBJsonParserTest, NilInputAndTheFragmentForms) {
  DBJsonParser parser;
  // A nullopt input is its own failure, code 12, with a one-entry trace.
  EXPECT_FALSE(parser.objectWithString(std::nullopt));
  EXPECT_EQ(parser.errorTrace(), (std::vector<DBJsonError>{{12, "Input was 'nil'"}}));

  // The fragment form reads what the object form refuses with code 4.
  EXPECT_EQ(parser.fragmentWithString("12.50"), number("12.5"));
  // A successful read leaves the trace empty, so the trace from the nil failure above does not
  // linger.
  EXPECT_TRUE(parser.errorTrace().empty());
  EXPECT_EQ(parser.fragmentWithString(" \"s\" "), JsonValue("s"));
  EXPECT_EQ(parser.fragmentWithString("true"), JsonValue(true));
  // null reads as the default-constructed JsonValue.
  EXPECT_EQ(parser.fragmentWithString("null"), JsonValue());
}

TEST(DBJsonParserTest, ReadsValues) {
  DBJsonParser parser;
  // 12.50 is exactly 12.5, with no binary floating point in between.
  std::optional<JsonValue> value = parser.objectWithString("[12.50, -0, 0.1, 1E2, -7e-3]");
  ASSERT_TRUE(value) << parser.errorTraceDescription();
  const JsonArray& a = value->as_array();
  ASSERT_EQ(a.size(), 5u);
  // Numbers print in shortest form: trailing zeros drop, -0 prints as 0, and 1E2 expands to 100
  // rather than keeping the exponent.
  EXPECT_EQ(a[0].as_number().to_string(), "12.5");
  EXPECT_EQ(a[1].as_number().to_string(), "0");
  EXPECT_EQ(a[2].as_number().to_string(), "0.1");
  EXPECT_EQ(a[3].as_number().to_string(), "100");
  EXPECT_EQ(a[4].as_number().to_string(), "-0.007");

  // A missing comma is no error: two numbers separated by a blank are two elements.
  value = parser.objectWithString("[1 2]");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->as_array().size(), 2u);

  // Escapes, a BMP character and a supplementary character from a pair.
  value = parser.objectWithString(R"(["\"\\\/\b\f\n\r\t", "\u00e9", "\ud83d\ude00", "\u0000x"])");
  ASSERT_TRUE(value) << parser.errorTraceDescription();
  // Each escape decodes to its single character; the escaped slash gives a plain slash.
  EXPECT_EQ(value->as_array()[0].as_string(), "\"\\/\b\f\n\r\t");
  EXPECT_EQ(value->as_array()[1].as_string(), "\xc3\xa9");
  EXPECT_EQ(value->as_array()[2].as_string(), "\xf0\x9f\x98\x80");
  // An escaped NUL is kept inside the string, so the length is 2 and not cut at the NUL.
  EXPECT_EQ(value->as_array()[3].as_string(), std::string("\0x", 2));

  // A later duplicate key replaces the earlier value; text after a NUL is ignored.
  const std::string with_nul("{\"k\":1,\"k\":2}\0garbage", 22);
  value = parser.objectWithString(with_nul);
  ASSERT_TRUE(value) << parser.errorTraceDescription();
  EXPECT_EQ(value->as_object().size(), 1u);
  EXPECT_EQ(*value->get("k"), number("2"));
  // Raw UTF-8 passes through; all six blanks are white space.
  value = parser.objectWithString(" \t\n\v\f\r{\"caf\xc3\xa9\" : [true, false, null]}\r\n");
  ASSERT_TRUE(value) << parser.errorTraceDescription();
  // The key made of raw UTF-8 bytes is found by those same bytes.
  EXPECT_TRUE(value->get("caf\xc3\xa9"));
}

TEST(DBJsonParserTest, NestingLimit) {
  // Builds the given number of opening brackets, then as many closing ones, so nested(2) is
  // "[[]]".
  auto nested = [](size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  DBJsonParser parser;
  // 512 levels pass and 513 fail, so the default limit is 512; the depth error is the innermost
  // trace entry.
  EXPECT_TRUE(parser.objectWithString(nested(512)));
  EXPECT_FALSE(parser.objectWithString(nested(513)));
  EXPECT_EQ(parser.errorTrace().front(), (DBJsonError{7, "Nested too deep"}));
  // A limit of 0 switches the caller's limit off, letting 600 levels through.
  parser.setMaxDepth(0);
  EXPECT_TRUE(parser.objectWithString(nested(600)));
  // Even without a limit of the caller's, hostile nesting fails cleanly
  // instead of exhausting the stack.
  EXPECT_TRUE(parser.objectWithString(nested(DBJsonBase::kDepthCeiling)));
  // Objects kDepthCeiling deep read as well. Each level opens with {"k": and the value 1 sits
  // innermost.
  std::string deepest_objects;
  for (unsigned i = 0; i < DBJsonBase::kDepthCeiling; ++i)
    deepest_objects += "{\"k\":";
  deepest_objects += "1" + std::string(DBJsonBase::kDepthCeiling, '}');
  std::optional<JsonValue> deepest = parser.objectWithString(deepest_objects);
  ASSERT_TRUE(deepest);
  DBJsonWriter writer;
  writer.setMaxDepth(0);
  // With its own limit off, the compact writer gives back the exact input text, since keys keep
  // stored order and nothing is added.
  EXPECT_EQ(writer.stringWithObject(*deepest), deepest_objects);
  // One level past the ceiling fails, as do a million levels and 200000 unclosed objects. Each
  // puts the depth code 7 at the front of the trace, even though the last input never closes its
  // objects.
  EXPECT_FALSE(parser.objectWithString("[" + nested(DBJsonBase::kDepthCeiling) + "]"));
  EXPECT_FALSE(parser.objectWithString(nested(1000000)));
  EXPECT_EQ(parser.errorTrace().front().code, 7);
  std::string objects;
  for (int i = 0; i < 200000; ++i)
    objects += "{\"a\":";
  EXPECT_FALSE(parser.objectWithString(objects));
  EXPECT_EQ(parser.errorTrace().front().code, 7);
}

TEST(DBJsonParserTest, HugeInputsAreRefusedOrReadWithoutBlowingUp) {
  DBJsonParser parser;
  // kMaxInputLength blanks plus two brackets is two characters over the limit. It is refused with
  // a single code-3 entry rather than a parse trace.
  std::string too_long = "[" + std::string(DBJsonParser::kMaxInputLength, ' ') + "]";
  EXPECT_FALSE(parser.objectWithString(too_long));
  EXPECT_EQ(parser.errorTrace(), (std::vector<DBJsonError>{{3, "Input too long"}}));

  // A number of a million digits is out of range; its digits are not kept.
  EXPECT_FALSE(parser.objectWithString("[1" + std::string(1000000, '0') + "]"));
  EXPECT_EQ(parser.errorTrace().front().message, "Failed creating decimal instance");
  // Exponents far outside any range neither overflow nor pass.
  for (const char* text : {"[1e99999999999999999999]", "[1e-99999999999999999999]"}) {
    EXPECT_FALSE(parser.objectWithString(text)) << text;
  }
  // ...but zero is zero at any scale, and extra digits are rounded.
  EXPECT_TRUE(parser.objectWithString("[0e99999999999999999999]"));
  // Only 38 significant digits are kept. The input's 39th significant digit is a 9, so the kept
  // digits ending ...8841 round up to ...8842.
  std::optional<JsonValue> pi =
      parser.objectWithString("[3.14159265358979323846264338327950288419716939937510]");
  ASSERT_TRUE(pi);
  EXPECT_EQ(pi->as_array()[0].as_number().to_string(), "3.1415926535897932384626433832795028842");

  // A long string and a long array read in linear time.
  const std::string long_text(8 << 20, 'x');
  std::optional<JsonValue> value = parser.objectWithString("[\"" + long_text + "\"]");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->as_array()[0].as_string().size(), long_text.size());
  std::string many = "[";
  for (int i = 0; i < 200000; ++i)
    many += "1,";
  many += "1]";
  value = parser.objectWithString(many);
  ASSERT_TRUE(value);
  // 200000 copies of "1," plus the final 1 make 200001 elements.
  EXPECT_EQ(value->as_array().size(), 200001u);
}

TEST(DecimalNumberTest, RangeAndConversions) {
  struct Case {
    const char* text;
    const char* shown;  // nullptr: refused
  };
  const Case cases[] = {
      {"0", "0"},
      {"-0.000", "0"},
      {"12.50", "12.5"},
      {"1e127",
       "10000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000"},
      {"99999999999999999999999999999999999999e127", nullptr},  // 38 nines x 10^127 fits
      {"999999999999999999999999999999999999999e127", nullptr},
      {"1e-128", nullptr},
      {"1e-129", nullptr},
      {"-123456789012345678901234567890", "-123456789012345678901234567890"},
  };
  // 38 nines times 10^127 is the largest value; one digit more is not.
  ASSERT_TRUE(DecimalNumber::from_string("99999999999999999999999999999999999999e127"));
  // 38 nines times 10^127 is just under 10^165, so 1e166 lies beyond the range.
  EXPECT_FALSE(DecimalNumber::from_string("1e166"));
  ASSERT_TRUE(DecimalNumber::from_string("1e-128"));
  // 1e-128 prints in full: 0, a point, 127 zeros and a 1, with no exponent notation.
  EXPECT_EQ(DecimalNumber::from_string("1e-128")->to_string(), "0." + std::string(127, '0') + "1");
  // Each row with a shown text must parse and print exactly that text.
  for (const Case& c : cases) {
    std::optional<DecimalNumber> n = DecimalNumber::from_string(c.text);
    if (c.shown) {
      ASSERT_TRUE(n) << c.text;
      EXPECT_EQ(n->to_string(), c.shown) << c.text;
    }
  }
  // Equality compares values, not spellings: 12.50 and 1.25e1 are equal.
  EXPECT_EQ(DecimalNumber::from_string("12.50"), DecimalNumber::from_string("1.25e1"));
  EXPECT_EQ(DecimalNumber::from_string("9223372036854775807")->to_int64(), INT64_MAX);
  // to_int64 clamps out-of-range values to the int64 bounds and drops fractions toward zero, so
  // -12.9 gives -12.
  EXPECT_EQ(DecimalNumber::from_string("1e30")->to_int64(), INT64_MAX);
  EXPECT_EQ(DecimalNumber::from_string("-1e30")->to_int64(), INT64_MIN);
  EXPECT_EQ(DecimalNumber::from_string("-12.9")->to_int64(), -12);
  // The int64 constructor takes the most negative value, whose magnitude has no positive int64,
  // and prints all its digits.
  EXPECT_EQ(DecimalNumber(INT64_MIN).to_string(), "-9223372036854775808");
  EXPECT_DOUBLE_EQ(DecimalNumber::from_string("0.1")->to_double(), 0.1);
}

TEST(JsonValueDeathTest, ReadingTheWrongKindStops) {
  // Reading a value as the wrong kind stops the process with a failed check whose text names the
  // expected kind.
  EXPECT_DEATH(JsonValue(1).as_string(), "is_string");
  EXPECT_DEATH(JsonValue("x").as_object(), "is_object");
}

TEST(JsonValueTest, TypedLookUpsGiveNothingForOtherKinds) {
  JsonObject o;
  o.set("n", JsonValue(5));
  o.set("s", JsonValue("x"));
  const JsonValue v(o);
  EXPECT_EQ(v.get_string("s"), "x");
  // Typed lookups give nothing when the key holds another kind, when it is missing, or when the
  // value is not an object at all.
  EXPECT_FALSE(v.get_string("n"));
  EXPECT_FALSE(v.get_number("s"));
  EXPECT_FALSE(v.get_bool("missing"));
  EXPECT_FALSE(JsonValue(JsonArray{}).get("n"));
  // Storing a key again replaces its value in place; removing re-indexes.
  o.set("n", JsonValue(6));
  // n was set first, so replacing it in place keeps it at the front of entries.
  EXPECT_EQ(o.entries().front().second, JsonValue(6));
  EXPECT_TRUE(o.remove("n"));
  // After n is removed, find still reaches s, and removing n again reports false.
  EXPECT_EQ(o.find("s")->as_string(), "x");
  EXPECT_FALSE(o.remove("n"));
}

// Has a type name but no proxy, so the writer refuses it and names Date in the error.
class Dated : public JsonConvertible {
 public:
  std::string type_name() const override { return "Date"; }
};

// Written as its proxy, the object {"proxy":true}.
class Proxied : public JsonConvertible {
 public:
  std::string type_name() const override { return "Proxied"; }
  std::optional<JsonValue> proxy_for_json() const override {
    JsonObject o;
    o.set("proxy", JsonValue(true));
    return JsonValue(o);
  }
};

// Answers with itself as its own proxy, for ever.
class Looping : public JsonConvertible, public std::enable_shared_from_this<Looping> {
 public:
  std::string type_name() const override { return "Looping"; }
  std::optional<JsonValue> proxy_for_json() const override {
    // shared_from_this requires the object to be owned by a shared_ptr, which the test provides
    // through make_shared.
    return JsonValue(std::shared_ptr<const JsonConvertible>(shared_from_this()));
  }
};

TEST(DBJsonWriterTest, ProxiesThatNeverEndStop) {
  DBJsonWriter writer;
  const JsonValue looping(std::shared_ptr<const JsonConvertible>(std::make_shared<Looping>()));
  // At the top level the loop is refused with code 4, like any value that is not an array or
  // object. Inside an array, each proxy step counts as a level until the depth limit trips with
  // code 7.
  EXPECT_FALSE(writer.stringWithObject(looping));
  EXPECT_EQ(writer.errorTrace(), (std::vector<DBJsonError>{{4, "Not valid type for JSON"}}));
  EXPECT_FALSE(writer.stringWithObject(JsonValue(JsonArray{looping})));
  EXPECT_EQ(writer.errorTrace().front(), (DBJsonError{7, "Nested too deep"}));
}

TEST(DBJsonWriterTest, WritesCompactAndHumanReadable) {
  DBJsonWriter writer;
  // Empty containers are written without inner line breaks even when human-readable.
  EXPECT_EQ(writer.stringWithObject(JsonValue(JsonArray{})), "[]");
  EXPECT_EQ(writer.stringWithObject(JsonValue(JsonObject{})), "{}");
  writer.setHumanReadable(true);
  EXPECT_EQ(writer.stringWithObject(JsonValue(JsonArray{})), "[]");
  EXPECT_EQ(writer.stringWithObject(JsonValue(JsonObject{})), "{}");

  JsonObject one;
  one.set("k", JsonValue(JsonArray{JsonValue(1)}));
  // Human-readable output indents two spaces per level and separates key and value with " : ".
  EXPECT_EQ(writer.stringWithObject(JsonValue(one)), "{\n  \"k\" : [\n    1\n  ]\n}");
  writer.setHumanReadable(false);
  EXPECT_EQ(writer.stringWithObject(JsonValue(one)), "{\"k\":[1]}");

  // Stored order, or sorted keys.
  JsonObject keys;
  keys.set("b", JsonValue(2));
  keys.set("a", JsonValue("x/\xc3\xa9"));
  keys.set("c", JsonValue());
  // Insertion order is kept, and the slash and the raw UTF-8 bytes are written as they are.
  EXPECT_EQ(writer.stringWithObject(JsonValue(keys)), "{\"b\":2,\"a\":\"x/\xc3\xa9\",\"c\":null}");
  writer.setSortKeys(true);
  EXPECT_EQ(writer.stringWithObject(JsonValue(keys)), "{\"a\":\"x/\xc3\xa9\",\"b\":2,\"c\":null}");

  // Escapes: only what JSON needs, control characters in lower-case hex.
  EXPECT_EQ(writer.stringWithFragment(JsonValue(std::string("q\"b\\\b\t\n\f\r\x01\x1f", 11))),
            "\"q\\\"b\\\\\\b\\t\\n\\f\\r\\u0001\\u001f\"");
  EXPECT_EQ(writer.stringWithFragment(JsonValue(std::string("\0", 1))), "\"\\u0000\"");
  EXPECT_EQ(writer.stringWithFragment(JsonValue(false)), "false");
  // Numbers are written in their shortest form, as -1.5.
  EXPECT_EQ(writer.stringWithFragment(number("-1.50")), "-1.5");
  // A foreign object stands in by its proxy.
  EXPECT_EQ(writer.stringWithObject(JsonValue(std::make_shared<Proxied>())), "{\"proxy\":true}");
}

TEST(DBJsonWriterTest, RefusesWhatIsNotJson) {
  DBJsonWriter writer;
  JsonObject dated;
  dated.set("when", JsonValue(std::make_shared<Dated>()));
  EXPECT_FALSE(writer.stringWithObject(JsonValue(dated)));
  // Trace order is innermost first: the unsupported type, then the key that held it.
  EXPECT_EQ(writer.errorTrace(),
            (std::vector<DBJsonError>{{1, "JSON serialisation not supported for Date"},
                                      {1, "Unsupported value for key when in object"}}));
  // A foreign object or a plain string at the top level fails with code 4 instead.
  EXPECT_FALSE(writer.stringWithObject(JsonValue(std::make_shared<Dated>())));
  EXPECT_EQ(writer.errorTrace(), (std::vector<DBJsonError>{{4, "Not valid type for JSON"}}));
  EXPECT_FALSE(writer.stringWithObject(JsonValue("scalar")));
  EXPECT_EQ(writer.errorTrace(), (std::vector<DBJsonError>{{4, "Not valid type for JSON"}}));

  JsonObject bad_key;
  bad_key.set("\xff", JsonValue(1));
  EXPECT_FALSE(writer.stringWithObject(JsonValue(bad_key)));
  // A key that is not valid UTF-8 is refused; the check reads the trace's last, outermost entry.
  EXPECT_EQ(writer.errorTrace().back(), (DBJsonError{1, "JSON object key must be string"}));

  // One empty array wrapped 512 times gives 513 levels, one past the default 512.
  JsonValue deep(JsonArray{});
  for (int i = 0; i < 512; ++i)
    deep = JsonValue(JsonArray{deep});
  EXPECT_FALSE(writer.stringWithObject(deep));  // 513 levels
  EXPECT_EQ(writer.errorTrace().front(), (DBJsonError{7, "Nested too deep"}));
  writer.setMaxDepth(0);
  EXPECT_TRUE(writer.stringWithObject(deep));
}

TEST(DBJsonTest, RoundTrips) {
  const std::vector<std::string> texts = {
      "[]",
      "{}",
      R"({"a":[1,2.5,-3e-7,true,false,null,"x\"\\\n"],"b":{"c":{}},"caf\u00e9":"\ud83d\ude00"})",
      R"([[[["deep"]]],0,-0.5,123456789012345678901234567890])",
  };
  for (const std::string& text : texts) {
    // DBJSON reads and writes through one object, so its human-readable setting applies to the
    // writes below.
    DBJSON json;
    std::optional<JsonValue> value = json.objectWithString(text);
    ASSERT_TRUE(value) << text << " " << json.errorTraceDescription();
    std::optional<std::string> written = json.stringWithObject(*value);
    ASSERT_TRUE(written) << text;
    std::optional<JsonValue> again = json.objectWithString(*written);
    ASSERT_TRUE(again) << *written;
    EXPECT_EQ(*again, *value) << text;
    json.setHumanReadable(true);
    std::optional<std::string> pretty = json.stringWithObject(*value);
    ASSERT_TRUE(pretty);
    // The pretty text reads back to the same value, compared as an optional.
    EXPECT_EQ(json.objectWithString(*pretty), value) << *pretty;
    // Writing what was read writes it the same way again.
    json.setHumanReadable(false);
    EXPECT_EQ(json.stringWithObject(*again), written);
  }
}

TEST(DBJsonTest, FacadeCopiesTheTraceAndTheOutermostError) {
  DBJSON json;
  DBJsonError error;
  // The error out-parameter receives the outermost entry, while errorTrace keeps all three
  // entries.
  EXPECT_FALSE(json.objectWithString("{\"k\":[01]}", &error));
  EXPECT_EQ(error, (DBJsonError{3, "Object value expected for key: k"}));
  EXPECT_EQ(json.errorTrace().size(), 3u);
  // The fragment form accepts 7, where the object form refuses it with code 4.
  EXPECT_EQ(json.fragmentWithString("7", &error), number("7"));
  EXPECT_FALSE(json.objectWithString("7", &error));
  EXPECT_EQ(error.code, 4);
  EXPECT_EQ(json.stringWithFragment(JsonValue(7), &error), "7");
  // One maximum depth governs both reading and writing. "[[]]" and an array holding an array are
  // two levels each, so both fail at a limit of 1.
  json.setMaxDepth(1);
  EXPECT_EQ(json.maxDepth(), 1u);
  EXPECT_FALSE(json.objectWithString("[[]]"));
  EXPECT_FALSE(json.stringWithObject(JsonValue(JsonArray{JsonValue(JsonArray{})})));
}

TEST(DBJsonTest, OneShotFormsLogTheTraceOnFailure) {
  std::vector<std::string> lines;
  // Routes log lines into a local vector. The sink is reset before the assertions, so a failing
  // ASSERT cannot leave it pointing at a destroyed vector.
  cloud_internal::set_log_sink_for_testing([&](const std::string& line) { lines.push_back(line); });
  EXPECT_FALSE(JSONValue("7"));
  EXPECT_TRUE(JSONFragmentValue("7"));
  EXPECT_TRUE(JSONValue("[7]"));
  EXPECT_FALSE(JSONRepresentation(JsonValue(7)));
  EXPECT_EQ(JSONFragment(JsonValue(7)), "7");
  cloud_internal::set_log_sink_for_testing(nullptr);
  // Only the two failing calls log: JSONValue refuses the fragment 7, and JSONRepresentation
  // refuses a bare number. The successful calls add nothing.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("-JSONValue failed. Error trace is: (Error Domain="), std::string::npos)
      << lines[0];
  // The logged line carries the code and message of the error.
  EXPECT_NE(lines[0].find("Code=4 \"Valid fragment, but not JSON\")"), std::string::npos);
  EXPECT_NE(lines[1].find("-JSONRepresentation failed. Error trace is: "), std::string::npos);
}

}  // namespace
}  // namespace cloud
