/*
 * Drives a progress overlay whose state a page reads as a HUDDisplay snapshot. Show and hide
 * requests from any thread are moved to the main loop, animations run as timed transitions on that
 * loop, and each visible change calls the display observer. Settings and contents read from other
 * threads sit under lock_; layout and animation state is not locked. An animated show hands
 * control to the animation object, which reports its end through animation_did_finish_with_type;
 * an animated hide asked for during that show waits until then. Objects come only from create(),
 * because posted work captures shared_from_this().
 */
#include "app/hud/ht_progress_hud.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace hud {

namespace {

float clamp_progress(float progress) {
  // NaN is mapped to 0 first because every comparison with NaN is false, so std::clamp would pass
  // it through. Otherwise 1.5 gives 1 and -0.2 gives 0.
  if (std::isnan(progress))
    return 0.0f;
  return std::clamp(progress, 0.0f, 1.0f);
}

Movement movement_of(const hud_internal::ViewTransition& transition, double now) {
  Movement movement;
  movement.serial = transition.serial();
  movement.running = transition.running();
  movement.duration = transition.duration();
  movement.curve = transition.curve();
  // Elapsed is 0 when the transition is not running, and never negative if the loop's clock reads
  // earlier than the start.
  movement.elapsed = movement.running ? std::max(0.0, now - transition.started_at()) : 0.0;
  return movement;
}

}  // namespace

std::shared_ptr<HTProgressHUD> HTProgressHUD::create(platform::EventLoop& main_loop) {
  // With no frame given, the HUD uses a 100 by 100 frame at the origin.
  return create(main_loop, {0, 0, 100, 100});
}

std::shared_ptr<HTProgressHUD> HTProgressHUD::create(platform::EventLoop& main_loop,
                                                     const Rect& frame) {
  std::shared_ptr<HTProgressHUD> hud(new HTProgressHUD(main_loop, frame));
  // The indicator is watched only once a shared_ptr owns the HUD: weak_from_this() is empty inside
  // the constructor, so a handler made there could never reach it.
  hud->watch_indicator(hud->indicator_);
  return hud;
}

HTProgressHUD::HTProgressHUD(platform::EventLoop& main_loop, const Rect& frame)
    : main_loop_(main_loop),
      indicator_(HTProgressHUDIndicatorView::indicator_view_with_type(
          HTProgressHUDIndicatorView::kTypeActivityWheel)),
      animation_(HTProgressHUDFadeAnimation::animation()),
      frame_(frame),
      fade_transition_(main_loop),
      layout_transition_(main_loop) {}

HTProgressHUD::~HTProgressHUD() {
  // Detaches the redraw handler so an indicator held elsewhere stops posting for this HUD. The
  // pointer is copied under the lock and used outside it.
  std::shared_ptr<HTProgressHUDIndicatorView> indicator;
  {
    std::lock_guard<std::mutex> guard(lock_);
    indicator = indicator_;
  }
  if (indicator)
    indicator->set_needs_display_handler(nullptr);
}

platform::OperationQueue& HTProgressHUD::operation_queue() {
  // A single function-static queue, built on first use and shared by every HUD's
  // run_while_executing.
  static platform::OperationQueue queue(platform::OperationQueue::kWide);
  return queue;
}

// --- Showing and hiding ---------------------------------------------------

void HTProgressHUD::show_in_rect(const Rect& rect, std::shared_ptr<View> view, bool animated) {
  if (!on_main_thread()) {
    // Off the main thread the show is posted with a strong reference, so the HUD lives until it
    // runs.
    main_loop_.post([self = shared_from_this(), rect, view = std::move(view), animated] {
      self->show_on_main(rect, view, animated);
    });
    return;
  }
  show_on_main(rect, std::move(view), animated);
}

