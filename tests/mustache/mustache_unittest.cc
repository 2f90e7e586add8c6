/*
 * Table-driven tests pin down how render turns a template and a value map into text. Each kCases
 * row is rendered against a fresh tree from scope() and must match its expected output exactly.
 * The named tests then cover behaviour a single row cannot show: the log line for a stray close
 * tag, string-table keys checked against StringTable, partials loaded from assets added with
 * add_text_asset, the errors for missing or mutually including partials, and a check that
 * rendering leaves the map unchanged.
 */
#include "mustache/mustache.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "base/string_table.h"
#include "mustache/array.h"
#include "support/thrown.h"
#include "template_assets.h"

namespace mustache {
namespace {

// The map is returned as a raw pointer, and scope() hands each one straight to append or set
// without keeping a copy.
HashMap* map_with_v(int v) {
  auto* map = new HashMap;
  map->set("v", new Value<int>(v));
  return map;
}

// The value tree every row of the table renders against:
//   list: [{v: 1}, {v: 2}], empty: [], map: {v: 7, inner: "in"},
//   zero: 0, blank: "", x: "1", outer: "out", html: "<b>&amp;</b>",
//   pi: 3.14159265, big: 1234567.0, hundred: 100.0, count: 2^64-1,
//   "document.version": "v3", "list[]": "bracketed", holes: [null, 5, {v: 9}]
std::unique_ptr<HashMap> scope() {
  // Only the top map is held by a unique_ptr. Every nested value is created with new and attached
  // beneath it, and the tests never delete them one by one.
  auto map = std::make_unique<HashMap>();
  auto* list = new Array;
  list->append(map_with_v(1));
  list->append(map_with_v(2));
  map->set("list", list);
  map->set("empty", new Array);
  // The inner map starts with v: 7 and then gains "inner", so {{#map}}{{v}}{{inner}}{{/map}}
  // renders as "7in".
  HashMap* inner = map_with_v(7);
  inner->set("inner", new Value<std::string>("in"));
  map->set("map", inner);
  map->set("zero", new Value<int>(0));
  map->set("blank", new Value<std::string>(""));
  map->set("x", new Value<std::string>("1"));
  map->set("outer", new Value<std::string>("out"));
  map->set("html", new Value<std::string>("<b>&amp;</b>"));
  map->set("pi", new Value<double>(3.14159265));
  map->set("big", new Value<double>(1234567.0));
  map->set("hundred", new Value<double>(100.0));
  // This is the largest unsigned 64-bit value, so the "unsigned 64-bit" row shows it is written
  // without a sign and without wrapping.
  map->set("count", new Value<unsigned long long>(18446744073709551615ull));
  // These keys contain a dot and empty brackets and are stored whole; the rows "dotted name is one
  // key" and "empty brackets name a key" look them up that way.
  map->set("document.version", new Value<std::string>("v3"));
  map->set("list[]", new Value<std::string>("bracketed"));
  auto* holes = new Array;
  // The null, the scalar and the map in holes let the section rows show that only the map element
  // opens a scope: "{{#holes}}<{{v}}>{{/holes}}" gives "<9>".
  holes->append(nullptr);
  holes->append(new Value<int>(5));
  holes->append(map_with_v(9));
  map->set("holes", holes);
  return map;
}

// The name appears only in failure messages. Text is a plain C string, so the row with an embedded
// zero byte passes render only the part before that byte.
struct Case {
  const char* name;
  const char* text;
  const char* expected;
};

// The engine's edge cases, one row each.
const Case kCases[] = {
    {"no tags", "plain <p>text</p>\n", "plain <p>text</p>\n"},
    {"empty text", "", ""},
    {"variable", "a{{x}}b", "a1b"},
    {"variable trimmed", "a{{ x }}b", "a1b"},
    {"trim keeps carriage return", "{{\rx}}", ""},
    {"trim drops tab and line feed", "{{\tx\n}}", "1"},
    {"missing variable", "[{{nothing}}]", "[]"},
    {"variable naming array or map", "[{{list}}{{map}}]", "[]"},
    {"double in stream format", "{{pi}} {{big}} {{hundred}}", "3.14159 1.23457e+06 100"},
    {"unsigned 64-bit", "{{count}}", "18446744073709551615"},
    {"dotted name is one key", "{{document.version}}", "v3"},
    // Escaping: the engine writes values and text as they are.
    {"values not escaped", "{{html}}", "<b>&amp;</b>"},
    {"no triple braces", "{{{x}}}", "}"},
    {"no ampersand form", "{{&x}}", ""},
    {"no comments", "a{{!note}}b", "ab"},
    {"no delimiter change", "{{=<% %>=}}<%x%>", "<%x%>"},
    // Sections.
    {"section over array", "{{#list}}[{{v}}]{{/list}}", "[1][2]"},
    {"section falls back outward", "{{#list}}{{v}}{{outer}};{{/list}}", "1out;2out;"},
    {"section over map", "{{#map}}{{v}}{{inner}}{{/map}}", "7in"},
    {"section over scalar 0", "{{#zero}}yes{{x}}{{/zero}}", "yes1"},
    {"section over empty string", "{{#blank}}yes{{/blank}}", "yes"},
    {"section over missing", "a{{#nothing}}yes{{/nothing}}b", "ab"},
    {"section over empty array", "a{{#empty}}yes{{/empty}}b", "ab"},
    {"close name not compared", "{{#map}}x{{/b}}y", "xy"},
    {"unclosed over map", "{{#map}}x", "x"},
    {"unclosed over scalar", "{{#zero}}x", "x"},
    {"unclosed over missing", "{{#nothing}}x", ""},
    {"line breaks around tags kept", "{{#map}}\n{{v}}\n{{/map}}\n", "\n7\n\n"},
    {"nested sections", "{{#map}}{{#list}}{{v}}{{inner}}{{/list}}{{/map}}", "1in2in"},
    {"non-map elements skipped", "{{#holes}}<{{v}}>{{/holes}}", "<9>"},
    // Inverted sections.
    {"inverted over empty array", "{{^empty}}none{{/empty}}", ""},
    {"inverted over missing", "{{^nothing}}none{{/nothing}}", "none"},
    {"inverted over scalar 0", "{{^zero}}none{{/zero}}", ""},
    {"inverted over map", "{{^map}}none{{/map}}", ""},
    // Index sections.
    {"subscript", "{{#list[1]}}{{v}}{{/list}}", "2"},
    {"subscript first", "{{#list[0]}}{{v}}{{/list}}", "1"},
    {"subscript trimmed", "{{# list [ 1 ] }}{{v}}{{/list}}", "2"},
    {"subscript past end", "{{#list[5]}}{{v}}{{/list}}", ""},
    {"subscript negative", "{{#list[-1]}}{{v}}{{/list}}", ""},
    {"subscript not a number is 0", "{{#list[x]}}{{v}}{{/list}}", "1"},
    {"subscript drops what follows", "{{#list[1]tail}}{{v}}{{/list}}", "2"},
    {"empty brackets name a key", "{{#list[]}}{{list[]}}{{/list[]}}", "bracketed"},
    {"subscript over map", "{{#map[0]}}x{{/map}}", ""},
    {"subscript over scalar", "{{#zero[0]}}x{{/zero}}", ""},
    {"subscript null element", "{{#holes[0]}}x{{/holes}}", ""},
    {"subscript non-map element", "{{#holes[1]}}x{{/holes}}", ""},
    {"subscript map element", "{{#holes[2]}}{{v}}{{/holes}}", "9"},
    // Malformed input.
    {"stray close ignored", "a{{/x}}b", "ab"},
    {"unterminated tag is text", "a{{x", "a{{x"},
    {"unterminated after a tag", "{{x}}{{#map", "1{{#map"},
    {"zero byte ends the text", "a{{x}}\0{{x}}", "a1"},
    {"empty tag", "[{{}}]", "[]"},
    {"string table missing key", "[{{$no.such.key.anywhere}}]", "[]"},
};

// Each row gets its own scope(), so nothing one row does can be seen by the next.
TEST(MustacheTest, EdgeCases) {
  for (const Case& row : kCases) {
    auto map = scope();
    EXPECT_EQ(render(row.text, map.get()), row.expected) << "row: " << row.name;
  }
}

// The close tag has no open section, so render writes "ab" and reports the empty stack on stderr,
// which is captured and searched here.
TEST(MustacheTest, StrayCloseTagIsReported) {
  auto map = scope();
  testing::internal::CaptureStderr();
  const std::string out = render("a{{/x}}b", map.get());
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "ab");
  EXPECT_NE(log.find("Assert failed: !stack.empty(). "), std::string::npos) << log;
}

TEST(MustacheTest, StringTableKeyWritesTheTextWithPlaceholdersEmptied) {
  auto map = scope();
  // "document.title.performance" carries the placeholder $1.
  const std::string expected = StringTable::instance()->get_string("document.title.performance");
  // Without this check, a missing key would pass unnoticed: get_string would return empty text,
  // and a missing key also renders as nothing (see the "string table missing key" row).
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(render("{{$document.title.performance}}", map.get()), expected);
  // Spaces around a string-table key are trimmed, as they are for variable names.
  EXPECT_EQ(render("{{$ sysinfo_title }}", map.get()),
            StringTable::instance()->get_string("sysinfo_title"));
}

TEST(MustacheTest, PartialsAreParsedInPlaceAndSeeTheScopes) {
  // Partial names are trimmed as well, so "{{> test/row.mustache }}" in the list partial finds
  // this asset.
  add_text_asset("test/row.mustache", "<{{v}}{{outer}}>");
  add_text_asset("test/list.mustache", "{{#list}}{{> test/row.mustache }}{{/list}}");
  auto map = scope();
  // The list partial loops over list, and the row partial writes v from each element and outer
  // from the top map, giving "[<1out><2out>]".
  EXPECT_EQ(render("[{{>test/list.mustache}}]", map.get()), "[<1out><2out>]");
  // A partial may close a section it did not open: it is parsed on its own.
  add_text_asset("test/closer.mustache", "{{/list}}after");
  // Inside the partial, {{/list}} is a stray close and is ignored, and "after" is written. Back in
  // the outer template, {{v}} still sees map's 7, giving "after7".
  EXPECT_EQ(render("{{#map}}{{>test/closer.mustache}}{{v}}{{/map}}", map.get()), "after7");
}

TEST(MustacheTest, MissingPartialIsAnError) {
  auto map = scope();
  // Capture is started and then ended below so that whatever render logs before throwing stays out
  // of the test output.
  testing::internal::CaptureStderr();
  const std::string message =
      test::thrown([&] { render("a{{>test/absent.mustache}}b", map.get()); });
  testing::internal::GetCapturedStderr();
  // The thrown message must name the partial that was asked for.
  EXPECT_NE(message.find("test/absent.mustache"), std::string::npos) << message;
}

TEST(MustacheTest, SelfIncludingPartialIsAnError) {
  // The two partials include each other, so rendering either one would recurse without end unless
  // the engine stops it.
  add_text_asset("test/loop-a.mustache", "a{{>test/loop-b.mustache}}");
  add_text_asset("test/loop-b.mustache", "b{{>test/loop-a.mustache}}");
  auto map = scope();
  const std::string message = test::thrown([&] { render("{{>test/loop-a.mustache}}", map.get()); });
  // Rendering fails with a message containing "nest" instead of recursing until the stack runs
  // out.
  EXPECT_NE(message.find("nest"), std::string::npos) << message;
}

TEST(MustacheTest, RenderLeavesTheMapAndItsValuesAlone) {
  auto map = scope();
  // The map's ono() text is compared before and after rendering a section over list.
  const std::string before = map->ono();
  EXPECT_EQ(render("{{#list}}{{v}}{{/list}}", map.get()), "12");
  EXPECT_EQ(map->ono(), before);
}

}  // namespace
}  // namespace mustache
