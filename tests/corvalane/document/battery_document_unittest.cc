/*
 * Tests the battery-run document: the values a new document saves, its salted SHA-1 checksum and
 * which fields it covers, the page map that shows one sample per battery level, and the
 * save/reload cycle during a run. The checksum is computed once after set-up. After that, each
 * report must be bracketed by begin_update() and end_update() so the document stays genuine.
 * Expected checksums are built independently by running the sha1sum tool on hand-assembled text.
 */
#include "corvalane/document/battery_document.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mustache/array.h"
#include "mustache/hash_map.h"
#include "mustache/object.h"
#include "sha1sum_tool.h"
#include "support/scoped_temp_dir.h"
#include "test_document.h"
#include "test_nodes.h"

namespace {

// The salt that starts the checksummed text in this test; the expected digest is built with it, so
// it must match the one the document uses.
constexpr char kSalt[] = "a3f9c27e10b84d6f5e29c7a1d03b8e4f62a9d517";

// Builds one sample with fixed state 3, 40 iterations and duty cycle 50. In the checksum text
// these appear after the level and timestamp; the runtime statistics do not appear.
BatteryResultNode* make_sample(int32_t level, int32_t timestamp) {
  auto* sample = new BatteryResultNode;
  sample->battery_level = level;
  sample->battery_state = 3;
  sample->timestamp = timestamp;
  sample->iterations = 40;
  sample->duty_cycle = 50;
  sample->runtime_mean = 0.1;
  sample->runtime_stddev = 0.002;
  return sample;
}

// A new document writes -1 for both battery levels and type 4. It leaves out "browser" and
// "options" until they are set.
TEST(BatteryDocumentTest, NewDocumentSavesItsInitialValues) {
  ScopedNode<BatteryDocument> document(new BatteryDocument);
  const std::string json = document->json();
  for (const char* member : {"\"initial_battery_level\": -1", "\"final_battery_level\": -1",
                             "\"runtime\": 0", "\"score\": 0", "\"results\": []", "\"type\": 4"}) {
    EXPECT_NE(json.find(member), std::string::npos) << member << " in " << json;
  }
  EXPECT_EQ(json.find("\"browser\""), std::string::npos) << json;
  EXPECT_EQ(json.find("\"options\""), std::string::npos) << json;
  EXPECT_NE(document->xml().find("<battery>"), std::string::npos);
}

// Builds the expected text by hand: runtime 3725, score 812, levels 100 and 98, the metric as
// "5Box7", and the sample as "99" "3" "60" "40" "50" concatenated.
TEST(BatteryDocumentTest, ChecksumIsTheSaltedSha1OfTheCoveredFields) {
  ScopedNode<BatteryDocument> document(new BatteryDocument);
  document->battery_runtime = 3725;
  document->run_score = 812;
  document->initial_battery_level = 100;
  document->final_battery_level = 98;
  document->metrics.push_back(make_metric(5, "Box", 7));
  document->results.push_back(make_sample(99, 60));
  // No platform record: the salt, four numbers, the metrics and the samples.
  const std::string expected = sha1sum_of(std::string(kSalt) +
                                          "3725"
                                          "812"
                                          "100"
                                          "98" +
                                          "5Box7" + "993604050");
  // A digest that is not 40 characters means sha1sum did not run, so the comparison would say
  // nothing.
  ASSERT_EQ(expected.size(), 40u) << "sha1sum could not be run";
  EXPECT_EQ(document->checksum(), expected);

  // Iterations per second, the iteration count, a browser record and a sample's mean runtime are
  // all outside the checksum. A sample's battery level and a platform record are inside it.
  const std::string before = document->checksum();
  document->iterations_second = 12.5;
  document->iterations = 9;
  document->set_browser(new BrowserNode);
  document->results[0]->runtime_mean = 3.0;
  EXPECT_EQ(document->checksum(), before);
  document->results[0]->battery_level = 97;
  EXPECT_NE(document->checksum(), before);
  // The level is put back first, so the next change in the checksum is caused by the platform
  // record alone.
  document->results[0]->battery_level = 99;
  auto* platform = new PlatformNode;
  platform->os = "Linux";
  document->set_platform(platform);
  EXPECT_NE(document->checksum(), before);
}

// Levels 100, 100, 99, 99, 98 with an initial level of 100 give two rows. The 99 at the third
// timestamp (180 s, shown as "00:03:00") is the first new level, and 98 is the second. Repeats and
// the starting level are skipped.
TEST(BatteryDocumentTest, PageListsTheFirstSampleAtEachNewLevel) {
  ScopedNode<BatteryDocument> document(new BatteryDocument);
  document->initial_battery_level = 100;
  document->battery_runtime = 3725;
  document->iterations_second = 12.25;
  int32_t timestamp = 0;
  for (int32_t level : {100, 100, 99, 99, 98})
    document->results.push_back(make_sample(level, timestamp += 60));
  // The caller owns the returned map, hence the unique_ptr.
  std::unique_ptr<mustache::HashMap> map(document->mustache_hash_map());
  // 3725 s is 1 h 2 min 5 s; iterations per second are shown with one decimal place.
  EXPECT_EQ(map->get("runtime_string")->ono(), "01:02:05");
  EXPECT_EQ(map->get("ips_string")->ono(), "12.2");
  auto* shown = static_cast<mustache::Array*>(map->get("results"));
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->size(), 2u);
  const auto* first = static_cast<const mustache::HashMap*>(shown->get(0));
  const auto* second = static_cast<const mustache::HashMap*>(shown->get(1));
  EXPECT_EQ(first->get("battery_level")->ono(), "99");
  EXPECT_EQ(first->get("timestamp_string")->ono(), "00:03:00");
  EXPECT_EQ(second->get("battery_level")->ono(), "98");
}

