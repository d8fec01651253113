#pragma once
// The game's services as far as the engine has them: input, cursor, sound,
// music and the renderer's presentation act on the context's objects. The
// GUI manager, the save panel and the command loop are not part of the game
// yet: their calls do nothing (and, unlike the recording stand-in, keep no
// record, so a long session does not grow).
#include "host/game_services.h"

namespace vux::game {

class LiveGameServices : public GameServices {
 public:
  void GuiUpdate(float) override {}
  void GuiDrawSurfaces() override {}
  void GuiCompose() override {}
  void GuiLoadScript(const char*) override {}
  void GuiOpenVideoOptions() override {}
  void GuiSetModeNone() override {}
  void GuiOpenDialog(const char*) override {}
  void GuiCloseAllDialogs() override {}
  void LoadPendingSave(Game*) override {}
  void UpdateLoadInfoBox(Game*) override {}
  void RunCommandTick(Game*, bool) override {}
  void SubmitGameSpeed(int) override {}
  void MusicCommand(int) override {}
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
