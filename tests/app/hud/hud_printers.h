#ifndef TESTS_INTERFACE_HUD_HUD_PRINTERS_H_
#define TESTS_INTERFACE_HUD_HUD_PRINTERS_H_

#include <ostream>

#include "app/hud/hud_geometry.h"

namespace hud {

// Failure messages show rectangles as (x, y, width, height).
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

}  // namespace hud

#endif  // TESTS_INTERFACE_HUD_HUD_PRINTERS_H_
