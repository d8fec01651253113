/*
 * Implements a scroll bar, a slider and a stepped number field, each built from smaller widgets it
 * owns. In the scroll bar, top_row is the result that an owner reads, and the thumb is derived
 * from it except during a drag, when the row is derived from the thumb. The slider and the number
 * field hold no value of their own: Update reads it again from a hook or a named variable, and
 * input sends changes out through helper functions. Arrow clicks are noted as flags in MouseLeft
 * and acted on in Update, so a control needs both calls.
 */
#include "gui/value_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "control_common.h"
#include "gui/control_values.h"
#include "gui/services.h"
#include "objects/object.h"
#include "platform/services.h"

namespace vux::ui {
namespace {

using gui::controls::counter;

constexpr const char* kUpArrow = "UI3_scrollbar_up";
constexpr const char* kDownArrow = "UI3_scrollbar_down";


object::Base* CurrentProvider() {
  gui::Manager* manager = gui::CurrentManager();
  return manager != nullptr ? manager->VariableProvider() : nullptr;
}

// Variables arrive as text and are parsed into a number. Without a provider the result is 0, so
// controls can be updated while no manager is current.
float ParseVariable(object::Base* provider, const char* name) {
  if (provider == nullptr) return 0.0f;
  char16_t text[gui::kVariableTextUnits] = {};
  gui::ReadVariableText(provider, name, text);
  return static_cast<float>(host_text::ParseNumber(text, nullptr));
}

std::unique_ptr<GuiButton> Arrow(int left, int top, int right, int bottom, const char* sprite) {
  auto arrow = std::make_unique<GuiButton>(left, top, right, bottom, sprite, "None", "NONE", "NONE");
  arrow->auto_repeat = true;
  return arrow;
}

// Widens character by character, which suits the ASCII digits printed by the number field. The
// text must not be null.
std::u16string Widen(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

void MoveTop(GuiWidget& widget, int top) { widget.SetPosition(widget.rect[0], top); }

}  // namespace

// ---- GuiScrollBar ----

GuiScrollBarData::~GuiScrollBarData() = default;

GuiScrollBar::GuiScrollBar(int left, int top, int right, int bottom, unsigned first_row, unsigned rows,
                           unsigned page, unsigned bar_style)
    : GuiLeaf<GuiScrollBarData>(left, top, right, bottom) {
  counter.Count();
  top_row = first_row;
  // A page of at least one row keeps the thumb and paging arithmetic meaningful when the caller
  // passes 0.
  page_rows = std::max(1u, page);
  style = bar_style;
  kind = kGuiScrollBar;
  SpriteInstance* probe = gui::controls::Observe(kUpArrow);
  const int width = gui::controls::FrameWidth(probe);
  arrow_height = gui::controls::FrameHeight(probe);
  gui::controls::Release(probe);
  // Must be known before SetItemCount, which divides it among the rows. A bar 200 high with arrows
  // of 12 leaves 176.
  track_length = static_cast<float>((bottom - top) - 2 * arrow_height);
  // The thumb does not exist yet, so this call sets its height and limits top_row but moves
  // nothing; the thumb is then built with that height.
  if (rows != 0) gui::scrollbar_facade::SetItemCount(this, rows);
  up_arrow = Arrow(left, top, left + width, top + arrow_height, kUpArrow);
  down_arrow = Arrow(left, bottom - arrow_height, left + width, bottom, kDownArrow);
  thumb = std::make_unique<GuiMainItem>(left + 1, top, left + 13, top + thumb_height, kScrollThumb);
  PlaceThumb();
  track = std::make_unique<GuiMainItem>(left, top, right, bottom, kScrollTrack);
  SetVisible(1);
}

GuiScrollBar::~GuiScrollBar() {
  counter.Count();
  SetVisible(0);
}

// The comparison avoids unsigned wrap-around when the rows fit on one page; the answer is then 0.
std::uint32_t GuiScrollBar::MaxTopRow() const { return row_count > page_rows ? row_count - page_rows : 0u; }

void GuiScrollBar::PlaceThumb() {
  counter.Count();
  if (thumb == nullptr) return;
  int offset = 0;
  if (row_count != 0) {
    // The thumb's start is proportional to the top row. On a track of 176 with 40 rows and a page
    // of 10, a row is 4.4 pixels, so top row 30 gives offset 132 and the 44-pixel thumb ends at
    // the lower arrow. Pixels added to reach the minimum height are taken off first, or a thumb of
    // that size would run past the track.
    const float per_row = (track_length - static_cast<float>(thumb_extra)) / static_cast<float>(row_count);
    offset = gui::TruncToInt(std::max(0.0f, per_row * static_cast<float>(top_row)));
  }
  MoveTop(*thumb, offset + rect[1] + arrow_height);
}

void GuiScrollBar::ScrollBy(int rows) {
  counter.Count();
  // Signed 64-bit arithmetic lets row 0 minus 1 become -1 and be clamped to 0, where unsigned
  // arithmetic would jump to the end.
  const long long next = static_cast<long long>(top_row) + rows;
  top_row = static_cast<std::uint32_t>(std::clamp<long long>(next, 0, MaxTopRow()));
  PlaceThumb();
}

bool GuiScrollBar::MouseWheel(int, int, int delta) {
  counter.Count();
  // Just the sign of delta counts, so one event moves one row however large it is.
  if (delta > 0) ScrollBy(-1);
  else if (delta < 0) ScrollBy(1);
  return true;
}

// Offers the event to the arrows, then the thumb, then the track, and finally handles a running
// drag. Arrow clicks are merely recorded in the buttons; Update does the scrolling.
bool GuiScrollBar::MouseLeft(int x, int y, int mouse) {
  counter.Count();
  hovered = (rect[0] <= x && x <= rect[2] && rect[1] <= y && y <= rect[3]) ? 1 : 0;
  if (mouse != 2) dragging = false;
  bool consumed = up_arrow->MouseLeft(x, y, mouse);
  if (!consumed) consumed = down_arrow->MouseLeft(x, y, mouse);
  if (!consumed) {
    thumb->MouseLeft(x, y, mouse);
    if (thumb->held != 0) {
      dragging = true;
    } else if (thumb->clicked != 0) {
      thumb->clicked = 0;
      consumed = true;
    }
  }
  // Hovering over an arrow is enough to take the event, so the track underneath does not page as
  // well.
  const bool over_arrow = up_arrow->held != 0 || down_arrow->held != 0 || up_arrow->hovered != 0 ||
                          down_arrow->hovered != 0;
  if (over_arrow) consumed = true;
  if (!dragging && !consumed && !thumb->HitTest(x, y)) {
    track->MouseLeft(x, y, mouse);
    if (track->clicked != 0 || track->held != 0) {
      track->clicked = 0;
      // Paging steps page rows - 1 rows toward the pointer, clamped at the ends.
      const long long steps = static_cast<long long>(page_rows) - 1;
      const int direction = thumb->rect[1] < y ? 1 : -1;
      const long long next = static_cast<long long>(top_row) + direction * steps;
      top_row = static_cast<std::uint32_t>(std::clamp<long long>(next, 0, MaxTopRow()));
      PlaceThumb();
      consumed = true;
    }
  }
  if (dragging) {
    const auto pointer_dy = gui::GetControlHooks().pointer_dy;
    const int dy = pointer_dy != nullptr ? pointer_dy() : 0;
    const int height = thumb->rect[3] - thumb->rect[1];
    const int highest = up_arrow->rect[3];
    // The lower limit is raised to the upper one when the thumb is taller than the space between
    // the arrows, because clamp needs ordered limits.
    const int lowest = std::max(highest, down_arrow->rect[1] - height);
    const long long wanted = static_cast<long long>(thumb->rect[1]) + dy;
    MoveTop(*thumb, static_cast<int>(std::clamp<long long>(wanted, highest, lowest)));
    // No travel (a full thumb) leaves the first row.
    const float travel = track_length - static_cast<float>(thumb_height);
    const std::uint32_t max_row = MaxTopRow();
    long long row = 0;
    if (travel > 0.0f)
      row = gui::TruncToInt(static_cast<float>(thumb->rect[1] - highest) / travel * static_cast<float>(max_row));
    top_row = static_cast<std::uint32_t>(std::clamp<long long>(row, 0, max_row));
    consumed = true;
  }
  // A held button inside the bar counts as handled even if no part took it, which keeps it from
  // widgets behind.
  return consumed || (mouse == 2 && hovered != 0);
}

void GuiScrollBar::Update(float dt) {
  counter.Count();
  up_arrow->Update(dt);
  down_arrow->Update(dt);
  if (down_arrow->clicked != 0) {
    down_arrow->clicked = 0;
    ScrollBy(1);
  }
  if (up_arrow->clicked != 0) {
    up_arrow->clicked = 0;
    ScrollBy(-1);
  }
}

void GuiScrollBar::DrawOverlay() {
  counter.Count();
  // The order is the painting order: the track comes first so that it does not cover the arrows
  // and the thumb.
  GuiWidget* parts[] = {track.get(), up_arrow.get(), down_arrow.get(), thumb.get()};
  for (GuiWidget* part : parts) {
    part->Invalidate();
    part->Draw();
  }
}

void GuiScrollBar::SetVisible(unsigned v) {
  counter.Count();
  SetVisibleBase(v);
  // The thumb and the track are not told, so their own visible state does not follow the bar's.
  if (up_arrow) up_arrow->SetVisible(v);
  if (down_arrow) down_arrow->SetVisible(v);
}

void GuiScrollBar::Translate(int dx, int dy) {
  counter.Count();
  TranslateBase(dx, dy);
  GuiWidget* parts[] = {up_arrow.get(), down_arrow.get(), thumb.get(), track.get()};
  for (GuiWidget* part : parts) part->Translate(dx, dy);
}

// ---- GuiSlider ----

GuiSlider::GuiSlider(int left, int top, int right, int bottom, const char* name, float min_value, float max_value,
                     int knob_frame)
    : GuiLeaf<GuiSliderData>(left, top, right, bottom) {
  counter.Count();
  variable = name != nullptr ? name : "";
  minimum = min_value;
  maximum = max_value;
  track = std::make_unique<GuiMainItem>(left, top + 5, right, top + 8, kSliderTrack);
  // The knob starts in the middle as a placeholder; the first Update moves it to the real value.
  const int centre = left + (right - left) / 2;
  knob = std::make_unique<GuiImage>(centre - 5, top, centre + 2, top + 13, "UI3_slider_button");
  gui::GuiImageSetFrame(knob.get(), knob_frame);
  // The knob is 7 pixels wide, so its left edge can travel the width less 7 before its right edge
  // meets the end.
  travel = right - left - 7;
  kind = kGuiSlider;
}

void GuiSlider::Update(float) {
  counter.Count();
  const gui::ControlHooks& hooks = gui::GetControlHooks();
  struct Weather {
    const char* name;
    int channel;
  };
  static constexpr Weather kWeather[] = {
      {"WEATHER_RED", gui::kWeatherRed}, {"WEATHER_GREEN", gui::kWeatherGreen}, {"WEATHER_BLUE", gui::kWeatherBlue}};
  bool read = false;
  for (const Weather& w : kWeather) {
    if (variable != w.name) continue;
    // A missing hook reads as 0, which puts the knob at the left end.
    value = hooks.get_weather_override != nullptr ? hooks.get_weather_override(w.channel) : 0.0f;
    read = true;
  }
  if (read) {
  } else if (variable == "MUSIC_VOLUME") {
    value = hooks.get_music_volume != nullptr ? hooks.get_music_volume() : 0.0f;
  } else if (variable == "EFFECTS_VOLUME") {
    value = hooks.get_effects_volume != nullptr ? hooks.get_effects_volume() : 0.0f;
  } else {
    value = ParseVariable(CurrentProvider(), variable.c_str());
  }
  // The value is used as a fraction of the travel: with a width of 107 the travel is 100, and 0.25
  // puts the knob 25 pixels in. Since this runs at each update, the knob shows the stored value
  // even after a drag.
  knob->SetPosition(rect[0] + gui::TruncToInt(static_cast<double>(value) * travel), knob->rect[1]);
}

bool GuiSlider::MouseLeft(int x, int y, int mouse) {
  counter.Count();
  hovered = (rect[0] <= x && x <= rect[2] && rect[1] <= y && y <= rect[3]) ? 1 : 0;
  TrackTooltip(x, y, mouse);
  knob->MouseLeft(x, y, mouse);
  if (mouse == 3) return false;
  // Leaving the rectangle ends the drag, and coming back with the button still down does not
  // resume it; that takes a new event with state 1.
  if (hovered == 0 || mouse == 0) {
    dragging = false;
    return false;
  }
  if (mouse == 1) dragging = true;
  if (!dragging) return false;
  // The knob's left edge follows the pointer. The inner max keeps the limits in order for a slider
  // narrower than the knob.
  const int knob_left = std::clamp(x, rect[0], std::max(rect[0], rect[2] - 7));
  knob->SetPosition(knob_left, knob->rect[1]);
  // The same scale as in Update, reversed: 50 pixels in on a travel of 100 gives 0.5. No travel
  // gives 0 instead of a division by zero.
  float fraction = travel > 0 ? static_cast<float>(knob_left - rect[0]) / static_cast<float>(travel) : 0.0f;
  fraction = std::clamp(fraction, 0.0f, 1.0f);
  gui::ApplySliderValue(this, fraction);
  return true;
}

void GuiSlider::DrawOverlay() {
  counter.Count();
  track->Invalidate();
  track->Draw();
  knob->Invalidate();
  knob->Draw();
}

void GuiSlider::SetOrigin(int x, int y) {
  counter.Count();
  SetOriginBase(x, y);
  knob->SetOrigin(x, y);
  track->SetOrigin(x, y);
}

void GuiSlider::Translate(int dx, int dy) {
  counter.Count();
  TranslateBase(dx, dy);
  knob->Translate(dx, dy);
  track->Translate(dx, dy);
}

// ---- GuiNumberAdjust ----

GuiNumberAdjust::GuiNumberAdjust(int left, int top, int right, int bottom, int adjust_mode, int slot,
                                 const char* name, std::uint8_t wraps, std::uint8_t tooltips)
    : GuiLeaf<GuiNumberAdjustData>(left, top, right, bottom) {
  counter.Count();
  mode = adjust_mode;
  text_slot = slot;
  wrap = wraps != 0;
  variable = name != nullptr ? name : "";
  kind = kGuiNumberAdjust;
  left_field = std::make_unique<GuiImage>(left, top, right, bottom, "UI3_field_n_left");
  int x = left + 33;
  // Mode 1 adds a second field for the hundredths and moves the arrows right to make room. In
  // other modes right_field stays null, hence the checks on it throughout.
  if (mode == 1) {
    right_field = std::make_unique<GuiImage>(left + 33, top, left + 50, bottom, "UI3_field_n_right");
    x = left + 57;
  }
  decrement = Arrow(x, top, x + 8, bottom, "UI3_dec_flat");
  increment = Arrow(x + 10, top, x + 18, bottom, "UI3_inc_flat");
  if (tooltips != 0) {
    decrement->SetTooltip("NUMWIDGET_TIPTEXT_DEC");
    increment->SetTooltip("NUMWIDGET_TIPTEXT_INC");
  }
  gui::GuiImageSetFrame(left_field.get(), 1);
  if (right_field) gui::GuiImageSetFrame(right_field.get(), 0);
}

void GuiNumberAdjust::Update(float dt) {
  counter.Count();
  increment->Update(dt);
  decrement->Update(dt);
  // A provider set on the control takes precedence over the current manager's. The value is read
  // before the steps so that they start from the present number.
  value = ParseVariable(provider != nullptr ? provider : CurrentProvider(), variable.c_str());
  if (increment->clicked != 0) gui::StepNumberAdjust(this, increment.get(), 1);
  if (decrement->clicked != 0) gui::StepNumberAdjust(this, decrement.get(), -1);
}

bool GuiNumberAdjust::MouseLeft(int x, int y, int mouse) {
  counter.Count();
  // Keeps selected_part and the frames together, so exactly one field looks chosen.
  const auto select = [&](int part) {
    selected_part = part;
    gui::GuiImageSetFrame(left_field.get(), part == 0 ? 1 : 0);
    if (right_field) gui::GuiImageSetFrame(right_field.get(), part == 1 ? 1 : 0);
  };
  bool chose = false;
  // The left field is built over the control's whole rectangle and may lie under the right one, so
  // the right field is asked first and a click on it is not passed on.
  if (right_field) {
    right_field->MouseLeft(x, y, mouse);
    if (right_field->clicked != 0) {
      right_field->clicked = 0;
      select(1);
      chose = true;
    }
  }
  if (!chose) {
    left_field->MouseLeft(x, y, mouse);
    if (left_field->clicked != 0) {
      left_field->clicked = 0;
      select(0);
    }
  }
  if (increment->MouseLeft(x, y, mouse)) return true;
  return decrement->MouseLeft(x, y, mouse);
}

void GuiNumberAdjust::Draw() {
  counter.Count();
  left_field->Draw();
  if (right_field) right_field->Draw();
  increment->Draw();
  decrement->Draw();
}

void GuiNumberAdjust::DrawOverlay() {
  counter.Count();
  left_field->DrawOverlay();
  if (right_field) right_field->DrawOverlay();
  increment->DrawOverlay();
  decrement->DrawOverlay();
  // The number is split into two drawn parts: 3.25 gives 3 here and 25 below. Truncation goes
  // toward zero.
  const double whole = std::trunc(static_cast<double>(value));
  char digits[32];
  std::snprintf(digits, sizeof digits, "%d", gui::TruncToInt(whole));
  const int lx = left_field->rect[0];
  const int ly = left_field->rect[1];
  gui::controls::DrawSlotText(text_slot, 1, selected_part == 0 ? 0xFFFFFFFFu : 0u, lx, ly, 23, 13, 0, 0,
                              Widen(digits).c_str());
  if (!right_field) return;
  gui::controls::DrawSlotText(text_slot, 1, 0u, lx + 9, ly + 2, 23, 13, 0, 0, u".");
  double hundredths = (static_cast<double>(value) - whole) * 100.0;
  // An infinite value minus itself is not a number, so the second field shows 00 in that case.
  if (!std::isfinite(hundredths)) hundredths = 0.0;
  // Two digits with a leading zero make 12.05 read as 05 after the point, not 5.
  std::snprintf(digits, sizeof digits, "%02.0f", hundredths);
  gui::controls::DrawSlotText(text_slot, 1, selected_part == 1 ? 0xFFFFFFFFu : 0u, right_field->rect[0],
                              right_field->rect[1], 15, 13, 0, 0, Widen(digits).c_str());
}

void GuiNumberAdjust::SetVisible(unsigned v) {
  counter.Count();
  SetVisibleBase(v);
  left_field->SetVisible(v);
  if (right_field) right_field->SetVisible(v);
  increment->SetVisible(v);
  decrement->SetVisible(v);
}

void GuiNumberAdjust::SetOrigin(int x, int y) {
  counter.Count();
  SetOriginBase(x, y);
  left_field->SetOrigin(x, y);
  if (right_field) right_field->SetOrigin(x, y);
  increment->SetOrigin(x, y);
  decrement->SetOrigin(x, y);
}

void GuiNumberAdjust::Translate(int dx, int dy) {
  counter.Count();
  TranslateBase(dx, dy);
  left_field->Translate(dx, dy);
  if (right_field) right_field->Translate(dx, dy);
  increment->Translate(dx, dy);
  decrement->Translate(dx, dy);
}

void GuiNumberAdjust::Invalidate() {
  counter.Count();
  left_field->Invalidate();
  if (right_field) right_field->Invalidate();
  increment->Invalidate();
  decrement->Invalidate();
}

void GuiNumberAdjust::SetTooltip(const char* text) {
  counter.Count();
  // The arrows are left out because they have their own tooltips from the constructor, if those
  // were asked for.
  left_field->SetTooltip(text);
  if (right_field) right_field->SetTooltip(text);
}

}  // namespace vux::ui

namespace vux::gui {
namespace {
constexpr int kMinThumbHeight = 6;
}  // namespace

namespace scrollbar_facade {

void Construct(ui::GuiScrollBar* at, int left, int top, int right, int bottom, unsigned top_row, unsigned row_count,
               unsigned page_rows, unsigned style) {
  controls::counter.Count();
  new (at) ui::GuiScrollBar(left, top, right, bottom, top_row, row_count, page_rows, style);
}

void SetItemCount(ui::GuiScrollBar* bar, unsigned count) {
  controls::counter.Count();
  // An unchanged count returns early, which spares a list box the work each time it adds a cell
  // that counts no new row.
  if (bar == nullptr || count == bar->row_count) return;
  bar->row_count = count;
  bar->thumb_extra = 0;
  bar->thumb_height = 0;
  if (count != 0) {
    // The thumb covers the same share of the track as the page does of the rows: 176 / 40 * 10 =
    // 44.
    const float height = bar->track_length / static_cast<float>(count) * static_cast<float>(bar->page_rows);
    bar->thumb_height = TruncToInt(height);
  }
  if (bar->thumb_height < kMinThumbHeight) {
    // The added pixels are remembered for PlaceThumb. With 1000 rows the computed height is 1, so
    // 5 are added to reach 6.
    bar->thumb_extra = kMinThumbHeight - bar->thumb_height;
    bar->thumb_height = kMinThumbHeight;
  }
  // Uses the new count, so a shrinking list pulls the top row back to its last full page.
  bar->top_row = std::min(bar->top_row, bar->MaxTopRow());
  if (bar->thumb == nullptr) return;
  container::MainItemSetHeight(bar->thumb.get(), bar->thumb_height);
  bar->PlaceThumb();
}

void SetTopRow(ui::GuiScrollBar* bar, unsigned row) {
  controls::counter.Count();
  if (bar == nullptr) return;
  bar->top_row = std::min(row, bar->MaxTopRow());
  bar->PlaceThumb();
}

}  // namespace scrollbar_facade

namespace slider_facade {
void Construct(ui::GuiSlider* at, int left, int top, int right, int bottom, const char* variable, float minimum,
               float maximum, int knob_frame) {
  controls::counter.Count();
  new (at) ui::GuiSlider(left, top, right, bottom, variable, minimum, maximum, knob_frame);
}
}  // namespace slider_facade

namespace number_adjust_facade {
void Construct(ui::GuiNumberAdjust* at, int left, int top, int right, int bottom, int mode, int text_slot,
               const char* variable, std::uint8_t wrap, std::uint8_t tooltips) {
  controls::counter.Count();
  new (at) ui::GuiNumberAdjust(left, top, right, bottom, mode, text_slot, variable, wrap, tooltips);
}
}  // namespace number_adjust_facade

}  // namespace vux::gui
