/*
 * Runs the processor benchmark and builds its document. run_benchmarks turns driver options into
 * workload options. run_benchmarks_internal then counts the steps, creates the document, gathers
 * system information and sets the timer affinity. It runs the sections in kSectionOrder, with each
 * section's workloads in kRunOrder, and checks the timer against a wall clock before scoring and
 * checksumming. Each workload runs a single-threaded pass, a multi-threaded pass or both, and each
 * pass builds a fresh Workload through the factory lookup. Every step reports progress, and
 * finish_benchmark is called once per run, on failure too.
 */
#include "corvalane/benchmark_driver.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "base/logging.h"
#include "base/string_table.h"
#include "base/system_timer.h"
#include "base/thread.h"
#include "base/timer.h"
#include "corvalane/benchmark_delegate.h"
#include "corvalane/document/benchmark_document.h"
#include "corvalane/document/options_node.h"
#include "corvalane/document/platform_node.h"
#include "corvalane/document/section_node.h"
#include "corvalane/document/workload_node.h"
#include "corvalane/document/workload_result_node.h"
#include "corvalane/timer_check.h"
#include "corvalane/workload/scoring.h"

namespace {

// Sections run in this order; section_workloads picks each section's workloads out of kRunOrder
// and keeps their relative order.
constexpr SectionType kSectionOrder[] = {kSectionInteger, kSectionFloatingPoint, kSectionMemory};

// The benchmark's workloads in the order they run; each runs in the section
// its table row names (Metadata::workload_section). No 2009; Bicubic (2012)
// has a table row but is not part of the benchmark.
constexpr WorkloadType kRunOrder[] = {
    kWorkloadAES,           kWorkloadTwofish,        kWorkloadSHA1,
    kWorkloadSHA2,          kWorkloadBZip2Compress,  kWorkloadBZip2Decompress,
    kWorkloadJPEGCompress,  kWorkloadJPEGDecompress, kWorkloadPNGCompress,
    kWorkloadPNGDecompress, kWorkloadSobel,          kWorkloadLua,
    kWorkloadDijkstra,

    kWorkloadBlackScholes,  kWorkloadMandelbrot,     kWorkloadSharpen,
    kWorkloadBlur,          kWorkloadSGEMM,          kWorkloadDGEMM,
    kWorkloadSFFT,          kWorkloadDFFT,           kWorkloadNBody,
    kWorkloadRaytrace,

    kWorkloadStreamCopy,    kWorkloadStreamScale,    kWorkloadStreamAdd,
    kWorkloadStreamTriad,
};

constexpr char kGatheringSystemInformation[] = "Gathering system information";

// The section restriction keeps only the Integer and Floating Point sections.
bool section_skipped(SectionType type, const WorkloadOptions& options) {
  // With the restriction on, Memory is skipped while Integer and Floating Point still run; with it
  // off, no section is skipped.
  return options.integer_and_floating_point_only && type != kSectionInteger &&
         type != kSectionFloatingPoint;
}

uint32_t enabled_passes(const WorkloadOptions& options) {
  // 0, 1 or 2: each enabled pass is one step for each workload.
  return (options.single_threaded ? 1u : 0u) + (options.multi_threaded ? 1u : 0u);
}

// multi / single. A pass that scores 0 would make the ratio NaN (0 / 0) or
// infinite; NaN counts as 0 and anything else is kept within the 32-bit range
// so that no later integer conversion of it is undefined.
double score_ratio(int32_t multi, int32_t single) {
  const double ratio = static_cast<double>(multi) / static_cast<double>(single);
  if (std::isnan(ratio))
    return 0.0;
  // Multi 400 over single 100 gives 4.0; multi 400 over single 0 gives infinity, which is clamped
  // to INT32_MAX.
  return std::clamp(ratio, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX));
}

class SystemRunClocks : public BenchmarkDriver::RunClocks {
 public:
  // Both clocks start and stop together, so their readings cover the same span for the timer
  // cross-check.
  void start() override {
    timer_.start();
    wall_.start();
  }
  void stop() override {
    timer_.stop();
    wall_.stop();
  }
  double timer_elapsed() const override { return timer_.elapsed(); }
  double wall_elapsed() const override { return wall_.elapsed(); }

 private:
  Timer timer_;
  SystemTimer wall_;
};

