// The save panel's self-check drivers. The scan, write and delete drivers
// work in a fixture game directory ("tmp/save-slots-fixture" of the current
// directory, its absolute path fixed before anything changes directory) on
// a slot list of their own; the Game's slot list, the current directory and
// the real "savegames" are as before on every way out.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"
#include "base/os.h"
#include "game/context.h"
#include "gui/list_box.h"
#include "gui/manager.h"
#include "host/game.h"
#include "host/save_panel.h"
#include "savegame/save_slots.h"
#include "world/world.h"

namespace vux::ui {
namespace {

namespace fs = std::filesystem;
using save_slots::Slot;

// Registered at start-up in this order.
test::CallCounter g_scan("ui.save-game-scan-slots");
test::CallCounter g_write("ui.save-game-write");
// Takes the outcome of both DriveScan and DriveWrite.
test::CallCounter g_fixture("ui.save-slots-fixture");
test::CallCounter g_clear("ui.save-slots-clear-save-slots");
test::CallCounter g_delete_save("ui.save-slots-delete-selected-save");
test::CallCounter g_delete_load("ui.save-slots-delete-selected-load");
test::CallCounter g_fill_load("ui.save-slots-fill-load-list");
test::CallCounter g_fill_save("ui.save-slots-fill-save-list");
test::CallCounter g_info("ui.save-slots-update-load-info-box");
test::CallCounter g_request("ui.save-slots-request-load-selected-save");
test::CallCounter g_pending("ui.save-slots-load-pending-save");
test::CallCounter g_game_fill("ui.game-fill-save-slot-list");
test::CallCounter g_game_existing("ui.game-is-existing-save-slot-selected");
test::CallCounter g_game_image("ui.game-get-selected-save-image-id");
// Collects a second copy of the results of DriveLists and DriveDeletes, beside the counters of the
// single functions.
test::CallCounter g_lists("ui.save-slots-lists-checks");
test::CallCounter g_load("ui.save-slots-load-checks");
// This name and the next are the ones the list and delete drivers are attached to; those drivers
// record their results on the counters of the functions they exercise.
test::CallCounter g_drive_lists("ui.save-slots-drive-lists");
test::CallCounter g_drive_deletes("ui.save-slots-drive-deletes");

game::Game* RunningGame() { return game::GetContext().game; }

// The Game's slot state, put back when the driver ends.
class SlotListScope {
 public:
  // Moves the slots out instead of copying them and leaves the Game with an empty list, no pending
  // index and the filled flag down, so a driver starts from a known state.
  explicit SlotListScope(game::Game& game)
      : game_(game),
        slots_(std::exchange(game.save_slots, {})),
        pending_(std::exchange(game.pending_load_slot, -1)),
        filled_(std::exchange(game.load_list_filled, false)) {
    game.selected_slot_image = nullptr;
  }
  ~SlotListScope() {
    game_.save_slots = std::move(slots_);
    game_.pending_load_slot = pending_;
    game_.load_list_filled = filled_;
    // The pointer may refer to an element of the driver's own list, which has just been replaced.
    game_.selected_slot_image = nullptr;
  }
  SlotListScope(const SlotListScope&) = delete;
  SlotListScope& operator=(const SlotListScope&) = delete;

 private:
  game::Game& game_;
  std::vector<Slot> slots_;
  std::int32_t pending_;
  bool filled_;
};

// A game directory of its own: an empty "savegames", the real "packs" linked
// in (the writer reads the pack), made the current directory for the
// driver's run and removed afterwards by the path fixed at the start.
class FixtureDirectory {
 public:
  FixtureDirectory() {
    std::error_code error;
    const fs::path here = fs::current_path(error);
    // Leaves path_ empty, so the destructor removes nothing and ready() stays false.
    if (error) return;
    path_ = here / "tmp" / "save-slots-fixture";
    // Clears what an earlier run may have left behind, so that stray saves do not change the slot
    // counts.
    fs::remove_all(path_, error);
    fs::create_directories(path_ / "savegames", error);
    if (error) return;
    // A link and not a copy: remove_all deletes the link itself and does not follow it into the
    // real packs.
    if (fs::exists(here / "packs", error)) fs::create_directory_symlink(here / "packs", path_ / "packs", error);
    scope_.emplace(path_);
  }
  ~FixtureDirectory() {
    // Ends the directory change before the removal, so that the directory being deleted is no
    // longer the current one.
    scope_.reset();
    if (path_.empty()) return;
    std::error_code error;
    fs::remove_all(path_, error);
  }
  FixtureDirectory(const FixtureDirectory&) = delete;
  FixtureDirectory& operator=(const FixtureDirectory&) = delete;
  // False when the path, the directories or the change of directory failed; drivers fold this into
  // their result.
  bool ready() const { return scope_.has_value() && scope_->entered(); }

