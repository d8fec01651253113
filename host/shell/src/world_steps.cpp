#include "host/world_steps.h"

#include <cstring>
#include <string>

#include "audio/sound.h"
#include "game/context.h"
#include "game/rand.h"
#include "gui/dialog.h"
#include "gui/manager.h"
#include "gui/services.h"
#include "host/bootstrap.h"
#include "host/command_loop.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/startup_tables.h"
#include "objects/world_links.h"
#include "platform/input.h"
#include "render/map_view.h"
#include "scripting/script_runtime.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/feedback.h"
#include "world/feedback_vocabulary.h"
#include "world/messages.h"
#include "world/placement.h"
#include "world/ferry.h"
#include "world/repair.h"
#include "world/world.h"
#include "world/world_links.h"
#include "world/world_params.h"
#include "world/world_script.h"

namespace vux::host {
namespace {

// What the world script reaches above the World; each is skipped while its
// service does not exist (no GUI, no sound, no map view).
world::WorldScriptServices ScriptServices() {
  world::WorldScriptServices s;
  s.note_script_dialog = game::NoteScriptDialog;
  // The script's dialog command: modal, with no object behind it ("ScenarioWon",
  // "ScenarioLost" and the scenario's own boxes).
  s.show_dialog_with_text = [](const char* dialog, const char* text) {
    game::Game* game = game::GetContext().game;
    ui::GuiManager* gui = game != nullptr ? game->gui_manager.get() : nullptr;
    if (gui != nullptr && dialog != nullptr) gui->ShowDialogWithText(dialog, text != nullptr ? text : "", nullptr, true);
  };
  s.sandbox = [] {
    const game::Game* game = game::GetContext().game;
    return game != nullptr && game->sandbox_mode;
  };
  s.invalidate_dialog = [](const char* name) {
    if (gui::Manager* manager = gui::CurrentManager()) manager->InvalidateDialog(name, true);
    // The progress panel beside the bar shows the objectives' ticks too, and
    // is drawn anew only when marked: without this it showed a met objective
    // only after the next new game or load.
    game::Game* game = game::GetContext().game;
    if (std::strcmp(name, "Objectives") != 0 || game == nullptr || game->gui_manager.get() == nullptr) return;
    game->gui_manager.get()->InvalidateProgress();
  };
  s.play_sound = [](const char* name) {
    if (audio::Sound* sound = game::GetContext().sound) sound->PlayScaled(name, 1.0f, 1, 0.0f);
  };
  s.scroll_to_world_point = [](float x, float y, float duration) {
    if (ui::MapView* view = game::GetContext().map_view) view->ScrollToWorldPoint(x, y, 0.0, duration);
  };
  s.breakdown_count = [](world::World& w) { return w.repair != nullptr ? w.repair->breakdowns : 0; };
  s.vandalism_count = [](world::World& w) { return w.repair != nullptr ? w.repair->vandalisms : 0; };
  return s;
}

// The World's clock runs on the game clock: its frame delta times the speed
// factor of the game's own table.
void FillShellClockLinks(world::HostLinks& links) {
  links.clock_seconds = [] {
    const game::Game* game = game::GetContext().game;
    return game != nullptr ? game->clock.seconds : 0.0f;
  };
  links.frame_delta = [] {
    const game::Game* game = game::GetContext().game;
    return game != nullptr ? game->clock.delta : 0.0f;
  };
  links.speed_table = []() -> const float* { return game::GameSpeedTable(); };
  // "UnlockNextScenario": the win is written to progress.json at once.
  links.scenario_completed = [] { game::game_api::CompleteCurrentScenario(); };
  // The hotkeys' pause and speed changes are player commands: they take
  // effect at the next command tick, in order with the GUI's.
  links.submit_paused = [](bool paused) { game::SubmitCommand(command::SetPaused{paused}); };
  links.submit_speed = [](int level) { game::SubmitCommand(command::SetGameSpeed{level}); };
  links.pause_box = [](bool show) {
    const game::Game* game = game::GetContext().game;
    ui::GuiManager* gui = game != nullptr ? game->gui_manager.get() : nullptr;
    if (gui == nullptr) return;
    if (show)
      gui->ShowPauseUnlessScenarioEnded();
    else
      gui->ClosePauseDialog();
  };
  links.key_pressed = [](int code) {
    const ui::Input* input = game::GetContext().input;
    return input != nullptr && ui::InputKeyPressed(*input, code);
  };
}

// The object scripts' messages and state changes go through the current
// message handler, their random numbers through the game's generator.
script::RuntimeServices ScriptRuntime() {
  script::RuntimeServices s;
  s.post = [](const messages::Message& message) { messages::message_facade::Post(messages::message_facade::Current(), message); };
  s.post_delayed = [](const messages::Message& message, float delay) {
    messages::message_facade::PostDelayed(messages::message_facade::Current(), message, delay);
  };
  s.rand = [] { return game::Rand(); };
  s.play_sound_3d = [](const char* name, const float position[3], unsigned char flag, int value) {
    if (audio::Sound* sound = game::GetContext().sound) sound->Play3D(name, position, flag, value);
  };
  s.world_paused = [] {
    const world::World* world = game::GetContext().world;
    return world != nullptr && world->paused;
  };
  s.clear_scratch = [] {
    std::memset(game::GetContext().object_script_scratch, 0, sizeof game::GetContext().object_script_scratch);
  };
  return s;
}

}  // namespace

void InstallWorldSteps() {
  object::LinkWorld();
  world::HostLinks links = world::GetHostLinks();
  world::FillWorldScriptLinks(links);
  construction::FillHostLinks(links);
  FillShellClockLinks(links);
  world::SetHostLinks(links);
  world::SetWorldScriptServices(ScriptServices());
  script::SetRuntimeServices(ScriptRuntime());
  SetInitStep("vux::cleaning::RegisterCleaningTestDriver",
              [](const std::u16string&) { return cleaning::RegisterCleaningTestDriver(); });
  SetInitStep("vux::world::RegisterWorldParamsDriver",
              [](const std::u16string&) { return world::RegisterWorldParamsDriver(); });
  SetInitStep("vux::world::ConfigureWorldQueryDrivers",
              [](const std::u16string&) { return world::ConfigureWorldQueryDrivers(); });
  SetInitStep("vux::feedback::LoadFeedbackVocabulary", feedback::LoadFeedbackVocabulary);
  SetInitStep("vux::ferry::RegisterFerryTestDriver",
              [](const std::u16string&) { return ferry::RegisterFerryTestDriver(); });
  SetInitStep("vux::feedback::RegisterFeedbackTestDriver",
              [](const std::u16string&) { return feedback::RegisterFeedbackTestDriver(); });
  SetInitStep("vux::world::RegisterWorldUpdateDriver",
              [](const std::u16string&) { return world::RegisterWorldUpdateDriver(); });
  SetInitStep("vux::world::RegisterWorldMessageDrivers",
              [](const std::u16string&) { return world::RegisterWorldMessageDrivers(); });
  SetInitStep("vux::world::RegisterWorldControlDrivers",
              [](const std::u16string&) { return world::RegisterWorldControlDrivers(); });
  SetInitStep("vux::repair::RegisterRepairTestDrivers",
              [](const std::u16string&) { return repair::RegisterRepairTestDrivers(); });
  SetInitStep("vux::world::RegisterWorldScriptDrivers",
              [](const std::u16string&) { return world::RegisterWorldScriptDrivers(); });
}

}  // namespace vux::host