// The program's own factories: the workload table's.
BenchmarkDriver::WorkloadMaker metadata_maker(WorkloadType type) {
  const WorkloadFactory factory = Metadata::workload_factory(type);
  // An empty maker marks a workload that the run skips.
  if (factory == nullptr)
    return {};
  // The maker wraps the factory's raw pointer in a unique_ptr, which then owns the Workload.
  return [factory](const WorkloadParameters* params, const WorkloadOptions* options) {
    return std::unique_ptr<Workload>(factory(params, options));
  };
}

}  // namespace

BenchmarkDriver::BenchmarkDriver(BenchmarkDelegate* delegate)
    : delegate_(delegate), factory_lookup_(&metadata_maker) {}

BenchmarkDriver::~BenchmarkDriver() = default;

std::span<const SectionType> BenchmarkDriver::section_order() {
  return kSectionOrder;
}

std::vector<WorkloadType> BenchmarkDriver::section_workloads(SectionType type) {
  std::vector<WorkloadType> workloads;
  for (const WorkloadType id : kRunOrder) {
    if (Metadata::workload_section(id) == type)
      workloads.push_back(id);
  }
  return workloads;
}

void BenchmarkDriver::set_factory_lookup(FactoryLookup lookup) {
  // An empty lookup brings back the table lookup, so factory_lookup_ is never empty when it is
  // called.
  factory_lookup_ = lookup ? std::move(lookup) : FactoryLookup(&metadata_maker);
}

std::vector<WorkloadType> BenchmarkDriver::workloads_not_built() const {
  std::vector<WorkloadType> missing;
  for (const SectionType section : section_order()) {
    for (const WorkloadType id : section_workloads(section)) {
      // A workload counts as missing when its maker is empty; the list follows the run order.
      if (!factory_lookup_(id))
        missing.push_back(id);
    }
  }
  return missing;
}

uint32_t BenchmarkDriver::count_workloads(const WorkloadOptions* options) const {
  // For example, a section of 4 workloads with both passes enabled adds 8 steps to this starting
  // 1.
  uint32_t steps = 1;  // system information, gathered or not
  for (const SectionType type : section_order()) {
    if (section_skipped(type, *options))
      continue;
    // Workloads with no maker are counted too, because run_workload steps past each of their
    // passes.
    steps += static_cast<uint32_t>(section_workloads(type).size()) * enabled_passes(*options);
  }
  return steps;
}

std::vector<bool> BenchmarkDriver::step_plan(const WorkloadOptions& options) const {
  // One entry per step, in run order: true where the step runs a built workload, false where it is
  // skipped.
  std::vector<bool> plan = {true};  // system information
  for (const SectionType type : section_order()) {
    if (section_skipped(type, options))
      continue;
    for (const WorkloadType id : section_workloads(type)) {
      // Every enabled pass of a workload gets the same flag.
      plan.insert(plan.end(), enabled_passes(options), static_cast<bool>(factory_lookup_(id)));
    }
  }
  return plan;
}

void BenchmarkDriver::step() {
  done_steps_ += 1;
  report_progress();
}

void BenchmarkDriver::report_progress() {
  delegate_->progress_steps(done_steps_, total_steps_);
  // total_steps_ starts at 1 for system information, so this fraction never divides by zero.
  delegate_->progress(static_cast<float>(done_steps_) / static_cast<float>(total_steps_));
}

WorkloadOptions BenchmarkDriver::workload_options(const DriverOptions& driver_options) {
  WorkloadOptions options;
  // Values below 1 leave the WorkloadOptions defaults for iterations and threads in place.
  if (driver_options.iterations >= 1) {
    options.iterations = static_cast<uint32_t>(driver_options.iterations);
  }
  if (driver_options.threads >= 1)
    options.threads = static_cast<uint32_t>(driver_options.threads);
  options.size_class = static_cast<uint32_t>(driver_options.size_class);
  options.single_threaded = driver_options.single_threaded;
  options.multi_threaded = driver_options.multi_threaded;
  return options;
}

RefPtr<BenchmarkDocument> BenchmarkDriver::run_benchmarks(const DriverOptions* driver_options) {
  WorkloadOptions options = workload_options(*driver_options);
  // Workloads see cancel_ through their options, so cancel() reaches a pass that is already
  // running.
  options.cancel = &cancel_;
  RefPtr<BenchmarkDocument> document = run_benchmarks_internal(&options);
  // Only a document that comes back gets its graphs recalculated; a null result skips it.
  if (document)
    document->recalculate_graphs();
  return document;
}

