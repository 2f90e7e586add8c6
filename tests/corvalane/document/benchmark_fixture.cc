/*
 * Builds the fixed benchmark result that the rendering tests compare against checked-in files. The
 * node helpers give each workload one result per pass that ran, and `RunShape` decides which
 * passes those are and how many threads the multi-core pass reports.
 * `make_shaped_fixture_document` fills the document's identity, options, platform, metrics and
 * three sections. It then scores, checksums and computes graphs in the order the driver leaves a
 * result. Every node is allocated with `new` and handed to its parent, so the document owns the
 * whole tree.
 */
#include "benchmark_fixture.h"

#include "corvalane/workload/metadata.h"
#include "test_document.h"

namespace {

// Only the thread count, score and rate text vary between results; every timing and work figure is
// the same constant, so renderings differ only where the passes differ.
WorkloadResultNode* result(int32_t threads, int32_t score, const std::string& rate) {
  auto* node = new WorkloadResultNode;
  node->threads = threads;
  node->score = score;
  node->work = 1048576;
  node->rate_string = rate;
  node->factory_runtime = 0.125;
  node->runtime = 0.5;
  node->runtime_max = 0.75;
  node->runtime_mean = 0.625;
  node->runtime_median = 0.625;
  node->runtime_stddev = 0.0625;
  node->runtimes = {0.5, 0.75};
  node->workload_rate = 2097152.0;
  return node;
}

// How the fixture's run was made: the threads of its multi-core pass and
// which passes ran.
struct RunShape {
  // The default describes the eight-thread run with both passes; the one-thread fixtures override
  // all three fields.
  int32_t threads = 8;
  bool single = true;
  bool multi = true;
};

// As the driver builds it: a pass that did not run leaves its score 0 and
// adds no result, and the ratio is only set when both ran.
WorkloadNode* workload(const RunShape& shape,
                       int32_t id,
                       int32_t score,
                       int32_t multicore_score,
                       const std::string& rate,
                       const std::string& multicore_rate) {
  auto* node = new WorkloadNode;
  node->id = id;
  // The id is cast straight to `WorkloadType`, so ids such as 1001 must be valid values of that
  // enum for the name lookup.
  node->name = Metadata::workload_name(static_cast<WorkloadType>(id));
  if (shape.single) {
    node->score = score;
    node->results.push_back(result(1, score, rate));
  }
  if (shape.multi) {
    node->multicore_score = multicore_score;
    node->results.push_back(result(shape.threads, multicore_score, multicore_rate));
  }
  // For the first integer workload this gives 29870 / 4120 ≈ 7.25; a pass that did not run leaves
  // its score at 0, so the ratio is only taken when both ran.
  if (shape.single && shape.multi)
    node->multicore_rate = static_cast<double>(multicore_score) / score;
  return node;
}

// The vector of workloads is moved into the section, which takes ownership of them.
SectionNode* section(SectionType id, std::vector<WorkloadNode*> workloads) {
  auto* node = new SectionNode;
  node->id = id;
  node->name = Metadata::section_name(id);
  node->workloads = std::move(workloads);
  return node;
}

}  // namespace

// Returned with `new`; `make_shaped_fixture_document` hands it to the document through
// `set_platform`.
PlatformNode* fixture_platform() {
  auto* platform = new PlatformNode;
  platform->os = "Linux";
  platform->architecture = "x86_64";
  platform->bits = 64;
  return platform;
}

