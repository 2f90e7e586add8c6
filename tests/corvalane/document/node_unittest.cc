/*
 * Checks that a document node written as JSON and XML, read back from JSON and turned into a
 * template map keeps every element kind. Each node exposes a table of element records and a node
 * name, and the tests expect the same table to drive JSON writing, XML writing, JSON parsing and
 * the hash map. Most tests build a fully populated fixture, write it, compare it with fixed text,
 * or parse a JSON text into a fresh node and inspect its fields. A separate table-only node shows
 * what happens when a table has only its terminator, is missing, or holds a record of unknown
 * type.
 */
#include "corvalane/document/node.h"

#include <jansson.h>

#include <cmath>
#include <functional>
#include <limits>
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "mustache/array.h"
#include "mustache/hash_map.h"
#include "test_nodes.h"

namespace {

// The largest unsigned 64-bit value; jansson keeps integers as signed long long, so this value
// appears as -1 in the JSON text and must still read back whole.
constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();

// The returned raw pointer is stored straight into the node's `children` or `single` fields.
FixtureChild* make_child(int32_t n, const std::string& label) {
  auto* child = new FixtureChild;
  child->n = n;
  child->label = label;
  return child;
}

// Values are chosen to hit every escaping and range case: a negative count, the 64-bit maximum, a
// text needing XML escapes, a label needing a JSON escape, and a real large enough for exponent
// form. `none` stays empty and `absent` stays null.
ScopedNode<FixtureNode> make_fixture() {
  ScopedNode<FixtureNode> node(new FixtureNode);
  node->count = -7;
  node->big = kMax64;
  node->real = 2.0;
  node->text = "a<b & 'c'";
  node->reals = {0.1, 2.0, 1e21};
  node->bigs = {1, kMax64};
  node->children = {make_child(1, "x"), make_child(2, "q\"uote")};
  node->single = make_child(3, "s");
  return node;
}

// Parses `text` into a fresh fixture node.
ScopedNode<FixtureNode> parse(const std::string& text) {
  json_error_t error;
  // Documents are read with JSON_ALLOW_NUL, so a NUL inside a string
  // survives a round trip.
  json_t* root = json_loads(text.c_str(), JSON_ALLOW_NUL, &error);
  // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions returning
  // void.
  EXPECT_NE(root, nullptr) << text << ": " << error.text;
  ScopedNode<FixtureNode> node(new FixtureNode);
  EXPECT_TRUE(node->parse_json(root));
  json_decref(root);
  return node;
}

// Same fixture as JSON: `big` and the last of `bigs` are -1, 0.1 is printed with 17 significant
// digits, and the null `absent` child has no key at all while the empty `none` list is still
// written.
const char kFixtureJson[] =
    "{\"count\": -7, \"big\": -1, \"real\": 2.0, \"text\": \"a<b & 'c'\", "
    "\"reals\": [0.10000000000000001, 2.0, 1e21], \"bigs\": [1, -1], "
    "\"children\": [{\"n\": 1, \"label\": \"x\"}, {\"n\": 2, \"label\": \"q\\\"uote\"}], "
    "\"none\": [], \"single\": {\"n\": 3, \"label\": \"s\"}}\n";

// In XML the 64-bit maximum is plain decimal, reals take their short form (2 rather than 2.0), and
// the single child is tagged `child` like the list entries rather than by its field name.
const char kFixtureXml[] =
    "<fixture>\n"
    "<count>-7</count>\n"
    "<big>18446744073709551615</big>\n"
    "<real>2</real>\n"
    "<text>a&lt;b &amp; &apos;c&apos;</text>\n"
    "<reals>\n<value>0.1</value>\n<value>2</value>\n<value>1e+21</value>\n</reals>\n"
    "<bigs>\n<value>1</value>\n<value>18446744073709551615</value>\n</bigs>\n"
    "<children>\n"
    "<child>\n<n>1</n>\n<label>x</label>\n</child>\n"
    "<child>\n<n>2</n>\n<label>q&quot;uote</label>\n</child>\n"
    "</children>\n"
    "<none>\n</none>\n"
    "<child>\n<n>3</n>\n<label>s</label>\n</child>\n"
    "</fixture>\n";

// The JSON library writes 1e21 where a "%.17g" printer would give 1e+21; the
// saved form is the library's. Reals are never part of a checksum.
TEST(NodeTest, WritesEveryElementTypeAsJson) {
  EXPECT_EQ(make_fixture()->json(), kFixtureJson);
}

TEST(NodeTest, WritesEveryElementTypeAsXml) {
  EXPECT_EQ(make_fixture()->xml(), kFixtureXml);
}

// A comma as decimal point and digit grouping must not reach the files.
TEST(NodeTest, OutputIgnoresTheProgramsLocale) {
  // Under this locale, 1234.5 would print as "1.234,5", so finding "1234.5" proves the writers
  // format with the classic locale.
  struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  // `std::locale::global` returns the previous locale, which is put back before any expectation
  // runs so later tests and gtest's own output are unaffected.
  const std::locale saved =
      std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  auto node = make_fixture();
  node->reals = {0.1, 2.0, 1e21, 1234.5};
  const std::string xml = node->xml();
  const std::string json = node->json();
  std::locale::global(saved);
  EXPECT_NE(xml.find("<value>1234.5</value>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<count>-7</count>"), std::string::npos) << xml;
  EXPECT_NE(json.find("1234.5]"), std::string::npos) << json;
}

// Parsing the written JSON, then writing again, must reproduce `kFixtureJson` exactly; -1 for
// `big` reads back as `kMax64`, and `absent` stays null because no key was written for it.
TEST(NodeTest, RoundTripRestoresEveryField) {
  auto original = make_fixture();
  auto copy = parse(original->json());
  EXPECT_EQ(copy->count, -7);
  EXPECT_EQ(copy->big, kMax64);
  EXPECT_EQ(copy->real, 2.0);
  EXPECT_EQ(copy->text, "a<b & 'c'");
  EXPECT_EQ(copy->reals, (std::vector<double>{0.1, 2.0, 1e21}));
  EXPECT_EQ(copy->bigs, (std::vector<uint64_t>{1, kMax64}));
  ASSERT_EQ(copy->children.size(), 2u);
  EXPECT_EQ(copy->children[0]->n, 1);
  EXPECT_EQ(copy->children[0]->label, "x");
  EXPECT_EQ(copy->children[1]->n, 2);
  EXPECT_EQ(copy->children[1]->label, "q\"uote");
  EXPECT_TRUE(copy->none.empty());
  ASSERT_NE(copy->single, nullptr);
  EXPECT_EQ(copy->single->n, 3);
  EXPECT_EQ(copy->single->label, "s");
  EXPECT_EQ(copy->absent, nullptr);
  EXPECT_EQ(copy->json(), kFixtureJson);
}

// A default node writes every scalar and list but nothing for either null child.
TEST(NodeTest, EmptyListsAndANullChildWriteNothingElse) {
  ScopedNode<FixtureNode> node(new FixtureNode);
  EXPECT_EQ(
      node->json(),
      "{\"count\": 0, \"big\": 0, \"real\": 0.0, \"text\": \"\", \"reals\": [], \"bigs\": [], "
      "\"children\": [], \"none\": []}\n");
  EXPECT_EQ(
      node->xml(),
      "<fixture>\n<count>0</count>\n<big>0</big>\n<real>0</real>\n<text></text>\n"
      "<reals>\n</reals>\n<bigs>\n</bigs>\n<children>\n</children>\n<none>\n</none>\n</fixture>\n");
}

// Each row parses into a node preset with text "kept" and reals {7.0}, so a row can tell an
// untouched field from a zeroed or cleared one. An integer where a real is expected reads as 0, a
// real where an integer is expected reads as 0, 4294967297 (2^32 + 1) reads as 1, and keys match
// only exactly. A real list is replaced, not appended to, and a wrong-kind list element still
// takes a slot.
TEST(NodeTest, WrongKindsReadAsZeroEmptyOrUnchanged) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* json;
    std::function<void(const FixtureNode&)> check;
  } rows[] = {
      {R"({"real": 5})", [](const FixtureNode& n) { EXPECT_EQ(n.real, 0.0); }},
      {R"({"real": 5.0})", [](const FixtureNode& n) { EXPECT_EQ(n.real, 5.0); }},
      {R"({"real": "5"})", [](const FixtureNode& n) { EXPECT_EQ(n.real, 0.0); }},
      {R"({"count": 7.9})", [](const FixtureNode& n) { EXPECT_EQ(n.count, 0); }},
      {R"({"count": "7"})", [](const FixtureNode& n) { EXPECT_EQ(n.count, 0); }},
      {R"({"count": 4294967297})", [](const FixtureNode& n) { EXPECT_EQ(n.count, 1); }},
      {R"({"big": -1})", [](const FixtureNode& n) { EXPECT_EQ(n.big, kMax64); }},
      {R"({"big": 1.0})", [](const FixtureNode& n) { EXPECT_EQ(n.big, 0u); }},
      {R"({"text": 5})", [](const FixtureNode& n) { EXPECT_EQ(n.text, "kept"); }},
      {R"({"text": null})", [](const FixtureNode& n) { EXPECT_EQ(n.text, "kept"); }},
      {R"({"text": "a\u0000b"})",
       [](const FixtureNode& n) { EXPECT_EQ(n.text, std::string("a\0b", 3)); }},
      {R"({"reals": 3})", [](const FixtureNode& n) { EXPECT_TRUE(n.reals.empty()); }},
      {R"({"reals": [1, 2.5, "x"]})",
       [](const FixtureNode& n) {
         EXPECT_EQ(n.reals, (std::vector<double>{0.0, 2.5, 0.0}));
       }},
      {R"({"bigs": [1.5, "x", 3, -1]})",
       [](const FixtureNode& n) {
         EXPECT_EQ(n.bigs, (std::vector<uint64_t>{0, 0, 3, kMax64}));
       }},
      {R"({"children": 5})", [](const FixtureNode& n) { EXPECT_TRUE(n.children.empty()); }},
      {R"({"children": [5, {"n": 2}]})",
       [](const FixtureNode& n) {
         ASSERT_EQ(n.children.size(), 2u);
         EXPECT_EQ(n.children[0]->n, 9);  // left as constructed
         EXPECT_EQ(n.children[0]->label, "fresh");
         EXPECT_EQ(n.children[1]->n, 2);
       }},
      {R"({"single": 5})",
       [](const FixtureNode& n) {
         ASSERT_NE(n.single, nullptr);
         EXPECT_EQ(n.single->n, 9);
       }},
      {R"({"Count": 3, "count ": 4, "unknown": 1})",
       [](const FixtureNode& n) { EXPECT_EQ(n.count, 0); }},
      // Non-finite reals are written as null and read back as NaN.
      {R"({"real": null, "reals": [null, 1.5]})",
       [nan](const FixtureNode& n) {
         EXPECT_TRUE(std::isnan(n.real));
         ASSERT_EQ(n.reals.size(), 2u);
         EXPECT_TRUE(std::isnan(n.reals[0]));
         EXPECT_EQ(n.reals[1], 1.5);
         (void)nan;
       }},
  };
  // SCOPED_TRACE tags any failure with the row's JSON text.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    json_error_t error;
    json_t* root = json_loads(row.json, JSON_ALLOW_NUL, &error);
    ASSERT_NE(root, nullptr) << error.text;
    ScopedNode<FixtureNode> node(new FixtureNode);
    node->text = "kept";
    node->reals = {7.0};
    EXPECT_TRUE(node->parse_json(root));
    json_decref(root);
    row.check(*node);
  }
}