// The run's protocol: the checksum is taken once after set-up, each report
// is bracketed by begin_update()/end_update(), and the file saved after any
// report reloads genuine; an edit of a covered value in the file does not.
TEST(BatteryDocumentTest, ReportsKeepTheDocumentGenuineAcrossSaves) {
  // Each loop pass is one report: add a sample, update the final level and runtime inside the
  // update bracket, then save and reload.
  test::ScopedTempDir dir("battery-document");
  const FilePath path((dir.path() / "run.cv3").string());
  ScopedNode<BatteryDocument> document(new BatteryDocument);
  document->initial_battery_level = 100;
  document->metrics.push_back(make_metric(5, "Box"));
  // The checksum must be taken after set-up and before the first begin_update(), as the run does.
  document->generate_checksum();
  for (int32_t level : {100, 99}) {
    document->begin_update();
    document->results.push_back(
        make_sample(level, static_cast<int32_t>(document->results.size() + 1) * 60));
    document->final_battery_level = level;
    document->battery_runtime = static_cast<int32_t>(document->results.size()) * 60;
    document->end_update();
    ASSERT_TRUE(document->genuine());
    ASSERT_TRUE(document->save_document(path));
    ScopedNode<BatteryDocument> reloaded(new BatteryDocument);
    ASSERT_TRUE(reloaded->load_document(path));
    EXPECT_TRUE(reloaded->genuine());
    EXPECT_EQ(reloaded->results.size(), document->results.size());
    EXPECT_EQ(reloaded->json(), document->json());
  }

  // Changing the final level from 99 to 90 in the saved text replaces exactly 25 characters, the
  // length of the quoted key, ": " and the two digits. The loaded document is still a battery
  // document but fails its checksum.
  std::string edited = document->json();
  const size_t at = edited.find("\"final_battery_level\": 99");
  ASSERT_NE(at, std::string::npos) << edited;
  edited.replace(at, 25, "\"final_battery_level\": 90");
  ScopedNode<Document> forged(Document::create(edited));
  ASSERT_NE(forged, nullptr);
  EXPECT_NE(dynamic_cast<BatteryDocument*>(forged.get()), nullptr);
  EXPECT_FALSE(forged->genuine());
}

}  // namespace
