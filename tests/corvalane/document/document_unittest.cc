/*
 * Tests for Document: its checksum is generated on first write, checked on load and carried
 * through begin_update and end_update, and create and create_by_type give null with a logged
 * reason on bad input. The helpers build a filled TestDocument, reparse its JSON through
 * Document::create, and capture standard error so logged errors can be matched. Each DocumentTest
 * case holds a ScopedTestKinds for kWorkloadDocument for its whole run. Several tests follow one
 * sequence: build, write with json(), load again, edit, call validate_checksum, then check
 * genuine().
 */
#include "corvalane/document/document.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/build_info.h"
#include "support/scoped_temp_dir.h"
#include "test_document.h"
#include "test_nodes.h"

namespace {

// Runs `body` with standard error captured and returns what was logged.
template <typename F>
std::string logged(F body) {
  // Capture starts before body runs, so anything body logs lands in the returned string, and
  // GetCapturedStderr also ends the capture.
  testing::internal::CaptureStderr();
  body();
  return testing::internal::GetCapturedStderr();
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The next search starts one past the last hit, so overlapping matches count: "aa" occurs twice
  // in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

ScopedNode<Document> create(const std::string& text) {
  // Document::create gives null for unreadable text or an unknown type, and the tests compare the
  // wrapped result with nullptr.
  return ScopedNode<Document>(Document::create(text));
}

TestDocument* as_test(Document* document) {
  // The downcast is unchecked, so it is used only on documents loaded from a TestDocument's JSON.
  return static_cast<TestDocument*>(document);
}

// A filled test document.
ScopedNode<TestDocument> make_document() {
  // It fills fields the checksum covers (label, a metric's value) and fields it does not (samples,
  // runtime), and it stores no checksum until the first json() call.
  ScopedNode<TestDocument> document(new TestDocument);
  document->label = "first";
  document->samples = {0.5, 2.0};
  document->runtime = 12.25;
  auto* options = new OptionsNode;
  options->workers = 8;
  options->iterations = 4;
  document->options = options;
  auto* platform = new PlatformNode;
  platform->os = "Linux";
  platform->architecture = "x86_64";
  platform->bits = 64;
  document->set_platform(platform);
  // The second metric's value holds multibyte text, so the round trip shows such bytes survive
  // writing and reading unchanged.
  document->metrics = {make_metric(1, "Linux x86_64"),
                       make_metric(5, "Model \xe2\x84\xa2", 0, "Model")};
  return document;
}

class DocumentTest : public testing::Test {
 protected:
  ScopedTestKinds kinds_{{kWorkloadDocument}};
};

TEST(Sha1HexDigestTest, KnownAnswers) {
  // FIPS 180-1 appendix A; the empty message as sha1sum prints it.
  EXPECT_EQ(sha1_hex_digest("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(sha1_hex_digest(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST_F(DocumentTest, NewDocumentDefaults) {
  ScopedNode<TestDocument> document(new TestDocument);
  // A document built here counts as genuine although its stored checksum is still empty; only a
  // loaded document without a checksum is marked changed.
  EXPECT_TRUE(document->genuine());
  EXPECT_EQ(document->stored_checksum(), "");
  // This build's, not fixed example values.
  EXPECT_EQ(document->version, std::string("Corvalane ") + build_info::version());
  EXPECT_EQ(document->build, build_info::build_number());
  EXPECT_EQ(document->commit, build_info::commit());
  EXPECT_EQ(document->node_name(), "corvalane");
  // Keys are written in a fixed order, and the checksum field matches checksum() whichever operand
  // is evaluated first, because json() stores that same value.
  EXPECT_EQ(document->json(), "{\"version\": \"Corvalane " + std::string(build_info::version()) +
                                  "\", \"build\": " + std::to_string(build_info::build_number()) +
                                  ", \"commit\": \"" + build_info::commit() +
                                  "\", \"checksum\": \"" + document->checksum() +
                                  "\", \"type\": 2, \"label\": \"\", \"samples\": [], \"runtime\": "
                                  "0.0, \"metrics\": []}\n");
  // 33 characters cover the 21-character declaration, its newline and the 11-character root
  // element named by node_name().
  EXPECT_EQ(document->xml().substr(0, 33), "<?xml version=\"1.0\"?>\n<corvalane>");
}

TEST_F(DocumentTest, WrittenDocumentGainsAChecksumAndReloadsGenuine) {
  auto document = make_document();
  // Writing an unsaved document generates its checksum and stores it, which is why the next check
  // holds.
  const std::string json = document->json();
  EXPECT_EQ(document->stored_checksum(), document->checksum());
  EXPECT_NE(json.find("\"checksum\": \"" + document->checksum() + "\""), std::string::npos);

  auto loaded = create(json);
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->genuine());
  auto* copy = as_test(loaded.get());
  EXPECT_EQ(copy->label, "first");
  EXPECT_EQ(copy->samples, (std::vector<double>{0.5, 2.0}));
  EXPECT_EQ(copy->runtime, 12.25);
  ASSERT_NE(copy->options, nullptr);
  EXPECT_EQ(copy->options->workers, 8);
  ASSERT_NE(copy->platform, nullptr);
  EXPECT_EQ(copy->platform->architecture, "x86_64");
  ASSERT_EQ(copy->metrics.size(), 2u);
  EXPECT_EQ(copy->metrics[1]->value, "Model \xe2\x84\xa2");
  EXPECT_EQ(copy->browser(), nullptr);
  // Writing the reloaded copy gives byte-identical text, so every field and the stored checksum
  // survived the round trip.
  EXPECT_EQ(loaded->json(), json);
}

TEST_F(DocumentTest, EditingACoveredFieldBreaksTheChecksum) {
  auto loaded = create(make_document()->json());
  ASSERT_TRUE(loaded->genuine());
  // Uncovered fields do not count.
  as_test(loaded.get())->samples.push_back(1.0);
  loaded->runtime = 99.0;
  loaded->validate_checksum();
  EXPECT_TRUE(loaded->genuine());

  as_test(loaded.get())->label = "edited";
  loaded->validate_checksum();
  EXPECT_FALSE(loaded->genuine());

  // A covered field of a child counts too.
  auto other = create(make_document()->json());
  // Changing a child metric's value also changes the recomputed checksum, so this document fails
  // the check as well.
  other->metrics[0]->value = "other";
  other->validate_checksum();
  EXPECT_FALSE(other->genuine());
}

TEST_F(DocumentTest, UpdateOfAGenuineDocumentKeepsItGenuine) {
  auto loaded = create(make_document()->json());
  const std::string before = loaded->stored_checksum();
  // Between begin_update and end_update a genuine document may change; end_update then stores a
  // fresh checksum that covers the new browser child.
  loaded->begin_update();
  auto* browser = new BrowserNode;
  browser->url = "https://example.test/r/7";
  browser->claim_url = "https://example.test/c/7";
  loaded->set_browser(browser);
  loaded->end_update();
  EXPECT_TRUE(loaded->genuine());
  EXPECT_NE(loaded->stored_checksum(), before);

  auto reloaded = create(loaded->json());
  EXPECT_TRUE(reloaded->genuine());
  ASSERT_NE(reloaded->browser(), nullptr);
  // The claim URL is not saved, so after a reload upload_url falls back to the plain url.
  EXPECT_EQ(reloaded->browser()->upload_url(), "https://example.test/r/7");
}

TEST_F(DocumentTest, UpdateKeepsAWrongChecksumWrong) {
  std::string json = make_document()->json();
  const std::string good = create(json)->stored_checksum();
  // Swapping the real checksum in the text for a wrong value makes the load mark the document as
  // changed.
  json.replace(json.find(good), good.size(), "0123456789");
  auto loaded = create(json);
  EXPECT_FALSE(loaded->genuine());

  // An update of a changed document logs nothing and never replaces the wrong checksum with a good
  // one, so the bad value is written and read back unchanged.
  const std::string log = logged([&] {
    loaded->begin_update();
    as_test(loaded.get())->label = "edited";
    loaded->end_update();
  });
  EXPECT_EQ(log, "");
  EXPECT_FALSE(loaded->genuine());
  EXPECT_EQ(loaded->stored_checksum(), "0123456789");
  const std::string written = loaded->json();
  EXPECT_NE(written.find("\"checksum\": \"0123456789\""), std::string::npos) << written;
  EXPECT_FALSE(create(written)->genuine());
}

// A document read without a checksum is a changed one: writing it never
// gives it one, whether written as it is, after an update, through a file or
// loaded again, so removing the checksum of a forged result never makes it
// genuine.
TEST_F(DocumentTest, MissingChecksumLoadsNotGenuineAndStaysSoThroughEverySave) {
  auto loaded = create("{\"type\": 2, \"label\": \"x\"}");
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(loaded->genuine());
  std::string json;
  const std::string log = logged([&] {
    json = loaded->json();
    loaded->begin_update();
    as_test(loaded.get())->label = "renamed";
    loaded->end_update();
  });
  EXPECT_EQ(log, "");
  EXPECT_EQ(loaded->stored_checksum(), "");
  // The missing checksum is written as an empty string, and loading that text again still gives a
  // non-genuine document.
  EXPECT_NE(json.find("\"checksum\": \"\""), std::string::npos) << json;
  EXPECT_FALSE(create(json)->genuine());

  test::ScopedTempDir temp("missing-checksum");
  const FilePath path(temp.path().string() + "/r.cv3");
  // Saving to and loading from a file takes the same path, so the reread document stays
  // non-genuine and saving it again adds no checksum.
  ASSERT_TRUE(loaded->save_document(path));
  ScopedNode<TestDocument> reread(new TestDocument);
  ASSERT_TRUE(reread->load_document(path));
  EXPECT_FALSE(reread->genuine());
  ASSERT_TRUE(reread->save_document(path));
  EXPECT_EQ(reread->stored_checksum(), "");
  EXPECT_FALSE(create(reread->json())->genuine());
}

// A document this program builds still gets its checksum when first written.
TEST_F(DocumentTest, ANewDocumentGetsItsChecksumWhenFirstWritten) {
  auto document = make_document();
  // The stored checksum stays empty until the first write.
  EXPECT_EQ(document->stored_checksum(), "");
  const std::string json = document->json();
  EXPECT_EQ(document->stored_checksum(), document->checksum());
  EXPECT_TRUE(create(json)->genuine());
}

TEST_F(DocumentTest, UnknownTypesAndBadTextGiveNullWithALoggedReason) {
  struct Row {
    const char* text;
    const char* log;
  } rows[] = {
      {"{\"type\": 9}", "Document::create_by_type() failed with type '9'"},
      {"{\"type\": -1}", "Document::create_by_type() failed with type '-1'"},
      {"{\"type\": 4294967298}", "Document::create_by_type() failed with type '4294967298'"},
      {"{\"type\": 2", "json_loads(): "},
      {"", "json_loads(): "},
  };
  for (const Row& row : rows) {
    // The non-null sentinel proves create really stored null rather than leaving the variable
    // untouched; it is never dereferenced.
    Document* document = reinterpret_cast<Document*>(1);
    const std::string log = logged([&] { document = Document::create(row.text); });
    EXPECT_EQ(document, nullptr) << row.text;
    // Every row's error must carry the ":ERROR:" severity tag as well as its own reason.
    EXPECT_NE(log.find(":ERROR:"), std::string::npos) << row.text << ": " << log;
    EXPECT_NE(log.find(row.log), std::string::npos) << row.text << ": " << log;
  }
  // Values outside the six document kinds, on both sides of them, give null.
  for (int type : {-1, 6, 9})
    EXPECT_EQ(Document::create_by_type(static_cast<DocumentType>(type)), nullptr);
  for (DocumentType type : {kBenchmarkDocument, kStressDocument, kWorkloadDocument,
                            kSectionDocument, kBatteryDocument, kThermalDocument}) {
    // Each of the six kinds gives a document whose type field equals the requested kind.
    ScopedNode<Document> made(Document::create_by_type(type));
    ASSERT_NE(made, nullptr) << type;
    EXPECT_EQ(made->type, type);
  }
}

TEST_F(DocumentTest, ParseDocumentFillsAnExistingDocument) {
  const std::string json = make_document()->json();
  ScopedNode<TestDocument> document(new TestDocument);
  // parse_document fills an existing object and runs the checksum check, so valid JSON from a
  // genuine document leaves it genuine.
  EXPECT_TRUE(document->parse_document(json));
  EXPECT_TRUE(document->genuine());
  EXPECT_EQ(document->label, "first");
  const std::string log = logged([&] { EXPECT_FALSE(document->parse_document("not json")); });
  EXPECT_NE(log.find("json_loads(): "), std::string::npos) << log;
}

TEST_F(DocumentTest, SaveThenLoadRoundTrip) {
  test::ScopedTempDir dir("document");
  const std::string path = (dir.path() / "round_trip.cv3").string();
  auto document = make_document();
  ASSERT_TRUE(document->save_document(FilePath(path)));
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  // The file holds json() plus one extra newline; json() already ends in one, so the text ends in
  // two, and the next check shows these are its only newlines, leaving the JSON on a single line.
  EXPECT_EQ(text, document->json() + "\n");
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
  EXPECT_EQ(text.find('\n'), text.size() - 2);

  ScopedNode<TestDocument> loaded(new TestDocument);
  ASSERT_TRUE(loaded->load_document(FilePath(path)));
  EXPECT_TRUE(loaded->genuine());
  EXPECT_EQ(loaded->json(), document->json());
  std::remove(path.c_str());

  // After the file is removed, loading fails, and the next check shows a failed load leaves the
  // earlier contents of the document in place.
  EXPECT_FALSE(loaded->load_document(FilePath(path)));
  EXPECT_FALSE(document->save_document(FilePath((dir.path() / "no/such/dir/x.cv3").string())));
  EXPECT_EQ(loaded->label, "first");
}

TEST_F(DocumentTest, InvalidUtf8IsReplacedWhenTheChecksumIsGenerated) {
  auto document = make_document();
  document->metrics[1]->value = "Board \xff\xfe";
  // Writing the document rewrites the invalid bytes in the field itself before hashing, so the two
  // bytes become two three-byte sequences and the reloaded value and checksum agree.
  const std::string json = document->json();
  EXPECT_EQ(document->metrics[1]->value, "Board \xef\xbf\xbd\xef\xbf\xbd");
  auto loaded = create(json);
  EXPECT_TRUE(loaded->genuine());
  EXPECT_EQ(loaded->metrics[1]->value, "Board \xef\xbf\xbd\xef\xbf\xbd");
}

TEST_F(DocumentTest, ReplacingChildrenReleasesTheOldOnes) {
  // The sanitizer build reports a leak if an old child is kept.
  auto document = make_document();
  document->set_platform(PlatformNode::current());
  // Setting the current platform again must keep it alive, and the next line reads it after the
  // second call; the node from current() reports "Linux".
  document->set_platform(document->platform);
  EXPECT_EQ(document->platform->os, "Linux");
  document->set_browser(new BrowserNode);
  document->set_browser(new BrowserNode);
  ASSERT_NE(document->browser(), nullptr);
}

TEST_F(DocumentTest, FindMetricGivesTheFirstMatch) {
  auto document = make_document();
  document->metrics.push_back(make_metric(5, "second"));
  // Two metrics now carry id 5, and the value of the first one added is returned; an absent id
  // gives an empty string.
  EXPECT_EQ(document->find_metric(static_cast<SystemMetricType>(5)), "Model \xe2\x84\xa2");
  EXPECT_EQ(document->find_metric(static_cast<SystemMetricType>(7)), "");
}

TEST_F(DocumentTest, ScoresAreUnavailableFromTheBase) {
  ScopedNode<TestDocument> document(new TestDocument);
  // The base document has no scores, so each of the five queries returns its fallback (-1, or 0.0
  // for the rate) and logs one error naming the type number.
  document->type = kBatteryDocument;
  const std::string log = logged([&] {
    EXPECT_EQ(document->score(), -1);
    EXPECT_EQ(document->find_section_score(kSectionInteger), -1);
    EXPECT_EQ(document->find_maximum_score(), -1);
    EXPECT_EQ(document->multicore_score(), -1);
    EXPECT_EQ(document->multicore_rate(), 0.0);
  });
  for (const char* text : {"score() is unavailable from document type 4",
                           "find_section_score() is unavailable from document type 4",
                           "find_maximum_score() is unavailable from document type 4",
                           "multicore_score() is unavailable from document type 4",
                           "multicore_rate() is unavailable from document type 4"}) {
    EXPECT_NE(log.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(count_of(log, ":ERROR:"), 5u);
  // The base document also renders every form as an empty string.
  EXPECT_EQ(document->csv(), "");
  EXPECT_EQ(document->html(kHTMLPhone), "");
  EXPECT_EQ(document->text(true, true), "");
  EXPECT_EQ(document->text_summary(), "");
  EXPECT_EQ(document->email_summary(), "");
}

}  // namespace
