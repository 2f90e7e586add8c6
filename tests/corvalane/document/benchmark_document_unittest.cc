/*
 * Tests the processor benchmark document: section and overall scores recomputed from workloads,
 * truncation of doubles to 32-bit scores, graph widths scaled to the best result, and a salted
 * SHA-1 checksum over a fixed set of fields. Also covered are the order of the JSON keys, the
 * nested page map, loading by type, and a byte-exact save. make_run() builds a small finished run
 * in the order the driver uses. It calls calculate_scores() first, then generate_checksum() on
 * those scores, then recalculate_graphs(), which the checksum does not cover.
 */
#include "corvalane/document/benchmark_document.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "corvalane/document/score_math.h"
#include "corvalane/workload/scoring.h"
#include "corvalane/workload/metadata.h"
#include "mustache/array.h"
#include "mustache/hash_map.h"
#include "sha1sum_tool.h"
#include "support/scoped_temp_dir.h"
#include "test_nodes.h"
#include "support/read_file.h"

namespace {

// Saturation limits used by the truncation and graph-width expectations.
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();

// A result with a fixed runtime and two timing samples; its rate is derived as 4 × work.
WorkloadResultNode* make_bench_result(int32_t threads,
                                      int32_t score,
                                      uint64_t work,
                                      const std::string& rate) {
  auto* result = new WorkloadResultNode;
  result->threads = threads;
  result->score = score;
  result->work = work;
  result->rate_string = rate;
  result->runtime = 0.25;
  result->runtimes = {0.25, 0.5};
  result->workload_rate = 4.0 * static_cast<double>(work);
  return result;
}

// A workload as the driver leaves it: both passes, their scores copied up
// and their ratio.
WorkloadNode* make_bench_workload(int32_t id,
                                  const std::string& name,
                                  int32_t score,
                                  int32_t multicore_score) {
  // The multicore rate is the ratio of the two scores; for AES 6000 / 2000 = 3. The single-thread
  // result has 1 thread and the multicore result has 4.
  auto* workload = new WorkloadNode;
  workload->id = id;
  workload->name = name;
  workload->score = score;
  workload->multicore_score = multicore_score;
  workload->multicore_rate = static_cast<double>(multicore_score) / score;
  workload->results = {make_bench_result(1, score, 1000, "1.00 K"),
                       make_bench_result(4, multicore_score, 1000, "4.00 K")};
  return workload;
}

SectionNode* make_bench_section(SectionType id, const std::string& name) {
  auto* section = new SectionNode;
  section->id = id;
  section->name = name;
  return section;
}

// A section that keeps a fixed score: without workloads calculate_scores
// leaves the scores as they are.
SectionNode* fixed_section(SectionType id, int32_t score, int32_t multicore_score, double rate) {
  // The name comes from Metadata so that the section matches what the document itself would
  // produce for that id.
  SectionNode* section = make_bench_section(id, Metadata::section_name(id));
  section->score = score;
  section->multicore_score = multicore_score;
  section->multicore_rate = rate;
  return section;
}

// Every metric gets the name "label"; the checksum text below shows the name is not part of it.
SystemNode* make_bench_metric(int32_t id, const std::string& value, uint64_t ivalue) {
  auto* metric = new SystemNode;
  metric->id = id;
  metric->name = "label";
  metric->value = value;
  metric->ivalue = ivalue;
  return metric;
}

// A small finished run: options, platform, one metric, two sections.
ScopedNode<BenchmarkDocument> make_run() {
  // Options with 2 workers and 4 iterations appear as "24" in the checksum text.
  ScopedNode<BenchmarkDocument> document(new BenchmarkDocument);
  document->options = new OptionsNode;
  document->options->workers = 2;
  document->options->iterations = 4;
  auto* platform = new PlatformNode;
  platform->os = "Linux";
  platform->architecture = "x86_64";
  platform->bits = 64;
  document->set_platform(platform);
  document->metrics = {make_bench_metric(3, "Debian", 7)};
  SectionNode* integer = make_bench_section(kSectionInteger, "Integer");
  integer->workloads = {make_bench_workload(1001, "AES", 2000, 6000),
                        make_bench_workload(1003, "SHA1", 500, 1500)};
  SectionNode* memory = make_bench_section(kSectionMemory, "Memory");
  memory->workloads = {make_bench_workload(3001, "Stream Copy", 1500, 1999)};
  document->sections = {integer, memory};
  document->runtime = 12.5;
  // Scores must exist before the checksum is generated, because the checksum covers them; graphs
  // come last and are not covered.
  document->calculate_scores();
  document->generate_checksum();
  document->recalculate_graphs();
  return document;
}

// With no sections every score and rate is 0. The maximum for graphs falls back to 1 so that
// widths never divide by zero.
TEST(BenchmarkDocumentTest, EmptyDocumentScoresNothing) {
  ScopedNode<BenchmarkDocument> document(new BenchmarkDocument);
  EXPECT_EQ(document->type, kBenchmarkDocument);
  document->calculate_scores();
  EXPECT_EQ(document->score(), 0);
  EXPECT_EQ(document->multicore_score(), 0);
  EXPECT_EQ(document->multicore_rate(), 0.0);
  EXPECT_EQ(document->find_maximum_score(), 1);
  EXPECT_EQ(document->find_section_score(kSectionInteger), 0);
  document->recalculate_graphs();
  EXPECT_EQ(document->score(), 0);
}

// The section weights are 0.4 and 0.2 rounded to single precision and
// widened: 43 x 0.4 + 1 x 0.4 + 2 x 0.2 comes to 18.0000002682209 and scores
// 18, where the exact decimal weights give 17.999999999999996 and 17.
TEST(BenchmarkDocumentTest, OverallScoreUsesTheWidenedWeights) {
  ScopedNode<BenchmarkDocument> document(new BenchmarkDocument);
  document->sections = {fixed_section(kSectionInteger, 43, 43, 1.0),
                        fixed_section(kSectionFloatingPoint, 1, 1, 1.0),
                        fixed_section(kSectionMemory, 2, 2, 1.0)};
  document->calculate_scores();
  EXPECT_EQ(document->score(), 18);
  EXPECT_EQ(document->multicore_score(), 18);

  // The same fma chain with exact decimal weights, starting from 0, lands just below 18 and
  // truncates to 17. The document's 18 therefore shows that it uses the widened single-precision
  // weights.
  double decimal = 0.0;
  decimal = std::fma(43.0, 0.4, decimal);
  decimal = std::fma(1.0, 0.4, decimal);
  decimal = std::fma(2.0, 0.2, decimal);
  EXPECT_EQ(truncate_score(decimal), 17);
}

// The rate is a weighted sum that keeps its fraction: 2.5 × 0.4 + 3.5 × 0.4 ≈ 2.4. The same
// weights give 10 × 0.4 × 2 ≈ 8 and 20 × 0.4 × 2 ≈ 16, truncated.
TEST(BenchmarkDocumentTest, RateKeepsItsFraction) {
  ScopedNode<BenchmarkDocument> document(new BenchmarkDocument);
  document->sections = {fixed_section(kSectionInteger, 10, 20, 2.5),
                        fixed_section(kSectionFloatingPoint, 10, 20, 3.5)};
  document->calculate_scores();
  const double weight = Metadata::section_weight(kSectionInteger);
  // Exact equality pins the order: the first term is a plain product, and the second is added by
  // fma.
  EXPECT_EQ(document->multicore_rate(), std::fma(3.5, weight, 2.5 * weight));
  EXPECT_NEAR(document->multicore_rate(), 2.4, 1e-7);
  EXPECT_EQ(document->score(), 8);  // 8.0000001...
  EXPECT_EQ(document->multicore_score(), 16);
}

TEST(BenchmarkDocumentTest, ScoresAreRecomputedFromTheWorkloads) {
  auto document = make_run();
  // Integer: sqrt(2000 x 500) = 1000, sqrt(6000 x 1500) = 3000, sqrt(3 x 3) = 3.
  // Memory: 1500, 1999, 1999/1500.
  const SectionNode* integer = document->sections[0];
  // The section rate is the geometric mean of the workload rates. In the integer section both AES
  // and SHA1 have rate 3, so the mean is 3.
  const SectionNode* memory = document->sections[1];
  EXPECT_EQ(integer->score, 1000);
  EXPECT_EQ(integer->multicore_score, 3000);
  EXPECT_DOUBLE_EQ(integer->multicore_rate, 3.0);
  EXPECT_EQ(memory->score, 1500);
  const double w1 = Metadata::section_weight(kSectionInteger);
  const double w3 = Metadata::section_weight(kSectionMemory);
  // 1000 × 0.4 + 1500 × 0.2 = 400 + 300 = 700.
  EXPECT_EQ(document->score(), static_cast<int>(std::fma(1500.0, w3, 1000.0 * w1)));  // 700
  EXPECT_EQ(document->score(), 700);
  EXPECT_EQ(document->multicore_score(), 1599);  // 3000 x 0.4 + 1999 x 0.2 = 1599.8000...
  EXPECT_EQ(document->find_section_score(kSectionMemory), 1500);
  // A section id that is not in the document scores 0.
  EXPECT_EQ(document->find_section_score(kSectionFloatingPoint), 0);
}

// With two sections of the same id, the earlier one's score (5) is returned.
TEST(BenchmarkDocumentTest, FindSectionScoreTakesTheFirstMatch) {
  ScopedNode<BenchmarkDocument> document(new BenchmarkDocument);
  document->sections = {fixed_section(kSectionMemory, 5, 0, 0.0),
                        fixed_section(kSectionMemory, 9, 0, 0.0)};
  EXPECT_EQ(document->find_section_score(kSectionMemory), 5);
}

// Truncation goes toward zero (-0.5 gives 0, -1.5 gives -1). NaN gives 0, and values beyond 32
// bits clamp to the nearest limit instead of wrapping.
TEST(BenchmarkDocumentTest, TruncationTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double value;
    int32_t score;
  } rows[] = {
      {1234.999, 1234},       {-0.5, 0}, {-1.5, -1}, {nan, 0}, {3e9, kMax32}, {-3e9, kMin32},
      {2147483647.9, kMax32},
  };
  for (const auto& row : rows)
    EXPECT_EQ(truncate_score(row.value), row.score) << row.value;
}

