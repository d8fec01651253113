// The save and load panels on the demo resort, over a fixture "savegames"
// folder in the game's directory.
#include "host/save_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/os.h"
#include "demo_game_fixture.h"
#include "gui/leaves.h"
#include "gui/list_box.h"
#include "host/pending_load.h"
#include "savegame/save_slots.h"
#include "savegame/vux_load.h"
#include "savegame/vux_save.h"
#include "testsupport/log_capture.h"

namespace vux::game::testing {
namespace {

namespace fs = std::filesystem;
namespace panel = ui::save_panel;

// These tests call the panel functions directly, without clicks. Each test plants files in the
// folder that ScanSaveSlots reads, opens a panel, selects a row and lets one panel action run. It
// then checks the files on disk, the rescanned game_->save_slots and the list boxes.
class SavePanelTest : public DemoGameTest {
 protected:
  fs::path Saves() const { return dir_.path() / "savegames"; }
  void Put(const std::string& name, const std::string& text) const { testsupport::WriteFile(Saves() / name, text); }
  // The index picks the contents of the fixture save and has nothing to do with the slot number in
  // the name. It also decides the place in the list: contents 0 carry saved_at 4294967295 and come
  // first, while contents 1 and 2 carry 1 and 2.
  void PutFixture(const std::string& name, std::uint32_t index) const {
    Put(name, save_slots::FixtureSave(index, "vux.save"));
  }
  void ClearSaves() const { fs::remove_all(Saves()); }