// JSON_DECODE_ANY is needed for jansson to load a bare number, string or null; none of these
// inputs, nor an empty object, alters the fixture, and parse_json still returns true.
TEST(NodeTest, NonObjectsChangeNothing) {
  for (const char* text : {"[1, 2]", "{}", "5", "\"x\"", "null"}) {
    json_t* root = json_loads(text, JSON_DECODE_ANY, nullptr);
    ASSERT_NE(root, nullptr) << text;
    auto node = make_fixture();
    EXPECT_TRUE(node->parse_json(root));
    json_decref(root);
    EXPECT_EQ(node->json(), kFixtureJson) << text;
  }
}

// Unlike real lists, a child list keeps its earlier entries: one plus two gives three.
TEST(NodeTest, ChildListsAreAppendedTo) {
  auto node = parse(R"({"children": [{"n": 1}]})");
  json_t* root = json_loads(R"({"children": [{"n": 2}, {"n": 3}]})", 0, nullptr);
  node->parse_json(root);
  json_decref(root);
  ASSERT_EQ(node->children.size(), 3u);
  EXPECT_EQ(node->children[0]->n, 1);
  EXPECT_EQ(node->children[2]->n, 3);
}

TEST(NodeTest, ReadingASingleChildAgainReplacesIt) {
  // The first child is released, not leaked (the sanitizer build checks).
  auto node = parse(R"({"single": {"n": 1}})");
  json_t* root = json_loads(R"({"single": {"n": 2}})", 0, nullptr);
  node->parse_json(root);
  json_decref(root);
  ASSERT_NE(node->single, nullptr);
  EXPECT_EQ(node->single->n, 2);
}