TEST(BenchmarkDocumentTest, GraphWidthsAreRelativeToTheBestResult) {
  auto document = make_run();
  EXPECT_EQ(document->find_maximum_score(), 6000);
  // 1000 x 100 / 6000, 1500 x 100 / 6000.
  EXPECT_EQ(document->sections[0]->graph_width, 16);
  EXPECT_EQ(document->sections[1]->graph_width, 25);
  EXPECT_EQ(document->sections[0]->workloads[0]->results[1]->graph_width, 100);
  EXPECT_EQ(document->sections[1]->workloads[0]->results[1]->graph_width, 33);

  // Here the best result is 2000. Section 1500 × 100 / 2000 = 75 and 1999 × 100 / 2000 = 99.95,
  // which truncates to 99.
  ScopedNode<BenchmarkDocument> best2000(new BenchmarkDocument);
  SectionNode* section = fixed_section(kSectionInteger, 1500, 0, 0.0);
  section->workloads = {make_bench_workload(1001, "AES", 2000, 1999)};
  best2000->sections = {section};
  best2000->recalculate_graphs();
  EXPECT_EQ(section->graph_width, 75);
  EXPECT_EQ(section->workloads[0]->results[0]->graph_width, 100);
  EXPECT_EQ(section->workloads[0]->results[1]->graph_width, 99);
}

