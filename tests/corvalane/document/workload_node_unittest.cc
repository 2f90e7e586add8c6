/*
 * Tests WorkloadResultNode and WorkloadNode. The tests cover which fields their checksums join,
 * the order of their JSON fields, and a round trip through jansson. They also cover how each
 * result is labelled as a single-core or multi-core pass in the mustache map and the text, and how
 * many bar characters the text draws for a score against a scale. make_node_result sets only
 * threads and score, and leaves every other field at its default.
 */
#include "corvalane/document/workload_node.h"

#include <jansson.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/string_table.h"
#include "corvalane/document/workload_result_node.h"
#include "mustache/array.h"
#include "mustache/hash_map.h"
#include "mustache/object.h"
#include "test_nodes.h"

namespace {

std::string node_label(const char* key) {
  return StringTable::instance()->get_string(key);
}

WorkloadResultNode* make_node_result(int32_t threads, int32_t score) {
  auto* result = new WorkloadResultNode;
  result->threads = threads;
  result->score = score;
  return result;
}

// Fails the test and returns an empty string when the key is missing or holds a value that is not
// a string.
std::string node_string_value(const mustache::HashMap& map, const std::string& key) {
  auto* value = dynamic_cast<mustache::Value<std::string>*>(map.get(key));
  EXPECT_NE(value, nullptr) << key;
  return value == nullptr ? "" : value->value();
}

TEST(WorkloadResultNodeTest, ChecksumCoversThreadsScoreWorkAndRateText) {
  ScopedNode<WorkloadResultNode> result(new WorkloadResultNode);
  EXPECT_EQ(result->checksum(), "100");

  result->threads = 4;
  result->score = 1234;
  result->work = 1048576;
  result->rate_string = "abc";
  // Fields are joined with no separator: threads 4, score 1234, work 1048576 and "abc" give
  // "412341048576abc".
  EXPECT_EQ(result->checksum(), "412341048576abc");

  // Timings, the rate and the bar width are not covered.
  result->graph_width = 77;
  result->runtime = 1.5;
  result->runtimes = {1.5, 2.5};
  result->workload_rate = 99.0;
  result->factory_runtime = 3.0;
  EXPECT_EQ(result->checksum(), "412341048576abc");

  result->work = UINT64_MAX;
  result->score = -1;
  // Score -1 keeps its sign and UINT64_MAX prints in full as 18446744073709551615, so the checksum
  // text has no fixed width.
  EXPECT_EQ(result->checksum(), "4-118446744073709551615abc");
}

TEST(WorkloadResultNodeTest, WritesItsTableInOrder) {
  ScopedNode<WorkloadResultNode> result(make_node_result(2, 2500));
  result->graph_width = 100;
  result->runtime = 0.5;
  result->runtimes = {0.5, 0.75};
  result->work = 1000;
  result->rate_string = "2.00 KFlops";
  // Every field is written in this fixed order, with unset fields as 0 or 0.0, and the text ends
  // with a newline.
  EXPECT_EQ(
      result->json(),
      "{\"threads\": 2, \"score\": 2500, \"graph_width\": 100, \"factory_runtime\": 0.0, "
      "\"runtime\": 0.5, \"runtime_max\": 0.0, \"runtime_mean\": 0.0, \"runtime_median\": 0.0, "
      "\"runtime_stddev\": 0.0, \"runtimes\": [0.5, 0.75], \"workload_rate\": 0.0, \"work\": 1000, "
      "\"rate_string\": \"2.00 KFlops\"}\n");
}

TEST(WorkloadNodeTest, ChecksumCoversIdNameScoresAndResults) {
  ScopedNode<WorkloadNode> workload(new WorkloadNode);
  workload->id = 1001;
  workload->name = "AES";
  workload->score = 2500;
  workload->multicore_score = 9000;
  workload->multicore_rate = 3.6;
  workload->units = 2;
  workload->results = {make_node_result(1, 2500), make_node_result(4, 9000)};
  // The rate and the units stay out of the digest. Each result adds threads, score, work 0 and an
  // empty rate, so threads 1 with score 2500 gives "125000".
  EXPECT_EQ(workload->checksum(),
            "1001AES25009000"
            "125000"
            "490000");
}

TEST(WorkloadNodeTest, JsonRoundTripKeepsResultsInOrder) {
  ScopedNode<WorkloadNode> workload(new WorkloadNode);
  workload->id = 2002;
  workload->name = "Mandelbrot";
  workload->score = 10;
  workload->results = {make_node_result(1, 10), make_node_result(2, 19)};
  const std::string json = workload->json();
  const std::string head =
      "{\"name\": \"Mandelbrot\", \"id\": 2002, \"units\": 0, \"score\": 10, "
      "\"multicore_score\": 0, \"multicore_rate\": 0.0, \"results\": [{\"threads\": 1, \"score\": "
      "10, ";
  // Only the head is pinned here; the rest of the records is checked by the round trip below.
  EXPECT_EQ(json.compare(0, head.size(), head), 0) << json;

  json_t* root = json_loads(json.c_str(), 0, nullptr);
  ASSERT_NE(root, nullptr);
  ScopedNode<WorkloadNode> copy(new WorkloadNode);
  copy->parse_json(root);
  // The tree is freed before the copy is inspected, so the copy must hold its own values.
  json_decref(root);
  ASSERT_EQ(copy->results.size(), 2u);
  EXPECT_EQ(copy->results[1]->threads, 2);
  EXPECT_EQ(copy->results[1]->score, 19);
  // An equal checksum and identical re-serialised text show that the results kept their order and
  // their fields.
  EXPECT_EQ(copy->checksum(), workload->checksum());
  EXPECT_EQ(copy->json(), json);
}

// Which pass a result is comes from the workload's shape as the driver builds
// it (two results: both passes; one: the pass whose score is not 0), never
// from the thread count alone: a run with one thread has a one-thread
// multi-core pass.
TEST(WorkloadNodeTest, ThePassOfEachResultFollowsTheWorkloadsShape) {
  struct Row {
    const char* shape;
    std::vector<int32_t> threads;
    int32_t score, multicore_score;
    std::vector<bool> multicore;
  } const rows[] = {
      {"both passes", {1, 8}, 500, 3600, {false, true}},
      {"both passes, --threads 1", {1, 1}, 500, 498, {false, true}},
      {"--single-only", {1}, 500, 0, {false}},
      {"--multi-only", {8}, 0, 3600, {true}},
      {"--multi-only --threads 1", {1}, 0, 498, {true}},
      // Only an edited file has these: the thread count decides.
      {"lone result scored 0", {1}, 0, 0, {false}},
      {"lone result scored 0, two threads", {2}, 0, 0, {true}},
      {"lone result with both scores", {4}, 500, 3600, {true}},
  };
  const std::string single = node_label("result_singlecore");
  const std::string multi = node_label("result_multicore");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shape);
    ScopedNode<WorkloadNode> workload(new WorkloadNode);
    workload->name = "AES";
    workload->score = row.score;
    workload->multicore_score = row.multicore_score;
    for (size_t i = 0; i < row.threads.size(); ++i) {
      // Each result gets the score of the pass it belongs to, as a real run would record it.
      const int32_t score = row.multicore[i] ? row.multicore_score : row.score;
      workload->results.push_back(make_node_result(row.threads[i], score));
    }
    std::string text = "  AES\n";
    // The test owns the returned map through unique_ptr; its results array has one map per result.
    std::unique_ptr<mustache::HashMap> map(workload->mustache_hash_map());
    auto* maps = static_cast<mustache::Array*>(map->get("results"));
    ASSERT_NE(maps, nullptr);
    ASSERT_EQ(maps->size(), row.threads.size());
    for (size_t i = 0; i < row.multicore.size(); ++i) {
      EXPECT_EQ(workload->result_is_multicore(i), row.multicore[i]) << i;
      const std::string& label = row.multicore[i] ? multi : single;
      const auto* result = static_cast<mustache::HashMap*>(maps->get(i));
      EXPECT_EQ(node_string_value(*result, "description"), label) << i;
      EXPECT_EQ(node_string_value(*result, "mobile_description"), label) << i;
      EXPECT_NE(result->get("rate_string"), nullptr);
      // The rate string is present in each result map, but the per-run timings are left out.
      EXPECT_EQ(result->get("runtimes"), nullptr);
      // Expected line: seven spaces of padding after the single-core label or eight after the
      // multi-core one, then the score padded on the left to seven characters, then a space.
      text += "    " + label + (row.multicore[i] ? "        " : "       ") +
              std::string(7 - std::to_string(workload->results[i]->score).size(), ' ') +
              std::to_string(workload->results[i]->score) + " \n";
    }
    // Bars against the largest float: none.
    EXPECT_EQ(workload->text(FLT_MAX), text);
    // A pass counts as run when at least one result is labelled with it.
    const bool any_single = std::count(row.multicore.begin(), row.multicore.end(), false) > 0;
    const bool any_multi = std::count(row.multicore.begin(), row.multicore.end(), true) > 0;
    EXPECT_EQ(workload->ran_pass(false), any_single);
    EXPECT_EQ(workload->ran_pass(true), any_multi);
  }
}

