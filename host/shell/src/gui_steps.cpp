/*
 * Connects the GUI to the game and adds the GUI's work to the program's start-up. InstallGuiSteps
 * hands over callbacks through gui::SetShell and the text-table sources, then files small adapter
 * functions with SetInitStep under the names of the functions they call. The callbacks look up the
 * game context on each call, so they can be installed before a game exists. No adapter runs here:
 * only its address is passed on.
 */
#include "host/gui_steps.h"

#include <string>

#include "audio/sound.h"
#include "game/context.h"
#include "gui/gui_content.h"
#include "gui/gui_layouts.h"
#include "gui/actions.h"
#include "gui/drivers.h"
#include "gui/gui_script.h"
#include "gui/services.h"
#include "host/bootstrap.h"
#include "host/game.h"
#include "host/own_credits.h"
#include "host/resolutions.h"
#include "host/save_panel.h"
#include "host/startup_tables.h"
#include "render/text_table.h"

namespace vux::host {
namespace {

// Looks the game up afresh on every call; without one the GUI sees a frame of zero length, so
// nothing timed by it moves on.
float FrameSeconds() {
  const game::Game* running = game::GetContext().game;
  return running != nullptr ? running->clock.delta : 0.0f;
}

// GUI clicks play on the game's sound once it exists; before that, silence.
void PlaySample(const char* name, int flags, float fade_in) {
  // The cast keeps only the low eight bits of flags: 257 would reach Play as 1.
  if (audio::Sound* sound = game::GetContext().sound) sound->Play(name, static_cast<unsigned char>(flags), fade_in);
}

// The start-up goes on without GUI content: its accessors report the error
// when a screen needs it.
bool LoadGuiContent(const std::u16string& game_directory) { return gui::gui_content::Load(game_directory); }
// Likewise the layouts: FileFor and ReadScript report a failed load.
bool LoadGuiLayouts(const std::u16string& game_directory) { return gui::gui_layouts::Load(game_directory); }
// These adapters take the game directory only to fit the signature that SetInitStep expects. Each
// passes the registration's result on as the step's own result.
bool GuiActionDrivers(const std::u16string&) { return gui::RegisterGuiActionDrivers(); }
bool GuiControls(const std::u16string&) { return gui::RegisterGuiControls(); }
bool GuiLists(const std::u16string&) { return gui::RegisterGuiLists(); }
bool GuiDialogDrivers(const std::u16string&) { return gui::RegisterGuiDialogDrivers(); }
bool GuiSortDrivers(const std::u16string&) { return gui::RegisterGuiSortDrivers(); }
bool GuiTables(const std::u16string&) { return gui::RegisterGuiTables(); }
bool PlaceModeDrivers(const std::u16string&) { return gui::RegisterPlaceModeDrivers(); }
bool ToolModeDrivers(const std::u16string&) { return gui::RegisterToolModeDrivers(); }
bool SaveSlotDrivers(const std::u16string&) { return ui::RegisterSaveSlotDrivers(); }

}  // namespace

// Fills the shell and the text sources as local tables and hands each over once its fields are
// set.
void InstallGuiSteps() {
  gui::Shell shell;
  shell.frame_seconds = FrameSeconds;
  shell.main_item_sprite_names = game::GuiMainItemSpriteNames;
  shell.merge_own_credits = own_credits::Merge;
  shell.play_sample = PlaySample;
  gui::SetShell(shell);
  // A resolution list's keys show their "<w>x<h>" texts without text-table entries.
  ui::text_table::Sources texts;
  texts.resolution_text = ui::ResolutionText;
  ui::text_table::SetSources(texts);
  gui_script::SetTableFactory(gui_script::GameTableFactory());
  gui::InstallGuiActions();
  // The text is the key for the step, so it must match the name the start-up table uses, not the
  // adapter's name.
  SetInitStep("vux::gui::gui_content::Load", LoadGuiContent);
  SetInitStep("vux::gui::gui_layouts::Load", LoadGuiLayouts);
  SetInitStep("vux::gui::RegisterGuiActionDrivers", GuiActionDrivers);
  SetInitStep("vux::gui::RegisterGuiControls", GuiControls);
  SetInitStep("vux::gui::RegisterGuiLists", GuiLists);
  SetInitStep("vux::gui::RegisterGuiDialogDrivers", GuiDialogDrivers);
  SetInitStep("vux::gui::RegisterGuiSortDrivers", GuiSortDrivers);
  SetInitStep("vux::gui::RegisterGuiTables", GuiTables);
  SetInitStep("vux::gui::RegisterPlaceModeDrivers", PlaceModeDrivers);
  SetInitStep("vux::gui::RegisterToolModeDrivers", ToolModeDrivers);
  SetInitStep("vux::ui::RegisterSaveSlotDrivers", SaveSlotDrivers);
}

}  // namespace vux::host
