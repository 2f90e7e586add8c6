/*
 * Tests WorkloadDocument loading, checksum coverage, the text report and the empty outputs. A
 * fixed saved file of kind 2 with an empty checksum is loaded through Document::create. The tests
 * find which fields the digest covers by rebuilding the salted string it hashes, comparing with
 * the sha1sum tool, and then editing uncovered fields to show the digest does not move.
 */
#include "corvalane/document/workload_document.h"

#include <string>

#include <gtest/gtest.h>

#include "base/string_table.h"
#include "sha1sum_tool.h"
#include "test_nodes.h"

namespace {

std::string workload_label(const char* key) {
  return StringTable::instance()->get_string(key);
}

WorkloadResultNode* make_workload_doc_result(int32_t threads, int32_t score) {
  auto* result = new WorkloadResultNode;
  result->threads = threads;
  result->score = score;
  result->work = 64;
  result->rate_string = "r";
  return result;
}

// Flags a null result as a test failure but still returns it, so callers need their own ASSERT
// before they use the document.
Document* load(const std::string& text) {
  Document* document = Document::create(text);
  EXPECT_NE(document, nullptr) << text;
  return document;
}

// The checksum field is empty, so loading gives a non-genuine document. The checksum test rebuilds
// its salted string from these values.
const char kSavedWorkload[] =
    "{\"version\": \"Corvalane 3.4.1\", \"build\": 1047, \"commit\": \"0a6cca1cac\", \"checksum\": "
    "\"\", "
    "\"options\": {\"workers\": 2, \"iterations\": 4}, "
    "\"platform\": {\"os\": \"Linux\", \"architecture\": \"x86_64\", \"bits\": 64}, "
    "\"metrics\": [{\"id\": 5, \"name\": \"Model\", \"value\": \"Box\", \"ivalue\": 0}], "
    "\"runtime\": 3.5, \"type\": 2, "
    "\"workload\": {\"name\": \"AES\", \"id\": 1001, \"units\": 2, \"score\": 2500, "
    "\"multicore_score\": 9000, "
    "\"multicore_rate\": 3.6, \"results\": [{\"threads\": 1, \"score\": 2500, \"work\": 64, "
    "\"rate_string\": \"r\"}, "
    "{\"threads\": 4, \"score\": 9000, \"work\": 64, \"rate_string\": \"r\"}]}}";

TEST(WorkloadDocumentTest, LoadsAsKindTwo) {
  Document* document = load(kSavedWorkload);
  ASSERT_NE(document, nullptr);
  auto* workload = dynamic_cast<WorkloadDocument*>(document);
  ASSERT_NE(workload, nullptr);
  EXPECT_EQ(workload->type, kWorkloadDocument);
  EXPECT_FALSE(workload->genuine());  // the file's checksum is empty
  ASSERT_NE(workload->workload, nullptr);
  EXPECT_EQ(workload->workload->results.size(), 2u);
  ASSERT_NE(workload->platform, nullptr);
  EXPECT_EQ(workload->platform->os, "Linux");
  document->release();
}

TEST(WorkloadDocumentTest, ChecksumCoversSaltOptionsMetricsAndWorkload) {
  Document* document = load(kSavedWorkload);
  ASSERT_NE(document, nullptr);
  // After the salt come the options (workers 2 and iterations 4 as "24"), the metric's id, value
  // and ivalue as "5Box0", the workload's id, name, score and multicore score, then each result's
  // threads, score, work and rate string. The metric name, the units and the multicore rate are
  // not included.
  const std::string salted = std::string("7c04e1b95d2a8f36c0e7d4b1a9f25c83e6d0b7a4") + "24" +
                             "5Box0" + "1001AES25009000" +
                             "12500"
                             "64"
                             "r" +
                             "49000"
                             "64"
                             "r";
  const std::string expected = sha1sum_of(salted);
  ASSERT_EQ(expected.size(), 40u) << "sha1sum could not be run";
  EXPECT_EQ(document->checksum(), expected);

  // Platform, build fields and runtime are not covered.
  auto* workload = static_cast<WorkloadDocument*>(document);
  workload->platform->os = "Other";
  workload->build = 1;
  workload->runtime = 0.0;
  EXPECT_EQ(document->checksum(), expected);

  // Read without a checksum, it is written without one; given the checksum
  // the digest names, it reloads genuine.
  std::string json = document->json();
  // No browser was loaded, so none is written back.
  EXPECT_EQ(json.find("\"browser\""), std::string::npos);
  const std::string empty = "\"checksum\": \"\"";
  ASSERT_NE(json.find(empty), std::string::npos) << json;
  // Splices the computed digest into the saved checksum, so the reload's own recomputed digest
  // should match it.
  json.replace(json.find(empty), empty.size(), "\"checksum\": \"" + expected + "\"");
  Document* reloaded = load(json);
  ASSERT_NE(reloaded, nullptr);
  EXPECT_TRUE(reloaded->genuine());
  EXPECT_EQ(reloaded->stored_checksum(), expected);
  reloaded->release();
  document->release();
}

TEST(WorkloadDocumentTest, WithoutAWorkloadTheChecksumCoversSaltOptionsAndMetrics) {
  Document* document = Document::create_by_type(kWorkloadDocument);
  ASSERT_NE(document, nullptr);
  auto* options = new OptionsNode;
  options->workers = 12;
  options->iterations = 4;
  document->options = options;
  // Only the salt and "124" (workers 12, iterations 4) are hashed, because a document made by type
  // has no metrics and no workload.
  EXPECT_EQ(document->checksum(), sha1sum_of("7c04e1b95d2a8f36c0e7d4b1a9f25c83e6d0b7a4124"));
  // With no workload, the text stops right after the score heading.
  EXPECT_EQ(document->text(false, false), workload_label("sysinfo_title") + "\n" +
                                              document->text_metrics() + "\n" +
                                              workload_label("document.header.score") + "\n");
  document->release();
}

// The text report's result lines end with the blank after the score: every
// bar is empty against the largest float.
TEST(WorkloadDocumentTest, TextShowsTheResultLinesWithEmptyBars) {
  ScopedNode<WorkloadDocument> document(new WorkloadDocument);
  auto* workload = new WorkloadNode;
  workload->name = "AES";
  workload->results = {make_workload_doc_result(1, 2500), make_workload_doc_result(4, 9000)};
  document->workload = workload;
  // Each result line is four spaces, the pass label, seven or eight spaces of padding, the score
  // right-aligned to seven characters, and a trailing space where the empty bar would be.
  const std::string body = workload_label("sysinfo_title") + "\n" + document->text_metrics() +
                           "\n" + workload_label("document.header.score") + "\n" +
                           "  AES\n"
                           "    " +
                           workload_label("result_singlecore") + "       " + "   2500 \n" + "    " +
                           workload_label("result_multicore") + "        " + "   9000 \n";
  EXPECT_EQ(document->text(false, false), body);
  // With the English texts the two labels line up.
  EXPECT_NE(body.find("\n    Single-Core          2500 \n    Multi-Core           9000 \n"),
            std::string::npos)
      << body;
  // The second flag leaves this text unchanged; the first wraps it in a minimal HTML page with the
  // body inside code and pre tags.
  EXPECT_EQ(document->text(false, true), body);
  EXPECT_EQ(document->text(true, false), "<html>\n<head>\n</head>\n<body>\n<code><pre>\n" + body +
                                             "</pre></code>\n</body>\n</html>\n");
}

TEST(WorkloadDocumentTest, HasNoScoresOrPage) {
  ScopedNode<WorkloadDocument> document(new WorkloadDocument);
  EXPECT_EQ(document->score(), -1);
  EXPECT_EQ(document->html(kHTMLPhone), "");
  EXPECT_EQ(document->text_summary(), "");
}

}  // namespace
