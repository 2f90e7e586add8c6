#include "benchmark_fixture.h"

#include "corvalane/workload/metadata.h"

namespace {

SystemNode* metric(int32_t id, const std::string& name, const std::string& value, uint64_t ivalue) {
  auto* node = new SystemNode;
  node->id = id;
  node->name = name;
  node->value = value;
  node->ivalue = ivalue;
  return node;
}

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

WorkloadNode* workload(int32_t id, int32_t score, int32_t multicore_score, const std::string& rate,
                       const std::string& multicore_rate) {
  auto* node = new WorkloadNode;
  node->id = id;
  node->name = Metadata::workload_name(static_cast<WorkloadType>(id));
  node->score = score;
  node->multicore_score = multicore_score;
  node->multicore_rate = static_cast<double>(multicore_score) / score;
  node->results = {result(1, score, rate), result(8, multicore_score, multicore_rate)};
  return node;
}

SectionNode* section(SectionType id, std::vector<WorkloadNode*> workloads) {
  auto* node = new SectionNode;
  node->id = id;
  node->name = Metadata::section_name(id);
  node->workloads = std::move(workloads);
  return node;
}

}  // namespace

ScopedNode<BenchmarkDocument> make_fixture_document() {
  ScopedNode<BenchmarkDocument> document(new BenchmarkDocument);
  // Fixed, so the expected renderings do not change with each build.
  document->version = "Corvalane 3.4.1";
  document->build = 1047;
  document->commit = "0a6cca1cac";
  document->options = new OptionsNode;
  document->options->workers = 8;
  document->options->iterations = 4;
  auto* platform = new PlatformNode;
  platform->os = "Linux";
  platform->architecture = "x86_64";
  platform->bits = 64;
  document->set_platform(platform);
  document->metrics = {
      metric(1, "Platform", "Linux x86_64", 0),
      metric(2, "Compiler", "GCC 12.2.0", 0),
      metric(3, "Operating System", "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64)", 0),
      metric(5, "Model", "Tower <Pro> & \"Quiet\" 'Edition'", 0),
      metric(6, "Motherboard", "B650M Board", 0),
      metric(7, "Processor ID", "AuthenticAMD Family 25 Model 97 Stepping 2", 0),
      metric(9, "Processor", "Example 8-Core <b>Processor</b>", 0),
      metric(12, "Threads", "16", 16),
      metric(13, "Cores", "8", 8),
      metric(14, "Processors", "1", 1),
      metric(15, "Processor Frequency", "4.70 GHz", 4700000000),
      metric(17, "L1 Instruction Cache", "32.0 KB", 32768),
      metric(18, "L1 Instruction Cache Count", "8", 8),
      metric(19, "L1 Data Cache", "32.0 KB", 32768),
      metric(20, "L1 Data Cache Count", "8", 8),
      metric(21, "L2 Cache", "1.00 MB", 1048576),
      metric(22, "L2 Cache Count", "8", 8),
      metric(23, "L3 Cache", "32.0 MB", 33554432),
      metric(24, "L3 Cache Count", "1", 1),
      metric(27, "Memory", "31.2 GB", 33554432000),
      metric(28, "Memory Type", "DDR5", 0),
  };
  document->sections = {
      section(kSectionInteger, {workload(1001, 4120, 29870, "1.35 GB/sec", "9.80 GB/sec"),
                  workload(1003, 3580, 27120, "407.5 MB/sec", "3.09 GB/sec"),
                  workload(1012, 5230, 35010, "2.46 Mnodes/sec", "16.5 Mnodes/sec")}),
      section(kSectionFloatingPoint, {workload(2001, 6110, 44230, "27.2 Mnodes/sec", "196.8 Mnodes/sec"),
                  workload(2002, 4980, 37940, "5.10 GFlops", "38.9 GFlops"),
                  workload(2011, 3890, 28450, "4.59 Mpixels/sec", "33.5 Mpixels/sec")}),
      section(kSectionMemory, {workload(3001, 3410, 5120, "14.6 GB/sec", "21.9 GB/sec"),
                  workload(3004, 3270, 4980, "15.4 GB/sec", "23.5 GB/sec")}),
  };
  document->runtime = 97.5;
  document->calculate_scores();
  document->generate_checksum();
  document->recalculate_graphs();
  return document;
}

std::string fixture_data_path(const std::string& name) {
  return std::string(CORVALANE_SOURCE_DIR) + "/tests/corvalane/document/data/" + name;
}
