/*
 * Gathers the calls a screen state makes into one struct without fields, whose methods pass each
 * call on at once to game_api, to the object behind Services() or to the game context. Because
 * nothing is held here, any instance serves as well as another, and a call reaches whatever game
 * and services are current at that moment. Credit texts travel as opaque pointers from
 * MakeCreditText through DrawTexts to DestroyText.
 */
#pragma once
// The environment the game's screen states run in: the running game's API,
// GUI, sound, input and clock.
#include <vector>

#include "base/call_counter.h"
#include "game/context.h"
#include "game/rand.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_services.h"

namespace vux::game {

// Shared by every LiveEnv, so the count runs on across instances.
extern test::CallCounter g_game_states_calls;

struct LiveEnv {
  using Text = void*;

  void CountCall() { g_game_states_calls.Count(); }
  // The game_api qualifier is needed here and in the like-named methods below: the bare name would
  // find this member and call itself without end.
  void SetNextState(int index) { game_api::SetNextState(index); }
  void ChangeResolution(int width, int height) { game_api::ChangeResolution(width, height); }
  void LoadGuiScript(const char* file) { Services().GuiLoadScript(file); }
  const char* GuiScriptFile(const char* layout) { return Services().GuiScriptFile(layout); }
  void SetGuiModeNone() { Services().GuiSetModeNone(); }
  void OpenDialog(const char* name) { Services().GuiOpenDialog(name); }
  void CloseAllDialogs() { Services().GuiCloseAllDialogs(); }
  bool ReturnToMainMenu() { return game_api::ReturnToMainMenu(); }
  void RequestReturnToMainMenu() { game_api::RequestReturnToMainMenu(); }
  void CancelReturnToMainMenu() { game_api::CancelReturnToMainMenu(); }
  void LoadScenarioProgress() { game_api::LoadScenarioProgress(); }
  // Gives 0 without a game, so whatever is advanced by this step stands still.
  float FrameStep() {
    Game* game = GetContext().game;
    return game == nullptr ? 0.0f : game->clock.delta;
  }
  bool LeftClick() { return Services().LeftClick(); }
  int Rand() { return game::Rand(); }
  int PlayLoop(const char* sample) { return Services().PlayLoop(sample); }
  void SetChannelVolume(int channel, float volume) { Services().SetChannelVolume(channel, volume); }
  void StopAllChannels() { Services().StopAllChannels(); }
  void PlayMusic(const char* track) { Services().PlayMusic(track); }
  void CloseMusic() { Services().CloseMusic(); }
  int CreditRowCount() { return Services().CreditRowCount(); }
  Text MakeCreditText(int row, int left, int top, int right, int bottom) {
    return Services().MakeCreditText(row, left, top, right, bottom);
  }
  void DestroyText(Text text) { Services().DestroyText(text); }
  void DrawTexts(const std::vector<Text>& texts) { Services().DrawTexts(texts); }
};

}  // namespace vux::game
