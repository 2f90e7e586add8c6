#ifndef CORVALANE_DOCUMENT_BATTERY_DOCUMENT_H_
#define CORVALANE_DOCUMENT_BATTERY_DOCUMENT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "corvalane/document/document.h"

// One report of a battery run: the battery then, how much work ran since the
// previous report and how steady its cycle time was.
class BatteryResultNode : public Node {
 public:
  BatteryResultNode() = default;

  // battery_level, battery_state, timestamp, iterations and duty_cycle in
  // decimal, no separators; the cycle-time statistics are not covered.
  std::string checksum() const override;
  const NodeElement* elements() const override;
  // The table's map plus "timestamp_string" ("hh:mm:ss").
  mustache::HashMap* mustache_hash_map() const override;
  std::string node_name() const override { return "result"; }

  int32_t battery_level = -1;  // percent
  int32_t battery_state = 0;   // platform::BatteryState
  int32_t timestamp = 0;       // whole seconds since the run started
  int32_t iterations = 0;
  int32_t duty_cycle = 0;
  double runtime_mean = 0.0;  // seconds
  double runtime_stddev = 0.0;

 protected:
  ~BatteryResultNode() override = default;

 private:
  static const NodeElement s_elements[];
};

// The result of a battery run (kind 4): the battery level at the start and
// the end, the work done and its rate, the run's length, a score and the
// reports taken on the way. No options record; the Document run time is not
// saved (the run's whole seconds are).
//
// The driver fills the fields as the run goes; a new document is given its
// checksum once after set-up so that every later report, bracketed by
// begin_update() and end_update(), keeps it genuine.
//
// Used by one thread at a time, as every document.
class BatteryDocument : public Document {
 public:
  BatteryDocument();

  // SHA-1 of the salt, the run seconds, score, initial and final levels,
  // the platform's, metrics' and reports' checksums. The browser record,
  // iterations, the rate and the build fields are not covered.
  std::string checksum() const override;
  const NodeElement* elements() const override;
  // The Document map plus "runtime_string" ("hh:mm:ss"), "ips_string"
  // (one decimal) and the charges "initial_battery_string" and
  // "final_battery_string" (and each row's "battery_level_string"): "85%",
  // or "unknown" for a machine that reports no battery. "results" lists only
  // the first report at each new battery level, never one still at the
  // starting level.
  mustache::HashMap* mustache_hash_map() const override;
  std::string node_name() const override { return "battery"; }
  // The result page, the same for every layout, and the e-mail page, from
  // the templates "html/battery-phone.html.mustache" and
  // "html/battery-email.html.mustache"; every text of the document is
  // escaped. A missing template throws.
  std::string html(HTMLType type) const override;
  std::string email_summary() const override;

  int32_t initial_battery_level = -1;
  int32_t final_battery_level = -1;
  int32_t iterations = 0;
  double iterations_second = 0.0;
  int32_t battery_runtime = 0;              // whole seconds, saved as "runtime"
  int32_t run_score = 0;                    // saved as "score"
  std::vector<BatteryResultNode*> results;  // owned, in the order taken

 protected:
  ~BatteryDocument() override;

 private:
  static const NodeElement s_elements[];
};

#endif  // CORVALANE_DOCUMENT_BATTERY_DOCUMENT_H_
