#ifndef APP_HUD_HT_PROGRESS_HUD_H_
#define APP_HUD_HT_PROGRESS_HUD_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/hud/hud_geometry.h"
#include "app/hud/ht_progress_hud_animation.h"
#include "app/hud/ht_progress_hud_indicator_view.h"
#include "app/hud/text_metrics.h"
#include "app/hud/view_transition.h"
#include "platform/event_loop.h"
#include "platform/operation_queue.h"

namespace hud {

class HTProgressHUD;

// A named area of the page the overlay can cover: a screen's content, or the
// demo's fixed 320 x 480 view. Main thread only.
class View {
 public:
  View(std::string name, const Rect& bounds) : name_(std::move(name)), bounds_(bounds) {}

  const std::string& name() const { return name_; }
  const Rect& bounds() const { return bounds_; }
  void set_bounds(const Rect& bounds) { bounds_ = bounds; }

 private:
  std::string name_;
  Rect bounds_;
};

// What the overlay tells its owner; every method is optional. The views are
// the overlay's target view, null once that view is gone. Called on the main
// thread.
class HTProgressHUDDelegate {
 public:
  virtual ~HTProgressHUDDelegate() = default;
  virtual void progress_hud_will_be_shown_in_view(HTProgressHUD& hud, View* view) {}
  virtual void progress_hud_was_shown_in_view(HTProgressHUD& hud, View* view) {}
  virtual void progress_hud_will_be_hidden_from_view(HTProgressHUD& hud, View* view) {}
  virtual void progress_hud_was_hidden_in_view(HTProgressHUD& hud, View* view) {}
  virtual void progress_hud_did_change(HTProgressHUD& hud) {}
};

// How an animated view property moves right now, for the page's CSS
// transition. A new serial is a new movement from the `from` values.
struct Movement {
  uint64_t serial = 0;
  bool running = false;
  double duration = 0;
  AnimationCurve curve = AnimationCurve::kEaseInOut;
  double elapsed = 0;
};

// Everything the page needs to draw the overlay, taken on the main thread.
struct HUDDisplay {
  bool visible = false;  // In a view and not hidden.
  std::string view;      // The view it is in, or empty.
  Rect frame;            // The overlay, in its view.
  Rect box;              // In the overlay.
  Rect indicator;        // In the box.
  Rect label;            // In the box.
  int box_autoresizing_mask = 0;
  std::string text;
  float progress = 0;
  double alpha = 1;
  Size scale{1, 1};
  double from_alpha = 1;
  Size from_scale{1, 1};
  Movement fade;    // Opacity and scale.
  Movement layout;  // The box's and its children's frames.
  bool has_indicator = false;
  HTProgressHUDIndicatorView::Kind indicator_kind = HTProgressHUDIndicatorView::Kind::kPlain;
  std::vector<IndicatorShape> indicator_shapes;
};

// The overlay: an indicator over one line of text in a translucent rounded
// box, placed in one of nine places over a view, shown and hidden with an
// animation object.
//
// Threads: show, hide and every setter may be called on any thread. The
// state machine and the layout live on the main thread (the loop given at
// creation): a show or hide from elsewhere moves there without waiting,
// set_text() waits until the label has its text, a relayout of a hidden
// overlay waits for it. Everything under "main thread" below is for that
// thread only. The main loop must outlive the overlay.
//
// Made with create() and held by shared pointers: a running animation, a
// delayed hide and a background operation each hold it until they are done.
class HTProgressHUD : public std::enable_shared_from_this<HTProgressHUD> {
 public:
  using Block = std::function<void()>;

  // An overlay with the frame (0, 0, 100, 100); a show sizes it to the
  // rectangle it covers.
  static std::shared_ptr<HTProgressHUD> create(platform::EventLoop& main_loop);
  static std::shared_ptr<HTProgressHUD> create(platform::EventLoop& main_loop, const Rect& frame);

  HTProgressHUD(const HTProgressHUD&) = delete;
  HTProgressHUD& operator=(const HTProgressHUD&) = delete;
  ~HTProgressHUD();