void HTProgressHUD::show_in_view(std::shared_ptr<View> view, bool animated) {
  if (!on_main_thread()) {
    // The view's bounds are read on the main thread, where they live.
    main_loop_.post([self = shared_from_this(), view = std::move(view), animated] {
      if (view)
        self->show_on_main(view->bounds(), view, animated);
    });
    return;
  }
  if (view)
    show_on_main(view->bounds(), view, animated);
}

void HTProgressHUD::show_in_view_while_executing(std::shared_ptr<View> view,
                                                 Block block,
                                                 bool animated) {
  if (!on_main_thread()) {
    main_loop_.post([self = shared_from_this(), view = std::move(view), block = std::move(block),
                     animated]() mutable {
      if (view)
        self->run_while_executing(view->bounds(), view, std::move(block), animated);
    });
    return;
  }
  if (view)
    run_while_executing(view->bounds(), std::move(view), std::move(block), animated);
}

void HTProgressHUD::show_in_rect_while_executing(const Rect& rect,
                                                 std::shared_ptr<View> view,
                                                 Block block,
                                                 bool animated) {
  if (!on_main_thread()) {
    // Queueing and showing move to the main thread together: were the show
    // posted after the work was queued, quick work could post its hide
    // first and leave the overlay up for good.
    main_loop_.post([self = shared_from_this(), rect, view = std::move(view),
                     block = std::move(block), animated]() mutable {
      self->run_while_executing(rect, std::move(view), std::move(block), animated);
    });
    return;
  }
  run_while_executing(rect, std::move(view), std::move(block), animated);
}

void HTProgressHUD::run_while_executing(const Rect& rect,
                                        std::shared_ptr<View> view,
                                        Block block,
                                        bool animated) {
  // The block runs on the queue. The hide is the operation's completion, so it follows the block
  // even when the block is empty.
  auto operation = std::make_shared<platform::BlockOperation>(
      [block = std::move(block)](platform::BlockOperation&) {
        if (block)
          block();
      });
  // Runs on the queue's thread; the hide moves to the main thread.
  operation->set_completion(
      [self = shared_from_this(), animated] { self->hide_with_animation(animated); });
  operation_queue().add(std::move(operation));
  // This runs on the main thread, so a hide posted by quick work cannot run before this show has
  // finished, even though the work was queued first.
  show_on_main(rect, std::move(view), animated);
}

void HTProgressHUD::hide_with_animation(bool animated) {
  if (!on_main_thread()) {
    main_loop_.post([self = shared_from_this(), animated] { self->hide_on_main(animated); });
    return;
  }
  hide_on_main(animated);
}

void HTProgressHUD::hide_after_delay(double delay, bool animated) {
  main_loop_.add_timer(
      delay, false, [self = shared_from_this(), animated] { self->hide_with_animation(animated); });
}

void HTProgressHUD::end_running_animations() {
  // Cuts short until no fade is left running, so the new show, hide or animation starts from
  // settled values.
  while (fade_transition_.running())
    fade_transition_.cut_short();
}

void HTProgressHUD::show_on_main(const Rect& rect, std::shared_ptr<View> view, bool animated) {
  if (!view)
    return;
  end_running_animations();
  target_view_ = view;
  set_frame(rect);
  if (add_to_view_on_show())
    superview_ = view;
  if (auto d = delegate())
    d->progress_hud_will_be_shown_in_view(*this, view.get());
  hidden_.store(false, std::memory_order_release);
  // Cleared so a hide deferred during an earlier show cannot fire at the end of this one.
  should_hide_with_animation_ = false;
  display_changed();
  if (animated) {
    // The showing flag goes up before the animation starts, so a hide asked for meanwhile is
    // deferred; the animation ends through animation_did_finish_with_type.
    set_on_showing_animation(true);
    std::shared_ptr<HTProgressHUDAnimation> run = animation();
    run->performing_hud = shared_from_this();
    run->animation_type = HTProgressHUDAnimation::kShowing;
    run->set_up_showing_animation(*this);
    run->perform_showing_animation(*this);
    return;
  }
  if (auto d = delegate())
    d->progress_hud_was_shown_in_view(*this, target_view().get());
  if (Block block = after_showing_block())
    block();
}

