#ifndef CORVALANE_BATTERY_DRIVER_H_
#define CORVALANE_BATTERY_DRIVER_H_

#include <atomic>

#include "base/ref_ptr.h"
#include "base/refcountable.h"
#include "corvalane/document/battery_document.h"
#include "corvalane/endurance_run.h"

// What a battery run tells the interface; called on the run's thread.
class BatteryDelegate : public Refcountable {
 public:
  // Once, with the document set up and before any load runs.
  virtual void start(BatteryDocument* document) = 0;
  // After every report, once its row and the totals are in place.
  virtual void progress(BatteryDocument* document) = 0;
};

// The battery endurance run: a steady, duty-cycled load on two workers, a
// report every 10 seconds, until the charger is connected after the machine
// ran on its battery, or cancel(). One driver performs one run.
//
// The document is checksummed once after set-up and every report is an
// update bracketed by begin_update()/end_update(), so it stays genuine and
// can be saved after any report.
//
// Reference-counted: release it.
class BatteryDriver : public Refcountable {
 public:
  // Takes one reference to the delegate (not null) until destruction.
  explicit BatteryDriver(BatteryDelegate* delegate,
                         endurance::EnduranceSources sources = endurance::EnduranceSources::live());

  // The whole run on the calling thread; never null.
  RefPtr<BatteryDocument> run_battery_test();
  // Ends the run after the iteration in progress. Any thread.
  void cancel() { cancel_ = true; }

 protected:
  ~BatteryDriver() override;

 private:
  RefPtr<BatteryDelegate> delegate_;
  endurance::EnduranceSources sources_;
  std::atomic<bool> cancel_{false};
};

#endif  // CORVALANE_BATTERY_DRIVER_H_