// Infinity also becomes null, so it reads back as NaN rather than infinity.
TEST(NodeTest, NonFiniteRealsAreWrittenAsNull) {
  ScopedNode<FixtureNode> node(new FixtureNode);
  node->real = std::numeric_limits<double>::infinity();
  node->reals = {std::numeric_limits<double>::quiet_NaN(), 1.5};
  const std::string json = node->json();
  EXPECT_NE(json.find("\"real\": null"), std::string::npos) << json;
  EXPECT_NE(json.find("\"reals\": [null, 1.5]"), std::string::npos) << json;
  auto copy = parse(json);
  EXPECT_TRUE(std::isnan(copy->real));
  EXPECT_TRUE(std::isnan(copy->reals[0]));
}

// An invalid byte is swapped for a three-byte sequence instead of the string being dropped, and
// the NUL is escaped; the 7-byte text therefore reads back as 9 bytes.
TEST(NodeTest, StringsNeverVanishFromJson) {
  ScopedNode<FixtureNode> node(new FixtureNode);
  node->text = std::string("ok\xff\0end", 7);
  const std::string json = node->json();
  EXPECT_NE(json.find("\"text\": \"ok\xef\xbf\xbd\\u0000end\""), std::string::npos) << json;
  EXPECT_EQ(parse(json)->text, std::string("ok\xef\xbf\xbd\0end", 9));
}