void HTProgressHUD::hide_on_main(bool animated) {
  // During a showing animation, an animated hide is only remembered and
  // set_on_showing_animation(false) starts it later; a hide without animation goes ahead at once.
  if (animated && on_showing_animation_) {
    should_hide_with_animation_ = true;
    return;
  }
  end_running_animations();
  if (animated) {
    std::shared_ptr<HTProgressHUDAnimation> run = animation();
    run->performing_hud = shared_from_this();
    run->animation_type = HTProgressHUDAnimation::kHiding;
    run->set_up_hiding_animation(*this);
    run->perform_hiding_animation(*this);
    return;
  }
  // Without animation, the HUD is marked hidden, detached when asked and reported in one pass.
  hidden_.store(true, std::memory_order_release);
  remove_from_superview_if_asked();
  display_changed();
  if (auto d = delegate())
    d->progress_hud_was_hidden_in_view(*this, target_view().get());
  if (Block block = after_hiding_block())
    block();
}

void HTProgressHUD::set_on_showing_animation(bool on) {
  on_showing_animation_ = on;
  // on_showing_animation_ is already false here, so hide_with_animation(true) runs the hide rather
  // than deferring it again.
  if (!on && should_hide_with_animation_) {
    hide_with_animation(true);
    should_hide_with_animation_ = false;
  }
}

void HTProgressHUD::animation_did_finish_with_type(int type) {
  // A deferred animated hide starts here, before the show is reported.
  set_on_showing_animation(false);
  std::shared_ptr<HTProgressHUDAnimation> run = animation();
  if (type == HTProgressHUDAnimation::kShowing) {
    run->tear_down_showing_animation(*this);
    display_changed();
    if (auto d = delegate())
      d->progress_hud_was_shown_in_view(*this, target_view().get());
    if (Block block = after_showing_block())
      block();
  } else if (type == HTProgressHUDAnimation::kHiding) {
    run->tear_down_hiding_animation(*this);
    if (auto d = delegate())
      d->progress_hud_will_be_hidden_from_view(*this, target_view().get());
    // Hidden is set only after the will-be-hidden report, so the delegate still sees the HUD
    // showing there.
    hidden_.store(true, std::memory_order_release);
    remove_from_superview_if_asked();
    display_changed();
    if (auto d = delegate())
      d->progress_hud_was_hidden_in_view(*this, target_view().get());
    if (Block block = after_hiding_block())
      block();
  }
}

void HTProgressHUD::remove_from_superview_if_asked() {
  // Dropping superview_ makes display() report the HUD as not visible.
  if (remove_from_superview_on_hide())
    superview_.reset();
}

void HTProgressHUD::animate(double duration,
                            AnimationCurve curve,
                            Block changes,
                            std::function<void(bool finished)> completion) {
  end_running_animations();
  // The current alpha and scale are saved as the from values before changes() sets the targets, so
  // display() can give both ends of the fade.
  from_alpha_ = alpha_;
  from_scale_ = scale_;
  if (changes)
    changes();
  // The transition's completion refreshes the display before the caller's completion runs.
  fade_transition_.begin(
      duration, curve,
      [self = shared_from_this(), completion = std::move(completion)](bool finished) {
        self->display_changed();
        if (completion)
          completion(finished);
      });
  display_changed();
}

void HTProgressHUD::set_alpha(double alpha) {
  alpha_ = alpha;
  display_changed();
}

void HTProgressHUD::set_transform_scale(Size scale) {
  scale_ = scale;
  display_changed();
}

// --- Contents -------------------------------------------------------------

std::string HTProgressHUD::text() const {
  return locked_get(text_);
}

