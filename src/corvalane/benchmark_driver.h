#ifndef CORVALANE_BENCHMARK_DRIVER_H_
#define CORVALANE_BENCHMARK_DRIVER_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/ref_ptr.h"
#include "base/refcountable.h"
#include "corvalane/benchmark_delegate.h"
#include "corvalane/driver_options.h"
#include "corvalane/workload/metadata.h"
#include "corvalane/workload/workload.h"
#include "corvalane/workload/workload_types.h"

class BenchmarkDelegate;
class BenchmarkDocument;
struct TimerCheck;
class SectionNode;
class WorkloadNode;
class WorkloadResultNode;

// Runs the processor benchmark from start to end on the caller's thread: the
// sections Integer, Floating Point and Memory in that order, every workload of
// a section once on one thread and once on many, each pass scored against its
// baseline, the run timed by the high-resolution timer and cross-checked with
// the wall clock, everything gathered in a scored BenchmarkDocument.
// Everything it reports on the way goes through its BenchmarkDelegate.
//
// A workload whose table row has no factory yet (not built in this program)
// is skipped: it is logged once per run, gets no node in the document, and its
// passes still count as progress steps so that progress ends at 1.0.
//
// A failing run throws: a workload whose set-up runs out of memory
// (std::bad_alloc) or whose worker thread cannot start (std::system_error)
// ends the run there. Nothing is kept: the partial document is released, the
// delegate gets finish_benchmark(null), and the exception passes to the
// caller, which saves nothing.
//
// One driver serves one run. Every method but cancel() and is_canceled() is
// called on the thread that runs the benchmark; cancel() may come from any
// thread at any moment and takes effect at the driver's next test (before
// every section and workload) or the workload's (before every iteration).
//
// Reference-counted (plain count): release it (hold it in a RefPtr), never
// delete it. It holds one reference to its delegate for its whole life.
class BenchmarkDriver : public Refcountable {
 public:
  // Builds the workload of one pass; null when it cannot be built for the
  // options (an unknown size class).
  using WorkloadMaker =
      std::function<std::unique_ptr<Workload>(const WorkloadParameters*, const WorkloadOptions*)>;
  // Finds the maker of a workload id; an empty function when the program has
  // none (not built yet).
  using FactoryLookup = std::function<WorkloadMaker(WorkloadType type)>;

  // The two clocks that time a whole run. The default reads the monotonic
  // Timer and the wall-clock SystemTimer; tests script them.
  class RunClocks {
   public:
    virtual ~RunClocks() = default;
    // Start the high-resolution timer, then the wall-clock timer.
    virtual void start() = 0;
    // Stop them in the same order.
    virtual void stop() = 0;
    virtual double timer_elapsed() const = 0;  // seconds
    virtual double wall_elapsed() const = 0;   // whole seconds
  };

  // Takes one reference to the delegate (not null) until destruction.
  explicit BenchmarkDriver(BenchmarkDelegate* delegate);

  // The WorkloadOptions a run with these driver options uses, without the
  // cancel flag: defaults, then the iterations and threads when they are 1 or
  // more, the size class and the two pass switches.
  static WorkloadOptions workload_options(const DriverOptions& options);

  // The whole run. Returns the scored document, or null after a cancel or a
  // failed timer check. Throws what a failing workload throws (see above).
  RefPtr<BenchmarkDocument> run_benchmarks(const DriverOptions* options);
  // One run with prepared options; the document before its graph widths are
  // recalculated against the best score.
  RefPtr<BenchmarkDocument> run_benchmarks_internal(const WorkloadOptions* options);
  // One section; the node's workloads in run order.
  RefPtr<SectionNode> run_section(SectionType type, const WorkloadOptions* options);
  // Both passes of one workload; null when the workload is skipped.
  RefPtr<WorkloadNode> run_workload(WorkloadType type, const WorkloadOptions* options);
  // One pass; null when its factory builds nothing.
  RefPtr<WorkloadResultNode> run_workload(const WorkloadParameters* params,
                                          const WorkloadOptions* options);

  // The node of one pass from its workload's result: statistics, rate and
  // its text, the score and bar width against the workload's baseline.
  static RefPtr<WorkloadResultNode> make_result_node(const WorkloadResult& result,
                                                     WorkloadType type,
                                                     double factory_seconds);

  // Progress steps of a run: one for the system-information stage plus one
  // per enabled pass of every workload of every section that runs (55 with
  // the defaults). A run counts them once, at its start; the delegate gets
  // that total with every step (BenchmarkDelegate::progress_steps).
  uint32_t count_workloads(const WorkloadOptions* options) const;
  // The total of the current (or last) run; 0 before the first.
  uint32_t total_steps() const { return total_steps_; }
  // The steps a run with these options takes, in its order (count_workloads
  // of them): the system-information stage, then every enabled pass of every
  // workload of every section that runs; true for a step that does work,
  // false for a pass of a workload this driver skips (not built).
  std::vector<bool> step_plan(const WorkloadOptions& options) const;

  // The benchmark's workloads, in run order, that this driver skips because
  // its lookup finds no factory for them.
  std::vector<WorkloadType> workloads_not_built() const;

  // Stops the run at the next test; never undone.
  void cancel() { cancel_.store(true); }
  bool is_canceled() const { return cancel_.load(); }

  // The run order of the sections and the workload ids of each, in run
  // order (empty for a section the table does not know).
  static std::span<const SectionType> section_order();
  static std::vector<WorkloadType> section_workloads(SectionType type);

  // Test seams. The clocks are not owned and must outlive the run; an empty
  // lookup or a null clock restores the default. REQUIRES: not called during
  // a run.
  void set_factory_lookup(FactoryLookup lookup);
  void set_run_clocks(RunClocks* clocks) { run_clocks_ = clocks; }
  // Installed in every workload the driver makes (Workload::set_clock).
  void set_iteration_clock(IterationClock* clock) { iteration_clock_ = clock; }

 protected:
  ~BenchmarkDriver() override;

 private:
  // The steps of run_benchmarks_internal.
  void begin_steps(const WorkloadOptions& options);
  RefPtr<BenchmarkDocument> new_document(const WorkloadOptions& options) const;
  void gather_system_information(BenchmarkDocument* document, const WorkloadOptions& options);
  // Runs the sections into the document under the two run clocks and
  // returns how far they agreed.
  TimerCheck run_sections(BenchmarkDocument* document, const WorkloadOptions* options);
  // The scored document, or null (after telling the delegate) when the
  // timers disagreed or the run was cancelled.
  RefPtr<BenchmarkDocument> finish_document(RefPtr<BenchmarkDocument> document,
                                            const TimerCheck& check);

  // done += 1 and tell the delegate.
  void step();
  void report_progress();

  uint32_t total_steps_ = 0;
  uint32_t done_steps_ = 0;
  RefPtr<BenchmarkDelegate> delegate_;
  // Written by cancel() on another thread.
  std::atomic<bool> cancel_{false};
  FactoryLookup factory_lookup_;
  RunClocks* run_clocks_ = nullptr;
  IterationClock* iteration_clock_ = nullptr;
};

#endif  // CORVALANE_BENCHMARK_DRIVER_H_
