/*
 * Builds alerts from titles and blocks, turns a pressed button index into a call of the matching
 * block, and describes the alert as JSON for the page.
 */
#include "app/views/alert_view.h"

#include "app/localization.h"

namespace app {

AlertView AlertView::make(std::string title,
                          std::string message,
                          std::string cancel_button_title,
                          std::vector<std::string> other_button_titles,
                          DismissBlock on_dismiss,
                          CancelBlock on_cancel) {
  AlertView alert;
  alert.title_ = std::move(title);
  alert.message_ = std::move(message);
  alert.cancel_button_title_ = std::move(cancel_button_title);
  alert.other_button_titles_ = std::move(other_button_titles);
  alert.dismiss_block_ = std::move(on_dismiss);
  alert.cancel_block_ = std::move(on_cancel);
  return alert;
}

AlertView AlertView::make(std::string title, std::string message) {
  // The plain alert has no blocks, so its one button only closes it.
  return make(std::move(title), std::move(message), localized_string("Dismiss"), {}, nullptr,
              nullptr);
}

void AlertView::dismiss_with_button_index(int index) const {
  // The cancel button is checked first because it never reaches the dismiss block.
  if (index == kCancelButtonIndex) {
    if (cancel_block_)
      cancel_block_();
    return;
  }
  // Negative indices and any past the last button are ignored: with two other buttons the count is
  // 3, so index 3 runs nothing.
  if (index < 0 || index >= button_count())
    return;
  if (dismiss_block_)
    dismiss_block_(index - 1);
}

SnapshotJson AlertView::snapshot() const {
  // The cancel title goes first so each array position equals the page's button index.
  SnapshotJson buttons = SnapshotJson::array({cancel_button_title_});
  for (const std::string& title : other_button_titles_)
    buttons.push(title);
  return SnapshotJson::object({{"title", title_}, {"message", message_}, {"buttons", buttons}});
}

}  // namespace app
