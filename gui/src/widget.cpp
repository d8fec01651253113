/*
 * Holds the behaviour widgets share: visibility, placement, hit testing, the dirty flag and the
 * tooltip timing. The current rectangle is kept apart from the one given at construction, so a
 * widget can be placed again from its original position. Tooltips run on one timer per widget,
 * which TrackTooltip advances by the frame time and which hiding the widget resets. Showing and
 * hiding the tooltip goes through the current manager, and without a manager those steps do
 * nothing.
 */
#include "gui/widget.h"

#include "counters.h"
#include "gui/services.h"

namespace vux::ui {
namespace {

float FrameSeconds() {
  const auto frame_seconds = gui::GetShell().frame_seconds;
  return frame_seconds != nullptr ? frame_seconds() : 0.0f;
}

float TooltipDelay() {
  gui::Manager* manager = gui::CurrentManager();
  return manager != nullptr ? manager->GetTooltipDelay() : 1.5f;
}

}  // namespace

GuiWidget::GuiWidget(int left, int top, int right, int bottom)
    : rect{left, top, right, bottom}, base{left, top, right, bottom} {}

GuiWidget::~GuiWidget() = default;

// Only the low byte counts, so 256 hides the widget. Hiding also takes down its tooltip and
// restarts the hover time.
void GuiWidget::SetVisibleBase(unsigned v) {
  gui::counters::widgets.Count();
  visible = static_cast<std::uint8_t>(v);
  if (visible != 0) return;
  HideTooltip();
  tooltip_timer = 0.0f;
}

void GuiWidget::VisibleInvalidate(unsigned v) {
  gui::counters::widgets.Count();
  gui::counters::widget_tree.Count();
  if (static_cast<std::uint8_t>(v) != 0) {
    visible = static_cast<std::uint8_t>(v);
    Invalidate();
    return;
  }
  SetVisibleBase(v);
}

// Works from base, so repeated calls do not add up and earlier translations are dropped. A base
// left edge of 10 with x 5 gives 15 however often it is called.
void GuiWidget::SetOriginBase(int x, int y) {
  gui::counters::widgets.Count();
  rect[0] = base[0] + x;
  rect[1] = base[1] + y;
  rect[2] = base[2] + x;
  rect[3] = base[3] + y;
}

void GuiWidget::TranslateBase(int dx, int dy) {
  gui::counters::widgets.Count();
  rect[0] += dx;
  rect[1] += dy;
  rect[2] += dx;
  rect[3] += dy;
}

void GuiWidget::SetPosition(int x, int y) {
  gui::counters::widgets.Count();
  const int width = rect[2] - rect[0];
  const int height = rect[3] - rect[1];
  rect[0] = x;
  rect[1] = y;
  rect[2] = x + width;
  rect[3] = y + height;
}

std::int32_t* GuiWidget::GetBounds(std::int32_t* out) const {
  gui::counters::widgets.Count();
  for (int i = 0; i < 4; ++i) out[i] = rect[i];
  return out;
}

// Both edges are inclusive, so a rect from 0 to 100 accepts 101 positions. A hit sets hovered, but
// a miss does not clear it.
bool GuiWidget::HitTestBase(int x, int y) {
  gui::counters::widgets.Count();
  const bool hit = rect[0] <= x && x <= rect[2] && rect[1] <= y && y <= rect[3];
  if (hit) hovered = 1;
  return hit;
}

void GuiWidget::InvalidateBase() {
  gui::counters::widgets.Count();
  dirty = 1;
}

void GuiWidget::SetTooltipBase(const char* text) {
  gui::counters::widgets.Count();
  gui::counters::tooltips.Count();
  if (text == nullptr) {
    tooltip.reset();
    return;
  }
  tooltip = text;
}

void GuiWidget::HideTooltip() {
  gui::counters::tooltips.Count();
  if (gui::Manager* manager = gui::CurrentManager()) manager->HideTooltip(this);
}

// The timer is the whole state: below the delay it is waiting, from the delay on it is showing,
// and from kTooltipDone on it is finished. Leaving the widget sets it back to zero. The result is
// false on each path, so the caller never sees the mouse event as consumed.
bool GuiWidget::TrackTooltip(int x, int y, int state) {
  gui::counters::tooltips.Count();
  const auto remember = [&] {
    last_mouse[0] = x;
    last_mouse[1] = y;
  };
  if (!tooltip) {
    remember();
    return false;
  }
  const float dt = FrameSeconds();
  if (!HitTest(x, y)) {
    HideTooltip();
    tooltip_timer = 0.0f;
    remember();
    return false;
  }
  const float delay = TooltipDelay();
  // With a delay of 1.5 and frames of 0.5, the third still frame reaches 1.5 and shows the tooltip
  // at once, leaving the timer at 2.0. From then on pointer movement no longer restarts it.
  if (tooltip_timer < delay) {
    // The hover restarts whenever the pointer moves before the tooltip is due.
    if (x != last_mouse[0] || y != last_mouse[1]) {
      tooltip_timer = 0.0f;
      remember();
      return false;
    }
    tooltip_timer += dt;
  }
  const bool button = state == 1 || state == 2 || state == 3;
  // The order matters: a timer past kTooltipDone would also pass the plain delay test and show the
  // tooltip again. A press jumps to that value, which keeps the tooltip away until the pointer
  // leaves.
  if (button && tooltip_timer >= delay) {
    HideTooltip();
    tooltip_timer = kTooltipDone;
  } else if (tooltip_timer >= kTooltipDone) {
    HideTooltip();
  } else if (tooltip_timer >= delay) {
    if (gui::Manager* manager = gui::CurrentManager()) manager->ShowTooltip(this, x, y, tooltip->c_str());
    tooltip_timer += dt;
  }
  remember();
  return false;
}

bool GuiWidget::HideTooltipOnClick(int state) {
  gui::counters::tooltips.Count();
  if (tooltip && hovered != 0 && (state == 1 || state == 2) && tooltip_timer >= TooltipDelay()) {
    HideTooltip();
    tooltip_timer = kTooltipDone;
  }
  return false;
}

bool GuiWidget::ClickTooltip(int, int, int state) { return HideTooltipOnClick(state); }

// A widget whose kind is out of range is neither deleted nor detached. After a delete the pointer
// is cleared, so a second call does nothing.
void GuiWidgetListNode::DestroyWidget() {
  gui::counters::widget_tree.Count();
  if (widget == nullptr || widget->kind < 0 || widget->kind > kGuiLastKind) return;
  delete widget;
  widget = nullptr;
}

}  // namespace vux::ui

namespace vux::gui {

void EmptyMethod(void*) {}
void EmptyDestructor(void*) {}
void EmptyCallFunction(void*) {}

}  // namespace vux::gui
