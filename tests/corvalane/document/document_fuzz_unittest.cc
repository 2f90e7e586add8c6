// Mutated document files fed to Document::create and load_document: nothing
// crashes; each input either fails with a logged reason or loads, and what
// loads writes itself back stably (a wrong checksum only marks it not
// genuine).

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/logging.h"
#include "corvalane/document/document.h"
#include "mustache/hash_map.h"
#include "support/scoped_temp_dir.h"
#include "test_document.h"
#include "test_nodes.h"

namespace {

constexpr int kInputs = 3000;
constexpr uint32_t kSeed = 20150302;

// JSON values of every kind, some wrong for the field they land in.
const char* const kValues[] = {
    "null",
    "{}",
    "[]",
    "\"x\"",
    "-1",
    "0",
    "2",
    "9",
    "-3",
    "4294967298",
    "9223372036854775807",
    "-9223372036854775808",
    "0.5",
    "-0.0",
    "1e300",
    "true",
    "\"\\u00e9\\u2122\"",
    "\"\\u0000\"",
    "{\"type\": 9}",
    "[{\"id\": \"x\"}]",
    "[1, 2.5, null, \"s\"]",
    "{\"workers\": \"8\"}",
    "[{\"id\": 1, \"value\": 5, \"ivalue\": 1.5}, 7]",
    "{\"url\": []}",
};

// Fragments that mostly break the text.
const char* const kFragments[] = {
    ",",
    ":",
    "{",
    "}}}}",
    "[[[[[[[[",
    "\xff",
    "\"\xc3\x28\"",
    "1e400",
    "18446744073709551616",
    "\"\\ud800\"",
    "\"metrics\": 5",
    "\"type\": -3, ",
};

std::vector<std::string> seed_documents() {
  ScopedNode<TestDocument> full(new TestDocument);
  full->label = "seed \xe2\x84\xa2 <&>";
  full->samples = {0.1, 2.0, -3.5e-7};
  full->runtime = 42.5;
  auto* options = new OptionsNode;
  options->workers = 8;
  options->iterations = 4;
  full->options = options;
  full->set_platform(PlatformNode::current());
  auto* browser = new BrowserNode;
  browser->url = "https://example.test/r/1";
  full->set_browser(browser);
  full->metrics = {make_metric(1, "Linux x86_64", 0, "Platform"),
                   make_metric(5, "Model", 0, "Model"), make_metric(12, "16", 16, "Threads"),
                   make_metric(27, "31.0 GB", 33285996544, "Memory")};
  ScopedNode<TestDocument> empty(new TestDocument);
  return {full->json(), empty->json(),
          "{\"type\": 2, \"label\": \"no checksum\", \"metrics\": [{\"id\": 3}]}"};
}

std::string mutate(std::string text, std::mt19937& random) {
  const auto pick = [&](size_t n) { return n == 0 ? 0 : static_cast<size_t>(random() % n); };
  const int count = 1 + static_cast<int>(random() % 2);
  for (int i = 0; i < count; ++i) {
    const size_t at = pick(text.size() + 1);
    // Value replacements keep the text JSON most often, so they get most
    // of the draws.
    switch (random() % 9) {
      case 0:  // change one byte
        if (!text.empty())
          text[pick(text.size())] = static_cast<char>(random());
        break;
      case 1:  // delete a span
        text.erase(at, pick(16) + 1);
        break;
      case 2: {  // copy a span elsewhere
        const std::string span = text.substr(pick(text.size()), pick(40) + 1);
        text.insert(pick(text.size() + 1), span);
        break;
      }
      case 3:  // insert a fragment
        text.insert(at, kFragments[pick(std::size(kFragments))]);
        break;
      case 4:
      case 5:
      case 6:
      case 7: {  // replace a member's value with another, keeping the text JSON
        const size_t colon = text.find(": ", at);
        if (colon == std::string::npos)
          break;
        const size_t end = text.find_first_of(",}]", colon + 2);
        if (end == std::string::npos)
          break;
        text.replace(colon + 2, end - colon - 2, kValues[pick(std::size(kValues))]);
        break;
      }
      default:  // truncate
        text.resize(at);
        break;
    }
  }
  return text;
}

class DocumentFuzzTest : public testing::Test {
 protected:
  void SetUp() override {
    log_path_ = (dir_.path() / "fuzz.log").string();
    logging::internal::close_log_file_for_testing();
    logging::log_file_name = log_path_;
    logging::logging_destination = logging::kLogToFile;
  }
  void TearDown() override {
    logging::logging_destination = logging::kLogToStderr;
    logging::internal::close_log_file_for_testing();
    logging::log_file_name.reset();
  }

