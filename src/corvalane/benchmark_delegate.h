#ifndef CORVALANE_BENCHMARK_DELEGATE_H_
#define CORVALANE_BENCHMARK_DELEGATE_H_

#include <cstdint>
#include <string>

#include "base/refcountable.h"

class BatteryDocument;
class Document;
class SectionNode;
class ThermalDocument;
class WorkloadNode;

// The callbacks through which a benchmark driver reports a run to whoever
// started it. Every method does nothing by default; a subclass overrides the
// ones it wants.
//
// All callbacks come on the thread that runs the driver; an implementation
// that feeds another thread (a user interface) hands the data over itself.
// Documents and nodes passed in belong to the driver's document: a delegate
// neither releases nor keeps them, and they are gone once finish_benchmark
// has been given null.
//
// Reference-counted (plain, non-atomic count): the driver holds one reference
// for its whole life, the creator another until it releases it.
class BenchmarkDelegate : public Refcountable {
 public:
  BenchmarkDelegate() = default;

  // Fraction of the run done, 0.0 to 1.0: at the start, after the
  // system-information stage and after every pass.
  virtual void progress(float fraction);
  // The same moments as progress(), as whole steps: done of total, where
  // total is the driver's one count of the run's steps (also when
  // workloads are skipped, whose steps are counted as done).
  virtual void progress_steps(uint32_t done, uint32_t total);
  // The design's hooks for stress, battery and thermal progress: no run
  // calls them.
  virtual void stress_progress(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  virtual void battery_start(BatteryDocument* document);
  virtual void battery_progress(BatteryDocument* document);
  virtual void thermal_start(ThermalDocument* document);
  virtual void thermal_progress(ThermalDocument* document);
  // The timer cross-check failed; both texts are localised.
  virtual void error(const std::string& title, const std::string& body);
  // Once, before the first section, with system information gathered.
  virtual void start_benchmark(Document* document);
  // Once, last: the finished document, or null after a cancel, a failed
  // timer check or a failure (which the driver's caller then receives).
  virtual void finish_benchmark(Document* document);
  virtual void start_workload_section(const std::string& name);
  // After each section, also one skipped by the section restriction.
  virtual void finish_workload_section(SectionNode* section);
  // Before each workload with its display name, and before gathering system
  // information with "Gathering system information".
  virtual void start_workload(const std::string& name);
  virtual void finish_workload(WorkloadNode* workload);

 protected:
  ~BenchmarkDelegate() override = default;
};

#endif  // CORVALANE_BENCHMARK_DELEGATE_H_
