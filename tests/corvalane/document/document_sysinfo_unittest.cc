/*
 * Tests how a Document renders its system information from metrics that are built by id with
 * make_metric, so no machine is read. The output covers the mustache hash map for templates
 * (platform, model, os and the ordered "sysinfo" rows), the padded text block from text_metrics,
 * the processor-count and cache strings, the description for each document type, and suggested
 * file names. Row names come from StringTable through label, so the expectations follow the loaded
 * strings. Values that are absent render as "unknown", and some rows are omitted entirely.
 */
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/build_info.h"
#include "corvalane/document/document.h"
#include "mustache/array.h"
#include "base/string_table.h"
#include "mustache/hash_map.h"
#include "support/scoped_environment.h"
#include "test_document.h"
#include "test_nodes.h"

namespace {

std::string label(const std::string& key) {
  return StringTable::instance()->get_string(key);
}

// The rows under "sysinfo" as (name, value) pairs.
std::vector<std::pair<std::string, std::string>> rows(const mustache::HashMap& map) {
  std::vector<std::pair<std::string, std::string>> result;
  // A missing "sysinfo" records a failure, and an empty list is returned so the caller's
  // comparison fails instead of dereferencing null.
  auto* array = static_cast<const mustache::Array*>(map.get("sysinfo"));
  EXPECT_NE(array, nullptr);
  if (array == nullptr)
    return result;
  EXPECT_EQ(array->type(), mustache::kArrayObject);
  for (size_t i = 0; i < array->size(); ++i) {
    auto* row = static_cast<const mustache::HashMap*>(array->get(i));
    // Each row must hold exactly the "name" and "value" keys.
    EXPECT_EQ(row->size(), 2u);
    result.emplace_back(row->get("name")->ono(), row->get("value")->ono());
  }
  return result;
}

ScopedNode<TestDocument> with_metrics(const std::vector<SystemNode*>& metrics) {
  ScopedNode<TestDocument> document(new TestDocument);
  document->metrics = metrics;
  return document;
}

// Sets TZ for one scope and restores it, telling the C library each time.
class ScopedTimeZone {
 public:
  // tzset is called after each change of TZ, because the C library reads it there for later
  // local-time conversions.
  explicit ScopedTimeZone(const char* zone) : zone_(std::in_place, "TZ", zone) { tzset(); }
  ~ScopedTimeZone() {
    // The environment is restored first and tzset is called after it, so the restored zone is the
    // one that takes effect.
    zone_.reset();
    tzset();
  }

