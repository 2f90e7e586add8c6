#include "app/endurance_environment.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/battery.h"

namespace app {

namespace {

platform::SystemSource battery_source_of(const platform::Seams& seams) {
  if (seams.power_supply_root.empty())
    return platform::SystemSource::live();
  return platform::SystemSource(seams.power_supply_root, platform::KernelFacts());
}

}  // namespace

double endurance_time_scale(const std::string& text) {
  if (text.empty())
    return 1.0;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || value < 2 || value > 1000)
    return 1.0;
  return static_cast<double>(value);
}

EnduranceEnvironment::EnduranceEnvironment(platform::EventLoop& loop,
                                           platform::Preferences& defaults,
                                           const platform::Seams& seams)
    : loop_(loop),
      defaults_(defaults),
      battery_source_(battery_source_of(seams)),
      time_scale_(endurance_time_scale(seams.endurance_scale)),
      // The battery is watched at the runs' pace: a faster clock polls it
      // faster too, so the screen still sees a charger before the run does.
      battery_(
          loop,
          [source = battery_source_] { return platform::read_battery(source); },
          1.0 / time_scale_) {
  battery_.start();
}

EnduranceRunSetup EnduranceEnvironment::run_setup() const {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  EnduranceRunSetup setup;
  setup.sources = endurance::EnduranceSources::live();
  platform::SystemSource source = battery_source_;
  setup.sources.battery = [source] { return platform::read_battery(source); };
  if (time_scale_ != 1.0) {
    const double scale = time_scale_;
    auto real_clock = setup.sources.clock;
    setup.sources.clock = [real_clock, scale] {
      return static_cast<uint64_t>(static_cast<double>(real_clock()) * scale);
    };
    setup.sources.sleep_ms = [scale](unsigned int ms) {
      std::this_thread::sleep_for(
          std::chrono::microseconds(static_cast<int64_t>(ms * 1000.0 / scale)));
    };
    // The screen's timer runs on the same faster clock, so it agrees with the
    // run time the result saves.
    auto real_seconds = setup.clock;
    setup.clock = [real_seconds, scale] { return real_seconds() * scale; };
  }
  setup.wall_clock = [] {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  return setup;
}

}  // namespace app
