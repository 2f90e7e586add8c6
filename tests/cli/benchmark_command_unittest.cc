#include "cli/benchmark_command.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvalane/benchmark_driver.h"
#include "corvalane/document/benchmark_document.h"
#include "corvalane/document/section_node.h"
#include "command_test_util.h"
#include "corvalane/workload/metadata.h"
#include "support/scoped_environment.h"
#include "support/scoped_temp_dir.h"

namespace fs = std::filesystem;

namespace {

int run_command(std::vector<std::string> args) {
  cli_test::CapturedIo captured;
  const cli_test::Argv argv("benchmark", std::move(args));
  return run_benchmark_command(argv.argc(), argv.argv(), captured.io);
}

// The workload table's factory of `type` as the driver takes it.
BenchmarkDriver::WorkloadMaker maker_of(WorkloadType type) {
  const WorkloadFactory factory = Metadata::workload_factory(type);
  return [factory](const WorkloadParameters* params, const WorkloadOptions* options) {
    return std::unique_ptr<Workload>(factory(params, options));
  };
}

// Only Mandelbrot is built: a run of seconds with a skipped majority.
BenchmarkDriver::WorkloadMaker mandelbrot_only(WorkloadType type) {
  if (type == kWorkloadMandelbrot)
    return maker_of(type);
  return {};
}

// Mandelbrot and one memory workload, whose threads are capped.
BenchmarkDriver::WorkloadMaker mandelbrot_and_triad(WorkloadType type) {
  if (type == kWorkloadMandelbrot || type == kWorkloadStreamTriad)
    return maker_of(type);
  return {};
}

// A short run: two iterations, two threads, saved under `root`.
BenchmarkCommandOptions small_run(const fs::path& root) {
  BenchmarkCommandOptions options;
  options.driver.iterations = 2;
  options.driver.threads = 2;
  options.output_directory = root.string();
  return options;
}

std::vector<fs::path> saved_files(const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(root / "Processor Benchmarks")) {
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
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
  // Only its own kind's folder is made.
  EXPECT_FALSE(fs::exists(results.path() / "Battery Benchmarks"));
  EXPECT_FALSE(fs::exists(results.path() / "Thermal Benchmarks"));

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
  for (const SectionNode* section : document->sections)
    section_scores.push_back(section->score);
  document->calculate_scores();
  EXPECT_EQ(document->score(), single);
  EXPECT_EQ(document->multicore_score(), multi);
  for (size_t i = 0; i < section_scores.size(); ++i) {
    EXPECT_EQ(document->sections[i]->score, section_scores[i]) << i;
  }
  document->release();
}

// The record's "Score" is the document's own score, the single-core one: 0
// when only the multi-core pass ran, so the field has one meaning.
TEST(BenchmarkCommandTest, MultiOnlyShowsADashAndRecordsTheSingleCoreScore) {
  test::ScopedTempDir results("benchmark-multi-only");
  BenchmarkCommandOptions options = small_run(results.path());
  options.driver.iterations = 1;
  options.driver.threads = 64;
  options.driver.single_threaded = false;
  cli_test::CapturedIo captured;
  ASSERT_EQ(run_benchmark(options, captured.io, mandelbrot_and_triad), 0) << captured.err.str();

  const std::string out = captured.out.str();
  // The single-core column of every row is "-", never a 0.
  EXPECT_TRUE(std::regex_search(out, std::regex("\nOverall +- +[1-9][0-9]*\n"))) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("\n  Floating Point +- +[1-9][0-9]*\n"))) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("\n  Integer +- +0\n"))) << out;
  EXPECT_NE(out.find("Not built yet, skipped: AES"), std::string::npos) << out;
  // The memory workload's cap is said where it happens.
  EXPECT_TRUE(std::regex_search(
      out, std::regex("\nMulti-threaded Stream Triad ran on [0-9]+ thread\\(s\\), not 64")))
      << out;
  EXPECT_NE(captured.err.str().find("warning: with one iteration only the first, cold iteration"),
            std::string::npos)
      << captured.err.str();

  const std::vector<fs::path> files = saved_files(results.path());
  ASSERT_EQ(files.size(), 2u);
  Document* loaded = Document::create(read(files[0]));
  ASSERT_NE(loaded, nullptr);
  BenchmarkDocument* document = static_cast<BenchmarkDocument*>(loaded);
  EXPECT_GT(document->multicore_score(), 0);
  EXPECT_EQ(document->score(), 0);
  json_t* record = json_loads(read(files[1]).c_str(), 0, nullptr);
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(json_string_value(json_object_get(record, "Score")), "0");
  json_decref(record);
  document->release();
}

// On a terminal the bar counts from 0 to the steps that run (the skipped
// workloads' steps left out) and ends full.
TEST(BenchmarkCommandTest, TheBarStartsEmptyAndEndsFullWhenWorkloadsAreSkipped) {
  test::ScopedTempDir results("benchmark-bar");
  const BenchmarkCommandOptions options = small_run(results.path());
  cli_test::CapturedIo captured;
  captured.io.terminal = true;
  ASSERT_EQ(run_benchmark(options, captured.io, mandelbrot_only), 0) << captured.err.str();
  const std::string out = captured.out.str();
  // System information and Mandelbrot's two passes.
  EXPECT_NE(out.find("\r[                    ]   0/3  "), std::string::npos) << out;
  EXPECT_NE(out.find("\r[####################]   3/3  "), std::string::npos) << out;
  EXPECT_EQ(out.find("/55"), std::string::npos) << out;
}