 private:
  fs::path path_;
  std::optional<os::CurrentDirectoryScope> scope_;
};

// The path is relative, so the file lands in the fixture only while a FixtureDirectory holds the
// current directory. A file that cannot be opened is skipped, and the missing slot then fails the
// driver's check.
void PutFixtureSave(const std::string& name, std::uint32_t index, const char* format = "vux.save", bool cut = false) {
  const std::string text = save_slots::FixtureSave(index, format, cut);
  std::FILE* file = std::fopen(("savegames/" + name).c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// Fixture saves numbered 0, 2, 4, ... (index = number / 2).
void PutFixtureSaves(int count) {
  for (int j = 0; j < count; ++j)
    PutFixtureSave("save" + std::to_string(2 * j) + ".vux.save", static_cast<std::uint32_t>(j));
}

// The day ties a slot to its file: save4 was written with index 2 and must show day 12. A slot
// read from the wrong file therefore fails even though the other values are the same for all
// fixtures.
bool IsFixtureSlot(const Slot& slot) {
  return slot.json && slot.scenario == 2 && slot.day == static_cast<std::int32_t>(slot.number / 2 + 10) &&
         slot.day_time == 12.5f && slot.cash == 4321.25f && slot.guests == 7 &&
         std::string(slot.title.data()) == "TEST_TITLE";
}

// ---- scan ---------------------------------------------------------------------

void DriveScan(int pass) {
  static constexpr int kSizes[] = {0, 1, 6, 16, 17, 33, 279};
  game::Game* game = RunningGame();
  if (game == nullptr) return;
  // The cast keeps the table index in range for a negative pass too; pass 8 gives entry 1, a
  // single save.
  const int size = kSizes[static_cast<unsigned>(pass) % 7];
  const SlotListScope slots(*game);
  const FixtureDirectory fixture;
  bool ok = fixture.ready();
  if (ok) {
    PutFixtureSaves(size);
    // This file and the next two must not be listed: one has another format name, one is cut short
    // and one has the wrong file name.
    PutFixtureSave("save1.vux.save", 0, "vux.sav");
    PutFixtureSave("save3.vux.save", 0, "vux.save", true);
    PutFixtureSave("save5.dat", 0);
    // Also reads as number 0 and must be listed beside save0, so a size of 6 is expected to give 7
    // slots.
    if (size > 0) PutFixtureSave("save000.vux.save", 0);
    // Raised by hand so that the check below can see the scan lower it.
    game->load_list_filled = true;
    save_panel::ScanSaveSlots();
    const std::size_t expected = size > 0 ? static_cast<std::size_t>(size) + 1 : 0;
    ok = game->save_slots.size() == expected && !game->load_list_filled &&
         std::all_of(game->save_slots.begin(), game->save_slots.end(), IsFixtureSlot);
  }
  g_fixture.Record(ok, "fixture size=" + std::to_string(size));
}

// ---- write --------------------------------------------------------------------

std::string ExpectedTitle(const game::Game& game, const world::World& world) {
  // Cuts the title at its first NUL or at 63 characters, whichever comes first; without a NUL,
  // find gives npos and min picks 63.
  if (!game.sandbox_mode) return world.texts.title.substr(0, std::min<std::size_t>(63, world.texts.title.find('\0')));
  char title[64];
  // The key counts from 1, so scenario 0 gives MAINSS_SANDBOX1_TITLE.
  std::snprintf(title, sizeof title, "MAINSS_SANDBOX%d_TITLE", game.selected_scenario + 1);
  return std::string(title).substr(0, 63);
}

// Floats are compared for exact equality, so a save that rounds cash or day time fails. A World
// without a player counts as having no cash.
bool MatchesWorld(const Slot& slot, const game::Game& game, const world::World& world) {
  const float cash = world.player != nullptr ? world.player->cash : 0.0f;
  return slot.day == world.game_day && slot.day_time == world.day_time && slot.guests == world.guests &&
         slot.cash == cash && slot.scenario == game.selected_scenario &&
         std::string(slot.title.data()) == ExpectedTitle(game, world);
}

void DriveWrite(int pass) {
  game::Game* game = RunningGame();
  const world::World* world = game::GetContext().world;
  if (game == nullptr || world == nullptr) return;
  GuiListBoxData* box = game->gui_manager.get() != nullptr ? game->gui_manager.get()->FindListBox("SaveListBox") : nullptr;
  if (box == nullptr) {
    log::Write("autotest: FAILED SaveSlots requires SaveListBox");
    return;
  }
  const SlotListScope slots(*game);
  const bool sandbox = game->sandbox_mode;
  // Odd passes write as a sandbox game and even ones as a campaign game, so both forms of
  // ExpectedTitle are used. SlotListScope does not cover the mode, so it is put back by hand at
  // the end.
  game->sandbox_mode = pass % 2 != 0;
  {
    const FixtureDirectory fixture;
    PutFixtureSaves(2);
    save_panel::ScanSaveSlots();
    save_panel::FillSaveList();
    // Modes 0 to 3 choose the new-slot row, the first saved slot, the last saved slot and no
    // selection at all. Since the sandbox flag follows the same pass, modes 1 and 3 run as sandbox
    // and 0 and 2 as campaign.
    const int mode = pass % 4;
    const int row = mode == 0 ? 0 : mode == 1 ? 1 : mode == 2 ? static_cast<int>(game->save_slots.size()) : -1;
    gui::listbox::ClearSelection(box);
    if (row >= 0) gui::listbox::SelectRow(box, static_cast<unsigned>(row), 1);
    // The fixture holds slots 0 and 2: a new save takes 1.
    const std::uint32_t number = row > 0 ? game->save_slots[static_cast<std::size_t>(row) - 1].number : 1;
    save_panel::WriteSave();
    // WriteSave does not touch the slot list, so this scan is what reads the new file back.
    save_panel::ScanSaveSlots();
    const auto written = std::find_if(game->save_slots.begin(), game->save_slots.end(),
                                      [number](const Slot& slot) { return slot.number == number; });
    const bool found = fixture.ready() && written != game->save_slots.end();
    const std::string reason = "written slot=" + std::to_string(number) +
                               (row >= 0 ? " selected" : " empty selection") +
                               (found ? " title=" + std::string(written->title.data()) : " missing");
    // found has to be tested first, because written may be the end iterator.
    g_fixture.Record(found && MatchesWorld(*written, *game, *world), reason);
    gui::listbox::ClearRows(box);
    gui::listbox::ClearSelection(box);
  }
  game->sandbox_mode = sandbox;
}

// ---- deletes ------------------------------------------------------------------

void DriveDeletes(int pass) {
  static constexpr int kSizes[] = {1, 17, 279};
  game::Game* game = RunningGame();
  if (game == nullptr || game->gui_manager.get() == nullptr) return;
  const bool save_list = pass % 2 == 0;
  const char* name = save_list ? "SaveListBox" : "LoadListBox";
  GuiListBoxData* box = game->gui_manager.get()->FindListBox(name);
  if (box == nullptr) {
    log::Write("autotest: FAILED SaveSlots requires %s", name);
    return;
  }
  const SlotListScope slots(*game);
  const FixtureDirectory fixture;
  PutFixtureSaves(kSizes[static_cast<unsigned>(pass) % 3]);
  save_panel::ScanSaveSlots();
  if (save_list) save_panel::FillSaveList();
  else save_panel::FillLoadList();
  const std::size_t before = game->save_slots.size();
  bool ok = fixture.ready() && before > 0;
  if (ok) {
    // A copy, because the delete rescans and replaces the vector this slot lives in.
    const Slot last = game->save_slots.back();
    // Row of the last slot: with 17 slots it is 17 in the save list, where row 0 is the new slot,
    // and 16 in the load list.
    const int row = static_cast<int>(before) - (save_list ? 0 : 1);
    gui::listbox::SelectRow(box, static_cast<unsigned>(row), 1);
    // Moved off 0 so that the check below can see SelectedRow reset it.
    box->selection_cursor = 1;
    if (save_list) save_panel::DeleteSelectedSave();
    else save_panel::DeleteSelectedLoad();
    std::error_code error;
    const bool gone = !fs::exists(os::ResolvePath(save_slots::SlotPath(last)), error);
    const bool shorter = game->save_slots.size() + 1 == before &&
                         std::none_of(game->save_slots.begin(), game->save_slots.end(),
                                      [&last](const Slot& slot) { return slot.number == last.number; });
    // Follows DeleteSelected, which clears the selection of the load list and leaves that of the
    // save list on the deleted row.
    const bool selection = save_list ? box->selection == std::vector<std::int32_t>{row} : box->selection.empty();
    ok = gone && shorter && selection && box->selection_cursor == 0;
  }
  (save_list ? g_delete_save : g_delete_load).Record(ok, "delete file and rescan");
  g_lists.Record(ok, "delete file and rescan");
  gui::listbox::ClearRows(box);
  gui::listbox::ClearSelection(box);
}

// ---- lists ----------------------------------------------------------------------

GuiListBoxData* RequiredBox(game::Game& game, const char* name) {
  GuiListBoxData* box = game.gui_manager.get() != nullptr ? game.gui_manager.get()->FindListBox(name) : nullptr;
  if (box == nullptr) log::Write("autotest: FAILED SaveSlots requires %s", name);
  return box;
}

void RecordList(test::CallCounter& counter, bool ok, const char* reason) {
  counter.Record(ok, reason);
  g_lists.Record(ok, reason);
}

// Slots with no files behind them. Times fall as the index rises, so with 17 slots the first has
// time 17 and the last 1. Numbers, days and guests equal the index.
std::vector<Slot> MadeUpSlots(int count) {
  std::vector<Slot> slots(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Slot& slot = slots[static_cast<std::size_t>(i)];
    slot.number = static_cast<std::uint32_t>(i);
    slot.saved_at = static_cast<std::uint32_t>(count - i);
    slot.scenario = i % 3;
    slot.day = i;
    slot.day_time = 12.5f;
    slot.cash = static_cast<float>(i);
    slot.guests = i;
    slot.json = true;
  }
  return slots;
}

// The old selection goes first, because SelectedRow takes the front entry.
void Select(GuiListBoxData& box, int row) {
  gui::listbox::ClearSelection(&box);
  gui::listbox::SelectRow(&box, static_cast<unsigned>(row), 1);
}

// Checks the list functions on made-up slots, without reading or writing files. The steps build on
// each other: the info box needs the rows and the flag that FillLoadList leaves behind.
void DriveLists(int pass) {
  static constexpr int kSizes[] = {0, 1, 17, 33, 279};
  game::Game* game = RunningGame();
  if (game == nullptr) return;
  GuiListBoxData* load = RequiredBox(*game, "LoadListBox");
  GuiListBoxData* save = RequiredBox(*game, "SaveListBox");
  GuiListBoxData* info = RequiredBox(*game, "LoadInfoBox");
  if (load == nullptr || save == nullptr || info == nullptr) return;
  const int n = kSizes[static_cast<unsigned>(pass) % 5];
  // FillList adds three cells per slot. For 17 slots the load list must have 17 rows and 51 cells,
  // and the save list 18 rows and 52 cells because its new-slot row has one cell.
  const auto cells = static_cast<std::size_t>(3 * n);
  const SlotListScope scope(*game);
  // RequestLoadSelected changes the next state, which SlotListScope does not keep, so it is saved
  // here and put back before the main menu can be entered.
  game::GameState* const next_state = game->next_state;
  game->save_slots = MadeUpSlots(n);

  save_panel::FillLoadList();
  RecordList(g_fill_load, load->row_count == n && load->cells.size() == cells, "slot rows");
  RecordList(g_fill_load, game->load_list_filled && !load->multi_select, "load flag");
  save_panel::FillSaveList();
  const bool save_rows = save->row_count == n + 1 && save->cells.size() == cells + 1;
  RecordList(g_fill_save, save_rows, "save rows");
  RecordList(g_game_fill, save_rows, "save rows");
  Select(*save, 0);
  const bool first = !save_panel::IsExistingSlotSelected();
  // With no slots this selects row 0 again, and the expected answer is then false.
  Select(*save, n);
  RecordList(g_game_existing, first && save_panel::IsExistingSlotSelected() == (n > 0), "existing row");

  if (n > 0) Select(*load, 0);
  save_panel::UpdateLoadInfoBox(game);
  // AddInfoRows writes five rows for a selected slot; an empty load list must leave the box empty.
  RecordList(g_info, info->row_count == (n > 0 ? 5 : 0) && !info->selectable, "info rows");
  RecordList(g_game_image, save_panel::SelectedImageId() == (n > 0 ? game->save_slots[0].scenario : -1),
             "image scenario");
  if (n > 0) {
    Select(*load, n - 1);
    save_panel::RequestLoadSelected();
    RecordList(g_request,
               game->pending_load_slot == n - 1 && game->next_state == game->states.states[game::kMainMenu],
               "pending index and state");
    game->pending_load_slot = -1;
    game->next_state = next_state;
  }
  // A row may still be selected here, so this shows that the lowered flag alone is enough to drop
  // the image.
  game->load_list_filled = false;
  save_panel::UpdateLoadInfoBox(game);
  RecordList(g_info, save_panel::SelectedImageId() == -1, "unfilled info reset");
  // Raised again so that ClearSaveSlots has a flag to lower.
  game->load_list_filled = true;
  save_panel::ClearSaveSlots();
  RecordList(g_clear, game->save_slots.empty() && !game->load_list_filled, "clear records");
  for (GuiListBoxData* box : {load, save, info}) {
    gui::listbox::ClearRows(box);
    gui::listbox::ClearSelection(box);
  }
}

// ---- a whole load -------------------------------------------------------------

// What a save and its load must keep of the running game.
struct Kept {
  std::int32_t scenario = 0, day = 0, guests = 0;
  bool sandbox = false;
  float day_time = 0.0f, cash = 0.0f;
  bool operator==(const Kept&) const = default;
};

// Gives nothing without a World, which DriveLoadChecks takes as a reason not to run.
std::optional<Kept> KeptOf(const game::Game& game) {
  const world::World* world = game::GetContext().world;
  if (world == nullptr) return std::nullopt;
  return Kept{game.selected_scenario, world->game_day, world->guests, game.sandbox_mode, world->day_time,
              world->player != nullptr ? world->player->cash : 0.0f};
}

// Saves the running game under a reserved number, loads it through LoadPendingSave and compares
// the values in Kept. It uses no FixtureDirectory, so the file is written among the game's own
// saves and has to be removed at the end.
void DriveLoadChecks(int) {
  constexpr int kNumber = 2140000000;
  constexpr const char* kReason = "world and state after full save load";
  game::Game* game = RunningGame();
  const std::optional<Kept> before = game != nullptr ? KeptOf(*game) : std::nullopt;
  if (!before.has_value()) return;
  // A file already under this number is left alone: the driver records a failure and stops before
  // writing or removing anything.
  if (save_slots::SlotFileExists(kNumber)) {
    g_load.Record(false, "reserved fixture path exists");
    return;
  }
  GuiListBoxData* save = RequiredBox(*game, "SaveListBox");
  if (save == nullptr) return;
  {
    const SlotListScope scope(*game);
    Slot slot;
    slot.number = kNumber;
    slot.json = true;
    // A list of just this slot makes row 1 stand for kNumber, so WriteSave overwrites that number
    // instead of choosing a free one.
    game->save_slots = {slot};
    save_panel::FillSaveList();
    Select(*save, 1);
    save_panel::WriteSave();
    gui::listbox::ClearRows(save);
    gui::listbox::ClearSelection(save);
  }
  // Runs after the scope has ended, so the load works on the Game's own list, as it does outside
  // the drivers.
  save_panel::ScanSaveSlots();
  const auto listed = std::find_if(game->save_slots.begin(), game->save_slots.end(),
                                   [](const Slot& slot) { return slot.number == kNumber; });
  bool ok = listed != game->save_slots.end();
  if (ok) {
    // The distance from the start of the list is the index LoadPendingSave expects. listed must
    // not be used after that call, which clears the list.
    game->pending_load_slot = static_cast<std::int32_t>(listed - game->save_slots.begin());
    save_panel::LoadPendingSave(game);
    game::GameState* in_world = game->states.states[game::kInWorld];
    // Checks that both phases ran within the one call: nothing is pending, the list is cleared,
    // the in-world state is current and next, and the rebuilt World has the values it had before
    // saving.
    ok = game->pending_load_slot == -1 && game->save_slots.empty() && !game->load_list_filled &&
         game->current_state == in_world && game->next_state == in_world && KeptOf(*game) == before;
  }
  std::error_code error;
  // Removed whether or not the load worked, since a file left here would stop the next run at its
  // first check.
  fs::remove(os::ResolvePath(save_slots::VuxSlotPath(kNumber)), error);
  g_load.Record(ok, kReason);
  g_pending.Record(ok, kReason);
}

}  // namespace

// Each name has to match that of a counter declared above, because the name is what ties a driver
// to it.
bool RegisterSaveSlotDrivers() {
  test::SetCallDriver("ui.save-slots-load-checks", DriveLoadChecks);
  test::SetCallDriver("ui.save-slots-drive-lists", DriveLists);
  test::SetCallDriver("ui.save-game-scan-slots", DriveScan);
  test::SetCallDriver("ui.save-game-write", DriveWrite);
  test::SetCallDriver("ui.save-slots-drive-deletes", DriveDeletes);
  return true;
}

}  // namespace vux::ui