  // The log text written since the last call.
  std::string new_log() {
    std::ifstream in(log_path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(log_read_));
    std::stringstream text;
    text << in.rdbuf();
    log_read_ += text.str().size();
    return text.str();
  }

  test::ScopedTempDir dir_{"document-fuzz"};
  std::string log_path_;
  size_t log_read_ = 0;
  ScopedTestKinds kinds_{{kBenchmarkDocument, kStressDocument, kWorkloadDocument, kSectionDocument,
                          kBatteryDocument, kThermalDocument}};
};

TEST_F(DocumentFuzzTest, MutatedDocumentsLoadOrFailWithAReason) {
  const std::vector<std::string> seeds = seed_documents();
  const std::string file = (dir_.path() / "input.cv3").string();
  std::mt19937 random(kSeed);
  int loaded = 0, refused = 0, not_genuine = 0;
  // ERROR records also go to standard error; keep thousands of them off the
  // test output. The log file is what the test reads.
  testing::internal::CaptureStderr();
  for (int i = 0; i < kInputs; ++i) {
    const std::string text = mutate(seeds[i % seeds.size()], random);
    SCOPED_TRACE(testing::Message() << "input " << i << ": " << text);
    ScopedNode<Document> document;
    if (i % 10 == 0) {
      {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
      }
      ScopedNode<TestDocument> target(new TestDocument);
      if (target->load_document(FilePath(file)))
        document.reset(target.release());
    } else {
      document.reset(Document::create(text));
    }
    const std::string log = new_log();
    if (document == nullptr) {
      ++refused;
      ASSERT_NE(log.find(":ERROR:"), std::string::npos) << log;
      ASSERT_TRUE(log.find("json_loads(): ") != std::string::npos ||
                  log.find("Document::create_by_type() failed with type '") != std::string::npos)
          << log;
      continue;
    }
    ++loaded;
    if (!document->genuine())
      ++not_genuine;
    // A document that matched its checksum is written with it; a wrong or
    // missing one is written back as it was (read from text, a document
    // never gets a checksum it did not have), so it reloads not genuine.
    const bool reload_genuine = document->genuine();
    const std::string json = document->json();
    ASSERT_FALSE(json.empty());
    // Read back the way it came in: parse_document takes any "type".
    ScopedNode<Document> again;
    if (i % 10 == 0) {
      again.reset(new TestDocument);
      ASSERT_TRUE(again->parse_document(json)) << json << new_log();
    } else {
      again.reset(Document::create(json));
      ASSERT_NE(again, nullptr) << json << new_log();
    }
    EXPECT_EQ(again->genuine(), reload_genuine) << json;
    EXPECT_EQ(again->json(), json);
    EXPECT_FALSE(document->xml().empty());
    delete document->mustache_hash_map();
    EXPECT_FALSE(document->text_metrics().empty());
    new_log();
  }
  testing::internal::GetCapturedStderr();
  std::printf("%d inputs: %d loaded (%d not genuine), %d refused\n", kInputs, loaded, not_genuine,
              refused);
  // The mutations reach both roads.
  EXPECT_GT(loaded, kInputs / 10);
  EXPECT_GT(not_genuine, kInputs / 20);
  EXPECT_GT(refused, kInputs / 10);
}

}  // namespace
