#ifndef CORVALANE_THERMAL_DRIVER_H_
#define CORVALANE_THERMAL_DRIVER_H_

#include <atomic>

#include "base/ref_ptr.h"
#include "base/refcountable.h"
#include "corvalane/document/thermal_document.h"
#include "corvalane/endurance_run.h"

// What a thermal run tells the interface; called on the run's thread.
class ThermalDelegate : public Refcountable {
 public:
  // After every report, with the row just appended; the row belongs to the
  // document.
  virtual void progress(ThermalResultNode* row) {}
};

// The thermal endurance run: the battery run's two-worker load, a report of
// every processor's clock every 5 seconds, the target period moving half-way
// toward the measured busy time. It runs until cancel(). One driver performs
// one run; the document's checksum is left to its owner.
//
// Reference-counted: release it.
class ThermalDriver : public Refcountable {
 public:
  // Takes one reference to the delegate (not null) until destruction.
  explicit ThermalDriver(ThermalDelegate* delegate,
                         endurance::EnduranceSources sources = endurance::EnduranceSources::live());

  // The whole run on the calling thread; never null.
  RefPtr<ThermalDocument> run_thermal_test();
  // Ends the run after the iteration in progress. Any thread.
  void cancel() { cancel_ = true; }

 protected:
  ~ThermalDriver() override;

 private:
  RefPtr<ThermalDelegate> delegate_;
  endurance::EnduranceSources sources_;
  std::atomic<bool> cancel_{false};
};

namespace drivers_internal {

// Fills the row's frequencies, its highest frequency in whole MHz and the
// first core that has it (-1 when none is above 0).
void fill_frequencies(ThermalResultNode* row, std::vector<uint64_t> frequencies);

// Room reserved for the busy times of the next 5-second interval: 5 / target,
// capped, since the target follows the load down toward 0 and a very fast
// load would otherwise reserve without bound.
inline constexpr size_t kMaxThermalSampleReserve = 4096;
size_t thermal_sample_reserve(double target);

}  // namespace drivers_internal

#endif  // CORVALANE_THERMAL_DRIVER_H_