// Each entry pairs the text a report shows with a numeric value, for example "1.00 MB" with
// 1048576. The model and processor texts keep their markup characters for the escaping tests.
std::vector<SystemNode*> fixture_metrics() {
  return {
      make_metric(1, "Linux x86_64", 0, "Platform"),
      make_metric(2, "GCC 12.2.0", 0, "Compiler"),
      make_metric(3, "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64)", 0,
                  "Operating System"),
      make_metric(5, "Tower <Pro> & \"Quiet\" 'Edition'", 0, "Model"),
      make_metric(6, "B650M Board", 0, "Motherboard"),
      make_metric(7, "AuthenticAMD Family 25 Model 97 Stepping 2", 0, "Processor ID"),
      make_metric(9, "Example 8-Core <b>Processor</b>", 0, "Processor"),
      make_metric(12, "16", 16, "Threads"),
      make_metric(13, "8", 8, "Cores"),
      make_metric(14, "1", 1, "Processors"),
      make_metric(15, "4.70 GHz", 4700000000, "Processor Frequency"),
      make_metric(17, "32.0 KB", 32768, "L1 Instruction Cache"),
      make_metric(18, "8", 8, "L1 Instruction Cache Count"),
      make_metric(19, "32.0 KB", 32768, "L1 Data Cache"),
      make_metric(20, "8", 8, "L1 Data Cache Count"),
      make_metric(21, "1.00 MB", 1048576, "L2 Cache"),
      make_metric(22, "8", 8, "L2 Cache Count"),
      make_metric(23, "32.0 MB", 33554432, "L3 Cache"),
      make_metric(24, "1", 1, "L3 Cache Count"),
      make_metric(27, "31.2 GB", 33554432000, "Memory"),
      make_metric(28, "DDR5", 0, "Memory Type"),
  };
}

namespace {

ScopedNode<BenchmarkDocument> make_shaped_fixture_document(const RunShape& shape) {
  ScopedNode<BenchmarkDocument> document(new BenchmarkDocument);
  // Fixed, so the expected renderings do not change with each build.
  document->version = "Corvalane 3.4.1";
  // The build and commit are fixed like the version, because each appears in the checked-in
  // renderings.
  document->build = 1047;
  document->commit = "0a6cca1cac";
  // The worker count follows the shape, so the one-thread fixtures record one worker.
  document->options = new OptionsNode;
  document->options->workers = shape.threads;
  document->options->iterations = 4;
  document->set_platform(fixture_platform());
  document->metrics = fixture_metrics();
  // The lambda only binds the shape, so the section lists below read as plain rows of scores and
  // rates.
  const auto made = [&shape](int32_t id, int32_t score, int32_t multicore_score,
                             const std::string& rate, const std::string& multicore_rate) {
    return workload(shape, id, score, multicore_score, rate, multicore_rate);
  };
  document->sections = {
      section(kSectionInteger, {made(1001, 4120, 29870, "1.35 GB/sec", "9.80 GB/sec"),
                                made(1003, 3580, 27120, "407.5 MB/sec", "3.09 GB/sec"),
                                made(1012, 5230, 35010, "2.46 Mnodes/sec", "16.5 Mnodes/sec")}),
      section(kSectionFloatingPoint,
              {made(2001, 6110, 44230, "27.2 Mnodes/sec", "196.8 Mnodes/sec"),
               made(2002, 4980, 37940, "5.10 GFlops", "38.9 GFlops"),
               made(2011, 3890, 28450, "4.59 Mpixels/sec", "33.5 Mpixels/sec")}),
      section(kSectionMemory, {made(3001, 3410, 5120, "14.6 GB/sec", "21.9 GB/sec"),
                               made(3004, 3270, 4980, "15.4 GB/sec", "23.5 GB/sec")}),
  };
  // The runtime is set before scoring so that all three finishing steps below see a complete
  // document.
  document->runtime = 97.5;
  // Scores are computed first so that the checksum and the graph widths are made from the final
  // values.
  document->calculate_scores();
  document->generate_checksum();
  document->recalculate_graphs();
  return document;
}

}  // namespace

ScopedNode<BenchmarkDocument> make_fixture_document() {
  return make_shaped_fixture_document(RunShape{});
}

ScopedNode<BenchmarkDocument> make_one_thread_fixture_document(bool single, bool multi) {
  // `threads = 1` makes the multi-core result record one thread, as a run with `--threads 1` does.
  return make_shaped_fixture_document(RunShape{.threads = 1, .single = single, .multi = multi});
}

std::string fixture_data_path(const std::string& name) {
  // The path is built from the source tree, so the files are read and rewritten in place, whatever
  // directory the tests run from.
  return std::string(CORVALANE_SOURCE_DIR) + "/tests/corvalane/document/data/" + name;
}
