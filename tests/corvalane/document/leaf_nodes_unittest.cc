/*
 * Tests the leaf nodes' JSON, XML, mustache map and checksum strings. A node's checksum here is
 * the covered fields joined with no separator, and some fields are left out of it (a metric's
 * name, the processor frequencies, the claim URL). The platform test depends on the host,
 * comparing PlatformNode::current() with what "uname -m" prints.
 */
#include <jansson.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "corvalane/document/browser_node.h"
#include "corvalane/document/options_node.h"
#include "corvalane/document/platform_node.h"
#include "corvalane/document/processor_status_node.h"
#include "corvalane/document/system_node.h"
#include "mustache/hash_map.h"
#include "support/command_output.h"
#include "test_nodes.h"

namespace {

using test::command_output;

TEST(LeafNodesTest, CurrentPlatformSaysWhatTheMachineIs) {
  // The machine name comes from the host, so the expected text is built from it rather than fixed.
  const std::string machine = command_output("uname -m");
  ASSERT_FALSE(machine.empty());
  ScopedNode<PlatformNode> platform(PlatformNode::current());
  EXPECT_EQ(platform->json(),
            "{\"os\": \"Linux\", \"architecture\": \"" + machine + "\", \"bits\": 64}\n");
  EXPECT_EQ(platform->checksum(), "Linux" + machine + "64");
  EXPECT_EQ(platform->xml(), "<platform>\n<os>Linux</os>\n<architecture>" + machine +
                                 "</architecture>\n<bits>64</bits>\n</platform>\n");
}

TEST(LeafNodesTest, OptionsChecksumHasNoSeparator) {
  ScopedNode<OptionsNode> options(new OptionsNode);
  EXPECT_EQ(options->json(), "{\"workers\": 0, \"iterations\": 0}\n");
  options->workers = 2;
  options->iterations = 4;
  // Without a separator, workers 12 and iterations 4 give "124", the same string that 1 and 24
  // would give.
  EXPECT_EQ(options->checksum(), "24");
  options->workers = 12;
  EXPECT_EQ(options->checksum(), "124");
  EXPECT_EQ(options->node_name(), "options");
}

TEST(LeafNodesTest, SystemNodeChecksumLeavesTheNameOut) {
  ScopedNode<SystemNode> metric(new SystemNode);
  metric->id = 3;
  metric->name = "x";
  metric->value = "abc";
  metric->ivalue = 7;
  EXPECT_EQ(metric->checksum(), "3abc7");
  metric->name = "renamed";
  EXPECT_EQ(metric->checksum(), "3abc7");

  metric->ivalue = std::numeric_limits<uint64_t>::max();
  // The largest 64-bit value prints as unsigned decimal in the checksum, XML and map, but JSON
  // stores it as a signed integer, -1.
  EXPECT_EQ(metric->checksum(), "3abc18446744073709551615");
  EXPECT_EQ(metric->json(),
            "{\"id\": 3, \"name\": \"renamed\", \"value\": \"abc\", \"ivalue\": -1}\n");
  EXPECT_EQ(metric->xml(),
            "<metric>\n<id>3</id>\n<name>renamed</name>\n<value>abc</value>\n"
            "<ivalue>18446744073709551615</ivalue>\n</metric>\n");
  std::unique_ptr<mustache::HashMap> map(metric->mustache_hash_map());
  // The map lists its keys in sorted order, one "key: value" line each.
  EXPECT_EQ(map->ono(), "id: 3\nivalue: 18446744073709551615\nname: renamed\nvalue: abc\n");
}

TEST(LeafNodesTest, ProcessorStatusChecksumLeavesTheFrequenciesOut) {
  ScopedNode<ProcessorStatusNode> status(new ProcessorStatusNode);
  status->online = 4;
  status->offline = 1;
  status->maximum_frequency = 2400000000;
  EXPECT_EQ(status->checksum(), "412400000000");
  status->frequencies = {1, 2, 3};
  EXPECT_EQ(status->checksum(), "412400000000");
  EXPECT_EQ(status->json(),
            "{\"online\": 4, \"offline\": 1, \"maximum_frequency\": 2400000000, \"frequencies\": "
            "[1, 2, 3]}\n");
  EXPECT_EQ(status->node_name(), "processor_status");
  std::unique_ptr<mustache::HashMap> map(status->mustache_hash_map());
  // The frequency list is left out of the map, which keeps only the other three fields.
  EXPECT_EQ(map->get("frequencies"), nullptr);
  EXPECT_EQ(map->size(), 3u);
}

TEST(LeafNodesTest, BrowserNodeSavesOnlyTheUrl) {
  ScopedNode<BrowserNode> uploaded(new BrowserNode);
  uploaded->url = "https://example.test/r/1";
  uploaded->claim_url = "https://example.test/claim/1";
  // upload_url returns the claim URL when one is set.
  EXPECT_EQ(uploaded->upload_url(), "https://example.test/claim/1");
  EXPECT_EQ(uploaded->checksum(), "https://example.test/r/1");
  const std::string json = uploaded->json();
  EXPECT_EQ(json, "{\"url\": \"https://example.test/r/1\"}\n");

  json_t* root = json_loads(json.c_str(), 0, nullptr);
  ScopedNode<BrowserNode> loaded(new BrowserNode);
  // Only the url field is read back, so claim_url stays empty and upload_url falls back to url.
  loaded->parse_json(root);
  json_decref(root);
  EXPECT_EQ(loaded->claim_url, "");
  EXPECT_EQ(loaded->upload_url(), "https://example.test/r/1");
}

}  // namespace
