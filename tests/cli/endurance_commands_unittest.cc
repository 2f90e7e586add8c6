// The pieces of the battery and thermal commands that run in-process: their
// options, the names and records of their results, the saves of a growing
// result, and the test seams. The runs themselves go through the real
// executable (battery_command_test.sh, thermal_command_test.sh).

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/asset_test_util.h"
#include "cli/battery_command.h"
#include "cli/endurance_command.h"
#include "corvalane/document/result_store.h"
#include "cli/thermal_command.h"
#include "command_test_util.h"
#include "platform/signals.h"
#include "support/scoped_environment.h"
#include "support/scoped_temp_dir.h"

namespace fs = std::filesystem;

namespace {

// endurance_base_name rounds the start time to the nearest whole second: 1700000000.4 gives
// "1700000000" and 1700000000.6 gives "1700000001". The record keeps the fraction as given and
// writes Title as null.
TEST(EnduranceResultNameTest, StartInWholeSecondsAndARecordWithoutTitle) {
  EXPECT_EQ(endurance_base_name(1700000000.4), "1700000000");
  EXPECT_EQ(endurance_base_name(1700000000.6), "1700000001");
  EXPECT_EQ(endurance_base_name(1700000000.0), "1700000000");
  EXPECT_EQ(result_record_json(endurance_record(1700000000.25)),
            "{\"Title\": null, \"CreatedAt\": 1700000000.25}");
}

// One row of an option table. On success output_or_error must equal the folder exactly; on failure
// it need only appear inside the error. duration is checked only for thermal rows.
struct OptionCase {
  std::vector<std::string> args;
  bool ok;
  std::string output_or_error;  // the folder when ok, else a part of the error
  int64_t duration;             // thermal only
};

TEST(EnduranceOptionsTest, BatteryAndThermalReadTheirOptions) {
  // Battery takes only --output, in the separate or "=" form. "--output=" with nothing after it is
  // refused as no folder, and --duration, which thermal accepts, is an unknown option here.
  const OptionCase kBattery[] = {
      {{}, true, "", 0},
      {{"--output", "/r"}, true, "/r", 0},
      {{"--output=/r s"}, true, "/r s", 0},
      {{"--output"}, false, "--output needs a value", 0},
      {{"--output="}, false, "--output needs a folder", 0},
      {{"--duration", "5"}, false, "unknown option '--duration'", 0},
      {{"x"}, false, "unexpected argument 'x'", 0},
  };
  for (const OptionCase& row : kBattery) {
    const cli_test::Argv argv("battery", row.args);
    BatteryCommandOptions options;
    std::string error;
    const bool ok = parse_battery_options(argv.argc(), argv.argv(), &options, &error);
    // ASSERT ends the whole test at the first row whose success differs, so no row ever checks
    // options left by a parse that failed unexpectedly.
    ASSERT_EQ(ok, row.ok) << testing::PrintToString(row.args) << ": " << error;
    if (ok) {
      EXPECT_EQ(options.output_directory, row.output_or_error);
    } else {
      EXPECT_NE(error.find(row.output_or_error), std::string::npos) << error;
    }
  }
  // Thermal's duration must be a whole number from 1 to 8640000. The upper end, zero and a
  // fraction are each tried, and rows without --duration expect it to stay 0.
  const OptionCase kThermal[] = {
      {{}, true, "", 0},
      {{"--duration", "12", "--output", "/r"}, true, "/r", 12},
      {{"--duration=8640000"}, true, "", 8640000},
      {{"--duration", "0"}, false, "--duration must be a number from 1 to 8640000, not '0'", 0},
      {{"--duration", "1.5"}, false, "not '1.5'", 0},
      {{"--duration"}, false, "--duration needs a value", 0},
      {{"--iterations", "2"}, false, "unknown option '--iterations'", 0},
  };
  for (const OptionCase& row : kThermal) {
    const cli_test::Argv argv("thermal", row.args);
    ThermalCommandOptions options;
    std::string error;
    const bool ok = parse_thermal_options(argv.argc(), argv.argv(), &options, &error);
    ASSERT_EQ(ok, row.ok) << testing::PrintToString(row.args) << ": " << error;
    if (ok) {
      EXPECT_EQ(options.output_directory, row.output_or_error);
      EXPECT_EQ(options.duration_seconds, row.duration);
    } else {
      EXPECT_NE(error.find(row.output_or_error), std::string::npos) << error;
    }
  }
}

// The test seams are for tests: the README's table lists them, the help
// texts do not.
TEST(EnduranceOptionsTest, HelpLeavesOutTheTestSeams) {
  // Each command's --help must exit with 0 and show --output DIR while naming neither seam.
  for (const char* command : {"battery", "thermal"}) {
    cli_test::CapturedIo captured;
    const cli_test::Argv argv(command, {"--help"});
    const int status = std::string(command) == "battery"
                           ? run_battery_command(argv.argc(), argv.argv(), captured.io)
                           : run_thermal_command(argv.argc(), argv.argv(), captured.io);
    EXPECT_EQ(status, 0);
    EXPECT_NE(captured.out.str().find("--output DIR"), std::string::npos) << command;
    EXPECT_EQ(captured.out.str().find(platform::Seams::kPowerSupplyRoot), std::string::npos)
        << command;
    EXPECT_EQ(captured.out.str().find(platform::Seams::kReportInterval), std::string::npos)
        << command;
  }
}

// The seams point the battery reading at a fake power-supply tree and override the report
// interval.
TEST(EnduranceSeamsTest, SeamsPointTheBatteryAndTheInterval) {
  test::ScopedTempDir dir("seams");
  // A minimal battery entry. The test expects a type of Battery with capacity 42 and status "Not
  // charging" to read as level 42 in the kFull state.
  const fs::path battery = dir.path() / "sys/class/power_supply/BAT1";
  fs::create_directories(battery);
  std::ofstream(battery / "type") << "Battery\n";
  std::ofstream(battery / "capacity") << "42\n";
  std::ofstream(battery / "status") << "Not charging\n";
  {
    platform::Seams seams;
    seams.power_supply_root = dir.path().string();
    seams.report_interval = "0.25";
    endurance::EnduranceSources sources;
    std::string error;
    ASSERT_TRUE(cli_internal::endurance_sources(seams, &sources, &error)) << error;
    const platform::BatteryReading reading = sources.battery();
    EXPECT_EQ(reading.level, 42);
    EXPECT_EQ(reading.state, platform::BatteryState::kFull);
    EXPECT_EQ(sources.report_interval, 0.25);
  }
  // Each of these, zero, text, a value too large and a number with a unit suffix, must fail with
  // an error that names the interval seam.
  for (const char* bad : {"0", "x", "4000", "1s"}) {
    platform::Seams seams;
    seams.report_interval = bad;
    endurance::EnduranceSources sources;
    std::string error;
    EXPECT_FALSE(cli_internal::endurance_sources(seams, &sources, &error)) << bad;
    EXPECT_NE(error.find(platform::Seams::kReportInterval), std::string::npos) << error;
  }
  endurance::EnduranceSources sources;
  std::string error;
  ASSERT_TRUE(cli_internal::endurance_sources(platform::Seams(), &sources, &error)) << error;
  EXPECT_EQ(sources.report_interval, 0.0);  // the run's own
}

}  // namespace