RefPtr<BenchmarkDocument> BenchmarkDriver::run_benchmarks_internal(const WorkloadOptions* options) {
  begin_steps(*options);
  RefPtr<BenchmarkDocument> result;
  try {
    RefPtr<BenchmarkDocument> document = new_document(*options);
    gather_system_information(document.get(), *options);
    set_timer_affinity();
    const TimerCheck check = run_sections(document.get(), options);
    result = finish_document(std::move(document), check);
  } catch (...) {
    // The partial document goes with the stack; the delegate still hears
    // the run end, and the caller gets the failure.
    delegate_->finish_benchmark(nullptr);
    // Affinity is restored on failure as well, and the bare throw passes the original exception
    // on.
    set_default_affinity();
    throw;
  }
  // Null here when the timer check failed or the run was canceled.
  delegate_->finish_benchmark(result.get());
  set_default_affinity();
  return result;
}

// Counted here rather than by run_benchmarks so that a run with prepared
// options reports true fractions too.
void BenchmarkDriver::begin_steps(const WorkloadOptions& options) {
  total_steps_ = count_workloads(&options);
  done_steps_ = 0;
}

RefPtr<BenchmarkDocument> BenchmarkDriver::new_document(const WorkloadOptions& options) const {
  RefPtr<BenchmarkDocument> document = adopt_ref(new BenchmarkDocument());
  OptionsNode* options_node = new OptionsNode();
  options_node->workers = static_cast<int32_t>(options.threads);
  options_node->iterations = static_cast<int32_t>(options.iterations);
  // Stores the run's worker and iteration counts in the document.
  Node::replace_child(document->options, options_node);
  document->set_platform(PlatformNode::current());
  return document;
}

void BenchmarkDriver::gather_system_information(BenchmarkDocument* document,
                                                const WorkloadOptions& options) {
  // Reports 0 of total before anything runs, so the delegate sees the start.
  report_progress();
  if (options.gather_system_information) {
    delegate_->start_workload(kGatheringSystemInformation);
    document->gather_sysinfo();
  }
  // The system-information step counts as done even when gathering is off, matching the 1 in
  // count_workloads.
  step();
  delegate_->start_benchmark(document);
}

TimerCheck BenchmarkDriver::run_sections(BenchmarkDocument* document,
                                         const WorkloadOptions* options) {
  SystemRunClocks system_clocks;
  // run_clocks_ takes over when it is set; otherwise the timer and wall clock on this stack frame
  // are used.
  RunClocks* clocks = run_clocks_ != nullptr ? run_clocks_ : &system_clocks;
  clocks->start();
  for (const SectionType type : section_order()) {
    // A cancel stops any further sections; the sections already run stay in the document.
    if (is_canceled())
      break;
    // leak_ref hands the section's reference over to the document's list.
    document->sections.push_back(run_section(type, options).leak_ref());
  }
  clocks->stop();
  const TimerCheck check = check_timers(clocks->timer_elapsed(), clocks->wall_elapsed());
  CV_LOG(kInfo) << check.timer << " " << check.wall << " " << check.difference << " "
                << check.tolerance;
  return check;
}

RefPtr<BenchmarkDocument> BenchmarkDriver::finish_document(RefPtr<BenchmarkDocument> document,
                                                           const TimerCheck& check) {
  // A failed timer check is handled before a cancel: the delegate hears the error, and the run
  // returns null in both cases.
  if (!check.passed()) {
    const StringTable* strings = StringTable::instance();
    delegate_->error(
        strings->get_string("error.timer.title"),
        strings->get_string("error.timer.body", format_timer_number(check.difference),
                            format_timer_number(check.wall), format_timer_number(check.timer)));
    return nullptr;
  }
  if (is_canceled())
    return nullptr;
  // The timer's reading becomes the document's runtime before scoring and the checksum, which come
  // last.
  document->runtime = check.timer;
  document->calculate_scores();
  document->generate_checksum();
  return document;
}

RefPtr<SectionNode> BenchmarkDriver::run_section(SectionType type, const WorkloadOptions* options) {
  RefPtr<SectionNode> section = adopt_ref(new SectionNode());
  section->id = type;
  section->name = Metadata::section_name(type);
  delegate_->start_workload_section(section->name);
  // A skipped section is still created, announced and added to the document, only with no
  // workloads.
  if (!section_skipped(type, *options)) {
    for (const WorkloadType id : section_workloads(type)) {
      if (is_canceled())
        break;
      RefPtr<WorkloadNode> workload = run_workload(id, options);
      // Null only for a workload with no maker, which the section leaves out.
      if (workload)
        section->workloads.push_back(workload.leak_ref());
    }
  }
  delegate_->finish_workload_section(section.get());
  return section;
}

