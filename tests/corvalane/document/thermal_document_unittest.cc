/*
 * Tests ThermalDocument's CSV export, its checksum and its save-and-reload cycle. make_report
 * fixes the core, frequency and runtime fields, so only the timestamp and the per-core frequencies
 * vary between reports. header() builds the expected CSV headings from the string table, so most
 * checks compare against the localised text rather than literals; one check pins the English
 * headings.
 */
#include "corvalane/document/thermal_document.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/string_table.h"
#include "sha1sum_tool.h"
#include "test_document.h"
#include "test_nodes.h"

namespace {

// The checksum test first compares md5sum_of("") with this value, so a failure of the external
// tool shows up there rather than as a false mismatch.
constexpr char kEmptyMd5[] = "d41d8cd98f00b204e9800998ecf8427e";

std::string thermal_label(const char* key) {
  return StringTable::instance()->get_string(key, "", "", "", "");
}

ThermalResultNode* make_report(double timestamp, std::vector<uint64_t> frequencies) {
  auto* report = new ThermalResultNode;
  report->timestamp = timestamp;
  report->core = 1;
  report->frequency = 1400;
  report->frequencies = std::move(frequencies);
  report->runtime_target = 0.1;
  report->runtime_mean = 0.10234;
  report->runtime_stddev = 0.003;
  return report;
}

// The header as the localised headings give it, with `cores` per-core
// columns.
std::string header(int cores) {
  // Timestamp, core and frequency headings come first, then one numbered heading per core, then
  // the three runtime headings; header(2) adds the numbered heading twice, with " 0," and " 1,".
  std::string text = thermal_label("csv_thermal_header_timestamp") + "," +
                     thermal_label("csv_thermal_header_core") + "," +
                     thermal_label("csv_thermal_header_frequency") + ",";
  for (int i = 0; i < cores; ++i)
    text += thermal_label("csv_thermal_header_frequency_index") + " " + std::to_string(i) + ",";
  return text + thermal_label("csv_thermal_header_runtime_target") + "," +
         thermal_label("csv_thermal_header_runtime_mean") + "," +
         thermal_label("csv_thermal_header_runtime_stddev") + "\n";
}

TEST(ThermalDocumentTest, CsvOfOneReport) {
  ScopedNode<ThermalDocument> document(new ThermalDocument);
  document->results.push_back(make_report(5.0012, {1300000000, 1400000000}));
  // Fields are joined by commas in heading order: timestamp, core, frequency in MHz, each per-core
  // value in Hz, then target, mean and stddev.
  EXPECT_EQ(document->csv(), header(2) + "5.0012,1,1400,1300000000,1400000000,0.1,0.10234,0.003\n");
  EXPECT_FALSE(thermal_label("csv_thermal_header_frequency_index").empty());
  // The per-core columns carry their unit in the heading's text.
  EXPECT_EQ(header(2),
            "Time (s),Core,Frequency (MHz),Core (Hz) 0,Core (Hz) 1,Target Cycle Time (s),Mean "
            "Cycle Time (s),"
            "Cycle Time Std. Dev. (s)\n");
}

TEST(ThermalDocumentTest, CsvHeaderFollowsTheFirstReportAndNumbersUseTheDefaultFormat) {
  ScopedNode<ThermalDocument> document(new ThermalDocument);
  EXPECT_EQ(document->csv(), header(0));  // no reports: no per-core columns
  document->results.push_back(make_report(1234567.5, {1}));
  // The second report has three frequencies, but the header keeps the one per-core column set by
  // the first report, while the row still lists all three values.
  document->results.push_back(make_report(10, {2, 3, 4}));
  document->results[1]->core = -1;
  // 1234567.5 prints as 1.23457e+06 and 10 prints as 10, which matches the stream's
  // six-significant-digit default.
  EXPECT_EQ(document->csv(), header(1) + "1.23457e+06,1,1400,1,0.1,0.10234,0.003\n" +
                                 "10,-1,1400,2,3,4,0.1,0.10234,0.003\n");
}

TEST(ThermalDocumentTest, ChecksumIsTheDigestOfNothing) {
  ASSERT_EQ(md5sum_of(""), kEmptyMd5) << "md5sum could not be run";
  ScopedNode<ThermalDocument> one(new ThermalDocument);
  ScopedNode<ThermalDocument> two(new ThermalDocument);
  two->results.push_back(make_report(5, {1}));
  two->thermal_runtime = 60;
  // A document with a report and a runtime still hashes to the empty digest, and its text, summary
  // and email outputs are all empty.
  EXPECT_EQ(one->checksum(), kEmptyMd5);
  EXPECT_EQ(two->checksum(), kEmptyMd5);
  EXPECT_EQ(two->text(false, false), "");
  EXPECT_EQ(two->text_summary(), "");
  EXPECT_EQ(two->email_summary(), "");
}

TEST(ThermalDocumentTest, SavedDocumentReloadsGenuineOnlyWithTheConstant) {
  ScopedNode<ThermalDocument> document(new ThermalDocument);
  document->metrics.push_back(make_metric(5, "Box"));
  document->results.push_back(make_report(5.0012, {1300000000, 1400000000}));
  document->thermal_runtime = 12.5;
  const std::string json = document->json();
  // The saved "runtime" key holds thermal_runtime, and no options record is written because none
  // was set.
  EXPECT_NE(json.find("\"runtime\": 12.5"), std::string::npos) << json;
  EXPECT_EQ(json.find("\"options\""), std::string::npos) << json;
  ScopedNode<Document> reloaded(Document::create(json));
  ASSERT_NE(reloaded, nullptr);
  auto* thermal = dynamic_cast<ThermalDocument*>(reloaded.get());
  ASSERT_NE(thermal, nullptr);
  EXPECT_TRUE(thermal->genuine());
  EXPECT_EQ(thermal->thermal_runtime, 12.5);
  // The separate runtime field stays 0 after the reload, which shows that the saved key went to
  // thermal_runtime.
  EXPECT_EQ(thermal->runtime, 0.0);
  ASSERT_EQ(thermal->results.size(), 1u);
  EXPECT_EQ(thermal->results[0]->frequencies, (std::vector<uint64_t>{1300000000, 1400000000}));
  EXPECT_EQ(reloaded->json(), json);

  std::string edited = json;
  // Overwrites the first occurrence of the empty digest in the saved text, which is the stored
  // checksum, with 32 zeros; the reloaded document then reports itself as not genuine.
  edited.replace(edited.find(kEmptyMd5), 32, std::string(32, '0'));
  ScopedNode<Document> forged(Document::create(edited));
  ASSERT_NE(forged, nullptr);
  EXPECT_FALSE(forged->genuine());
}

}  // namespace
