/*
 * Sizes label texts from the page's measurements, or from a per-character estimate when a text has
 * not been measured yet. At most kCapacity measurements are kept, and the text reported first is
 * dropped first.
 */
#include "app/hud/text_metrics.h"

#include <cmath>
#include <cstdint>

namespace hud {

namespace {

// Characters, not bytes: continuation bytes of UTF-8 do not count.
size_t count_characters(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80)
      ++count;
  }
  return count;
}

}  // namespace

Size TextMetrics::size_of(std::string_view text) const {
  if (text.empty())
    return {0, 0};
  auto it = measured_.find(text);
  if (it != measured_.end())
    return it->second;
  // Example: a six-character text is estimated at ceil(8 x 6) = 48 wide by 17 high.
  return {std::ceil(kEstimatedAdvance * static_cast<double>(count_characters(text))), kLineHeight};
}

bool TextMetrics::report(const std::string& text, Size size) {
  if (text.empty() || !std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 0 ||
      size.height < 0) {
    return false;
  }
  // Read before storing, so the result compares against what size_of gave, estimate included. A
  // first measurement equal to its estimate therefore returns false.
  const Size before = size_of(text);
  auto it = measured_.find(text);
  if (it == measured_.end()) {
    // Only a new text can evict. Re-reporting a known text updates its size in place and keeps its
    // original age.
    if (measured_.size() >= kCapacity && !order_.empty()) {
      measured_.erase(order_.begin()->second);
      order_.erase(order_.begin());
    }
    measured_.emplace(text, size);
    order_.emplace(next_age_++, text);
  } else {
    it->second = size;
  }
  return !(before == size);
}

}  // namespace hud
