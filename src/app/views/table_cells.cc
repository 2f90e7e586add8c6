/*
 * Keeps a row cell's chevron in step with its accessory type, writes the cell's drawing state into
 * its row's snapshot, and derives the form text field's text area.
 */
#include "app/views/table_cells.h"

namespace app {

void VXBaseTableViewCell::set_accessory_type(AccessoryType type) {
  accessory_type_ = type;
  chevron_visible_ = type == AccessoryType::kDisclosureIndicator;
}

SnapshotJson VXBaseTableViewCell::snapshot(SnapshotJson row) const {
  row.set("chevron_visible", chevron_visible_);
  row.set("top_separator_visible", top_separator_visible_);
  row.set("separator_color", theme::css(separator_color_));
  row.set("accessory", accessory_type_ == AccessoryType::kCheckmark ? "checkmark" : "");
  return row;
}

// Bounds {0, 0, 320, 44} give {9, 0, 302, 44}: 9 points in on the left and 9 on the right.
Rect vx_form_text_field_inset(Rect bounds) {
  return Rect{bounds.x + 9.0, bounds.y, bounds.width - 18.0, bounds.height};
}

}  // namespace app