// With no result above 0 the maximum is 1 and every width is score x 100;
// widths beyond 32 bits saturate instead of wrapping.
TEST(BenchmarkDocumentTest, GraphWidthsWithoutPositiveResultsAndAtTheBounds) {
  // The section score of 2,000,000,000 does not raise the maximum, which stays 1. Only result
  // scores count toward it.
  ScopedNode<BenchmarkDocument> document(new BenchmarkDocument);
  SectionNode* section = fixed_section(kSectionInteger, 2000000000, 0, 0.0);
  auto* workload = new WorkloadNode;
  workload->results = {make_bench_result(1, -1, 0, ""), make_bench_result(1, 0, 0, ""),
                       make_bench_result(1, -2000000000, 0, "")};
  section->workloads = {workload};
  SectionNode* small = fixed_section(kSectionMemory, 7, 0, 0.0);
  document->sections = {section, small};
  EXPECT_EQ(document->find_maximum_score(), 1);
  document->recalculate_graphs();
  // Non-positive result scores keep their sign. -2,000,000,000 × 100 clamps to the 32-bit minimum.
  EXPECT_EQ(workload->results[0]->graph_width, -100);
  EXPECT_EQ(workload->results[1]->graph_width, 0);
  EXPECT_EQ(workload->results[2]->graph_width, kMin32);
  // 2,000,000,000 × 100 clamps to the 32-bit maximum; the small section gives 7 × 100 = 700.
  EXPECT_EQ(section->graph_width, kMax32);
  EXPECT_EQ(small->graph_width, 700);
}