TEST(WorkloadNodeTest, TextDrawsBarsAgainstTheScale) {
  const std::string single = node_label("result_singlecore");
  const std::string multi = node_label("result_multicore");
  ScopedNode<WorkloadNode> workload(new WorkloadNode);
  workload->name = "AES";
  workload->results = {make_node_result(1, 500), make_node_result(4, 2000), make_node_result(1, -1),
                       make_node_result(1, 1234567)};
  // At scale 1000, a score of 500 draws 20 bars and 2000 draws 40. A score of -1 draws none.
  // 1234567 is capped at 40 bars and fills the whole seven-character score field.
  EXPECT_EQ(workload->text(1000.0f),
            "  AES\n"
            "    " +
                single + "       " + "    500 " + std::string(20, '|') + "\n" + "    " + multi +
                "        " + "   2000 " + std::string(40, '|') + "\n" + "    " + single +
                "       " + "     -1 " + "\n" + "    " + single + "       " + "1234567 " +
                std::string(40, '|') + "\n");
}

// The rows agree with floor(40 x score / scale) capped at 40. For example, 999 gives 39.96 and so
// 39 bars, while 25 gives exactly 1. At scale 0 a positive score reaches the cap and a score of 0
// draws none; against FLT_MAX every bar count is 0.
TEST(WorkloadNodeTest, BarCountTable) {
  struct Row {
    int32_t score;
    float scale;
    size_t bars;
  } rows[] = {
      {500, 1000.0f, 20}, {2000, 1000.0f, 40}, {999, 1000.0f, 39},
      {24, 1000.0f, 0},   {25, 1000.0f, 1},    {-1, 1000.0f, 0},
      {0, 0.0f, 0},       {5, 0.0f, 40},       {500, FLT_MAX, 0},
  };
  for (const Row& row : rows) {
    ScopedNode<WorkloadNode> workload(new WorkloadNode);
    workload->results = {make_node_result(1, row.score)};
    const std::string text = workload->text(row.scale);
    // The text ends with the bars and a newline. Searching back from before the newline for the
    // last non-bar character finds the space after the score. For "... 500 " followed by 20 bars
    // and "\n", the size minus that index minus 2 is 20.
    const size_t bars = text.size() - text.find_last_not_of('|', text.size() - 2) - 2;
    EXPECT_EQ(bars, row.bars) << "score " << row.score << " scale " << row.scale << ": " << text;
  }
}

}  // namespace
