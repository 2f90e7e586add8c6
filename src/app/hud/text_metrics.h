#ifndef APP_HUD_TEXT_METRICS_H_
#define APP_HUD_TEXT_METRICS_H_

#include <map>
#include <string>
#include <string_view>

#include "app/hud/hud_geometry.h"

namespace hud {

// The fitted size of one line of the overlay's label, as the page measured
// it in the label's font. Until the page has measured a text, its size is an
// estimate from its length, so the box has a plausible size at once and
// settles when the measurement arrives. Not thread-safe: the overlay guards
// it.
class TextMetrics {
 public:
  // The line height of the label's 14-pixel bold font.
  static constexpr double kLineHeight = 17.0;
  // A typical advance of that font, for texts not measured yet.
  static constexpr double kEstimatedAdvance = 8.0;
  // Measurements kept; the oldest texts are forgotten beyond this.
  static constexpr size_t kCapacity = 64;

  // Empty text is 0 x 0; a measured text its measurement; any other an
  // estimate of kEstimatedAdvance per character by kLineHeight.
  Size size_of(std::string_view text) const;
  // Stores a measurement. Returns whether it changed what size_of() says.
  bool report(const std::string& text, Size size);

 private:
  std::map<std::string, Size, std::less<>> measured_;
  std::map<uint64_t, std::string> order_;  // Reports by age, oldest first.
  uint64_t next_age_ = 0;
};

}  // namespace hud

#endif  // APP_HUD_TEXT_METRICS_H_
