#ifndef APP_THEME_H_
#define APP_THEME_H_

#include <cstdint>
#include <string>

#include "platform/event_loop.h"

namespace app {

// An opaque colour of the theme, in 8-bit components.
struct Color {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  bool operator==(const Color&) const = default;
};

// The palette. The page's style sheet carries the same colours as CSS
// variables (--vx-navigation-light-blue and so on); a test keeps the two
// in step.
namespace theme {

Color vx_navigationLightBlueColor();           // 25, 146, 208
Color vx_darkTextColor();                      // grey 39
Color vx_headerGreyBackgroundColor();          // grey 194
Color vx_headerGreyTextColor();                // grey 96
Color vx_segmentedControlTextColorNormal();    // grey 112
Color vx_segmentedControlTextColorSelected();  // white
Color vx_navigationBarTextColor();             // white
Color vx_cellSelectedBackgroundColor();        // 217, 236, 245
Color vx_navigationSettingsWhiteColor();       // grey 244

// "rgb(25, 146, 208)".
std::string css(Color color);

}  // namespace theme

// The date of a result as "d MMM yyyy HH:mm" in local time: "5 Mar 2015 09:07".
// One formatter per thread, made on first use there.
class DateFormatter {
 public:
  static DateFormatter& vx_previousBenchmarkDateFormatter();
  std::string string_from_date(double seconds_since_1970) const;

 private:
  DateFormatter() = default;
};

// A timer that calls a block on the loop: every `interval` seconds when
// repeating, once otherwise. It stops when the returned timer is destroyed
// or invalidated. Loop thread only (checked while the loop runs).
platform::ScopedTimer vx_scheduledTimerWithTimeInterval(platform::EventLoop& loop,
                                                        double interval,
                                                        bool repeats,
                                                        platform::EventLoop::Task tick_handler);

}  // namespace app

#endif  // APP_THEME_H_