void HTProgressHUD::set_text(const std::string& text) {
  {
    // The text is kept under lock_ for text() on any thread, and the label copy is set on the main
    // thread. The lambda may hold a reference to text because post_and_wait does not return before
    // the lambda runs.
    std::lock_guard<std::mutex> guard(lock_);
    text_ = text;
  }
  // The label lives on the main thread; the caller sees it changed on return.
  (void)main_loop_.post_and_wait([this, &text] {
    label_text_ = text;
    display_changed();
  });
  update_views();
}

float HTProgressHUD::progress() const {
  return locked_get(progress_);
}

void HTProgressHUD::set_progress(float progress) {
  progress = clamp_progress(progress);
  std::shared_ptr<HTProgressHUDIndicatorView> indicator;
  {
    std::lock_guard<std::mutex> guard(lock_);
    progress_ = progress;
    indicator = indicator_;
  }
  // The indicator is updated outside lock_, from a copy taken under it.
  if (indicator)
    indicator->set_progress(progress);
  update_views();
}

std::shared_ptr<HTProgressHUDIndicatorView> HTProgressHUD::indicator_view() const {
  return locked_get(indicator_);
}

void HTProgressHUD::set_indicator_view(std::shared_ptr<HTProgressHUDIndicatorView> indicator) {
  std::shared_ptr<HTProgressHUDIndicatorView> old;
  {
    std::lock_guard<std::mutex> guard(lock_);
    old = std::exchange(indicator_, indicator);
  }
  // The old indicator's handler is cleared only when it is a different object; the same one is
  // simply watched again below.
  if (old && old != indicator)
    old->set_needs_display_handler(nullptr);
  watch_indicator(indicator);
  update_views();
}

void HTProgressHUD::watch_indicator(const std::shared_ptr<HTProgressHUDIndicatorView>& indicator) {
  if (!indicator)
    return;
  // The handler holds the HUD weakly, so an indicator that outlives it posts only work that does
  // nothing.
  std::weak_ptr<HTProgressHUD> weak = weak_from_this();
  platform::EventLoop* loop = &main_loop_;
  // A redraw request from any thread reaches the page through the main
  // thread, without waiting.
  indicator->set_needs_display_handler([weak, loop] {
    loop->post([weak] {
      if (auto self = weak.lock())
        self->display_changed();
    });
  });
}

int HTProgressHUD::position() const {
  return locked_get(position_);
}

void HTProgressHUD::set_position(int position) {
  // Each layout setting is stored under lock_ and then passed to update_views, which relayouts.
  locked_set(position_, position);
  update_views();
}

EdgeInsets HTProgressHUD::margin_insets() const {
  return locked_get(margin_insets_);
}

void HTProgressHUD::set_margin_insets(const EdgeInsets& insets) {
  locked_set(margin_insets_, insets);
  update_views();
}

EdgeInsets HTProgressHUD::padding_insets() const {
  return locked_get(padding_insets_);
}

void HTProgressHUD::set_padding_insets(const EdgeInsets& insets) {
  locked_set(padding_insets_, insets);
  update_views();
}

// --- Settings -------------------------------------------------------------

std::shared_ptr<HTProgressHUDAnimation> HTProgressHUD::animation() const {
  return locked_get(animation_);
}

void HTProgressHUD::set_animation(std::shared_ptr<HTProgressHUDAnimation> animation) {
  // Without an animation object an animated show could never end.
  if (!animation)
    animation = HTProgressHUDFadeAnimation::animation();
  std::lock_guard<std::mutex> guard(lock_);
  animation_ = std::move(animation);
}

double HTProgressHUD::layout_animation_duration() const {
  return locked_get(layout_animation_duration_);
}

void HTProgressHUD::set_layout_animation_duration(double seconds) {
  // Read when a layout transition begins, so a change does not affect one already running.
  locked_set(layout_animation_duration_, seconds);
}

bool HTProgressHUD::should_animate_when_layout_changed() const {
  return locked_get(animate_when_layout_changed_);
}

