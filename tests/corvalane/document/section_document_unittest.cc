/*
 * Tests SectionDocument against a Floating Point section of two workloads, each holding a
 * one-thread and a two-thread result. It checks the maximum score, the fixed-column summary line
 * and where text() places the summary, both as plain text and as HTML. It also checks that the
 * program's locale has no effect on the output, and that the checksum equals the system sha1sum of
 * a salted concatenation. The remaining tests cover JSON reloading and a document loaded without a
 * section.
 */
#include "corvalane/document/section_document.h"

#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "base/string_table.h"
#include "corvalane/workload/metadata.h"
#include "sha1sum_tool.h"
#include "test_nodes.h"

namespace {

std::string section_label(const char* key, const std::string& argument = "") {
  // Passes the key, at most one argument and three empty extra arguments to the string table.
  return StringTable::instance()->get_string(key, argument, "", "", "");
}

WorkloadNode* make_section_workload(const std::string& name,
                                    int32_t score,
                                    int32_t multicore_score) {
  auto* workload = new WorkloadNode;
  workload->name = name;
  workload->score = score;
  workload->multicore_score = multicore_score;
  // The one-thread result carries the single-core score and the two-thread result carries the
  // multicore score; both results enter the checksum.
  for (auto [threads, value] : {std::pair{1, score}, std::pair{2, multicore_score}}) {
    auto* result = new WorkloadResultNode;
    result->threads = threads;
    result->score = value;
    workload->results.push_back(result);
  }
  return workload;
}

ScopedNode<SectionDocument> make_section_document() {
  ScopedNode<SectionDocument> document(new SectionDocument);
  auto* section = new SectionNode;
  section->id = kSectionFloatingPoint;
  section->name = "Floating Point";
  section->workloads = {make_section_workload("SGEMM", 1000, 4000),
                        make_section_workload("DGEMM", 250, 12345)};
  // Must run before the document is used: the summary and the checksum read the section's derived
  // scores, 500 and 7027.
  section->calculate_scores();
  document->section = section;
  return document;
}

TEST(SectionDocumentTest, MaximumIsTheBestResult) {
  auto document = make_section_document();
  // 12345 is DGEMM's multicore score, so workloads' multicore scores count too, not only their
  // single-core ones.
  EXPECT_EQ(document->find_maximum_score(), 12345);
  ScopedNode<SectionDocument> empty(new SectionDocument);
  // A document without a section reports 1, not 0.
  EXPECT_EQ(empty->find_maximum_score(), 1);
}

TEST(SectionDocumentTest, SummaryLineHasFixedColumns) {
  auto document = make_section_document();
  // sqrt(1000 x 250) = 500, sqrt(4000 x 12345) = 7027.09...
  const std::string name =
      section_label("document.section.score", Metadata::section_name(kSectionFloatingPoint));
  // The label is padded to 24 columns and a longer one is kept whole; each score is then
  // right-aligned in 7 columns after two leading spaces.
  std::string padded = name;
  if (padded.size() < 24)
    padded.resize(24, ' ');
  EXPECT_EQ(document->text_summary(), "  " + padded + "    500   7027\n");
}

TEST(SectionDocumentTest, TextPutsTheSummaryFirstOrLast) {
  auto document = make_section_document();
  const std::string summary =
      section_label("document.title.summary") + "\n" + document->text_summary();
  // The body is the system info title, the metrics, a blank line, the section title, then each
  // workload's text scaled against the maximum 12345, then a blank line.
  const std::string body = section_label("sysinfo_title") + "\n" + document->text_metrics() + "\n" +
                           section_label("document.title.performance", "Floating Point") + "\n" +
                           document->section->workloads[0]->text(12345.0f) +
                           document->section->workloads[1]->text(12345.0f) + "\n";
  // The first flag wraps the output in HTML and the second puts the summary first, with a blank
  // line separating it from the body.
  EXPECT_EQ(document->text(false, false), body + summary);
  EXPECT_EQ(document->text(false, true), summary + "\n" + body);
  EXPECT_EQ(document->text(true, false), "<html>\n<head>\n</head>\n<body>\n<code><pre>\n" + body +
                                             summary + "</pre></code>\n</body>\n</html>\n");
  // The best result fills its bar.
  EXPECT_NE(body.find("12345 " + std::string(40, '|') + "\n"), std::string::npos) << body;
}

// Digit grouping or a comma as decimal point must not reach the reports.
TEST(SectionDocumentTest, TextIgnoresTheProgramsLocale) {
  // A facet with a comma decimal point, dot grouping and groups of three, installed as the global
  // locale.
  struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  auto document = make_section_document();
  const std::string classic = document->text(true, true);
  const std::locale saved =
      std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  const std::string grouped = document->text(true, true);
  // The saved locale goes back before the comparison so later tests run under the classic locale.
  std::locale::global(saved);
  EXPECT_EQ(grouped, classic);
  // The maximum appears as 12345, not as 12.345.
  EXPECT_NE(grouped.find("  12345 "), std::string::npos) << grouped;
}

TEST(SectionDocumentTest, ChecksumMatchesSha1sumAndReloadsGenuine) {
  auto document = make_section_document();
  auto* options = new OptionsNode;
  options->workers = 2;
  options->iterations = 4;
  document->options = options;
  // The input is the salt, the workers and iterations "24", the section's id, name and two scores,
  // and then each workload's id 0, name and scores. Each result follows as its thread count and
  // score plus a trailing 0.
  const std::string salted = std::string("7c04e1b95d2a8f36c0e7d4b1a9f25c83e6d0b7a4") + "24" +
                             "2Floating Point5007027" + "0SGEMM10004000" + "110000" + "240000" +
                             "0DGEMM25012345" + "12500" + "2123450";
  const std::string expected = sha1sum_of(salted);
  // The helper returns "" when sha1sum cannot be run, so the test stops here rather than comparing
  // against nothing.
  ASSERT_EQ(expected.size(), 40u) << "sha1sum could not be run";
  EXPECT_EQ(document->checksum(), expected);

  const std::string json = document->json();
  EXPECT_EQ(json.find("\"platform\""), std::string::npos);
  EXPECT_EQ(json.find("\"browser\""), std::string::npos);
  // create() picks the document kind from the JSON, so the cast below checks that a
  // SectionDocument came back.
  Document* loaded = Document::create(json);
  ASSERT_NE(loaded, nullptr);
  auto* section = dynamic_cast<SectionDocument*>(loaded);
  ASSERT_NE(section, nullptr);
  EXPECT_TRUE(section->genuine());
  EXPECT_EQ(section->text(false, false), document->text(false, false));
  // Freed by hand because the loaded document is not held in a ScopedNode.
  loaded->release();
}

TEST(SectionDocumentTest, WithoutASectionOnlySaltOptionsAndMetricsCount) {
  Document* document =
      Document::create("{\"type\": 3, \"options\": {\"workers\": 1, \"iterations\": 1}}");
  ASSERT_NE(document, nullptr);
  // With no section and no metrics, only the salt and "11" from workers and iterations are hashed.
  EXPECT_EQ(document->checksum(), sha1sum_of("7c04e1b95d2a8f36c0e7d4b1a9f25c83e6d0b7a411"));
  EXPECT_EQ(document->text_summary(), "");
  EXPECT_EQ(document->find_maximum_score(), 1);
  // rfind at position 0 tests for a prefix: the summary title, an empty summary, then the blank
  // line before the body.
  EXPECT_EQ(document->text(false, true).rfind(section_label("document.title.summary") + "\n\n", 0),
            0u);
  document->release();
}

}  // namespace