  ui::GuiListBoxData& Box(const char* name) const {
    ui::GuiListBoxData* box = gui_->FindListBox(name);
    EXPECT_NE(box, nullptr) << name;
    return *box;
  }
  // The save panel opened as its button opens it: scan, show, fill.
  void OpenSavePanel() {
    panel::ScanSaveSlots();
    gui_->ShowDialog("SaveGameMenu", nullptr, false);
    panel::FillSaveList();
  }
  void OpenLoadPanel() {
    panel::ScanSaveSlots();
    gui_->ShowDialog("LoadGameMenu", nullptr, false);
    panel::FillLoadList();
  }
  // Row -1 leaves the list with nothing selected. The two lists count rows differently: the load
  // list shows save_slots[i] in row i, but the save list keeps row 0 for a new save, so
  // save_slots[i] is in row i + 1.
  void SelectRow(const char* list, int row) {
    ui::GuiListBoxData& box = Box(list);
    gui::listbox::ClearSelection(&box);
    if (row >= 0) gui::listbox::SelectRow(&box, static_cast<unsigned>(row), 1);
  }
  // Sorted because the slots are held newest first, an order most checks do not care about.
  // Duplicates are kept, so save01 and save1 give {1, 1}.
  std::vector<std::uint32_t> ListedNumbers() const {
    std::vector<std::uint32_t> numbers;
    for (const save_slots::Slot& slot : game_->save_slots) numbers.push_back(slot.number);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }
  // The texts of one list row's cells, left to right.
  std::vector<std::u16string> RowTexts(const char* list, int row) const {
    std::vector<std::u16string> texts;
    for (const ui::GuiListBoxCell& cell : gui_->FindListBox(list)->cells) {
      const auto* text = dynamic_cast<const ui::GuiTextData*>(cell.widget.get());
      // A text cell without a literal is kept as an empty string, so the cells after it keep their
      // index. Cells that hold no text widget are left out.
      if (cell.row == row && text != nullptr) texts.push_back(text->literal.value_or(u""));
    }
    return texts;
  }
  bool Exists(const std::string& name) const { return fs::exists(Saves() / name); }
};

// A name can be listed under a number without taking it, and take a number without being listed.
// "savefoo" is listed as 0, yet save0.vux.save is still free to write; save2.dat is not listed,
// yet it keeps number 2 taken, so beside 0, 1 and 3 the next save is 4.
TEST_F(SavePanelTest, ANewSaveTakesTheLowestNumberNoSlotFileHas) {
  EnterTheIsland();
  struct Case {
    const char* what;
    std::vector<std::string> files;  // fixture saves, or ".dat" files
    int row;                         // -1: nothing selected
    std::vector<std::uint32_t> listed;
    std::string written;
  };
  const Case cases[] = {
      {"gap at 2", {"save0.vux.save", "save1.vux.save", "save3.vux.save"}, 0, {0, 1, 3}, "save2.vux.save"},
      {"gap at 2, nothing selected", {"save0.vux.save", "save1.vux.save", "save3.vux.save"}, -1, {0, 1, 3},
       "save2.vux.save"},
      {"an old slot left unconverted", {"save0.vux.save", "save1.vux.save", "save3.vux.save", "save2.dat"}, 0,
       {0, 1, 3}, "save4.vux.save"},
      {"two names of one number", {"save01.vux.save", "save1.vux.save"}, 0, {1, 1}, "save0.vux.save"},
      {"a name without digits", {"savefoo.vux.save"}, 0, {0}, "save0.vux.save"},
      {"a number past int32", {"save99999999999.vux.save", "save0.vux.save"}, 0, {0}, "save1.vux.save"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The save written by the case before would otherwise take a number in this one.
    ClearSaves();
    std::uint32_t index = 0;
    for (const std::string& file : c.files) {
      if (file.ends_with(".dat")) Put(file, "old save");
      else PutFixture(file, index++);
    }
    OpenSavePanel();
    EXPECT_EQ(ListedNumbers(), c.listed);
    // One row more than there are slots: the new-slot row stands above them.
    EXPECT_EQ(Box("SaveListBox").row_count, static_cast<int>(c.listed.size()) + 1);
    SelectRow("SaveListBox", c.row);
    // The new-slot row and an empty selection both mean a new save, so WriteSave may not touch a
    // listed slot in any case here.
    EXPECT_FALSE(panel::IsExistingSlotSelected());
    panel::WriteSave();
    ASSERT_TRUE(Exists(c.written));
    for (const std::string& file : c.files) EXPECT_TRUE(Exists(file)) << file << " was overwritten or removed";
    panel::ScanSaveSlots();
    EXPECT_EQ(game_->save_slots.size(), c.listed.size() + 1);
  }
}

// Slot 2 has two files here, a current save and an old .dat of the same number. Overwriting the
// slot rewrites the first in place and moves the second, bytes unchanged, into "legacy".
TEST_F(SavePanelTest, OverwritingASlotMovesItsOldFileToLegacy) {
  EnterTheIsland();
  PutFixture("save0.vux.save", 1);
  PutFixture("save2.vux.save", 0);  // saved_at 4294967295: listed first
  Put("save2.dat", "old save");
  OpenSavePanel();
  ASSERT_EQ(game_->save_slots.front().number, 2u);
  // Row 1 is the first slot in the list, which the check above has shown to be number 2.
  SelectRow("SaveListBox", 1);
  EXPECT_TRUE(panel::IsExistingSlotSelected());
  panel::WriteSave();
  EXPECT_FALSE(Exists("save2.dat"));
  EXPECT_EQ(testsupport::ReadFile(Saves() / "legacy" / "save2.dat"), "old save");
  panel::ScanSaveSlots();
  ASSERT_EQ(ListedNumbers(), (std::vector<std::uint32_t>{0, 2}));
  // The overwritten slot now holds the running game, no longer the fixture.
  for (const save_slots::Slot& slot : game_->save_slots)
    if (slot.number == 2) {
      EXPECT_NE(std::string(slot.title.data()), "TEST_TITLE");
    }
  // The last row: slot 0 overwritten.
  OpenSavePanel();
  // With two slots the rows run from 0 to 2, so the slot count is itself the index of the last
  // row. The count is read after the panel was opened again, when the list is fresh.
  SelectRow("SaveListBox", static_cast<int>(game_->save_slots.size()));
  panel::WriteSave();
  panel::ScanSaveSlots();
  for (const save_slots::Slot& slot : game_->save_slots) EXPECT_NE(std::string(slot.title.data()), "TEST_TITLE");
}

TEST_F(SavePanelTest, AFailedWriteIsLoggedAndLeavesTheOldFile) {
  EnterTheIsland();
  PutFixture("save1.vux.save", 4);
  const std::string before = testsupport::ReadFile(Saves() / "save1.vux.save");
  OpenSavePanel();
  SelectRow("SaveListBox", 1);
  testsupport::LogCapture log;
  world::World* world = GetContext().world;
  // The pointer is taken away for the one call and put back before anything else runs. The bytes
  // are compared afterwards, so a write that fails must not have emptied or cut the old file
  // either.
  GetContext().world = nullptr;  // the writer has nothing to save
  panel::WriteSave();
  GetContext().world = world;
  EXPECT_TRUE(log.Holds("save slot 1: no world")) << (log.lines().empty() ? "" : log.lines().back());
  EXPECT_EQ(testsupport::ReadFile(Saves() / "save1.vux.save"), before);
}

TEST_F(SavePanelTest, TheListsShowSlotsAndTheInfoBoxTheSelectedOne) {
  EnterTheIsland();
  // Without "savegames": only the new-slot row.
  OpenSavePanel();
  EXPECT_TRUE(game_->save_slots.empty());
  EXPECT_EQ(Box("SaveListBox").row_count, 1);
  EXPECT_EQ(RowTexts("SaveListBox", 0), (std::vector<std::u16string>{u"<new saved game>"}));
  gui_->CloseDialogByName("SaveGameMenu");

  Put("save1.vux.save", save_slots::FixtureSave(1, "vux.save"));
  std::string quarter = save_slots::FixtureSave(0, "vux.save");
  // The clock is shown rounded down to a quarter of an hour: 13.74 is 13 hours and 44.4 minutes,
  // which gives 13:30. The 13.75 below is 45 minutes exactly and gives 13:45.
  quarter.replace(quarter.find("12.5"), 4, "13.74");
  Put("save5.vux.save", quarter);
  std::string three_quarters = save_slots::FixtureSave(2, "vux.save");
  // Exactly 45 minutes is the last quarter, not the one before it.
  three_quarters.replace(three_quarters.find("12.5"), 4, "13.75");
  Put("save7.vux.save", three_quarters);
  OpenLoadPanel();
  ASSERT_EQ(game_->save_slots.size(), 3u);
  EXPECT_TRUE(game_->load_list_filled);
  EXPECT_EQ(Box("LoadListBox").row_count, 3);
  // Newest first: 4294967295 (save5), 2 (save7), 1 (save1).
  EXPECT_EQ(game_->save_slots[0].number, 5u);
  EXPECT_EQ(game_->save_slots[1].number, 7u);
  EXPECT_EQ(panel::SelectedImageId(), -1);  // no frame has shown the info box yet
  const std::vector<std::u16string> row = RowTexts("LoadListBox", 0);
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0], u"");  // "TEST_TITLE" is no key of the demo's texts
  // The row shows whole dollars, while the info box below shows the same sum as $4321.25.
  EXPECT_EQ(row[1], u"Day 11  $4321");
  Frames(1);
  // No row was selected by the test: the info box starts with the newest slot.
  EXPECT_EQ(panel::SelectedImageId(), 2);
  EXPECT_EQ(RowTexts("LoadInfoBox", 1), (std::vector<std::u16string>{u"Day 11, 13:30"}));
  EXPECT_EQ(RowTexts("LoadInfoBox", 2), (std::vector<std::u16string>{u"Cash: $4321.25"}));
  EXPECT_EQ(RowTexts("LoadInfoBox", 4), (std::vector<std::u16string>{u"Guests: 7"}));
  SelectRow("LoadListBox", 1);
  // The info box follows the selection on the next frame, not at the moment the row is selected.
  Frames(1);
  EXPECT_EQ(RowTexts("LoadInfoBox", 1), (std::vector<std::u16string>{u"Day 13, 13:45"}));
  // Cleared: the info box is no longer updated and no picture is shown.
  panel::ClearSaveSlots();
  Frames(1);
  EXPECT_EQ(panel::SelectedImageId(), -1);
  EXPECT_FALSE(game_->load_list_filled);
}

TEST_F(SavePanelTest, DeletingRemovesTheSlotFileAndRescans) {
  EnterTheIsland();
  for (std::uint32_t n = 0; n < 3; ++n) PutFixture("save" + std::to_string(n) + ".vux.save", n);
  OpenLoadPanel();
  // By saved_at the order is save0, save2, save1, so the last of the three rows is save1.
  SelectRow("LoadListBox", 2);  // the oldest: save1 (saved_at 1)
  panel::DeleteSelectedLoad();
  EXPECT_FALSE(Exists("save1.vux.save"));
  EXPECT_EQ(ListedNumbers(), (std::vector<std::uint32_t>{0, 2}));
  EXPECT_TRUE(Box("LoadListBox").selection.empty());
  gui_->CloseDialogByName("LoadGameMenu");
  OpenSavePanel();
  SelectRow("SaveListBox", 0);  // the new-slot row names no slot
  panel::DeleteSelectedSave();
  EXPECT_EQ(ListedNumbers(), (std::vector<std::uint32_t>{0, 2}));
  SelectRow("SaveListBox", 1);
  panel::DeleteSelectedSave();
  EXPECT_EQ(ListedNumbers(), (std::vector<std::uint32_t>{2}));
  // Row 1 stays selected after its slot is gone and now stands for slot 2, which moved up. The
  // load list, in contrast, drops its selection after a delete.
  EXPECT_EQ(Box("SaveListBox").selection, (std::vector<std::int32_t>{1}));  // the save list keeps it
}

TEST_F(SavePanelTest, ABrokenSaveIsRefusedAndTheGameStaysInTheMainMenu) {
  game_api::SetNextState(kMainMenu);
  Frames(1);
  Put("save3.vux.save", save_slots::FixtureSave(0, "vux.save"));  // reads as a header, not as a game
  OpenLoadPanel();
  ASSERT_EQ(game_->save_slots.size(), 1u);
  panel::RequestLoadSelected();
  // This is the position in save_slots, not the number in the file name: save3 is the only slot,
  // so it is 0. The request only notes the slot; the load is tried on the next frame.
  EXPECT_EQ(game_->pending_load_slot, 0);
  EXPECT_TRUE(ui::LoadPendingFor(*game_));
  testsupport::LogCapture log;
  Frames(1);
  EXPECT_EQ(game_->pending_load_slot, -1);
  EXPECT_FALSE(ui::LoadPendingFor(*game_));
  // A refused load also empties the slot list, so the panel has to scan again before it can offer
  // a slot.
  EXPECT_TRUE(game_->save_slots.empty());
  EXPECT_TRUE(InState(kMainMenu));
  const bool logged = std::any_of(log.lines().begin(), log.lines().end(), [](const std::string& line) {
    return line.starts_with("load savegames\\save3.vux.save: ");
  });
  EXPECT_TRUE(logged);
  Frames(3);  // and the game goes on
  EXPECT_TRUE(InState(kMainMenu));
}

// From the running game a slot is read before the game is left: a broken
// one keeps the player in the same world, with the reason on the ticker.
TEST_F(SavePanelTest, ABrokenSlotLoadedFromTheGameKeepsTheGameAndSaysWhy) {
  EnterTheIsland();
  world::World* const world = GetContext().world;
  ASSERT_NE(world, nullptr);
  Put("save3.vux.save", save_slots::FixtureSave(0, "vux.save"));  // reads as a header, not as a game
  OpenLoadPanel();
  ASSERT_EQ(game_->save_slots.size(), 1u);
  panel::RequestLoadSelected();
  testsupport::LogCapture log;
  Frames(1);
  EXPECT_TRUE(InState(kInWorld));
  // No change of state is left waiting, so the following frames cannot leave the world after all.
  EXPECT_EQ(game_->next_state, game_->current_state);
  EXPECT_EQ(GetContext().world, world);
  EXPECT_EQ(game_->pending_load_slot, -1);
  EXPECT_FALSE(ui::LoadPendingFor(*game_));
  const auto line = std::find_if(log.lines().begin(), log.lines().end(), [](const std::string& logged) {
    return logged.starts_with("load savegames\\save3.vux.save: ");
  });
  ASSERT_NE(line, log.lines().end());
  ASSERT_NE(gui_->NoticeText(), nullptr);  // the message line shows it
  Frames(3);  // and the game goes on
  EXPECT_TRUE(InState(kInWorld));
  EXPECT_EQ(GetContext().world, world);
}

// Staging holds one load at a time: the second replaces the first, whose steps never run. The
// frame then installs, rebuilds the world and finishes, and later frames do not repeat it.
TEST_F(SavePanelTest, AStagedLoadRunsInstallRebuildAndFinishInOneFrame) {
  EnterTheIsland();
  const fs::path path = dir_.path() / "staged.vux.save";
  std::string error;
  ASSERT_TRUE(WriteVuxSave(path, 1790841600u, error)) << error;
  game_api::SetNextState(kMainMenu);
  Frames(1);
  // Two loads staged before the frame, their real steps noted as they run.
  std::vector<std::string> steps;
  for (const char* name : {"first", "second"}) {
    ASSERT_TRUE(QueueVuxSave(path, error)) << error;
    std::optional<ui::PendingLoad> load = ui::TakePendingLoad();
    ASSERT_TRUE(load.has_value());
    // The capture copies the real step before the wrapper takes its place, so the call inside
    // reaches the original and not itself. The notes go to `steps` by reference, which therefore
    // has to outlive the frame that runs the load.
    load->install = [&steps, name, install = load->install] {
      steps.push_back(std::string(name) + " install");
      install();
    };
    load->finish = [&steps, name, finish = load->finish] {
      // The note tells whether a world exists by now. "finish in world" proves that the rebuild
      // came before this step, since the game was sent to the main menu first.
      steps.push_back(std::string(name) + (GetContext().world != nullptr ? " finish in world" : " finish"));
      finish();
    };
    ui::QueueSaveLoad(std::move(*load));
  }
  Frames(1);
  EXPECT_EQ(steps, (std::vector<std::string>{"second install", "second finish in world"}));
  EXPECT_TRUE(InState(kInWorld));
  EXPECT_EQ(game_->next_state, game_->current_state);
  EXPECT_FALSE(game_->sandbox_mode);
  EXPECT_EQ(game_->selected_scenario, 0);
  EXPECT_FALSE(ui::HasPendingLoad());
  Frames(2);
  EXPECT_EQ(steps.size(), 2u);
}

}  // namespace
}  // namespace vux::game::testing
