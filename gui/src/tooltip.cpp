/*
 * Sizes, places and draws a small text box near the pointer. SetText looks up and measures the
 * text and fixes the box size, Show turns that size into a position, and Draw paints the panel and
 * then the text while shown is set. Show reads the size SetText left behind, so the text has to be
 * set first.
 */
#include "gui/tooltip.h"

#include <algorithm>

#include "gui/containers.h"
#include "gui/live_canvas.h"
#include "gui/services.h"
#include "render/font_text.h"
#include "render/text_table.h"

namespace vux::ui {
namespace {

constexpr std::uint32_t kLineWidth = 160;
constexpr std::uint32_t kSpacing = 5;
constexpr int kLineHeight = 12;
constexpr int kBelowPointer = 25;

}  // namespace

GuiTooltip::GuiTooltip(int text_slot)
    : slot(text_slot), panel(std::make_unique<GuiMainItem>(0, 0, 0, 0, kClosedBox)) {}

GuiTooltip::~GuiTooltip() = default;

void GuiTooltip::SetText(const char* key) {
  text = text_table::Lookup(key);
  const FontText* renderer = gui::TextRendererSlot(slot);
  const std::uint32_t width = renderer != nullptr ? font_text::MeasureWidth(*renderer, text) : 0;
  // A missing renderer measures as width 0 and takes this branch, which is why the code below can
  // dereference it. A width of 100 gives a panel of 110 by 21.
  if (width <= kLineWidth) {
    text_width = static_cast<std::int32_t>(width);
    text_height = 15;
    panel_width = text_width + 10;
    panel_height = 21;
    return;
  }
  const std::uint32_t widest = font_text::MeasureWrappedWidth(*renderer, text, kLineWidth, kSpacing);
  text_width = static_cast<std::int32_t>(widest) + 10;
  const auto lines = static_cast<std::int32_t>(font_text::CountLines(*renderer, text, widest + 10, kSpacing));
  // Lines as far apart as the wrapped draw puts them: at 12 pixels a line
  // the box was too low for the draw, which then put the text on one line
  // past the box's edge or left out its later lines.
  const std::int32_t step = std::max(kLineHeight, font_text::WrappedLineStep(*renderer));
  // Three lines with a step of 14 give a text height of 42 and a panel height of 48.
  text_height = lines * step;
  panel_width = text_width;
  panel_height = lines * step + 6;
}

void GuiTooltip::Show(int at_x, int at_y) {
  if (shown != 0) return;
  shown = 1;
  x = at_x;
  y = at_y + kBelowPointer;
  const auto screen_width = static_cast<unsigned>(gui::ScreenWidth());
  const auto screen_height = static_cast<unsigned>(gui::ScreenHeight());
  // On a screen 600 high, at_y 560 gives y 585; 585 + 21 passes 600, so y becomes 562.
  if (screen_height < static_cast<unsigned>(y + panel_height)) y = y - panel_height - 2;
  if (screen_width < static_cast<unsigned>(x + panel_width)) x = static_cast<int>(screen_width) - panel_width;
  panel->rect[0] = x;
  panel->rect[1] = y;
  panel->rect[2] = x + panel_width;
  panel->rect[3] = y + panel_height;
}

void GuiTooltip::Draw() {
  if (shown == 0) return;
  panel->Invalidate();
  panel->Draw();
  gui::LiveCanvas canvas;
  canvas.SetTextAlign(slot, 0);
  canvas.SetTextOutlined(slot, false);
  canvas.SetTextColor(slot, 0);
  canvas.SetTextRect(slot, x, y, text_width, text_height);
  canvas.DrawWrapped(slot, 5, 3, text);
}

}  // namespace vux::ui