// The text concatenates fields without separators. It starts with the salt and the two overall
// scores. Then come options, platform (os, architecture, bits), each metric as id, value and
// ivalue, and each section as id, name and two scores. Each workload follows as id, name and two
// scores, and each result as threads, score, work and rate text.
TEST(BenchmarkDocumentTest, ChecksumMatchesSha1sumOfTheSaltedText) {
  auto document = make_run();
  const std::string text =
      "5e1d0c3b9a7f6e2d4c8b1a0f9e3d7c6b5a4f2e1d"  // salt
      "700"
      "1599"              // score, multicore_score
      "24"                // options
      "Linuxx86_6464"     // platform
      "3Debian7"          // metric
      "1Integer10003000"  // section 1
      "1001AES20006000"
      "1200010001.00 K"
      "4600010004.00 K"
      "1003SHA15001500"
      "150010001.00 K"
      "4150010004.00 K"
      "3Memory15001999"  // section 3
      "3001Stream Copy15001999"
      "1150010001.00 K"
      "4199910004.00 K";
  // A digest that is not 40 characters means sha1sum could not run.
  const std::string expected = sha1sum_of(text);
  ASSERT_EQ(expected.size(), 40u) << "sha1sum could not be run";
  EXPECT_EQ(document->checksum(), expected);
  EXPECT_EQ(document->stored_checksum(), expected);
  EXPECT_TRUE(document->genuine());

  // A browser and a processor-status record join after the two scores.
  auto* browser = new BrowserNode;
  // Only the browser URL goes into the text; the claim URL does not.
  browser->url = "https://example.test/1";
  browser->claim_url = "https://example.test/claim";
  document->set_browser(browser);
  auto* status = new ProcessorStatusNode;
  status->online = 8;
  status->maximum_frequency = 3000000000;
  status->frequencies = {1, 2};
  document->processor_status = status;
  // The first 47 characters are the salt (40), "700" and "1599". Skipping 2 + 13 characters drops
  // the options and platform from the plain text, so they can be re-inserted after the URL with
  // the status digits following them.
  const std::string with_records = text.substr(0, 47) + "https://example.test/1" + "24" +
                                   "Linuxx86_6464" + "803000000000" + text.substr(47 + 2 + 13);
  EXPECT_EQ(document->checksum(), sha1sum_of(with_records));
}

// Runtime, version, graph widths, multicore rates and result times can change without affecting
// the checksum. Recomputing graphs after the checksum must also leave it the same.
TEST(BenchmarkDocumentTest, ChecksumCoversScoresNotWidthsRatesOrTimes) {
  auto document = make_run();
  const std::string checksum = document->checksum();
  document->runtime = 99.0;
  document->version = "other";
  document->sections[0]->graph_width = 3;
  document->sections[0]->multicore_rate = 8.5;
  document->sections[0]->workloads[0]->results[0]->graph_width = 1;
  document->sections[0]->workloads[0]->results[0]->runtime = 7.0;
  document->sections[0]->workloads[0]->multicore_rate = 1.0;
  EXPECT_EQ(document->checksum(), checksum);
  document->recalculate_graphs();
  EXPECT_EQ(document->checksum(), checksum);

  // Each edit is made on its own fresh run, so one change cannot mask another. The rate text is
  // the one formatted string that is covered.
  struct Edit {
    const char* what;
    void (*apply)(BenchmarkDocument*);
  } edits[] = {
      {"result score",
       [](BenchmarkDocument* d) { d->sections[1]->workloads[0]->results[0]->score += 1; }},
      {"workload name", [](BenchmarkDocument* d) { d->sections[0]->workloads[1]->name = "SHA2"; }},
      {"section id", [](BenchmarkDocument* d) { d->sections[1]->id = kSectionFloatingPoint; }},
      {"metric value", [](BenchmarkDocument* d) { d->metrics[0]->value = "Fedora"; }},
      {"options", [](BenchmarkDocument* d) { d->options->iterations = 5; }},
      {"rate text",
       [](BenchmarkDocument* d) { d->sections[0]->workloads[0]->results[1]->rate_string = "x"; }},
  };
  for (const Edit& edit : edits) {
    auto edited = make_run();
    edit.apply(edited.get());
    EXPECT_NE(edited->checksum(), checksum) << edit.what;
  }
}

