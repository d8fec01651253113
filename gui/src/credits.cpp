/*
 * Scrolls credit rows upwards and removes each one once its bottom edge passes the top of the
 * screen. Update moves the live rows first, then adds at most one new row from the credits table,
 * and CreditsDraw paints whatever is live. Spacing is counted in scrolled pixels, not seconds.
 * When a row of kind 1 leaves, finished is set and end_timer starts running down.
 */
#include "gui/credits.h"

#include <cstdio>

#include "gui/gui_content.h"
#include "gui/leaves.h"
#include "gui/services.h"

namespace vux::ui {
namespace {

constexpr double kPixelsPerSecond = 30.0;
constexpr float kEndSeconds = 5.0f;
constexpr int kLongSpacing = 30;
constexpr int kShortSpacing = 15;
constexpr unsigned kCreditStyle = 4;  // centred

}  // namespace

GuiCredits::GuiCredits() = default;
GuiCredits::~GuiCredits() = default;

void GuiCredits::Reset() {
  next_row = 0;
  row_timer = 0;
}

void GuiCredits::Update(float seconds) {
  // At least one pixel a frame: the integer part of 30 x seconds, plus one.
  const int step = gui::TruncToInt(kPixelsPerSecond * static_cast<double>(seconds) + 1.0);
  for (auto it = entries.begin(); it != entries.end();) {
    GuiText& text = *it->text;
    if (text.rect[3] < 0) {
      if (it->kind == 1) {
        finished = 1;
        end_timer = kEndSeconds;
      }
      // erase returns the following entry, so this path must skip the increment below.
      it = entries.erase(it);
      continue;
    }
    text.SetPosition(text.rect[0], text.rect[1] - step);
    ++it;
  }
  // With a step of 1 and a spacing of 15, the next row appears on the 16th update, when the timer
  // first drops below zero.
  row_timer -= step;
  const auto rows = gui::gui_content::Credits();
  if (row_timer < 0 && next_row < rows.size()) {
    const vux::gui_content::Credit& row = rows[next_row];
    char key[128];
    std::snprintf(key, sizeof key, "CREDIT_ENTRY_%d", row.line);
    auto text = std::make_unique<GuiText>(0, 610, 800, 625, key, row.font, static_cast<unsigned>(row.color),
                                          kCreditStyle);
    text->surface_text = 0;
    entries.push_back(Entry{std::move(text), row.kind});
    row_timer = row.long_spacing ? kLongSpacing : kShortSpacing;
    ++next_row;
  }
  if (finished != 0) end_timer -= seconds;
}

}  // namespace vux::ui

namespace vux::gui {

void CreditsDraw(ui::GuiCredits* credits) {
  if (credits == nullptr) return;
  for (const ui::GuiCredits::Entry& entry : credits->entries) entry.text->DrawOverlay();
}

}  // namespace vux::gui