// With TERM=dumb or output that is not a terminal: plain progress lines, on
// the error stream, so the output holds the results alone; no escape codes.
TEST(BenchmarkCommandTest, PlainOutputHasNoEscapeCodes) {
  test::ScopedTempDir results("benchmark-plain");
  const BenchmarkCommandOptions options = small_run(results.path());
  cli_test::CapturedIo captured;
  ASSERT_EQ(run_benchmark(options, captured.io, mandelbrot_only), 0) << captured.err.str();
  const std::string out = captured.out.str();
  const std::string err = captured.err.str();
  for (const std::string& text : {out, err}) {
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  }
  EXPECT_TRUE(
      std::regex_search(err, std::regex("\\[  0/3 [0-9:]+\\] Gathering system information\n")))
      << err;
  EXPECT_NE(err.find("/3 "), std::string::npos) << err;
  EXPECT_EQ(out.find("/3 "), std::string::npos) << out;
  EXPECT_EQ(out.find("Gathering system information"), std::string::npos) << out;
  EXPECT_NE(out.find("\nOverall "), std::string::npos) << out;

  test::ScopedEnvironment dumb("TERM", "dumb");
  EXPECT_FALSE(process_io().terminal);
}

// Two runs saving into one folder within one second both keep their result.
TEST(BenchmarkCommandTest, ASecondRunNeverReplacesTheFirst) {
  test::ScopedTempDir results("benchmark-twice");
  BenchmarkCommandOptions options = small_run(results.path());
  options.driver.single_threaded = false;
  for (int run = 0; run < 2; ++run) {
    cli_test::CapturedIo captured;
    ASSERT_EQ(run_benchmark(options, captured.io, mandelbrot_only), 0) << captured.err.str();
  }
  const std::vector<fs::path> files = saved_files(results.path());
  ASSERT_EQ(files.size(), 4u);
  // Same second or not, the four names differ; none starts with a blank.
  for (const fs::path& file : files)
    EXPECT_NE(file.filename().string()[0], ' ') << file;
}

// Standard output failing throughout does not lose the result: it is saved,
// then the write error turns the status into 1.
TEST(BenchmarkCommandTest, AFailingOutputStillSavesThenReportsTheWriteError) {
  test::ScopedTempDir results("benchmark-write-error");
  const BenchmarkCommandOptions options = small_run(results.path());
  cli_test::FailingBuffer failing;
  std::ostream out(&failing);
  std::ostringstream err;
  CommandIo io{&out, &err};
  const int status = run_benchmark(options, io, mandelbrot_only);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(finish_output(io, status), 1);
  EXPECT_NE(err.str().find("write error"), std::string::npos) << err.str();
  EXPECT_EQ(saved_files(results.path()).size(), 2u);
}

// A workload that throws fails the run with the run's words for the throw,
// saves nothing and ends with status 1.
TEST(BenchmarkCommandTest, AThrowingWorkloadFailsTheRunInItsWords) {
  struct Case {
    std::function<void()> raise;
    const char* said;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "corvalane benchmark: out of memory\n"},
      {[] { throw std::runtime_error(""); }, "corvalane benchmark: the run failed\n"},
      {[] { throw std::runtime_error("no photograph"); }, "corvalane benchmark: no photograph\n"},
  };
  for (const Case& c : cases) {
    test::ScopedTempDir results("benchmark-throw");
    const BenchmarkCommandOptions options = small_run(results.path());
    const std::function<void()> raise = c.raise;
    const BenchmarkDriver::FactoryLookup throwing =
        [raise](WorkloadType type) -> BenchmarkDriver::WorkloadMaker {
      if (type != kWorkloadMandelbrot)
        return {};
      return
          [raise](const WorkloadParameters*, const WorkloadOptions*) -> std::unique_ptr<Workload> {
            raise();
            return nullptr;
          };
    };
    cli_test::CapturedIo captured;
    EXPECT_EQ(run_benchmark(options, captured.io, throwing), 1) << c.said;
    const std::string err = captured.err.str();
    ASSERT_GE(err.size(), std::string(c.said).size()) << err;
    EXPECT_EQ(err.substr(err.size() - std::string(c.said).size()), c.said) << err;
    EXPECT_TRUE(saved_files(results.path()).empty()) << c.said;
  }
}

// A folder that cannot take the result fails before the run, naming the
// temporary file it could not create.
TEST(BenchmarkCommandTest, AnUnwritableResultsFolderFailsBeforeTheRun) {
  test::ScopedTempDir results("benchmark-unwritable");
  fs::create_directories(results.path());
  // A plain file where the results folder should be: even root cannot write there.
  std::ofstream(results.path() / "Processor Benchmarks") << "not a folder";
  const BenchmarkCommandOptions options = small_run(results.path());
  cli_test::CapturedIo captured;
  EXPECT_EQ(run_benchmark(options, captured.io, mandelbrot_only), 1);
  const std::string err = captured.err.str();
  EXPECT_NE(err.find("corvalane benchmark: cannot save results in"), std::string::npos) << err;
  EXPECT_EQ(captured.out.str(), "");  // nothing ran
}

}  // namespace