TEST(BenchmarkDocumentTest, WritesItsTableInOrder) {
  // Keys must appear in this order. Each search starts at the previous match, so an out-of-order
  // key fails. An empty benchmark writes type 0.
  ScopedNode<BenchmarkDocument> document(new BenchmarkDocument);
  const std::string json = document->json();
  const char* keys[] = {"\"version\"", "\"build\"",           "\"commit\"",         "\"checksum\"",
                        "\"score\"",   "\"multicore_score\"", "\"multicore_rate\"", "\"runtime\"",
                        "\"metrics\"", "\"sections\"",        "\"type\": 0"};
  size_t at = 0;
  for (const char* key : keys) {
    const size_t found = json.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " in " << json;
    at = found;
  }
  // Optional records are left out entirely when they are not set.
  EXPECT_EQ(json.find("\"browser\""), std::string::npos);
  EXPECT_EQ(json.find("\"processor_status\""), std::string::npos);
}

// The sections, workloads and results inside the page map carry their own
// extra keys.
TEST(BenchmarkDocumentTest, MapNestsSectionsWorkloadsAndResults) {
  // Beyond the document's own keys, each section adds titles and a description, and each result
  // adds two descriptions.
  auto document = make_run();
  mustache::HashMap* map = document->mustache_hash_map();
  EXPECT_NE(map->get("score"), nullptr);
  EXPECT_NE(map->get("sysinfo"), nullptr);
  auto* sections = dynamic_cast<mustache::Array*>(map->get("sections"));
  ASSERT_NE(sections, nullptr);
  ASSERT_EQ(sections->size(), 2u);
  auto* integer = dynamic_cast<mustache::HashMap*>(sections->get(0));
  ASSERT_NE(integer, nullptr);
  EXPECT_NE(integer->get("section_title"), nullptr);
  EXPECT_NE(integer->get("score_title"), nullptr);
  EXPECT_NE(integer->get("description"), nullptr);
  auto* workloads = dynamic_cast<mustache::Array*>(integer->get("workloads"));
  ASSERT_NE(workloads, nullptr);
  ASSERT_EQ(workloads->size(), 2u);
  auto* results = dynamic_cast<mustache::Array*>(
      static_cast<mustache::HashMap*>(workloads->get(1))->get("results"));
  ASSERT_NE(results, nullptr);
  ASSERT_EQ(results->size(), 2u);
  auto* result = static_cast<mustache::HashMap*>(results->get(1));
  EXPECT_NE(result->get("description"), nullptr);
  EXPECT_NE(result->get("mobile_description"), nullptr);
  // The caller owns the map returned by mustache_hash_map().
  delete map;
}

// Removing the type member must still give a genuine benchmark, which shows the type is not part
// of the checksummed text.
TEST(BenchmarkDocumentTest, TextWithoutTypeLoadsAsBenchmark) {
  auto run = make_run();
  std::string json = run->json();
  const size_t type = json.find(", \"type\": 0");
  ASSERT_NE(type, std::string::npos);
  json.erase(type, std::string(", \"type\": 0").size());
  Document* loaded = Document::create(json);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->type, kBenchmarkDocument);
  EXPECT_NE(dynamic_cast<BenchmarkDocument*>(loaded), nullptr);
  EXPECT_TRUE(loaded->genuine());
  EXPECT_EQ(loaded->score(), 700);
  // create() returns a counted object that the test releases itself.
  loaded->release();

  // A "type" that is not an integer reads as 0 too.
  for (const char* text : {"{}", "{\"type\": \"2\"}", "{\"type\": 2.0}"}) {
    Document* document = Document::create(text);
    ASSERT_NE(document, nullptr) << text;
    EXPECT_NE(dynamic_cast<BenchmarkDocument*>(document), nullptr) << text;
    document->release();
  }
}