RefPtr<WorkloadNode> BenchmarkDriver::run_workload(WorkloadType type,
                                                   const WorkloadOptions* options) {
  const std::string name = Metadata::workload_name(type);
  if (!factory_lookup_(type)) {
    CV_LOG(kWarning) << name << " (" << static_cast<uint32_t>(type)
                     << ") is not built yet and is skipped";
    // Skipped passes still count as done steps, so the progress fraction still reaches 1.0.
    for (uint32_t i = enabled_passes(*options); i > 0; --i)
      step();
    return nullptr;
  }

  delegate_->start_workload(name);
  RefPtr<WorkloadResultNode> single;
  RefPtr<WorkloadResultNode> multi;
  if (options->single_threaded) {
    WorkloadParameters params;
    params.type = type;
    params.multithreaded = false;
    single = run_workload(&params, options);
  }
  // A cancel is not tested between the passes: the workload's own run stops
  // before its first iteration and still leaves a result.
  if (options->multi_threaded) {
    WorkloadParameters params;
    params.type = type;
    params.multithreaded = true;
    multi = run_workload(&params, options);
  }

  RefPtr<WorkloadNode> node = adopt_ref(new WorkloadNode());
  node->id = static_cast<int32_t>(type);
  node->name = name;
  if (single) {
    node->score = single->score;
    // The temporary copy's reference is leaked into the list, while the local RefPtr still
    // releases its own at return.
    node->results.push_back(RefPtr<WorkloadResultNode>(single).leak_ref());
  }
  if (multi) {
    node->multicore_score = multi->score;
    node->results.push_back(RefPtr<WorkloadResultNode>(multi).leak_ref());
  }
  // The ratio needs both passes; with only one pass, multicore_rate keeps its default.
  if (single && multi)
    node->multicore_rate = score_ratio(multi->score, single->score);
  delegate_->finish_workload(node.get());
  return node;
}

RefPtr<WorkloadResultNode> BenchmarkDriver::run_workload(const WorkloadParameters* params,
                                                         const WorkloadOptions* options) {
  // An empty maker, or a factory that returns null such as for an unsupported size class, leads to
  // the error path below.
  const WorkloadMaker make = factory_lookup_(params->type);
  Timer factory_timer;
  // The factory's build time is measured apart from the run and stored as factory_runtime.
  factory_timer.start();
  std::unique_ptr<Workload> workload = make ? make(params, options) : nullptr;
  factory_timer.stop();
  if (!workload) {
    CV_LOG(kError) << Metadata::workload_name(params->type) << " ("
                   << static_cast<uint32_t>(params->type) << ") cannot be built for size class "
                   << options->size_class;
    // A pass that cannot be built still counts as a done step.
    step();
    return nullptr;
  }
  CV_LOG(kInfo) << "factory " << static_cast<uint32_t>(params->type) << " "
                << factory_timer.elapsed() << "s";

  // When iteration_clock_ is set, it is handed to the workload before it runs.
  if (iteration_clock_ != nullptr)
    workload->set_clock(iteration_clock_);
  workload->run();
  RefPtr<WorkloadResultNode> node =
      make_result_node(workload->result(), params->type, factory_timer.elapsed());
  step();
  // The next pass's workload is made only after this one is gone.
  workload.reset();
  return node;
}

RefPtr<WorkloadResultNode> BenchmarkDriver::make_result_node(const WorkloadResult& result,
                                                             WorkloadType type,
                                                             double factory_seconds) {
  // The pass score comes from the workload's rate measured against the baseline for its type.
  const PassScore pass = score_pass(result.rate, get_baseline(type));
  RefPtr<WorkloadResultNode> node = adopt_ref(new WorkloadResultNode());
  node->threads = result.threads;
  node->score = pass.score;
  node->graph_width = pass.graph_width;
  node->factory_runtime = factory_seconds;
  node->runtime = result.runtime_min;
  node->runtime_max = result.runtime_max;
  node->runtime_mean = result.runtime_mean;
  node->runtime_median = result.runtime_median;
  node->runtime_stddev = result.runtime_stddev;
  node->runtimes = result.times;
  node->workload_rate = result.rate;
  node->work = result.work;
  // The rate is narrowed to float only for its display text; workload_rate keeps the full double.
  node->rate_string = format_workload_rate(static_cast<float>(result.rate),
                                           static_cast<WorkloadUnit>(result.units));
  return node;
}
