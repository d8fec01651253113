/*
 * Gives the test harness its view of the running game and its means to drive it.
 * InstallHarnessSteps fills one table of function pointers and hands it over with
 * test::SetGameLinks, then files two start-up steps. The game queries go through RunningGame at
 * the moment of the call and fall back to a neutral value without a game, so the links may be
 * installed early. Ticks and commands flow the other way: SessionAdapter forwards the command
 * loop's events to the harness's listener.
 */
#include "host/harness_steps.h"

#include <string>

#include "automation/game_links.h"
#include "automation/harness.h"
#include "automation/headless.h"
#include "game/context.h"
#include "host/bootstrap.h"
#include "host/command_loop.h"
#include "host/config.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/save_panel.h"
#include "host/settings_store.h"
#include "host/startup_tables.h"

namespace vux::host {
namespace {

game::Game* RunningGame() { return game::GetContext().game; }

// Finds the state by comparing addresses in the game's state table: a pointer equal to states[2]
// gives 2. A null state, an unlisted one or a missing game gives -1, so -1 must not be used as an
// index.
int StateIndex(const game::GameState* state) {
  const game::Game* running = RunningGame();
  if (running == nullptr || state == nullptr) return -1;
  for (int i = 0; i < game::kStateCount; ++i) {
    if (running->states.states[static_cast<std::size_t>(i)] == state) return i;
  }
  return -1;
}

int CurrentState() { return RunningGame() != nullptr ? StateIndex(RunningGame()->current_state) : -1; }
int NextState() { return RunningGame() != nullptr ? StateIndex(RunningGame()->next_state) : -1; }
// Without a game this gives -1, so that slot 0 is not reported by mistake.
int PendingLoadSlot() { return RunningGame() != nullptr ? RunningGame()->pending_load_slot : -1; }
bool GuiReloadPending() { return RunningGame() != nullptr && RunningGame()->video_options_request; }
bool Sandbox() { return RunningGame() != nullptr && RunningGame()->sandbox_mode; }
float FrameStep() { return RunningGame() != nullptr ? RunningGame()->clock.delta : 0.0f; }
// The pointer is borrowed: the game's own smart pointer keeps ownership, so it must not be deleted
// or kept past the game.
ui::GuiManager* GuiManager() { return RunningGame() != nullptr ? RunningGame()->gui_manager.get() : nullptr; }
// The settings store's values the "settings-*" probes read.
bool SettingsValues(test::SettingsValues& out) {
  // A false result leaves out untouched. The Exists test must come first, because Current is
  // dereferenced right after it.
  if (RunningGame() == nullptr || !game::settings_store::Exists()) return false;
  const game::Settings& s = *game::settings_store::Current();
  out.language = s.language;
  out.shown_language = s.language_in_use;
  out.music_volume = s.music_volume;
  out.effects_volume = s.effects_volume;
  // Packs four switches into one number, a bit each; with only nudge_scroll and light_effects on
  // the result is 1 + 4 = 5. Comparing with 0 first makes any non-zero setting count as one bit.
  out.video_flags = (s.nudge_scroll != 0 ? 1 : 0) + (s.sea_effects != 0 ? 2 : 0) + (s.light_effects != 0 ? 4 : 0) +
                    (s.keyline != 0 ? 8 : 0);
  return true;
}
const float* SpeedTable() { return game::GameSpeedTable(); }
// These three read the configuration and not the game, so they answer before a game exists, but
// config::Get() must already return an object.
bool Headless() { return config::Get()->headless; }
bool ScriptMode() { return config::Get()->script_mode; }
std::u16string RunPath() { return config::Get()->replay_path; }

// Rebuilds the time from previous_seconds instead of adding to seconds, so a second call in the
// same frame replaces the first: with 10 before, steps of 0.5 and then 0.25 end at 10.25, not
// 10.75.
void SetClockStep(game::GameClock* clock, float step) {
  clock->delta = step;
  clock->seconds = clock->previous_seconds + step;
}

void SetScenarioIndex(int index) {
  if (RunningGame() != nullptr) RunningGame()->selected_scenario = index;
}

void Submit(const command::Command& command) { game::SubmitCommand(command); }

// The harness's session seen as the command loop's listener.
class SessionAdapter final : public game::TickListener {
 public:
  // Borrowed, not owned. The callbacks use it unchecked, so it must be set before the adapter is
  // registered and must outlive the registration.
  test::SessionListener* target = nullptr;
  void OnSessionStart() override { target->OnSessionStart(); }
  void OnSessionEnd(std::uint32_t tick) override { target->OnSessionEnd(tick); }
  // The list is passed on by reference, so changes made by the session reach the caller's own
  // commands.
  void OnBeforeApply(std::uint32_t tick, std::vector<command::Command>& commands) override {
    target->OnBeforeApply(tick, commands);
  }
  void OnApplied(std::uint32_t tick, const command::Command& command, bool applied) override {
    target->OnApplied(tick, command, applied);
  }
};

// One static adapter serves every listener, so the address given to the command loop stays valid
// after this function returns, and a new listener replaces the old one. A null listener registers
// null, which keeps the loop from calling an adapter without a target.
void SetTickListener(test::SessionListener* listener) {
  static SessionAdapter adapter;
  adapter.target = listener;
  game::SetTickListener(listener != nullptr ? &adapter : nullptr);
}

test::LoopStats LoopStats() {
  const game::CommandLoopStats s = game::GetCommandLoopStats();
  // The values are matched by position, so this order must follow the fields of test::LoopStats.
  return {s.in_world, s.tick, s.applied, s.rejected, s.dropped, s.pending, s.last_applied};
}

bool AutotestStep(const std::u16string& game_directory) { return test::InitAutotest(game_directory); }
bool HeadlessStep(const std::u16string&) { return test::InitHeadless(); }

}  // namespace

void InstallHarnessSteps() {
  // The table is complete before it is handed over; a link added to GameLinks needs its assignment
  // above SetGameLinks.
  test::GameLinks links;
  links.headless = Headless;
  links.script_mode = ScriptMode;
  links.run_path = RunPath;
  links.game = RunningGame;
  links.current_state = CurrentState;
  links.next_state = NextState;
  links.pending_load_slot = PendingLoadSlot;
  links.gui_reload_pending = GuiReloadPending;
  links.sandbox = Sandbox;
  links.frame_step = FrameStep;
  links.gui_manager = GuiManager;
  links.settings = SettingsValues;
  links.speed_table = SpeedTable;
  links.set_clock_step = SetClockStep;
  links.update = game::game_api::Update;
  links.render = game::game_api::Render;
  links.set_next_state = game::game_api::SetNextState;
  links.request_slot_load = ui::save_panel::RequestSlotLoad;
  links.restart_clock = game::game_api::RestartClock;
  links.set_sandbox_mode = game::game_api::SetSandboxMode;
  links.set_scenario_index = SetScenarioIndex;
  links.submit_command = Submit;
  links.set_tick_listener = SetTickListener;
  links.loop_stats = LoopStats;
  links.reset_loop_totals = game::ResetCommandLoopTotals;
  links.scenario_outcome = game::GetScenarioOutcome;
  links.reset_scenario_outcome = game::ResetScenarioOutcome;
  test::SetGameLinks(links);
  SetInitStep("vux::test::InitAutotest", AutotestStep);
  SetInitStep("vux::test::InitHeadless", HeadlessStep);
}

}  // namespace vux::host
