/*
 * Tests SectionNode: scores as truncated geometric means of the workloads, the multicore rate, the
 * graph width and which fields the checksum covers. It also checks the JSON key order and the
 * mustache map's localised titles, including a section id the table does not know. When there are
 * no workloads, calculate_scores leaves the parsed or assigned scores as they are and only derives
 * the width.
 */
#include "corvalane/document/section_node.h"

#include <jansson.h>

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/string_table.h"
#include "corvalane/document/workload_node.h"
#include "corvalane/workload/metadata.h"
#include "mustache/array.h"
#include "mustache/hash_map.h"
#include "mustache/object.h"
#include "test_nodes.h"

namespace {

WorkloadNode* make_workload(int32_t score, int32_t multicore_score, double multicore_rate) {
  auto* workload = new WorkloadNode;
  workload->score = score;
  workload->multicore_score = multicore_score;
  workload->multicore_rate = multicore_rate;
  return workload;
}

ScopedNode<SectionNode> make_section(std::initializer_list<int32_t> scores) {
  ScopedNode<SectionNode> section(new SectionNode);
  // Single and multicore scores are equal and the rate is 1.0, so each row checks both means at
  // once.
  for (int32_t score : scores)
    section->workloads.push_back(make_workload(score, score, 1.0));
  return section;
}

std::string string_value(const mustache::HashMap& map, const std::string& key) {
  // A missing or non-string value fails the expectation, naming the key, and yields "" so the test
  // can go on.
  auto* value = dynamic_cast<mustache::Value<std::string>*>(map.get(key));
  EXPECT_NE(value, nullptr) << key;
  return value == nullptr ? "" : value->value();
}

TEST(SectionNodeTest, ScoresAreTruncatedGeometricMeans) {
  struct Row {
    std::initializer_list<int32_t> scores;
    int32_t mean;
  } rows[] = {
      // pow(1e9, 1.0 / 3) is 999.9999999999997 in double: truncation keeps 999.
      {{1000, 1000, 1000}, 999},
      {{1000, 1000}, 1000},
      {{2000, 500}, 1000},
      {{3, 4}, 3},
      {{1000, 0, 2000}, 0},
      {{7}, 7},
      // A negative product has no real root: 0.
      {{-1, 4}, 0},
      {{-1, -4}, 2},
  };
  for (const Row& row : rows) {
    auto section = make_section(row.scores);
    section->calculate_scores();
    EXPECT_EQ(section->score, row.mean) << "row with mean " << row.mean;
    EXPECT_EQ(section->multicore_score, row.mean) << "row with mean " << row.mean;
  }
}

TEST(SectionNodeTest, RateKeepsItsFraction) {
  ScopedNode<SectionNode> section(new SectionNode);
  section->workloads = {make_workload(1, 2, 2.0), make_workload(1, 8, 8.0)};
  section->calculate_scores();
  // sqrt(2.0 x 8.0) = 4.0 stays a double, while the multicore score is sqrt(2 x 8) truncated to 4.
  EXPECT_EQ(section->multicore_rate, 4.0);
  EXPECT_EQ(section->multicore_score, 4);

  section->workloads.push_back(make_workload(1, 1, -1.0));
  section->calculate_scores();
  // The rates' product is now -16, and a negative product yields 0.0 as for scores.
  EXPECT_EQ(section->multicore_rate, 0.0);
}

TEST(SectionNodeTest, GraphWidthIsAHundredthCappedAtAHundred) {
  const int32_t scores[] = {99, 100, 10099, 10100, 25000, -150};
  // The width is the score divided by 100 with truncation toward zero, capped above at 100 (10100
  // gives 101, shown as 100) but not below, so -150 gives -1.
  const int32_t widths[] = {0, 1, 100, 100, 100, -1};
  for (size_t i = 0; i < std::size(scores); ++i) {
    ScopedNode<SectionNode> section(new SectionNode);
    section->score = scores[i];
    // With no workloads the assigned score stays and only the width is derived from it.
    section->calculate_scores();
    EXPECT_EQ(section->graph_width, widths[i]) << "score " << scores[i];
  }
}

TEST(SectionNodeTest, WithoutWorkloadsTheParsedScoresStay) {
  json_t* root =
      json_loads(R"({"score": 5000, "multicore_score": 9000, "multicore_rate": 1.5})", 0, nullptr);
  ScopedNode<SectionNode> section(new SectionNode);
  section->parse_json(root);
  json_decref(root);
  section->calculate_scores();
  EXPECT_EQ(section->score, 5000);
  EXPECT_EQ(section->multicore_score, 9000);
  EXPECT_EQ(section->multicore_rate, 1.5);
  // 5000 / 100 = 50.
  EXPECT_EQ(section->graph_width, 50);
}

TEST(SectionNodeTest, ChecksumIsIdNameScoresThenWorkloads) {
  ScopedNode<SectionNode> section(new SectionNode);
  section->id = kSectionInteger;
  section->name = "Integer";
  section->score = 1234;
  section->multicore_score = 4321;
  // kSectionInteger appears as 1, followed by the name and the two scores.
  EXPECT_EQ(section->checksum(), "1Integer12344321");

  // Rate and width are not covered; the workloads are.
  section->multicore_rate = 9.5;
  section->graph_width = 12;
  EXPECT_EQ(section->checksum(), "1Integer12344321");
  WorkloadNode* workload = make_workload(5, 6, 1.2);
  workload->id = 1003;
  workload->name = "SHA1";
  section->workloads.push_back(workload);
  // The workload adds its id 1003, its name and its scores 5 and 6, but not its rate 1.2; it has
  // no results, so nothing follows them.
  EXPECT_EQ(section->checksum(),
            "1Integer12344321"
            "1003SHA156");
}

TEST(SectionNodeTest, JsonKeepsTableOrder) {
  auto section = make_section({});
  section->id = kSectionMemory;
  section->name = "Memory";
  section->score = 3;
  // The keys follow the table order, the rate is written as 0.0 even when it is whole,
  // kSectionMemory appears as 3 and the text ends with a newline.
  EXPECT_EQ(section->json(),
            "{\"name\": \"Memory\", \"id\": 3, \"score\": 3, \"multicore_score\": 0, "
            "\"multicore_rate\": 0.0, \"graph_width\": 0, \"workloads\": []}\n");
}

TEST(SectionNodeTest, MapAddsLocalisedTitlesAndDescription) {
  const StringTable* strings = StringTable::instance();
  auto section = make_section({100, 200});
  section->id = kSectionFloatingPoint;
  section->name = "Floating Point";
  // The caller owns the returned map and deletes it at the end of the test.
  mustache::HashMap* map = section->mustache_hash_map();
  const std::string name = Metadata::l10n_section_name(kSectionFloatingPoint);
  EXPECT_EQ(string_value(*map, "section_title"),
            strings->get_string("document.title.performance", name, "", "", ""));
  EXPECT_EQ(string_value(*map, "score_title"),
            strings->get_string("document.section.score", name, "", "", ""));
  EXPECT_EQ(string_value(*map, "description"),
            Metadata::section_description(kSectionFloatingPoint));
  // Pins the English form of the localised title.
  EXPECT_EQ(string_value(*map, "section_title"), "Floating Point Performance");
  EXPECT_EQ(string_value(*map, "name"), "Floating Point");
  auto* workloads = dynamic_cast<mustache::Array*>(map->get("workloads"));
  ASSERT_NE(workloads, nullptr);
  // The array holds one entry per workload.
  EXPECT_EQ(workloads->size(), 2u);
  delete map;
}

// A file may carry a section id the section table does not know; rendering it
// must not stop the program.
TEST(SectionNodeTest, MapOfAnUnknownSectionHasEmptyNames) {
  ScopedNode<SectionNode> section(new SectionNode);
  // 7 is outside the section table.
  section->id = static_cast<SectionType>(7);
  mustache::HashMap* map = section->mustache_hash_map();
  EXPECT_EQ(string_value(*map, "description"), "");
  EXPECT_EQ(string_value(*map, "section_title"),
            StringTable::instance()->get_string("document.title.performance"));
  delete map;
}

}  // namespace