// Only scalars and child lists enter the map: count, big, real, text, children and none make the 6
// entries, while the real and integer lists and the single child are left out. A child's entry
// lists `label` before `n`.
TEST(NodeTest, TemplateMapHoldsScalarsAndChildLists) {
  auto node = make_fixture();
  std::unique_ptr<mustache::HashMap> map(node->mustache_hash_map());
  EXPECT_EQ(map->get("count")->ono(), "-7");
  EXPECT_EQ(map->get("big")->ono(), "18446744073709551615");
  EXPECT_EQ(map->get("real")->ono(), "2");
  EXPECT_EQ(map->get("text")->ono(), "a<b & 'c'");
  auto* children = static_cast<mustache::Array*>(map->get("children"));
  ASSERT_EQ(children->type(), mustache::kArrayObject);
  ASSERT_EQ(children->size(), 2u);
  EXPECT_EQ(children->get(1)->ono(), "label: q\"uote\nn: 2\n");
  EXPECT_EQ(static_cast<mustache::Array*>(map->get("none"))->size(), 0u);
  EXPECT_EQ(map->get("reals"), nullptr);
  EXPECT_EQ(map->get("bigs"), nullptr);
  EXPECT_EQ(map->get("single"), nullptr);
  EXPECT_EQ(map->size(), 6u);
}

// A node whose table holds only the terminator, or a broken table.
class TableNode : public Node {
 public:
  explicit TableNode(const NodeElement* table) : table_(table) {}
  std::string checksum() const override { return ""; }
  const NodeElement* elements() const override { return table_; }
  std::string node_name() const override { return "t"; }
  int32_t value = 5;

 private:
  ~TableNode() override = default;
  const NodeElement* table_;
};

TEST(NodeTest, TerminatorOnlyTableWritesAnEmptyNode) {
  // A value-initialized record serves as the table's terminator.
  static const NodeElement kEmpty[] = {{}};
  ScopedNode<TableNode> node(new TableNode(kEmpty));
  EXPECT_EQ(node->json(), "{}\n");
  EXPECT_EQ(node->xml(), "<t>\n</t>\n");
  std::unique_ptr<mustache::HashMap> map(node->mustache_hash_map());
  EXPECT_EQ(map->size(), 0u);
}

// A null table is logged through the assert path on stderr, yet writing still returns an empty
// node; the map is deleted at once because only its log output matters.
TEST(NodeTest, MissingTableIsLoggedAndYieldsAnEmptyNode) {
  ScopedNode<TableNode> node(new TableNode(nullptr));
  testing::internal::CaptureStderr();
  EXPECT_EQ(node->json(), "{}\n");
  EXPECT_EQ(node->xml(), "<t>\n</t>\n");
  delete node->mustache_hash_map();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("FATAL"), std::string::npos);
  EXPECT_NE(log.find("Assert failed: element != __null. "), std::string::npos) << log;
}

// A record whose type lies outside the enum is logged and skipped both when writing and when
// parsing, and the record after it still works: `bogus` is ignored and `value` becomes 6.
TEST(NodeTest, UnknownRecordTypeIsLoggedAndSkipped) {
  static const NodeElement kBroken[] = {
      {static_cast<NodeElementType>(9), "bogus", {}, nullptr},
      node_element<&TableNode::value>("value"),
      {},
  };
  ScopedNode<TableNode> node(new TableNode(kBroken));
  testing::internal::CaptureStderr();
  EXPECT_EQ(node->json(), "{\"value\": 5}\n");
  EXPECT_EQ(node->xml(), "<t>\n<value>5</value>\n</t>\n");
  json_t* root = json_loads(R"({"bogus": 1, "value": 6})", 0, nullptr);
  node->parse_json(root);
  json_decref(root);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(node->value, 6);
  EXPECT_NE(log.find("Assert failed: false. "), std::string::npos) << log;
}

}  // namespace