TEST(BenchmarkDocumentTest, SavedRunReloadsGenuineWithTheSameScores) {
  auto run = make_run();
  auto* status = new ProcessorStatusNode;
  status->online = 4;
  // Adding the processor status inside the update bracket keeps the stored checksum in line with
  // the new record.
  run->begin_update();
  run->processor_status = status;
  run->end_update();

  test::ScopedTempDir dir("benchmark-document");
  const std::string path = (dir.path() / "run.cv3").string();
  ASSERT_TRUE(run->save_document(FilePath(path)));
  Document* loaded = Document::create(test::read_file(path));
  ASSERT_NE(loaded, nullptr);
  auto* benchmark = dynamic_cast<BenchmarkDocument*>(loaded);
  ASSERT_NE(benchmark, nullptr);
  EXPECT_TRUE(benchmark->genuine());
  EXPECT_EQ(benchmark->stored_checksum(), run->stored_checksum());
  EXPECT_EQ(benchmark->checksum(), run->checksum());
  EXPECT_EQ(benchmark->score(), run->score());
  EXPECT_EQ(benchmark->multicore_score(), run->multicore_score());
  EXPECT_EQ(benchmark->multicore_rate(), run->multicore_rate());
  EXPECT_EQ(benchmark->find_section_score(kSectionInteger), 1000);
  ASSERT_NE(benchmark->processor_status, nullptr);
  EXPECT_EQ(benchmark->processor_status->online, 4);
  ASSERT_EQ(benchmark->sections.size(), 2u);
  ASSERT_EQ(benchmark->sections[0]->workloads.size(), 2u);
  EXPECT_EQ(benchmark->sections[0]->workloads[1]->results[1]->rate_string, "4.00 K");
  // The reloaded JSON matches the saved run, so loading loses and reorders nothing.
  EXPECT_EQ(benchmark->json(), run->json());

  // Recomputing the loaded scores gives what was saved.
  benchmark->calculate_scores();
  benchmark->recalculate_graphs();
  EXPECT_EQ(benchmark->score(), run->score());
  benchmark->validate_checksum();
  EXPECT_TRUE(benchmark->genuine());

  // An altered score in the file is caught.
  std::string forged = run->json();
  // "\"score\": 700" is 12 characters. Only the first match is replaced, which is the overall
  // score, since it comes before the sections in the key order.
  forged.replace(forged.find("\"score\": 700"), 12, "\"score\": 900");
  Document* tampered = Document::create(forged);
  ASSERT_NE(tampered, nullptr);
  EXPECT_FALSE(tampered->genuine());
  tampered->release();
  loaded->release();
}

// A fixed run saves to exactly the bytes of the file kept beside this test,
// so refactoring the document code cannot change what results look like.
TEST(BenchmarkDocumentTest, FixedRunSavesByteIdentically) {
  // Version, build and commit are fixed here so the saved bytes do not depend on the build that
  // runs the test.
  auto run = make_run();
  run->begin_update();
  run->version = "Corvalane 3.4.1";
  run->build = 1047;
  run->commit = "0a6cca1cac";
  auto* status = new ProcessorStatusNode;
  status->online = 4;
  run->processor_status = status;
  run->end_update();
  test::ScopedTempDir dir("benchmark-document");
  const std::string path = (dir.path() / "run.cv3").string();
  ASSERT_TRUE(run->save_document(FilePath(path)));
  const std::string pinned = test::read_file(std::string(CORVALANE_SOURCE_DIR) +
                                             "/tests/corvalane/document/data/fixed_run.cv3");
  // An empty read means the pinned file was not found, which would otherwise compare as a mismatch
  // with no clear cause.
  ASSERT_FALSE(pinned.empty());
  EXPECT_EQ(test::read_file(path), pinned);
}

TEST(BenchmarkDocumentTest, CreateByTypeMakesTheKinds) {
  // create_by_type() gives the concrete subclass, and the caller releases it.
  Document* document = Document::create_by_type(kBenchmarkDocument);
  ASSERT_NE(document, nullptr);
  EXPECT_NE(dynamic_cast<BenchmarkDocument*>(document), nullptr);
  document->release();
}

}  // namespace