  // --- Showing and hiding -------------------------------------------------

  // Covers `rect` of `view`. The delegate hears "will be shown" at once and
  // "was shown" after the animation (at once when not animated), then the
  // after-showing block runs.
  void show_in_rect(const Rect& rect, std::shared_ptr<View> view, bool animated = true);
  // Covers the whole view.
  void show_in_view(std::shared_ptr<View> view, bool animated = true);
  // Runs `block` on the shared operation queue while the overlay shows; the
  // block's operation hides it (with the same `animated`) when it ends.
  void show_in_view_while_executing(std::shared_ptr<View> view, Block block, bool animated);
  void show_in_rect_while_executing(const Rect& rect,
                                    std::shared_ptr<View> view,
                                    Block block,
                                    bool animated);
  // The queue every overlay's background work runs on, made on first use.
  static platform::OperationQueue& operation_queue();

  // An animated hide asked for while the showing animation runs waits for
  // it to end. An unanimated hide reports "was hidden" but never "will be
  // hidden"; an animated one reports both once its animation has ended.
  void hide_with_animation(bool animated);
  void hide() { hide_with_animation(true); }
  // Hides after `delay` seconds on the main loop; the timer holds the
  // overlay until then.
  void hide_after_delay(double delay, bool animated = true);

  // --- Contents: each change relayouts, animated while the overlay shows ---

  std::string text() const;
  void set_text(const std::string& text);
  float progress() const;
  // Clamped to 0..1 and passed on to the indicator.
  void set_progress(float progress);
  std::shared_ptr<HTProgressHUDIndicatorView> indicator_view() const;
  // Null shows no indicator (it takes no room).
  void set_indicator_view(std::shared_ptr<HTProgressHUDIndicatorView> indicator);
  int position() const;
  // 0-8 row by row from the top left (4, the centre, by default); any other
  // value leaves the box where it is.
  void set_position(int position);
  EdgeInsets margin_insets() const;
  void set_margin_insets(const EdgeInsets& insets);
  EdgeInsets padding_insets() const;
  void set_padding_insets(const EdgeInsets& insets);

  // --- Settings -----------------------------------------------------------

  std::shared_ptr<HTProgressHUDAnimation> animation() const;
  void set_animation(std::shared_ptr<HTProgressHUDAnimation> animation);
  double layout_animation_duration() const;
  void set_layout_animation_duration(double seconds);
  bool should_animate_when_layout_changed() const;
  void set_animate_when_layout_changed(bool animate);
  bool add_to_view_on_show() const;
  void set_add_to_view_on_show(bool add);
  bool remove_from_superview_on_hide() const;
  void set_remove_from_superview_on_hide(bool remove);
  // Held weakly.
  void set_delegate(std::weak_ptr<HTProgressHUDDelegate> delegate);
  void set_after_showing_block(Block block);
  void set_after_hiding_block(Block block);

  // --- The page's side ----------------------------------------------------

  // The label's fitted size for `text`, measured by the page. Any thread.
  void text_measured(const std::string& text, Size size);
  // Called on the main thread whenever what display() returns may have
  // changed; the owner pushes a new picture to the page.
  void set_display_observer(Block observer);
  // Main thread: lays out if needed and describes the overlay.
  HUDDisplay display();

  // --- Main thread: state -------------------------------------------------

  std::shared_ptr<View> target_view() const { return target_view_.lock(); }
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  bool hidden() const { return hidden_.load(std::memory_order_acquire); }
  bool on_showing_animation() const { return on_showing_animation_; }
  bool should_hide_with_animation() const { return should_hide_with_animation_; }
  // Storing false while a hide is deferred starts that hide.
  void set_on_showing_animation(bool on);

  const Rect& frame() const { return frame_; }
  void set_frame(const Rect& frame);
  // Geometry after any pending layout.
  Rect box_frame();
  Rect indicator_frame();
  Rect label_frame();
  int box_autoresizing_mask();
  void layout_if_needed();

  // --- Main thread: for animation objects ---------------------------------

