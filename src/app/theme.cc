/*
 * Holds the palette's fixed RGB values and writes a colour as CSS rgb() text. It also formats
 * result dates through result_date_text, one formatter per thread, and makes loop timers after
 * checking the calling thread.
 */
#include "app/theme.h"

#include <cmath>
#include <ctime>

#include "base/check.h"
#include "corvalane/document/result_files.h"

namespace app {

namespace theme {

namespace {

// A grey has all three components equal, so grey(255) is white.
constexpr Color grey(uint8_t level) {
  return Color{level, level, level};
}

}  // namespace

Color vx_navigationLightBlueColor() {
  return Color{25, 146, 208};
}
Color vx_darkTextColor() {
  return grey(39);
}
Color vx_headerGreyBackgroundColor() {
  return grey(194);
}
Color vx_headerGreyTextColor() {
  return grey(96);
}
Color vx_segmentedControlTextColorNormal() {
  return grey(112);
}
Color vx_segmentedControlTextColorSelected() {
  return grey(255);
}
Color vx_navigationBarTextColor() {
  return grey(255);
}
Color vx_cellSelectedBackgroundColor() {
  return Color{217, 236, 245};
}
Color vx_navigationSettingsWhiteColor() {
  return grey(244);
}

// Components are written as decimal integers: grey(39) gives "rgb(39, 39, 39)".
std::string css(Color color) {
  return "rgb(" + std::to_string(color.red) + ", " + std::to_string(color.green) + ", " +
         std::to_string(color.blue) + ")";
}

}  // namespace theme

DateFormatter& DateFormatter::vx_previousBenchmarkDateFormatter() {
  // thread_local makes one formatter per calling thread; the private constructor is reachable here
  // as a member.
  thread_local DateFormatter formatter;
  return formatter;
}

std::string DateFormatter::string_from_date(double seconds_since_1970) const {
  // floor rounds down before the cast, so fractions of a second are dropped and -0.5 becomes -1.
  return result_date_text(static_cast<std::time_t>(std::floor(seconds_since_1970)));
}

platform::ScopedTimer vx_scheduledTimerWithTimeInterval(platform::EventLoop& loop,
                                                        double interval,
                                                        bool repeats,
                                                        platform::EventLoop::Task tick_handler) {
  // A loop nobody runs yet (a test's) has no thread to check against.
  CV_CHECK(loop.on_loop_thread() || !loop.running());
  // The returned timer owns the schedule; destroying it stops the ticks.
  return platform::ScopedTimer(loop, interval, repeats, std::move(tick_handler));
}

}  // namespace app