 private:
  std::optional<test::ScopedEnvironment> zone_;
};

TEST(DocumentSysinfoTest, DocumentWithoutMetrics) {
  ScopedNode<TestDocument> document(new TestDocument);
  std::unique_ptr<mustache::HashMap> map(document->mustache_hash_map());
  const std::string version = std::string("Corvalane ") + build_info::version();
  EXPECT_EQ(map->get("platform")->ono(), version + " for unknown");
  EXPECT_EQ(map->get("platform_mobile")->ono(), "unknown");
  EXPECT_EQ(map->get("model")->ono(), "unknown");
  // model_known is left out when no model metric exists, while model falls back to "unknown".
  EXPECT_EQ(map->get("model_known"), nullptr);
  EXPECT_EQ(map->get("os")->ono(), "unknown");
  // The kind's own records are there too.
  EXPECT_EQ(map->get("version")->ono(), version);
  EXPECT_EQ(map->get("build")->ono(), std::to_string(build_info::build_number()));
  EXPECT_NE(map->get("metrics"), nullptr);
  // With no metrics, only the processor and memory rows appear; every other row is omitted.
  const auto expected = std::vector<std::pair<std::string, std::string>>{
      {"Processor", "unknown @ unknown<br />unknown Processors"},
      {"Memory", "unknown unknown"},
  };
  EXPECT_EQ(rows(*map), expected);
}

TEST(DocumentSysinfoTest, EveryRowInOrder) {
  auto document = with_metrics({
      make_metric(1, "Linux x86_64"),
      make_metric(2, "GCC 12"),
      make_metric(3, "Debian 12"),
      make_metric(4, "Board-1"),
      make_metric(5, "Model One"),
      make_metric(6, "Mainboard"),
      make_metric(7, "GenuineX Family 6"),
      make_metric(9, "Xeon"),
      make_metric(10, "Codename"),
      make_metric(11, "LGA"),
      make_metric(12, "16", 16),
      make_metric(13, "8", 8),
      make_metric(14, "1", 1),
      make_metric(15, "3.00 GHz", 3000000000),
      make_metric(17, "32.0 KB", 32768),
      make_metric(18, "8", 8),
      make_metric(19, "48.0 KB", 49152),
      make_metric(20, "8", 8),
      make_metric(21, "1.25 MB", 1310720),
      make_metric(22, "8", 8),
      make_metric(23, "24.0 MB", 25165824),
      make_metric(24, "1", 1),
      make_metric(27, "31.0 GB", 33285996544),
      make_metric(28, "DDR5"),
      make_metric(29, "BIOS 1.2"),
      make_metric(30, "North"),
      make_metric(31, "South"),
      make_metric(36, "Build 7"),
      make_metric(39, "128 MB", 134217728),
      make_metric(40, "0", 0),
      make_metric(43, "performance"),
  });
  std::unique_ptr<mustache::HashMap> map(document->mustache_hash_map());
  EXPECT_EQ(map->get("platform")->ono(),
            std::string("Corvalane ") + build_info::version() + " for Linux x86_64");
  EXPECT_EQ(map->get("platform_mobile")->ono(), "Linux x86_64");
  EXPECT_EQ(map->get("model")->ono(), "Model One");
  // With a model metric, model_known carries the same value as model.
  EXPECT_EQ(map->get("model_known")->ono(), "Model One");
  EXPECT_EQ(map->get("os")->ono(), "Debian 12");
  // The processor row is built from metric 9's name, metric 15's frequency, and then the counts
  // from metrics 14, 13 and 12. A count of 1 takes the singular label.
  const std::string processor = "Xeon @ 3.00 GHz<br />1 " + label("sysinfo_processor") + ", 8 " +
                                label("sysinfo_cores") + ", 16 " + label("sysinfo_threads");
  EXPECT_EQ(document->processor_count(), processor);
  // Rows follow the template's order, not id order. Governor (43) sits between L3 and L4, and the
  // compiler (2) gets no row. Caches with a count above 1 show " x count", L3's count of 1 shows
  // the bare size, and L4's count of 0 also shows the bare size. Memory joins its size and type.
  const auto expected = std::vector<std::pair<std::string, std::string>>{
      {label("sysinfo_os"), "Debian 12"},
      {label("sysinfo_build"), "Build 7"},
      {label("sysinfo_model"), "Model One"},
      {label("sysinfo_modelid"), "Board-1"},
      {label("sysinfo_motherboard"), "Mainboard"},
      {label("sysinfo_processor"), processor},
      {label("sysinfo_processorid"), "GenuineX Family 6"},
      {label("sysinfo_processorpackage"), "LGA"},
      {label("sysinfo_processorcodename"), "Codename"},
      {label("sysinfo_processorl1i"), "32.0 KB x 8"},
      {label("sysinfo_processorl1d"), "48.0 KB x 8"},
      {label("sysinfo_processorl2"), "1.25 MB x 8"},
      {label("sysinfo_processorl3"), "24.0 MB"},
      {label("sysinfo_governor"), "performance"},
      {label("sysinfo_processorl4"), "128 MB"},
      {label("sysinfo_memory"), "31.0 GB DDR5"},
      {label("sysinfo_northbridge"), "North"},
      {label("sysinfo_southbridge"), "South"},
      {label("sysinfo_bios"), "BIOS 1.2"},
  };
  EXPECT_EQ(rows(*map), expected);

  const auto line = [](const std::string& name, const std::string& value) {
    // Names are padded to 22 columns after two leading spaces. Longer names are not cut, and the
    // value follows them directly.
    std::string padded = name;
    if (padded.size() < 22)
      padded.resize(22, ' ');
    return "  " + padded + value + "\n";
  };
  // The text block differs from the map in three ways: the counts go on a continuation line with a
  // blank name, L4 comes before the governor, and the compiler is listed last.
  const std::string text =
      line(label("sysinfo_os"), "Debian 12") + line(label("sysinfo_model"), "Model One") +
      line(label("sysinfo_modelid"), "Board-1") + line(label("sysinfo_motherboard"), "Mainboard") +
      line(label("sysinfo_processor"), "Xeon @ 3.00 GHz") +
      line("", "1 " + label("sysinfo_processor") + ", 8 " + label("sysinfo_cores") + ", 16 " +
                   label("sysinfo_threads")) +
      line(label("sysinfo_processorid"), "GenuineX Family 6") +
      line(label("sysinfo_processorpackage"), "LGA") +
      line(label("sysinfo_processorcodename"), "Codename") +
      line(label("sysinfo_processorl1i"), "32.0 KB x 8") +
      line(label("sysinfo_processorl1d"), "48.0 KB x 8") +
      line(label("sysinfo_processorl2"), "1.25 MB x 8") +
      line(label("sysinfo_processorl3"), "24.0 MB") + line(label("sysinfo_processorl4"), "128 MB") +
      line(label("sysinfo_governor"), "performance") +
      line(label("sysinfo_memory"), "31.0 GB DDR5") + line(label("sysinfo_northbridge"), "North") +
      line(label("sysinfo_southbridge"), "South") + line(label("sysinfo_bios"), "BIOS 1.2") +
      line(label("sysinfo_compiler"), "GCC 12");
  EXPECT_EQ(document->text_metrics(), text);
}

TEST(DocumentSysinfoTest, ProcessorCounts) {
  const std::string p = " Processor", ps = " Processors", c = " Cores", t = " Threads";
  struct Row {
    uint64_t processors, cores, threads;
    bool has_cores;
    std::string html;  // after "<br />"
    std::string text;  // the counts line's value
  } rows[] = {
      // Threads beyond the processors but not the cores: only the text shows them.
      {1, 2, 2, true, "1" + p + ", 2" + c, "1" + p + ", 2" + c + ", 2" + t},
      {1, 4, 8, true, "1" + p + ", 4" + c + ", 8" + t, "1" + p + ", 4" + c + ", 8" + t},
      {2, 2, 2, true, "2" + ps, "2" + ps},
      // Without metric 13 the threads stand in for the cores.
      {1, 0, 4, false, "1" + p + ", 4" + c, "1" + p + ", 4" + c + ", 4" + t},
      // No processor count: unknown, never 0.
      {0, 0, 0, false, "unknown" + ps, "unknown" + ps},
      {0, 4, 8, true, "unknown" + ps + ", 4" + c + ", 8" + t,
       "unknown" + ps + ", 4" + c + ", 8" + t},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.html);
    // The counts are read from ivalue, so the display text is left empty.
    std::vector<SystemNode*> metrics = {make_metric(14, "", row.processors),
                                        make_metric(12, "", row.threads)};
    if (row.has_cores)
      metrics.push_back(make_metric(13, "", row.cores));
    auto document = with_metrics(metrics);
    // Without metrics 9 and 15, the name and frequency before "<br />" are unknown.
    EXPECT_EQ(document->processor_count(), "unknown @ unknown<br />" + row.html);
    const std::string block = document->text_metrics();
    // The counts appear as a continuation line, whose name column is 22 blank characters.
    EXPECT_NE(block.find("\n  " + std::string(22, ' ') + row.text + "\n"), std::string::npos)
        << block;
  }
}

