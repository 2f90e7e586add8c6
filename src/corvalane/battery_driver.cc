/*
 * Runs the battery endurance test. Each loop turn runs one load pass, then sleeps for whatever is
 * left of the target period. At each report interval the loop writes a result row and retunes the
 * target from the mean busy time. It also refreshes the document's totals between begin_update and
 * end_update, then tells the delegate. The loop ends once cancel_ is set, either by cancel() or by
 * the charger rule. The load is then destroyed and the totals are recomputed a last time.
 */
#include "corvalane/battery_driver.h"

#include <algorithm>
#include <vector>

#include "base/logging.h"

namespace {

constexpr double kReportInterval = 10.0;  // seconds
constexpr double kFirstTarget = 0.1;      // seconds; also the floor when shrinking
// The target shrinks by this factor when the mean busy time falls under two thirds of it.
constexpr double kTwoThirds = 0.6666666666666666;
// One sixtieth: turns runtime seconds into minutes for the score.
constexpr double kPerMinute = 0.016666666666666666;

}  // namespace

BatteryDriver::BatteryDriver(BatteryDelegate* delegate, endurance::EnduranceSources sources)
    : delegate_(delegate), sources_(std::move(sources)) {}

BatteryDriver::~BatteryDriver() = default;

RefPtr<BatteryDocument> BatteryDriver::run_battery_test() {
  const uint64_t started = sources_.clock();
  auto elapsed = [&] { return endurance::seconds_between(started, sources_.clock()); };

  RefPtr<BatteryDocument> document = adopt_ref(new BatteryDocument);
  document->set_platform(PlatformNode::current());
  if (sources_.gather_sysinfo)
    document->gather_sysinfo();
  document->initial_battery_level = sources_.battery().level;
  // Checksummed once now, so every bracketed report keeps it genuine.
  document->generate_checksum();
  delegate_->start(document.get());

  std::unique_ptr<endurance::EnduranceLoad> load = sources_.make_load();
  bool was_unplugged = sources_.battery().state == platform::BatteryState::kUnplugged;
  std::vector<double> samples;
  double target = kFirstTarget;
  // A report_interval of zero or less from the sources falls back to 10 seconds.
  const double interval = sources_.report_interval > 0 ? sources_.report_interval : kReportInterval;
  double next_report = interval;
  double work = 0.0;

  while (true) {
    const uint64_t pass_started = sources_.clock();
    load->run_pass();
    const double busy = endurance::seconds_between(pass_started, sources_.clock());
    document->iterations += 1;
    // Pads each pass to the target: with a 0.1 s target and a 0.04 s pass it sleeps 60 ms; a pass
    // that runs over sleeps not at all.
    if (target - busy > 0)
      sources_.sleep_ms(static_cast<unsigned int>((target - busy) * 1000.0));
    samples.push_back(busy);

    if (elapsed() >= next_report) {
      auto* row = new BatteryResultNode;
      row->timestamp = static_cast<int32_t>(elapsed());
      const platform::BatteryReading reading = sources_.battery();
      row->battery_level = reading.level;
      row->battery_state = static_cast<int32_t>(reading.state);
      const endurance::BusyStatistics statistics = endurance::busy_statistics(samples);
      row->runtime_mean = statistics.mean;
      row->runtime_stddev = statistics.stddev;
      row->iterations = static_cast<int32_t>(samples.size());
      // Busy share of the target in percent: a mean of 0.05 s against a 0.1 s target gives 50.
      row->duty_cycle = static_cast<int32_t>(statistics.mean / target * 100.0);
      // Each report adds the passes per second at the slower of target and mean, so work divided
      // by the report count is the average rate.
      work += 1.0 / std::max(target, statistics.mean);
      CV_LOG(kInfo) << "mean:       " << statistics.mean;
      CV_LOG(kInfo) << "stddev:     " << statistics.stddev;
      CV_LOG(kInfo) << "duty cycle: " << row->duty_cycle;
      CV_LOG(kInfo) << "work:       " << work;
      next_report += interval;
      // A 0.12 s mean against a 0.1 s target raises the target to 0.15 s; a 0.12 s mean against a
      // 0.3 s target lowers it to 0.2 s; from 0.1 s it cannot go lower.
      if (statistics.mean > target) {
        target *= 1.5;
      } else if (statistics.mean < target * kTwoThirds) {
        target = std::max(target * kTwoThirds, kFirstTarget);
      }
      CV_LOG(kInfo) << "target:     " << target;
      samples.clear();
      samples.reserve(static_cast<unsigned int>(interval / target));

      document->begin_update();
      document->results.push_back(row);
      document->iterations_second = work / static_cast<double>(document->results.size());
      document->battery_runtime = static_cast<int32_t>(elapsed());
      document->run_score = static_cast<int32_t>(document->battery_runtime * kPerMinute *
                                                 document->iterations_second);
      document->final_battery_level = sources_.battery().level;
      document->end_update();
      delegate_->progress(document.get());

      // The charger rule: leaving "unplugged" after a report (or the start)
      // that saw it ends the run.
      const bool unplugged = sources_.battery().state == platform::BatteryState::kUnplugged;
      // Only a plugged-in reading after an unplugged one ends the run, so starting on the charger
      // does not end it by itself.
      if (!unplugged && was_unplugged) {
        cancel_ = true;
        was_unplugged = false;
      } else {
        was_unplugged = unplugged;
      }
    }
    if (cancel_)
      break;
  }

  load.reset();  // stops and joins the workers
  document->begin_update();
  // Without any report the division would be by zero, so both totals are set to 0 instead.
  if (!document->results.empty()) {
    document->iterations_second = work / static_cast<double>(document->results.size());
    document->run_score = static_cast<int32_t>(document->iterations_second *
                                               (document->battery_runtime * kPerMinute));
  } else {
    document->iterations_second = 0.0;
    document->run_score = 0;
  }
  document->battery_runtime = static_cast<int32_t>(elapsed());
  document->final_battery_level = sources_.battery().level;
  document->end_update();
  return document;
}