  double alpha() const { return alpha_; }
  void set_alpha(double alpha);
  Size transform_scale() const { return scale_; }
  void set_transform_scale(Size scale);
  // Applies `changes` to opacity and scale at once and lets the page move
  // there over `duration`; `completion` runs when the movement ends or is cut
  // short by a later show, hide or animation (false then). Any movement
  // still running is cut short first.
  void animate(double duration,
               AnimationCurve curve,
               Block changes,
               std::function<void(bool finished)> completion);
  void animation_did_finish_with_type(int type);

 private:
  HTProgressHUD(platform::EventLoop& main_loop, const Rect& frame);

  bool on_main_thread() const { return main_loop_.on_loop_thread(); }
  // Reads and writes of the fields guarded by lock_.
  template <typename T>
  T locked_get(const T& field) const {
    std::lock_guard<std::mutex> guard(lock_);
    return field;
  }
  template <typename T, typename V>
  void locked_set(T& field, V&& value) {
    std::lock_guard<std::mutex> guard(lock_);
    field = std::forward<V>(value);
  }
  std::shared_ptr<HTProgressHUDDelegate> delegate() const;
  Block after_showing_block() const;
  Block after_hiding_block() const;
  void display_changed();

  // Main thread.
  void show_on_main(const Rect& rect, std::shared_ptr<View> view, bool animated);
  void hide_on_main(bool animated);
  void run_while_executing(const Rect& rect,
                           std::shared_ptr<View> view,
                           Block block,
                           bool animated);
  // A show or hide ends the movement in progress first (its completion
  // runs), so the two never interleave.
  void end_running_animations();
  void remove_from_superview_if_asked();

  // Relayout after a change, animated while the overlay shows.
  void update_views();
  void set_needs_layout();
  void layout_subviews();
  void update_hud();
  void update_position();
  void watch_indicator(const std::shared_ptr<HTProgressHUDIndicatorView>& indicator);

  platform::EventLoop& main_loop_;

  mutable std::mutex lock_;
  std::string text_;                                       // Guarded by lock_.
  float progress_ = 0;                                     // Guarded by lock_.
  std::shared_ptr<HTProgressHUDIndicatorView> indicator_;  // Guarded by lock_.
  int position_ = kPositionCentre;                         // Guarded by lock_.
  EdgeInsets margin_insets_;                               // Guarded by lock_.
  EdgeInsets padding_insets_{20, 20, 20, 20};              // Guarded by lock_.
  std::shared_ptr<HTProgressHUDAnimation> animation_;      // Guarded by lock_.
  double layout_animation_duration_ = 0.1;                 // Guarded by lock_.
  bool animate_when_layout_changed_ = true;                // Guarded by lock_.
  bool add_to_view_on_show_ = true;                        // Guarded by lock_.
  bool remove_from_superview_on_hide_ = true;              // Guarded by lock_.
  std::weak_ptr<HTProgressHUDDelegate> delegate_;          // Guarded by lock_.
  Block after_showing_block_;                              // Guarded by lock_.
  Block after_hiding_block_;                               // Guarded by lock_.
  TextMetrics text_metrics_;                               // Guarded by lock_.
  Block display_observer_;                                 // Guarded by lock_.

  std::atomic<bool> hidden_{true};  // Written on the main thread.

  // Main thread only.
  std::weak_ptr<View> target_view_;
  std::weak_ptr<View> superview_;
  bool on_showing_animation_ = false;
  bool should_hide_with_animation_ = false;
  Rect frame_;
  Rect box_frame_;
  Rect indicator_frame_;
  Rect label_frame_;
  std::string label_text_;
  int box_autoresizing_mask_ = 0;
  double alpha_ = 1.0;
  Size scale_{1.0, 1.0};
  double from_alpha_ = 1.0;
  Size from_scale_{1.0, 1.0};
  bool needs_layout_ = true;
  bool layout_posted_ = false;
  hud_internal::ViewTransition fade_transition_;
  hud_internal::ViewTransition layout_transition_;
};

}  // namespace hud

#endif  // APP_HUD_HT_PROGRESS_HUD_H_
