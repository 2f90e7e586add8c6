#include "cli/benchmark_command.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corvalane/benchmark_driver.h"
#include "corvalane/document/benchmark_document.h"
#include "corvalane/document/section_node.h"
#include "support/scoped_temp_dir.h"

namespace fs = std::filesystem;

namespace {

int run_command(std::vector<std::string> args) {
  args.insert(args.begin(), "benchmark");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return run_benchmark_command(static_cast<int>(args.size()), argv.data());
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(BenchmarkCommandTest, BadOptionsExitWithTwo) {
  EXPECT_EQ(run_command({"--size", "3"}), 2);
  EXPECT_EQ(run_command({"--single-only", "--multi-only"}), 2);
  EXPECT_EQ(run_command({"--help"}), 0);
}

// One real run of every workload this program has, as small as it goes, saved
// and read back the way a result list and a viewer would.
TEST(BenchmarkCommandTest, RealRunSavesAGenuineResultPair) {
  test::ScopedTempDir results("benchmark-command");
  const double before = now();
  ASSERT_EQ(run_command({"--size", "0", "--iterations", "1", "--threads", "2", "--output",
                         results.path().string()}),
            0);
  const double after = now();

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(results.path() / "Processor Benchmarks")) {
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 2u);
  const fs::path data = files[0];
  const fs::path record_path = files[1];
  EXPECT_EQ(data.extension(), ".cv3");
  EXPECT_EQ(record_path.extension(), ".cv3i");
  EXPECT_EQ(data.stem(), record_path.stem());
  EXPECT_NE(data.stem().string().find(" - "), std::string::npos) << data;
  EXPECT_TRUE(fs::is_directory(results.path() / "Battery Benchmarks"));
  EXPECT_TRUE(fs::is_directory(results.path() / "Thermal Benchmarks"));

  const std::string record_text = read(record_path);
  EXPECT_EQ(record_text.find('\n'), std::string::npos);
  json_error_t error;
  json_t* record = json_loads(record_text.c_str(), 0, &error);
  ASSERT_NE(record, nullptr) << error.text;
  const std::string title = json_string_value(json_object_get(record, "Title"));
  const double created_at = json_real_value(json_object_get(record, "CreatedAt"));
  const char* score = json_string_value(json_object_get(record, "Score"));
  ASSERT_NE(score, nullptr);
  const std::string score_text = score;
  json_decref(record);
  EXPECT_EQ(title.rfind("Benchmark on ", 0), 0u) << title;
  EXPECT_GE(created_at, before);
  EXPECT_LE(created_at, after);

  Document* loaded = Document::create(read(data));
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->type, kBenchmarkDocument);
  BenchmarkDocument* document = static_cast<BenchmarkDocument*>(loaded);
  // The stored checksum is the one the saved fields give.
  EXPECT_TRUE(document->genuine());
  EXPECT_EQ(std::to_string(document->score()), score_text);
  ASSERT_NE(document->options, nullptr);
  EXPECT_EQ(document->options->workers, 2);
  EXPECT_EQ(document->options->iterations, 1);
  EXPECT_GT(document->runtime, 0.0);

  ASSERT_EQ(document->sections.size(), 3u);
  size_t workloads = 0;
  for (const SectionNode* section : document->sections) {
    for (const WorkloadNode* workload : section->workloads) {
      SCOPED_TRACE(workload->name);
      ASSERT_EQ(workload->results.size(), 2u);
      EXPECT_EQ(workload->results[0]->threads, 1);
      EXPECT_EQ(workload->results[0]->runtimes.size(), 1u);
      EXPECT_GT(workload->results[0]->score, 0);
      ++workloads;
    }
  }
  EXPECT_GT(workloads, 0u);

  // Scoring the reloaded results again gives the saved scores.
  const int single = document->score();
  const int multi = document->multicore_score();
  std::vector<int> section_scores;
  for (const SectionNode* section : document->sections) section_scores.push_back(section->score);
  document->calculate_scores();
  EXPECT_EQ(document->score(), single);
  EXPECT_EQ(document->multicore_score(), multi);
  for (size_t i = 0; i < section_scores.size(); ++i) {
    EXPECT_EQ(document->sections[i]->score, section_scores[i]) << i;
  }
  document->release();
}

}  // namespace