TEST(DocumentSysinfoTest, CacheCounts) {
  auto document = with_metrics({make_metric(17, "32 KB", 32768), make_metric(18, "1", 1),
                                make_metric(19, "48 KB", 49152), make_metric(20, "2", 2),
                                make_metric(21, "1 MB", 1048576), make_metric(39, "0.00 B", 0),
                                make_metric(40, "2", 2)});
  // A count of 1 gives the bare size, and a count of 2 appends " x 2".
  EXPECT_EQ(
      document->cache_count(SystemMetricType::processorl1i, SystemMetricType::processorl1icount),
      "32 KB");
  EXPECT_EQ(
      document->cache_count(SystemMetricType::processorl1d, SystemMetricType::processorl1dcount),
      "48 KB x 2");
  EXPECT_EQ(
      document->cache_count(SystemMetricType::processorl2, SystemMetricType::processorl2count),
      "1 MB");
  // Without the size, or with a size of 0, the cache is unknown, whatever
  // its count.
  EXPECT_EQ(
      document->cache_count(SystemMetricType::processorl3, SystemMetricType::processorl3count),
      "unknown");
  EXPECT_EQ(
      document->cache_count(SystemMetricType::processorl4, SystemMetricType::processorl4count),
      "unknown");
}

TEST(DocumentSysinfoTest, CacheRowsNeedTheL1InstructionCache) {
  // With no metric 17 (L1 instruction), the map drops every cache row even though the other caches
  // are known. The text block still prints them, with L1i as "unknown".
  auto document = with_metrics({make_metric(19, "48 KB", 49152), make_metric(20, "4", 4),
                                make_metric(21, "1 MB", 1048576), make_metric(22, "4", 4),
                                make_metric(23, "8 MB", 8388608), make_metric(24, "1", 1)});
  std::unique_ptr<mustache::HashMap> map(document->mustache_hash_map());
  // Only the processor and memory rows.
  ASSERT_EQ(rows(*map).size(), 2u);
  // The second row is memory, and both its size and type are unknown here.
  EXPECT_EQ(rows(*map)[1].second, "unknown unknown");
  const std::string block = document->text_metrics();
  const auto line = [](const std::string& name, const std::string& value) {
    std::string padded = name;
    if (padded.size() < 22)
      padded.resize(22, ' ');
    return "  " + padded + value + "\n";
  };
  EXPECT_NE(block.find(line(label("sysinfo_processorl1i"), "unknown") +
                       line(label("sysinfo_processorl1d"), "48 KB x 4") +
                       line(label("sysinfo_processorl2"), "1 MB x 4") +
                       line(label("sysinfo_processorl3"), "8 MB")),
            std::string::npos)
      << block;
}