void HTProgressHUD::set_animate_when_layout_changed(bool animate) {
  locked_set(animate_when_layout_changed_, animate);
}

bool HTProgressHUD::add_to_view_on_show() const {
  return locked_get(add_to_view_on_show_);
}

void HTProgressHUD::set_add_to_view_on_show(bool add) {
  // Read at each show; when it is off, show_on_main leaves superview_ as it was.
  locked_set(add_to_view_on_show_, add);
}

bool HTProgressHUD::remove_from_superview_on_hide() const {
  return locked_get(remove_from_superview_on_hide_);
}

void HTProgressHUD::set_remove_from_superview_on_hide(bool remove) {
  locked_set(remove_from_superview_on_hide_, remove);
}

void HTProgressHUD::set_delegate(std::weak_ptr<HTProgressHUDDelegate> delegate) {
  locked_set(delegate_, std::move(delegate));
}

void HTProgressHUD::set_after_showing_block(Block block) {
  locked_set(after_showing_block_, std::move(block));
}

void HTProgressHUD::set_after_hiding_block(Block block) {
  locked_set(after_hiding_block_, std::move(block));
}

std::shared_ptr<HTProgressHUDDelegate> HTProgressHUD::delegate() const {
  std::lock_guard<std::mutex> guard(lock_);
  // A delegate that has gone away gives null, and each report that needs it is then skipped.
  return delegate_.lock();
}

HTProgressHUD::Block HTProgressHUD::after_showing_block() const {
  return locked_get(after_showing_block_);
}

HTProgressHUD::Block HTProgressHUD::after_hiding_block() const {
  return locked_get(after_hiding_block_);
}

// --- The page's side --------------------------------------------------------

void HTProgressHUD::text_measured(const std::string& text, Size size) {
  bool changed;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // report() says whether the measured size differs from the one known; an unchanged measurement
    // ends here without a relayout.
    changed = text_metrics_.report(text, size);
  }
  if (!changed)
    return;
  if (!on_main_thread()) {
    main_loop_.post([self = shared_from_this(), text] {
      // A measurement of text the label no longer shows is stored but does not trigger a relayout.
      if (self->label_text_ == text)
        self->update_views();
    });
    return;
  }
  if (label_text_ == text)
    update_views();
}

void HTProgressHUD::set_display_observer(Block observer) {
  locked_set(display_observer_, std::move(observer));
}

void HTProgressHUD::display_changed() {
  Block observer;
  {
    // The observer is copied under lock_ and called outside it, so it can call getters that take
    // the lock.
    std::lock_guard<std::mutex> guard(lock_);
    observer = display_observer_;
  }
  if (observer)
    observer();
}

HUDDisplay HTProgressHUD::display() {
  // Laid out first, so the frames below match the current text and settings.
  layout_if_needed();
  HUDDisplay out;
  std::shared_ptr<View> view = superview();
  // Visible needs both a superview and the hidden flag clear, so a HUD shown without
  // add_to_view_on_show stays invisible.
  out.visible = view != nullptr && !hidden();
  if (view)
    out.view = view->name();
  out.frame = frame_;
  out.box = box_frame_;
  out.indicator = indicator_frame_;
  out.label = label_frame_;
  out.box_autoresizing_mask = box_autoresizing_mask_;
  out.text = label_text_;
  out.progress = progress();
  out.alpha = alpha_;
  out.scale = scale_;
  out.from_alpha = from_alpha_;
  out.from_scale = from_scale_;
  const double now = main_loop_.now();
  out.fade = movement_of(fade_transition_, now);
  out.layout = movement_of(layout_transition_, now);
  if (std::shared_ptr<HTProgressHUDIndicatorView> indicator = indicator_view()) {
    out.has_indicator = true;
    out.indicator_kind = indicator->kind();
    out.indicator_shapes = indicator->draw();
  }
  return out;
}

// --- Layout -----------------------------------------------------------------

