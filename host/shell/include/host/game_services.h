#pragma once
// What the game API reaches of the parts that sit beside it in the shell and
// are built on their own: the GUI manager (update, surfaces, composing the
// frame, scripts, dialogs, list boxes), the save panel's three calls, the
// command loop, the music player, input, cursor, sound and the renderer's
// present. The game installs one object; until the real parts exist the
// recording stand-in answers and notes each call by name, in order.
#include <string>
#include <vector>

namespace vux::game {

class Game;

class GameServices {
 public:
  virtual ~GameServices() = default;

  // GUI manager.
  virtual void GuiUpdate(float delta) { Note("GuiUpdate"); (void)delta; }
  virtual void GuiDrawSurfaces() { Note("GuiDrawSurfaces"); }
  // The composition of the GUI onto surface 0 after the scene is presented.
  virtual void GuiCompose() { Note("GuiCompose"); }
  virtual void GuiLoadScript(const char* file) { Note(std::string("GuiLoadScript ") + (file ? file : "(none)")); }
  virtual void GuiOpenVideoOptions() { Note("GuiOpenVideoOptions"); }
  virtual void GuiSetModeNone() { Note("GuiSetModeNone"); }
  virtual void GuiOpenDialog(const char* name) { Note(std::string("GuiOpenDialog ") + name); }
  virtual void GuiCloseAllDialogs() { Note("GuiCloseAllDialogs"); }
  virtual bool GuiStaffSelected() { return false; }
  // Selected rows of a list box, and whether its first selected row is row 0.
  virtual int GuiSelectedRows(const char* list_box) { (void)list_box; return 0; }
  virtual bool GuiFirstSelectedRowIsZero(const char* list_box) { (void)list_box; return false; }
  // The layout file of a GUI script for the language in use.
  virtual const char* GuiScriptFile(const char* layout) { return layout; }

  // Save panel.
  virtual bool LoadPending(Game* game) { (void)game; return false; }
  // Phase one of the pending slot's load before a running state is left for
  // the main menu: true when staged (or nothing to stage), false when refused.
  virtual bool StagePendingSlot(Game* game) { (void)game; return true; }
  virtual void LoadPendingSave(Game* game) { Note("LoadPendingSave"); (void)game; }
  virtual void UpdateLoadInfoBox(Game* game) { Note("UpdateLoadInfoBox"); (void)game; }

  // Command loop.
  virtual void RunCommandTick(Game* game, bool switched) { Note(switched ? "RunCommandTick switched" : "RunCommandTick"); (void)game; }
  virtual void SubmitGameSpeed(int level) { Note("SubmitGameSpeed " + std::to_string(level)); }
  // The running world's speed level (0 to 2).
  virtual int WorldSpeedLevel() { return 0; }

  // Music player: mode 0 or 1, commands 8 and 9.
  virtual int MusicMode() { return 0; }
  virtual void MusicCommand(int command) { Note("MusicCommand " + std::to_string(command)); }

  // Input, cursor, sound, renderer.
  virtual void InputClearButtonState() { Note("InputClearButtonState"); }
  virtual void InputUpdate() { Note("InputUpdate"); }
  virtual bool LeftClick() { return false; }
  // The main-menu chord: codes 17 and 29 held, 63 went down this frame.
  virtual bool MenuChordPressed() { return false; }
  virtual void CursorUpdate() { Note("CursorUpdate"); }
  virtual void SoundUpdate(float delta) { Note("SoundUpdate"); (void)delta; }
  virtual int PlayLoop(const char* sample) { Note(std::string("PlayLoop ") + sample); return 0; }
  virtual void SetChannelVolume(int channel, float volume) { (void)channel; (void)volume; }
  virtual void StopAllChannels() { Note("StopAllChannels"); }
  virtual void PlayMusic(const char* track) { Note(std::string("PlayMusic ") + track); }
  virtual void CloseMusic() { Note("CloseMusic"); }
  virtual void SetViewportFull() { Note("SetViewportFull"); }
  virtual void Present(bool day_night) { Note(day_night ? "PresentDayNight" : "PresentWorld"); }
  // Hands the finished frame, GUI included, to the window.
  virtual void PresentFrame() { Note("PresentFrame"); }
  virtual void SetSeaEffects(bool on) { (void)on; }
  virtual void ChangeRendererResolution(int width, int height) { (void)width; (void)height; }

  // Credits: the rows, and the page's text widgets.
  virtual int CreditRowCount() { return 0; }
  virtual void* MakeCreditText(int row, int left, int top, int right, int bottom) {
    Note("TextConstruct " + std::to_string(row) + " " + std::to_string(left) + "," + std::to_string(top) + "," +
         std::to_string(right) + "," + std::to_string(bottom));
    return nullptr;
  }
  virtual void DestroyText(void* text) { (void)text; }
  virtual void DrawTexts(const std::vector<void*>& texts) { (void)texts; }

  // What the stand-in noted, oldest first.
  std::vector<std::string> calls;

 protected:
  void Note(std::string call) { calls.push_back(std::move(call)); }
};

// The services the game uses; the recording stand-in until one is installed.
GameServices& Services();
// Installs services (not owned; null restores the stand-in).
void SetServices(GameServices* services);
// The services of the running program: the GUI manager, input, cursor,
// sound, music and the renderer act on the context's objects; the parts the
// game does not have yet (save panel, command loop) do nothing and note
// nothing.
GameServices& LiveServices();
// Fills the GUI manager's host record with what the game has: the input's
// mouse, the resolution change, the settings store's dialog positions, the
// layout reload, the sound's samples, the world's pause and speed, sandbox
// mode. Modes, the save panel, the radar's map and the camera stay null.
void InstallGuiManagerHost();
// The GUI's actions, modes, ticker and music player linked to the running game.
void InstallGuiLinks();

}  // namespace vux::game