TEST(DocumentSysinfoTest, Descriptions) {
  ScopedNode<TestDocument> document(new TestDocument);
  const char* texts[] = {"Processor Benchmark",
                         "Stress Test",
                         "Workload Benchmark",
                         "Section Benchmark",
                         "Battery Benchmark",
                         "Thermal Benchmark",
                         "Result",
                         "Result"};
  // Types 0 to 5 name the six kinds, and every other value, including -1 below, falls back to
  // "Result".
  for (int type = 0; type < 8; ++type) {
    document->type = static_cast<DocumentType>(type);
    EXPECT_EQ(document->suggest_description(), texts[type]) << type;
  }
  document->type = static_cast<DocumentType>(-1);
  EXPECT_EQ(document->suggest_description(), "Result");
}

TEST(DocumentSysinfoTest, SuggestedFileNameUsesLocalTime) {
  const std::time_t when = 1425305109;  // 2015-03-02 14:05:09 UTC (date -u -d @1425305109)
  auto document = with_metrics({make_metric(5, "Model One")});
  document->type = kBenchmarkDocument;
  {
    ScopedTimeZone zone("UTC");
    // The name is the model, the description, " - ", the local timestamp and ".cv3"; only TZ
    // changes the hour between the two cases.
    EXPECT_EQ(document->suggest_filename_at(when),
              "Model One Processor Benchmark - 2015-03-02 14:05:09.cv3");
  }
  {
    ScopedTimeZone zone("XXX-3");  // three hours east of UTC
    EXPECT_EQ(document->suggest_filename_at(when),
              "Model One Processor Benchmark - 2015-03-02 17:05:09.cv3");
  }
  ScopedNode<TestDocument> bare(new TestDocument);
  // Without a model the name starts with a space, and the default type gives "Workload Benchmark".
  // Since the current time varies, only the length and the fixed parts are checked, which relies
  // on the timestamp having a fixed width.
  const std::string name = bare->suggest_filename();
  ASSERT_EQ(name.size(), std::string(" Workload Benchmark - 2015-03-02 14:05:09.cv3").size())
      << name;
  EXPECT_EQ(name.substr(0, 22), " Workload Benchmark - ");
  EXPECT_EQ(name.substr(name.size() - 4), ".cv3");
}

}  // namespace