void HTProgressHUD::set_frame(const Rect& frame) {
  frame_ = frame;
  set_needs_layout();
}

Rect HTProgressHUD::box_frame() {
  layout_if_needed();
  return box_frame_;
}

Rect HTProgressHUD::indicator_frame() {
  layout_if_needed();
  return indicator_frame_;
}

Rect HTProgressHUD::label_frame() {
  layout_if_needed();
  return label_frame_;
}

int HTProgressHUD::box_autoresizing_mask() {
  layout_if_needed();
  return box_autoresizing_mask_;
}

void HTProgressHUD::update_views() {
  // With layout animation on and the HUD shown, the box is resized at once and repositioned at the
  // end of a linear transition. Otherwise the layout is only marked as needed and done at the next
  // read.
  if (should_animate_when_layout_changed() && !hidden()) {
    if (!on_main_thread()) {
      main_loop_.post([self = shared_from_this()] { self->update_views(); });
      return;
    }
    // A running layout transition is cut short first, so its completion positions the old box
    // before the new size is set.
    while (layout_transition_.running())
      layout_transition_.cut_short();
    update_hud();
    layout_transition_.begin(layout_animation_duration(), AnimationCurve::kLinear,
                             [self = shared_from_this()](bool /*finished*/) {
                               self->update_position();
                               self->display_changed();
                               if (auto d = self->delegate())
                                 d->progress_hud_did_change(*self);
                             });
    display_changed();
    return;
  }
  // The change is reported on the main thread, after the relayout request.
  (void)main_loop_.post_and_wait([this] {
    set_needs_layout();
    if (auto d = delegate())
      d->progress_hud_did_change(*this);
  });
}

void HTProgressHUD::set_needs_layout() {
  needs_layout_ = true;
  // The observer lets the page ask for a new display(), which runs the pending layout.
  display_changed();
}

void HTProgressHUD::layout_if_needed() {
  if (!needs_layout_)
    return;
  // The flag is cleared before laying out, so a set_needs_layout() made during the layout leaves
  // it set for the next pass.
  needs_layout_ = false;
  layout_subviews();
}

void HTProgressHUD::layout_subviews() {
  update_hud();
  update_position();
}

void HTProgressHUD::update_hud() {
  std::shared_ptr<HTProgressHUDIndicatorView> indicator;
  Size label;
  EdgeInsets padding;
  EdgeInsets margins;
  int position;
  {
    // Shared settings are copied under lock_, so layout_box runs without holding it.
    std::lock_guard<std::mutex> guard(lock_);
    indicator = indicator_;
    label = text_metrics_.size_of(label_text_);
    padding = padding_insets_;
    margins = margin_insets_;
    position = position_;
  }
  const Size indicator_size = indicator ? indicator->frame().size() : Size{0, 0};
  // Layout works in the HUD's own coordinates: a frame {20, 40, 300, 200} gives bounds {0, 0, 300,
  // 200}.
  const Rect bounds{0, 0, frame_.width, frame_.height};
  const BoxLayout layout =
      layout_box(bounds, box_frame_, indicator_size, label, padding, margins, position);
  if (indicator)
    indicator->set_frame(layout.indicator);
  indicator_frame_ = layout.indicator;
  label_frame_ = layout.label;
  box_frame_ = layout.box;
}

void HTProgressHUD::update_position() {
  EdgeInsets margins;
  int position;
  {
    std::lock_guard<std::mutex> guard(lock_);
    margins = margin_insets_;
    position = position_;
  }
  const Rect bounds{0, 0, frame_.width, frame_.height};
  const int mask = autoresizing_mask_for_position(position);
  // A negative mask from autoresizing_mask_for_position keeps the previous mask.
  if (mask >= 0)
    box_autoresizing_mask_ = mask;
  box_frame_ = update_position_for_hud_frame(bounds, box_frame_, position, margins);
}

}  // namespace hud
