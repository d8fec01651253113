/*
 * Keeps the Game's list of save slots and the list boxes that show it in step, and writes, deletes
 * and loads the selected slot. ScanSaveSlots reads the list from disk and one of the fill
 * functions then turns it into rows; later calls turn the selected row back into a slot, so a scan
 * has to be followed by a fill before rows are used again. Loading only notes an index at first,
 * which StageSlotLoad or LoadPendingSave later turns into a queued load. InstallLinks offers these
 * functions to the GUI.
 */
#include "host/save_panel.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "base/codepage.h"
#include "base/game_text.h"
#include "base/log.h"
#include "base/os.h"
#include "game/context.h"
#include "gui/actions.h"
#include "gui/list_box.h"
#include "gui/manager.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/old_saves.h"
#include "host/pending_load.h"
#include "host/save_load.h"
#include "host/world_test_state.h"
#include "render/renderer.h"
#include "render/text_table.h"
#include "savegame/save_slots.h"
#include "savegame/vux_load.h"
#include "savegame/vux_save.h"
#include "world/world.h"

namespace vux::ui::save_panel {
namespace {

using game::Game;
using game::GetContext;
using save_slots::Slot;
using Box = GuiListBoxData;

// Buffer size, in char16_t units, that PackText passes to Fill as its limit.
constexpr std::size_t kTextUnits = 128;

Game* CurrentGame() { return GetContext().game; }

Box* FindBox(Game& game, const char* name) {
  GuiManager* gui = game.gui_manager.get();
  return gui != nullptr ? gui->FindListBox(name) : nullptr;
}

// The first selected row after the cursor was reset; nothing when none.
std::optional<std::int32_t> SelectedRow(Box& box) {
  box.selection_cursor = 0;
  if (box.selection.empty()) return std::nullopt;
  return box.selection.front();
}

// A pack text filled with exactly the values given (the table decides how
// they show; a conversion of another kind stays as written).
std::u16string PackText(const char* key, std::initializer_list<game_text::Value> values) {
  char16_t out[kTextUnits];
  game_text::Fill(out, kTextUnits, text_table::Lookup(key), values.begin(), static_cast<int>(values.size()));
  return out;
}

// A title key without a text gives an empty string, so that no null pointer reaches the string
// constructor.
std::u16string TitleText(const Slot& slot) {
  const char16_t* text = text_table::Lookup(slot.title.data());
  return text != nullptr ? text : u"";
}

void AddCell(Box& box, int row, int x, int width, const std::u16string& text, bool new_row) {
  gui::listbox::AddText(&box, row, x, width, 15, 2, 0, 0, text.c_str(), new_row ? 1u : 0u);
}

// day + 1 without overflow for the largest day a header may hold.
int DisplayDay(std::int32_t day) { return day < INT32_MAX ? day + 1 : day; }

// Hour, minute, day of month, month 1 to 12 and year of the local time.
std::u16string TimeText(const char* key, std::uint32_t saved_at) {
  const std::time_t when = static_cast<std::time_t>(saved_at);
  std::tm local{};
  localtime_r(&when, &local);
  return PackText(key, {game_text::Value::Integer(local.tm_hour), game_text::Value::Integer(local.tm_min),
                        game_text::Value::Integer(local.tm_mday), game_text::Value::Integer(local.tm_mon + 1),
                        game_text::Value::Integer(local.tm_year + 1900)});
}

// Adds a row of three cells per slot: title, day with cash, and time of saving. With first_row 1
// the slot at index 0 lands in row 1, which leaves row 0 to the new-slot entry of FillSaveList.
void FillList(Game& game, Box& box, int first_row, bool clear) {
  if (clear) gui::listbox::ClearRows(&box);
  box.multi_select = false;
  game.selected_slot_image = nullptr;
  int row = first_row;
  for (const Slot& slot : game.save_slots) {
    AddCell(box, row, 0, 300, TitleText(slot), true);
    AddCell(box, row, 279, 106,
            PackText("LOADSAVE_INFO_CONTENTS", {game_text::Value::Integer(DisplayDay(slot.day)),
                                                game_text::Value::Real(slot.cash)}),
            false);
    AddCell(box, row, 390, 115, TimeText("LOADSAVE_TIME_CONTENTS", slot.saved_at), false);
    ++row;
  }
  // Row 0 is meant even when first_row is 1: the save list then opens on the new slot.
  if (!game.save_slots.empty()) gui::listbox::SelectRow(&box, 0, 1);
}

// The slot a list row names: load list rows 0.., save list rows 1.. (row 0
// is the new slot).
const Slot* SlotOfRow(const Game& game, std::int32_t row, bool save_list) {
  // Widened to 64 bits so that subtracting 1 cannot overflow. Row 3 of the save list gives index
  // 2, and its row 0 gives -1 and therefore null.
  const std::int64_t index = save_list ? std::int64_t{row} - 1 : row;
  if (index < 0 || index >= static_cast<std::int64_t>(game.save_slots.size())) return nullptr;
  return &game.save_slots[static_cast<std::size_t>(index)];
}

void DeleteSelected(Game& game, const char* list, bool save_list) {
  Box* box = FindBox(game, list);
  if (box == nullptr) return;
  const std::optional<std::int32_t> row = SelectedRow(*box);
  const Slot* slot = row.has_value() ? SlotOfRow(game, *row, save_list) : nullptr;
  if (slot == nullptr) return;
  // The load list loses its rows and selection at once, while the save list keeps both until it is
  // filled again.
  if (!save_list) {
    gui::listbox::ClearRows(box);
    gui::listbox::ClearSelection(box);
  }
  std::error_code ignored;
  // The path has to be built before the rescan, which replaces the vector that slot points into. A
  // failed removal is not reported; the rescan reads the directory as it then is.
  std::filesystem::remove(os::ResolvePath(save_slots::SlotPath(*slot)), ignored);
  ScanSaveSlots();
}

// Hour and quarter-hour minutes of a fractional hour; 0 for a value no
// clock shows.
std::pair<int, int> HourAndQuarter(float day_time) {
  // As a float the limit rounds to 2147483648, so a value below it still fits an int after floor.
  if (!std::isfinite(day_time) || day_time < 0.0f || day_time >= 2147483647.0f) return {0, 0};
  const float hour = std::floor(day_time);
  const float minutes = (day_time - hour) * 60.0f;
  // Rounds down to a quarter: 13.8 hours leave about 48 minutes, shown as 45, and 13.2 hours leave
  // about 12, shown as 0.
  const int quarter = minutes >= 45.0f ? 45 : minutes >= 30.0f ? 30 : minutes >= 15.0f ? 15 : 0;
  return {static_cast<int>(hour), quarter};
}

void AddInfoRows(Box& info, const Slot& slot) {
  const auto [hour, quarter] = HourAndQuarter(slot.day_time);
  const std::u16string rows[] = {
      TitleText(slot),
      PackText("LOADSAVE_DAYTIME_CONTENTS", {game_text::Value::Integer(DisplayDay(slot.day)),
                                             game_text::Value::Integer(hour), game_text::Value::Integer(quarter)}),
      PackText("LOADSAVE_CASH_CONTENTS", {game_text::Value::Real(slot.cash)}),
      TimeText("LOADSAVE_INFO_TIME_CONTENTS", slot.saved_at),
      PackText("LOADSAVE_GUESTS_CONTENTS", {game_text::Value::Integer(slot.guests)}),
  };
  int row = 0;
  for (const std::u16string& text : rows) AddCell(info, row++, 0, 350, text, true);
}

// Moves a slot's old file out of the way once its number has a new one. No old file is the normal
// case and ends quietly; a failed move is only logged, because the new save is already written.
void MoveOldSlotFile(int number) {
  const std::string old_file = os::ResolvePath(save_slots::SlotPath(Slot{static_cast<std::uint32_t>(number)}));
  std::error_code error;
  if (!std::filesystem::is_regular_file(old_file, error)) return;
  const std::filesystem::path save_directory = std::filesystem::path(old_file).parent_path();
  if (!launcher::MoveToLegacy(save_directory, old_file))
    log::Write("save slot %d: cannot move %s to legacy/", number, old_file.c_str());
}

// selected_slot_image points into save_slots, so both are reset together. The lowered flag keeps
// UpdateLoadInfoBox from matching old rows to a new list. pending_load_slot is left to the
// callers.
void ClearSlots(Game& game) {
  game.save_slots.clear();
  game.selected_slot_image = nullptr;
  game.load_list_filled = false;
}

}  // namespace

void ScanSaveSlots() {
  Game* game = CurrentGame();
  if (game == nullptr) return;
  ClearSlots(*game);
  game->save_slots = save_slots::ScanSlots("savegames");
}

void FillLoadList() {
  Game* game = CurrentGame();
  Box* box = game != nullptr ? FindBox(*game, "LoadListBox") : nullptr;
  if (box == nullptr) return;
  FillList(*game, *box, 0, true);
  game->load_list_filled = true;
}

void FillSaveList() {
  Game* game = CurrentGame();
  Box* box = game != nullptr ? FindBox(*game, "SaveListBox") : nullptr;
  if (box == nullptr) return;
  gui::listbox::ClearRows(box);
  AddCell(*box, 0, 0, 260, PackText("LOADSAVE_SAVESLOT_EMPTY", {}), true);
  // Needed when there are no slots, since FillList then selects nothing.
  gui::listbox::SelectRow(box, 0, 1);
  FillList(*game, *box, 1, false);
}

void ClearSaveSlots() {
  if (Game* game = CurrentGame()) ClearSlots(*game);
}

// Row 0 or no selection writes to a free number, and row r overwrites the number of the slot at
// index r - 1. The slot list in memory is not updated, so a scan has to follow before the new save
// shows.
void WriteSave() {
  Game* game = CurrentGame();
  Box* box = game != nullptr ? FindBox(*game, "SaveListBox") : nullptr;
  if (box == nullptr) return;
  const std::int32_t row = SelectedRow(*box).value_or(0);
  // A row equal to the slot count is valid, because saved slots start at row 1: two slots use rows
  // 1 and 2.
  if (row < 0 || static_cast<std::size_t>(row) > game->save_slots.size()) return;
  const int number = row > 0 ? static_cast<int>(game->save_slots[static_cast<std::size_t>(row) - 1].number)
                             : save_slots::FreeSlotNumber();
  const std::string path = os::ResolvePath(save_slots::VuxSlotPath(number));
  std::string error;
  if (!game::WriteVuxSave(path, static_cast<std::uint32_t>(std::time(nullptr)), error)) {
    log::Write("save slot %d: %s", number, error.c_str());
    return;
  }
  // Runs after the write succeeded, so a failed write leaves the old file where it was.
  MoveOldSlotFile(number);
}

bool IsExistingSlotSelected() {
  Game* game = CurrentGame();
  Box* box = game != nullptr ? FindBox(*game, "SaveListBox") : nullptr;
  if (box == nullptr) return false;
  const std::optional<std::int32_t> row = SelectedRow(*box);
  return row.has_value() && *row != 0;
}

std::int32_t SelectedImageId() {
  const Game* game = CurrentGame();
  return game != nullptr && game->selected_slot_image != nullptr ? game->selected_slot_image->scenario : -1;
}

void RequestLoadSelected() {
  Game* game = CurrentGame();
  Box* box = game != nullptr ? FindBox(*game, "LoadListBox") : nullptr;
  if (box == nullptr) return;
  const std::optional<std::int32_t> row = SelectedRow(*box);
  if (!row.has_value()) return;
  // Load list rows equal slot indices, so no shift is needed. Nothing is read from disk yet; the
  // index waits for the code that stages the load.
  game->pending_load_slot = *row;
  game->next_state = game->states.states[game::kMainMenu];
}

// Stages one slot without running the load. The index is dropped first, so a failure is not tried
// again; unlike LoadPendingSave it keeps the slot list and shows the error as a notice besides
// logging it.
bool StageSlotLoad(game::Game& game, std::int32_t index) {
  game.pending_load_slot = -1;
  if (index < 0 || static_cast<std::size_t>(index) >= game.save_slots.size()) return false;
  const std::string path = save_slots::SlotPath(game.save_slots[static_cast<std::size_t>(index)]);
  std::string error;
  if (game::QueueVuxSave(os::ResolvePath(path), error)) return true;
  const std::string line = "load " + path + ": " + error;
  log::Write("%s", line.c_str());
  if (ui::GuiManager* gui = game.gui_manager.get()) gui->ShowNotice(code_page::Utf8ToUtf16(line).c_str());
  return false;
}

// Turns a slot number into an index of a fresh scan: if the scan lists 5, 2 and 9, number 2 gives
// index 1. The index holds only until the list changes again.
bool RequestSlotLoad(std::int32_t number) {
  Game* game = CurrentGame();
  if (game == nullptr || number < 0) return false;
  ScanSaveSlots();
  for (std::size_t i = 0; i < game->save_slots.size(); ++i) {
    if (game->save_slots[i].number != static_cast<std::uint32_t>(number)) continue;
    game->pending_load_slot = static_cast<std::int32_t>(i);
    return true;
  }
  return false;
}

void DeleteSelectedSave() {
  if (Game* game = CurrentGame()) DeleteSelected(*game, "SaveListBox", true);
}

void DeleteSelectedLoad() {
  if (Game* game = CurrentGame()) DeleteSelected(*game, "LoadListBox", false);
}

void UpdateLoadInfoBox(game::Game* game) {
  if (game == nullptr) return;
  game->selected_slot_image = nullptr;
  if (!game->load_list_filled) return;
  Box* info = FindBox(*game, "LoadInfoBox");
  Box* list = FindBox(*game, "LoadListBox");
  if (info == nullptr || list == nullptr) return;
  info->selectable = false;
  gui::listbox::ClearRows(info);
  const std::optional<std::int32_t> row = SelectedRow(*list);
  const Slot* slot = row.has_value() ? SlotOfRow(*game, *row, false) : nullptr;
  if (slot == nullptr) return;
  // Borrowed from save_slots. It stays valid until the list is cleared or rescanned, and
  // ClearSlots sets it to null in both cases.
  game->selected_slot_image = slot;
  AddInfoRows(*info, *slot);
}

// Runs a load that is already staged, or else stages the pending slot and runs it at once. An
// index outside the list is dropped without a message.
void LoadPendingSave(game::Game* game) {
  if (game == nullptr) return;
  if (RunPendingLoad(*game)) return;  // a staged load waited: its phase two ran
  const std::int32_t index = game->pending_load_slot;
  if (index < 0 || static_cast<std::size_t>(index) >= game->save_slots.size()) {
    game->pending_load_slot = -1;
    return;
  }
  const std::string path = save_slots::SlotPath(game->save_slots[static_cast<std::size_t>(index)]);
  std::string error;
  const bool queued = game::QueueVuxSave(os::ResolvePath(path), error);
  // The slot list goes whether or not staging worked, which is why path was copied out of it
  // first.
  ClearSlots(*game);
  game->pending_load_slot = -1;
  if (!queued) {
    log::Write("load %s: %s", path.c_str(), error.c_str());
    return;
  }
  // Phase two in the same frame.
  if (HasPendingLoad()) LoadPendingSave(game);
}

void InstallLinks() {
  gui::GuiActionHost actions = gui::GetGuiActionHost();
  actions.scan_save_slots = ScanSaveSlots;
  actions.clear_save_slots = ClearSaveSlots;
  actions.fill_load_list = FillLoadList;
  actions.fill_save_list = FillSaveList;
  actions.request_load_selected = RequestLoadSelected;
  actions.existing_slot_selected = IsExistingSlotSelected;
  actions.write_save = WriteSave;
  actions.delete_selected_save = DeleteSelectedSave;
  actions.delete_selected_load = DeleteSelectedLoad;
  gui::SetGuiActionHost(actions);
  GuiManagerHost manager = GetGuiManagerHost();
  manager.scan_save_slots = ScanSaveSlots;
  manager.fill_load_list = FillLoadList;
  manager.fill_save_list = FillSaveList;
  manager.selected_save_image = SelectedImageId;
  SetGuiManagerHost(manager);
}

}  // namespace vux::ui::save_panel
