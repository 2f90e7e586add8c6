/*
 * Tests StressDocument: the iteration statistics its mustache map exposes, and the median and
 * standard deviation helpers in document_internal. It checks the checksum as a salted md5 of the
 * run score, the metrics and the scores, and which fields it leaves out. Loading a kind 1 JSON
 * file is covered too, along with a saved file that reloads genuine while one with an edited score
 * does not.
 */
#include "corvalane/document/stress_document.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mustache/hash_map.h"
#include "mustache/object.h"
#include "sha1sum_tool.h"
#include "test_document.h"
#include "test_nodes.h"

namespace {

// Prefixed to every checksum input in these tests.
constexpr char kStressSalt[] =
    "d2e8a40f7b3c9156e0a4d8b27f3c1e95a6b0d4f82c7e3a19b5d0f6e2a48c7b13e9f0a5d2c6b8e4f17a3d9c0b5e2f8a"
    "61";

ScopedNode<StressDocument> make_stress(const std::vector<int>& scores) {
  ScopedNode<StressDocument> document(new StressDocument);
  for (int score : scores) {
    auto* result = new StressResultNode;
    result->score = score;
    // A fixed run time; the checksum ignores it.
    result->runtime = 0.5;
    document->results.push_back(result);
  }
  return document;
}

TEST(StressDocumentTest, StatisticsOfTheIterationScores) {
  const double nan = std::nan("");
  struct Row {
    std::vector<int> scores;
    const char* median;
    const char* mean;
    const char* minimum;
    const char* maximum;
    const char* iterations;
    double stddev;
  } rows[] = {
      {{3, 1, 2}, "2", "2", "1", "3", "3", 1.0},
      {{4, 1, 3, 2}, "2", "2", "1", "4", "4", std::sqrt(6.0 / 3.0)},  // squares 4 + 1 + 1 + 0
      {{2, 4, 4, 4, 5, 5, 7, 9}, "4", "5", "2", "9", "8", std::sqrt(32.0 / 7.0)},
      {{7}, "7", "7", "7", "7", "1", nan},
      // Nothing to take the extremes of: they read 0, as the count and mean.
      {{}, "0", "0", "0", "0", "0", 0.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.scores.size() << " scores");
    auto document = make_stress(row.scores);
    std::unique_ptr<mustache::HashMap> map(document->mustache_hash_map());
    // Each statistic is compared through the value's ono() text.
    EXPECT_EQ(map->get("median")->ono(), row.median);
    EXPECT_EQ(map->get("mean")->ono(), row.mean);
    EXPECT_EQ(map->get("minimum")->ono(), row.minimum);
    EXPECT_EQ(map->get("maximum")->ono(), row.maximum);
    EXPECT_EQ(map->get("iterations")->ono(), row.iterations);
    const double stddev = document_internal::standard_deviation(row.scores);
    if (std::isnan(row.stddev)) {
      EXPECT_TRUE(std::isnan(stddev));
    } else {
      EXPECT_DOUBLE_EQ(stddev, row.stddev);
    }
    ASSERT_NE(map->get("results"), nullptr);
  }
}

TEST(StressDocumentTest, MedianOfAnEvenCountTruncatesTowardZero) {
  // The input need not be sorted: (5 + 8) / 2 truncates to 6, and -13 / 2 truncates toward zero to
  // -6.
  EXPECT_EQ(document_internal::median({8, 5}), 6);
  EXPECT_EQ(document_internal::median({-5, -8}), -6);
  EXPECT_EQ(document_internal::median({}), 0);
}

TEST(StressDocumentTest, ChecksumIsTheSaltedMd5OfScoresAndMetrics) {
  auto document = make_stress({120, 95});
  document->run_score = 1000;
  document->metrics.push_back(make_metric(5, "Box", 7));
  // The md5 covers the salt, the run score, the metric as 5, Box, 7, and then each result's score
  // in order.
  const std::string expected =
      md5sum_of(std::string(kStressSalt) + "1000" + "5Box7" + "120" + "95");
  ASSERT_EQ(expected.size(), 32u) << "md5sum could not be run";
  EXPECT_EQ(document->checksum(), expected);

  // The run times and the Document run time are not covered; scores are.
  const std::string before = document->checksum();
  document->results[0]->runtime = 9.0;
  document->runtime = 3.0;
  EXPECT_EQ(document->checksum(), before);
  // Each change is undone before the next, so every mismatch below comes from one field alone.
  document->results[1]->score = 96;
  EXPECT_NE(document->checksum(), before);
  document->results[1]->score = 95;
  document->run_score = 1001;
  EXPECT_NE(document->checksum(), before);
  document->run_score = 1000;
  document->metrics[0]->ivalue = 8;
  EXPECT_NE(document->checksum(), before);
}

TEST(StressDocumentTest, LoadsAsKindOneWithoutOptionsOrBrowser) {
  // Type 1 selects a StressDocument; the stored checksum "x" cannot match, and the options and
  // browser keys are not read.
  const std::string text =
      "{\"version\": \"Corvalane 3.4.1\", \"build\": 7, \"commit\": \"c\", \"checksum\": \"x\", "
      "\"runtime\": 2.5, "
      "\"score\": 300, \"options\": {\"workers\": 2}, \"browser\": {\"id\": 4}, "
      "\"results\": [{\"score\": 100, \"runtime\": 1.5}, {\"score\": 200, \"runtime\": 1.0}], "
      "\"type\": 1}";
  ScopedNode<Document> loaded(Document::create(text));
  ASSERT_NE(loaded, nullptr);
  auto* stress = dynamic_cast<StressDocument*>(loaded.get());
  ASSERT_NE(stress, nullptr);
  EXPECT_FALSE(stress->genuine());
  EXPECT_EQ(stress->run_score, 300);
  ASSERT_EQ(stress->results.size(), 2u);
  EXPECT_EQ(stress->results[1]->score, 200);
  EXPECT_EQ(stress->results[0]->runtime, 1.5);
  EXPECT_EQ(stress->options, nullptr);
  EXPECT_EQ(stress->browser(), nullptr);
  // The kind has no score operation of its own.
  EXPECT_EQ(loaded->score(), -1);
  EXPECT_EQ(loaded->csv(), "");
}

TEST(StressDocumentTest, SavedDocumentReloadsGenuineAndAnEditedScoreDoesNot) {
  auto document = make_stress({120, 95});
  document->run_score = 1000;
  document->metrics.push_back(make_metric(5, "Box"));
  const std::string json = document->json();
  ScopedNode<Document> reloaded(Document::create(json));
  ASSERT_NE(reloaded, nullptr);
  EXPECT_TRUE(reloaded->genuine());
  // Saving the reloaded document gives back the same text byte for byte.
  EXPECT_EQ(reloaded->json(), json);

  std::string edited = json;
  const size_t at = edited.find("\"score\": 120");
  ASSERT_NE(at, std::string::npos) << json;
  // 12 is the length of "\"score\": 120", so only the first result's score changes.
  edited.replace(at, 12, "\"score\": 121");
  ScopedNode<Document> forged(Document::create(edited));
  ASSERT_NE(forged, nullptr);
  EXPECT_FALSE(forged->genuine());
}

}  // namespace
