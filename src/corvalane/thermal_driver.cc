/*
 * Runs a thermal endurance test until cancelled. Each pass runs the load once, then sleeps out the
 * rest of the target period. Busy times are gathered per report interval, and each report appends
 * a row with the clock speeds and the busy-time mean and spread, then tells the delegate. The
 * target is then corrected toward the measured mean.
 */
#include "corvalane/thermal_driver.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/logging.h"

namespace {

constexpr double kReportInterval = 5.0;  // seconds
constexpr double kFirstTarget = 0.1;     // seconds

}  // namespace

namespace drivers_internal {

void fill_frequencies(ThermalResultNode* row, std::vector<uint64_t> frequencies) {
  uint64_t highest = 0;
  int32_t core = -1;
  for (size_t i = 0; i < frequencies.size(); ++i) {
    // Strictly greater: ties keep the lower index.
    if (frequencies[i] > highest) {
      highest = frequencies[i];
      core = static_cast<int32_t>(i);
    }
  }
  row->frequencies = std::move(frequencies);
  // Integer division: {1800000000, 2400000000, 2400000000} gives frequency 2400 and core 1.
  row->frequency = highest / 1000000;
  row->core = core;
}

size_t thermal_sample_reserve(double target) {
  // Uses the fixed 5-second constant, not sources_.report_interval: a target of 0.1 reserves 50
  // and a target of 0.001 would give 5000, so it is capped at 4096.
  const double expected = kReportInterval / target;
  // Also catches a target of 0 (infinity) and NaN.
  if (!(expected < static_cast<double>(kMaxThermalSampleReserve)))
    return kMaxThermalSampleReserve;
  return static_cast<size_t>(expected);
}

}  // namespace drivers_internal

ThermalDriver::ThermalDriver(ThermalDelegate* delegate, endurance::EnduranceSources sources)
    : delegate_(delegate), sources_(std::move(sources)) {}

ThermalDriver::~ThermalDriver() = default;

RefPtr<ThermalDocument> ThermalDriver::run_thermal_test() {
  const uint64_t started = sources_.clock();
  auto elapsed = [&] { return endurance::seconds_between(started, sources_.clock()); };

  RefPtr<ThermalDocument> document = adopt_ref(new ThermalDocument);
  if (sources_.gather_sysinfo)
    document->gather_sysinfo();
  std::unique_ptr<endurance::EnduranceLoad> load = sources_.make_load();
  std::vector<double> samples;
  double target = kFirstTarget;
  // A positive report_interval from the sources replaces the 5-second default.
  const double interval = sources_.report_interval > 0 ? sources_.report_interval : kReportInterval;
  double next_report = interval;

  while (!cancel_) {
    const uint64_t pass_started = sources_.clock();
    load->run_pass();
    const double busy = endurance::seconds_between(pass_started, sources_.clock());
    // Pads each pass out to the target period, truncated to whole milliseconds: with target 0.1
    // and busy 0.0375 it sleeps 62 ms. A pass longer than the target sleeps not at all.
    if (target - busy > 0)
      sources_.sleep_ms(static_cast<unsigned int>((target - busy) * 1000.0));
    samples.push_back(busy);
    document->iterations += 1;
    // Only passes that reach the next report time make a row; the others just add their busy time.
    if (elapsed() < next_report)
      continue;

    auto* row = new ThermalResultNode;
    row->timestamp = elapsed();
    // Advances from the previous report time rather than from now, so reports stay on the 5, 10,
    // 15 s grid even when one comes late.
    next_report += interval;
    drivers_internal::fill_frequencies(row, sources_.frequencies());
    const endurance::BusyStatistics statistics = endurance::busy_statistics(samples);
    row->runtime_target = target;
    row->runtime_mean = statistics.mean;
    row->runtime_stddev = statistics.stddev;
    row->iterations = static_cast<int32_t>(samples.size());
    samples.clear();
    // Reserved for the target in force before the correction below.
    samples.reserve(drivers_internal::thermal_sample_reserve(target));
    document->results.push_back(row);
    delegate_->progress(row);
    CV_LOG(kInfo) << target - statistics.mean << " " << 0.01 * statistics.mean;
    // Corrects only when the gap exceeds 1% of the mean. Example: target 0.1 and mean 0.04 move
    // the target to 0.07.
    if (std::fabs(target - statistics.mean) > 0.01 * statistics.mean)
      target -= 0.5 * (target - statistics.mean);
  }

  // Done before reading the runtime, so the runtime includes stopping the workers.
  load.reset();  // stops and joins the workers
  document->thermal_runtime = elapsed();
  return document;
}
