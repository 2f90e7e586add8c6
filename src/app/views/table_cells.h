#ifndef APP_VIEWS_TABLE_CELLS_H_
#define APP_VIEWS_TABLE_CELLS_H_

#include <string>

#include "app/snapshot_json.h"
#include "app/theme.h"

namespace app {

// The base of every row cell: a one-point separator at its top and bottom in
// a colour its table sets, and a chevron as its disclosure indicator. The
// page draws the cell from snapshot(). A new cell shows the chevron and no
// top separator.
class VXBaseTableViewCell {
 public:
  enum class AccessoryType { kNone = 0, kDisclosureIndicator = 1, kCheckmark = 3 };

  VXBaseTableViewCell() = default;

  bool is_chevron_visible() const { return chevron_visible_; }
  void set_chevron_visible(bool visible) { chevron_visible_ = visible; }
  void set_top_separator_visible(bool visible) { top_separator_visible_ = visible; }
  bool top_separator_visible() const { return top_separator_visible_; }
  void set_vx_separator_color(Color color) { separator_color_ = color; }
  // A disclosure indicator is the chevron; none hides it; any other type
  // hides the chevron and is shown as the platform's own accessory.
  void set_accessory_type(AccessoryType type);
  AccessoryType accessory_type() const { return accessory_type_; }

  // {"chevron_visible", "top_separator_visible", "separator_color",
  //  "accessory"} plus the fields of the subclass's row.
  SnapshotJson snapshot(SnapshotJson row) const;

 private:
  bool chevron_visible_ = true;
  bool top_separator_visible_ = false;
  // No colour until the table sets one: the lines are then clear.
  Color separator_color_{255, 255, 255};
  AccessoryType accessory_type_ = AccessoryType::kDisclosureIndicator;
};

// A rectangle in points.
struct Rect {
  double x;
  double y;
  double width;
  double height;
  bool operator==(const Rect&) const = default;
};

// The form text field's text area: 9 points in from the left, 18 narrower.
Rect vx_form_text_field_inset(Rect bounds);
// The form text field's height; the form button's letter spacing; the
// header cell's.
inline constexpr double kFormTextFieldHeight = 44.0;
inline constexpr double kFormButtonKerning = 2.0;
inline constexpr double kHeaderCellKerning = 1.0;

}  // namespace app

#endif  // APP_VIEWS_TABLE_CELLS_H_
