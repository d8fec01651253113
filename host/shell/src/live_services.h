#pragma once
// The game's services as far as the engine has them: the GUI manager, input,
// cursor, sound, music and the renderer's presentation act on the context's
// objects; speed changes go through the command loop; the save panel's calls
// reach its operations. Unlike the recording stand-in nothing is noted, so a
// long session does not grow.
#include "host/game_services.h"

namespace vux::game {

class LiveGameServices : public GameServices {
 public:
  // The running game's GUI manager; nothing without one.
  void GuiUpdate(float delta) override;
  void GuiDrawSurfaces() override;
  void GuiCompose() override;
  void GuiLoadScript(const char* file) override;
  void GuiOpenVideoOptions() override;
  void GuiSetModeNone() override;
  void GuiOpenDialog(const char* name) override;
  void GuiCloseAllDialogs() override;
  int GuiSelectedRows(const char* list_box) override;
  bool GuiFirstSelectedRowIsZero(const char* list_box) override;
  // The layout's file in the language the texts use.
  const char* GuiScriptFile(const char* layout) override;

  // The save panel's pending load and info box.
  bool LoadPending(Game* game) override;
  bool StagePendingSlot(Game* game) override;
  void LoadPendingSave(Game* game) override;
  void UpdateLoadInfoBox(Game* game) override;
  void RunCommandTick(Game* game, bool switched) override;
  void SubmitGameSpeed(int level) override;  // a "set-game-speed" command
  int WorldSpeedLevel() override;            // the running World's, 0 without one
  void MusicCommand(int command) override;  // the GUI manager's music player
  void* MakeCreditText(int, int, int, int, int) override { return nullptr; }

  void InputClearButtonState() override;
  void InputUpdate() override;
  bool LeftClick() override;
  bool MenuChordPressed() override;
  void CursorUpdate() override;
  void SoundUpdate(float delta) override;
  int PlayLoop(const char* sample) override;
  void SetChannelVolume(int channel, float volume) override;
  void StopAllChannels() override;
  void PlayMusic(const char* track) override;
  void CloseMusic() override;
  void SetViewportFull() override;
  void Present(bool day_night) override;
  void PresentFrame() override;
  void ChangeRendererResolution(int width, int height) override;
};

}  // namespace vux::game
