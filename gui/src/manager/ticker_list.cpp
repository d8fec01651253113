/*
 * Mirrors the world's feedback history into the ticker's list box and turns a pressed row button
 * into an object selection. SetVisible looks up the list box that suits the screen width and fills
 * it; while visible, Update rebuilds the rows and then polls their buttons. The two share rows_,
 * which Fill counts and Update uses as its bound. The list box pointer is held only between
 * showing and hiding.
 */
#include "gui/ticker_list.h"

#include <cstdio>
#include <string>

#include "game/context.h"
#include "gui/list_box.h"
#include "gui/manager.h"
#include "gui/services.h"
#include "objects/object.h"
#include "objects/object_queries.h"
#include "render/text_table.h"
#include "world/feedback.h"
#include "world/world.h"
#include "../counters.h"

namespace vux::ui {
namespace {

constexpr std::size_t kRowCapacity = 512;  // UTF-16 units with the terminator
constexpr std::uint32_t kRowColour = 0x2A0FB2;
// Object values for which Fill gives the row no button, since there is nothing to select.
constexpr unsigned kNoObject = static_cast<unsigned>(-1), kWorldObject = static_cast<unsigned>(-2);

// Widens each char by a plain cast, which is right for 7-bit text such as the clock.
void Append(std::u16string& out, const char* ascii) {
  for (; *ascii != 0; ++ascii) out.push_back(static_cast<char16_t>(*ascii));
}

// "<TICKER_DAY> <day>: <hh>:<mm> - <text>", at most 511 units.
std::u16string RowText(float hour, unsigned day, const char16_t* text) {
  const GuiManagerHost& host = GetGuiManagerHost();
  // Host functions that are not set count as zero, so the clock reads 00:00.
  const unsigned whole = host.whole_hour != nullptr ? host.whole_hour(hour) : 0;
  const int minutes = host.quarter_minutes != nullptr ? host.quarter_minutes(hour) : 0;
  std::u16string row;
  if (const char16_t* label = text_table::Lookup("TICKER_DAY")) row = label;
  char clock[48];
  // The day is shown counted from one: day 0 at 9 and 30 gives " 1: 09:30 - ". Even the widest
  // values take 38 characters, so the buffer cannot cut them.
  std::snprintf(clock, sizeof clock, " %u: %02u:%02d - ", day + 1, whole, minutes);
  Append(row, clock);
  if (text != nullptr) row += text;
  if (row.size() > kRowCapacity - 1) row.resize(kRowCapacity - 1);
  return row;
}

}  // namespace

void TickerList::SetVisible(bool visible) {
  gui::counters::records.Count();
  visible_ = visible;
  if (!visible) {
    list_ = nullptr;
    return;
  }
  list_ = manager_ != nullptr ? manager_->FindListBox(gui::ScreenWidth() < 800 ? "TickerListBox640"
                                                                                 : "TickerListBox800")
                              : nullptr;
  if (list_ != nullptr) list_->selectable = false;
  Fill();
}

void TickerList::Fill() {
  gui::counters::records.Count();
  // Reset before the early returns, so that Update polls no rows when nothing was filled in.
  rows_ = 0;
  if (list_ == nullptr) return;
  // Cleared before the world is checked: without a history the list ends up empty and shows no old
  // rows.
  gui::listbox::ClearRows(list_);
  const world::World* world = game::GetContext().world;
  if (world == nullptr || world->feedback == nullptr) return;
  const bool wide = gui::ScreenWidth() >= 800;
  feedback::Feedback history(world->feedback);
  float hour = 0.0f;
  unsigned day = 0, object = 0;
  for (const char16_t* text = history.BeginHistory(&hour, &day, &object); text != nullptr;
       text = history.NextHistory(&hour, &day, &object)) {
    const std::u16string row = RowText(hour, day, text);
    gui::listbox::AddText(list_, rows_, 5, wide ? 400 : 314, 0, 2, wide ? 0 : 3, kRowColour, row.c_str(), 1);
    if (object != kNoObject && object != kWorldObject) {
      // The object id travels as an int and is cast back to unsigned in Update.
      gui::listbox::SetRowButton(list_, rows_, wide ? 410 : 324, wide ? "UI3_bar_message_goto" : "UI2_bar_message_goto",
                                 static_cast<int>(object));
    }
    ++rows_;
  }
}

void TickerList::Update() {
  gui::counters::records.Count();
  if (!visible_) return;
  Fill();
  if (list_ == nullptr) return;
  for (std::int32_t row = 0; row < rows_; ++row) {
    int id = 0;
    if (!gui::listbox::PollRowButton(list_, row, &id)) continue;
    object::Manager* objects = game::GetContext().object_manager;
    if (object::Base* target =
            objects != nullptr ? object::object_manager::ObjectById(objects, static_cast<unsigned>(id)) : nullptr)
      target->OnSelect(1, 1);
    // One pressed button ends the update, even if its object can no longer be found.
    return;
  }
}

}  // namespace vux::ui

namespace vux::gui {
// The object comes from a plain new, so the caller takes it over.
ui::TickerList* TickerListConstruct(ui::GuiManager* manager) { return new ui::TickerList(manager); }
}  // namespace vux::gui
