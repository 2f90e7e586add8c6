#ifndef APP_VIEWS_ALERT_VIEW_H_
#define APP_VIEWS_ALERT_VIEW_H_

#include <functional>
#include <string>
#include <vector>

#include "app/snapshot_json.h"

namespace app {

// What a screen shows as an alert: a title, a message and one button that
// only closes it.
struct AlertText {
  std::string title;
  std::string message;
  std::string button;
};

// An alert whose answer goes to blocks instead of a delegate. Button indices
// are counted as the page shows them: 0 is the cancel button, 1.. the other
// buttons in order. The dismiss block gets the other button's index counted
// from 0 (index - 1); the cancel button calls the cancel block. An alert
// made without blocks just goes away.
//
//   AlertView alert = AlertView::make("Open link?", "", "No", {"Yes"}, on_dismiss, on_cancel);
//   alert.dismiss_with_button_index(1);  // on_dismiss(0)
//   alert.dismiss_with_button_index(0);  // on_cancel()
//
// Main-loop only, like the screens.
class AlertView {
 public:
  using DismissBlock = std::function<void(int)>;
  using CancelBlock = std::function<void()>;

  static constexpr int kCancelButtonIndex = 0;

  static AlertView make(std::string title,
                        std::string message,
                        std::string cancel_button_title,
                        std::vector<std::string> other_button_titles,
                        DismissBlock on_dismiss,
                        CancelBlock on_cancel);
  // A plain alert with the one cancel button "Dismiss" (localised).
  static AlertView make(std::string title, std::string message);

  // Runs the block the button stands for. An index past the buttons runs
  // nothing.
  void dismiss_with_button_index(int index) const;

  // {"title", "message", "buttons": [cancel, others...]}
  SnapshotJson snapshot() const;

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  int button_count() const { return 1 + static_cast<int>(other_button_titles_.size()); }

 private:
  std::string title_;
  std::string message_;
  std::string cancel_button_title_;
  std::vector<std::string> other_button_titles_;
  DismissBlock dismiss_block_;
  CancelBlock cancel_block_;
};

}  // namespace app

#endif  // APP_VIEWS_ALERT_VIEW_H_
