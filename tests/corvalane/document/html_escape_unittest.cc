/*
 * Tests HTML escaping: escape_html replaces the five markup characters, escapes an ampersand again
 * even inside an existing entity and leaves UTF-8 bytes alone. document_internal::escape_page_map
 * walks a document's mustache map through nested arrays and maps. It escapes each string value it
 * reaches, leaves other values unchanged and keeps the line break the processor row adds.
 */
#include "corvalane/document/html_escape.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/string_util.h"

#include "mustache/array.h"
#include "mustache/hash_map.h"
#include "test_document.h"
#include "test_nodes.h"

namespace {

TEST(HtmlEscapeTest, EscapesMarkupCharacters) {
  const struct {
    const char* text;
    const char* escaped;
  } kCases[] = {
      {"", ""},
      {"plain text 123", "plain text 123"},
      {"a<b & 'c'", "a&lt;b &amp; &#39;c&#39;"},
      {"\"><script>x</script>", "&quot;&gt;&lt;script&gt;x&lt;/script&gt;"},
      {"&amp;", "&amp;amp;"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const auto& row : kCases)
    EXPECT_EQ(escape_html(row.text), row.escaped) << row.text;
}

TEST(HtmlEscapeTest, PageMapEscapesEveryStringAndKeepsTheProcessorBreak) {
  ScopedNode<TestDocument> document(new TestDocument);
  document->metrics = {make_metric(9, "CPU <x>"), make_metric(15, "3.00 GHz", 3000000000),
                       make_metric(14, "1", 1)};
  std::unique_ptr<mustache::HashMap> map(document->mustache_hash_map());
  auto* nested = new mustache::HashMap;
  // A string two levels down, inside an array element, must still be escaped, while the integer
  // beside it keeps its value.
  nested->set("deep", new mustache::Value<std::string>("<i>"));
  nested->set("number", new mustache::Value<int>(5));
  auto* list = new mustache::Array;
  list->append(nested);
  map->set("list", list);
  document_internal::escape_page_map(*document, map.get());

  EXPECT_EQ(static_cast<mustache::Value<std::string>*>(nested->get("deep"))->value(), "&lt;i&gt;");
  EXPECT_EQ(static_cast<mustache::Value<int>*>(nested->get("number"))->value(), 5);
  const auto* rows = static_cast<mustache::Array*>(map->get("sysinfo"));
  bool found = false;
  for (size_t i = 0; i < rows->size(); ++i) {
    const auto* row = static_cast<mustache::HashMap*>(rows->get(i));
    const std::string value =
        static_cast<mustache::Value<std::string>*>(row->get("value"))->value();
    if (value.find("CPU") == std::string::npos)
      continue;
    found = true;
    // The CPU row joins the metric's name and frequency; the name is escaped while the "<br "
    // break stays markup, and 28 characters run from "CPU" through that break.
    EXPECT_EQ(value.substr(0, 28), "CPU &lt;x&gt; @ 3.00 GHz<br ");
  }
  EXPECT_TRUE(found);
}

}  // namespace
