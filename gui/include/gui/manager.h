#pragma once
// The GUI manager: the one owner of what the player sees of the GUI. It
// loads a screen's layout script into widgets, dialog definitions and fonts,
// keeps the open dialogs in a ring (bottom to top) each on its own renderer
// surface, routes the mouse to dialogs, bar and the map's mode, scrolls the
// message line and draws its surfaces. Main thread only.
//
// What lives above the GUI (the game's resolution change, the settings
// store's dialog positions, the GUI reload request, the save panel, mode
// objects, the mouse) comes through GuiManagerHost, filled by the shell;
// every pointer may stay null (then that step does nothing).
//
// Ring entries: state 0 opening (not drawn yet), 1 open, 2 closing (freed,
// with its surface, by the next UpdateDialogs). Searches by name, id or
// provider go from the top down and take the first match.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/services.h"
#include "gui/tooltip.h"

namespace vux::audio {
class MusicPlayer;
struct MusicPlayerHost;
}  // namespace vux::audio

namespace vux::ui {

class GuiWidget;
class GuiDialog;
class GuiText;
class GuiMainItem;
class GuiImage;
class GuiButton;
struct SpriteInstance;
struct BitmapFont;
struct FontText;
struct Renderer;
class GuiListBoxData;
class TickerList;
class GuiCredits;

// Mode ids.
enum GuiModeId : std::int32_t {
  kModePaint = 0,
  kModeScenery = 1,
  kModeCamera = 2,
  kModeNoObject = 3,
  kModeDefault = 4,
  kModeBuilding = 5,
  kModeNone = 6,
  kModePavement = 7,
  kModeGrass = 8,
  kModeSendStaff = 9,
  kModeDozer = 10,
};

// An interaction mode of the map, owned by the manager while in force.
class GuiMode {
 public:
  virtual ~GuiMode() = default;
  virtual void Enter() {}
  virtual void Exit() {}
  virtual void Update(float) {}
  virtual void DrawWorld() {}
  virtual void DrawScreen() {}
  virtual bool OnMouseWheel(int, int, int) { return false; }
  virtual void OnMouse(int, int, int, int) {}
};

struct MouseState {
  int x = -300, y = -300;  // (-300, -300) outside the window
  int wheel = 0;
  int left = 0, right = 0;  // 0 up, 1 pressed this frame, 2 held
};

// What the radar draws, one entry per object: the host walks the object
// manager's lists (buildings, other objects, guests).
struct RadarObject {
  enum Kind : std::int32_t { kBuilding = 0, kOther = 1, kGuest = 2 };
  std::int32_t kind = kOther;
  std::int32_t type = 0;                               // other objects: 7..12 staff, 13 sharks, the rest not drawn
  double x = 0.0, y = 0.0;                             // world position
  std::int32_t size_x = 0, size_y = 0, direction = 0;  // buildings: the definition's size
};

// The map quantities the radar works with.
struct RadarMap {
  std::int32_t width = 0, height = 0;  // map size in pixels
  std::int32_t camera_x = 0, camera_y = 0;
};

struct GuiManagerHost {
  // A mode object for ids 0..10 but 3 (null: none).
  GuiMode* (*make_mode)(int id) = nullptr;
  void (*read_mouse)(MouseState& mouse) = nullptr;
  void (*change_resolution)(int width, int height) = nullptr;
  void (*store_dialog_position)(int x, int y, int dialog_id) = nullptr;
  bool (*find_dialog_position)(int dialog_id, int& x, int& y) = nullptr;
  void (*clear_dialog_positions)() = nullptr;
  // The game reloads the current state's layout at its next render.
  void (*request_gui_reload)() = nullptr;
  // Whether a World exists (the menus have none).
  bool (*world_exists)() = nullptr;
  // The save panel: rescan the slots, fill the load or save list.
  void (*scan_save_slots)() = nullptr;
  void (*fill_load_list)() = nullptr;
  void (*fill_save_list)() = nullptr;
  // The load panel's selected slot's scenario (-1 none: no picture).
  std::int32_t (*selected_save_image)() = nullptr;
  // The world object told that its dialog closed.
  void (*reduce_selection_to_hover)(void* provider) = nullptr;
  void (*play_sample)(const char* name, int flags, float scale) = nullptr;
  // The World's paused state and speed factor for the message line.
  bool (*world_paused)() = nullptr;
  float (*world_speed)() = nullptr;
  // The radar: the map, the objects to draw, moving the camera.
  bool (*radar_map)(RadarMap& map) = nullptr;
  void (*radar_objects)(std::vector<RadarObject>& objects) = nullptr;
  void (*set_camera)(int x, int y) = nullptr;
  // The game runs in sandbox mode (no progress panel).
  bool (*sandbox)() = nullptr;
  // The scenario screen: the game record's current scenario and the
  // campaign progress of a scenario.
  std::int32_t (*current_scenario)() = nullptr;
  bool (*scenario_completed)(std::int32_t index) = nullptr;
  bool (*scenario_always_available)(std::int32_t index) = nullptr;
  // The game clock's whole hour and quarter minutes of a game time (the
  // ticker's rows; null gives 0).
  unsigned (*whole_hour)(float time) = nullptr;
  int (*quarter_minutes)(float time) = nullptr;
  // What the music player the manager owns reaches (null: nothing kept,
  // nothing scanned).
  const audio::MusicPlayerHost* music = nullptr;
};
void SetGuiManagerHost(const GuiManagerHost& host);
const GuiManagerHost& GetGuiManagerHost();

struct GuiManagerDialogEntry {
  GuiDialog* dialog = nullptr;
  std::int32_t surface = -1;
  std::int32_t state = 0;
  void* provider = nullptr;
};

class GuiManager : public gui::Manager {
 public:
  static constexpr int kFontSlots = 10;
  static constexpr int kContextSlots = 13;

  // Construct: surfaces for the bar and cursor on the context renderer (if
  // any), current mode Default and requested None, context slot 4 = -1.
  GuiManager();
  // Destruct: the ring emptied, every owned widget, font and mode freed.
  ~GuiManager() override;
  GuiManager(const GuiManager&) = delete;
  GuiManager& operator=(const GuiManager&) = delete;

  void Update(float seconds);
  void DrawSurfaces();
  // Replaces the whole GUI by the layout file's script; null: an empty GUI.
  // Unknown files and script errors end the game.
  void LoadScript(const char* file);
  // As LoadScript with the script text itself (tests, fuzzing, benchmarks).
  void LoadScriptText(const char* text, unsigned length);

  // The parser's configuration; the manager owns what it is given.
  void SetRoot(GuiWidget* root);
  void SetFont(int slot, BitmapFont* font);
  void SetTextRenderer(int slot, FontText* renderer);
  void InitTextRenderer(FontText& text, const BitmapFont* font) const;
  void SetTickerBounds(int left, int top, int right, int bottom);

  // Context values 0..12; other indices do nothing.
  void SetContext(int index, int value);
  int Context(int index) const;

  void RequestResolution(int width, int height);
  void OpenVideoOptions();

  // Dialogs.
  bool ShowDialog(const char* name, void* provider, bool modal);
  bool ShowDialogWithText(const char* name, const char* text, void* provider, bool modal);
  bool ShowMessageBox(const char* name, const char* text, void* provider, bool modal);
  bool CloseDialogByName(const char* name);
  bool CloseDialogById(int number);
  bool CloseDialogByProvider(void* provider);
  void CloseAllDialogs();
  void CloseFirstDialog();
  bool ToggleDialog(const char* name, void* provider, bool modal);
  bool ShowPauseUnlessScenarioEnded();
  void ClosePauseDialog();
  void ToggleLoadGameMenu();
  void ToggleSaveGameMenu();
  void ToggleInGameOptions();
  // Opens or closes "MP3Panel" and tells the music player whether it shows.
  void ToggleMusicPanel();
  void ToggleBuildPanel();
  void ToggleSceneryPanel();
  bool IsDialogOpen(const char* name) const;
  int GetDialogCount() const;
  bool IsBlockingDialogOpen() const;
  int GetDialogMinimized(const char* name) const;
  void SetDialogMinimized(const char* name, int minimized);
  void AnimateDialog(const char* name, int kind, float seconds, int argument);
  void SelectDialogTab(const char* name, int tab);
  void RefreshAllDialogs();
  GuiListBoxData* FindListBox(const char* name) const;
  void UpdateDialogs(float seconds);
  const std::vector<GuiManagerDialogEntry>& Ring() const { return ring_; }  // bottom first

  // Every loaded button bound to `action` (its left-click action).
  void DisableActionButtons(const char* action);
  void ResetActionButtons(const char* action);
  void FlashActionButtons(const char* action, bool on);
  void BlinkActionButtons(const char* action, bool on);
  void SetActionButtonGraphic(const char* action, const char* graphic);
  // Staff classes 7..12: icon buttons shown with staff present, browser
  // buttons otherwise; both disabled when the class's building is not in
  // the scenario. Other classes do nothing.
  void UpdateStaffButtons(unsigned char staff_class, bool staff_present);
  // "FerryPanel" buttons: a ship with a ship stop built, else a coach.
  void UpdateFerryButtonGraphic();
  // Selects one member of the class (the last flagged by its script, else
  // the one after *index, wrapping) and centres the camera on it; its id,
  // 0 when the class has none.
  std::int32_t SelectStaff(int staff_class, unsigned* index);

  // Message line.
  void ShowMessage(const char16_t* text, int repeats);
  void ShowMessageKey(const char* key, int repeats);
  bool CanShowMessage() const { return !message_shown_; }
  void UpdateTickerAnimation(float seconds);
  void DropMessage();
  const GuiText* MessageText() const { return message_text_.get(); }
  GuiText* MessageText() { return message_text_.get(); }
  const std::int32_t* MessageBounds() const { return message_bounds_; }
  int MessageRepeats() const { return message_repeats_; }
  // A refusal the player should read at once. It stands at the line's right
  // end for a few seconds over whatever scrolls there, and leaves the game's own
  // messages alone: their timing is part of the simulation (the world waits
  // for a free line), so a notice never takes or frees the line. The game's
  // next message replaces it.
  void ShowNotice(const char16_t* text);
  const GuiText* NoticeText() const { return notice_text_.get(); }
  GuiText* NoticeText() { return notice_text_.get(); }

  // Modes and mouse.
  void SetMode(int id);
  void SwitchMode();
  void UpdateMouse();
  int CurrentMode() const { return current_mode_; }
  int RequestedMode() const { return requested_mode_; }
  GuiMode* ModeObject() const { return mode_.get(); }
  bool IsMainItemHovered() const;
  bool IsCursorOverGui(bool include_radar) const;
  // The world camera takes the mouse: in Camera mode over the map view,
  // otherwise only in Default mode.
  bool CanUseWorldCameraInput() const;
  // Keeps the camera centred on the followed object; one that is gone ends
  // the following.
  void UpdateFollowCamera();
  // The four edges of one map tile into the world scene (not a surface).
  void DrawTileOutline(unsigned x, unsigned y, unsigned colour);
  // The camera mode's photo: "DoCameraGrab" sets the request, the game's
  // render captures the scene into a surface, the mode composes it.
  void RequestPhoto() { photo_requested_ = true; }
  bool PhotoRequested() const { return photo_requested_; }
  void SetCapturedPhoto(std::int32_t surface) {
    captured_photo_ = surface;
    photo_requested_ = false;
  }
  std::int32_t CapturedPhoto() const { return captured_photo_; }
  // Leaving the resort forgets a photo asked for but not yet taken.
  void CancelPhotoRequest() { photo_requested_ = false; }
  // The game's render, after the world and before the GUI: a requested
  // photo copies the scene inside the viewfinder into a new surface.
  void CapturePhotoIfRequested();

  // Radar. Without a picture (a scenario without radar) there is no radar:
  // no widgets, no drawing, no clicks.
  void CreateRadar(int x, int y, const char* image);
  void UpdateRadarViewRect();
  void ShiftRadarViewRect();
  void UpdateRadarMouse(int x, int y, int state);
  void ClickMoveRadarCamera(int x, int y, int state);
  // Onto the active surface; only while expanded.
  void DrawRadar();
  bool IsRadarHovered() const { return radar_hovered_; }
  bool RadarExists() const { return radar_created_ && radar_image_ != nullptr; }
  void SetRadarExpanded(bool expanded) { radar_expanded_ = expanded; }
  bool RadarExpanded() const { return radar_expanded_; }
  bool RadarCreated() const { return radar_created_; }
  void SetRadarCreated(bool created) { radar_created_ = created; }
  void SetRadarClickMove(bool enabled) { radar_click_move_ = enabled; }
  bool RadarClickMove() const { return radar_click_move_; }
  const std::int32_t* RadarViewRect() const { return radar_view_; }
  const std::int32_t* RadarRect() const { return radar_rect_; }
  GuiWidget* RadarImage() const;
  int FollowedObject() const { return followed_object_; }
  void SetFollowedObject(int id) { followed_object_ = id; }

  // Progress panel.
  void CreateProgressBar();
  void RelayoutProgressBar();
  void ActivateProgressDialog();
  void DrawProgressBar();
  void UpdateProgressBarMouse(int x, int y, int state);
  // The whole name is kept; null or empty binds no dialog.
  void SetProgressDialog(const char* name);
  void HideProgressBar() { progress_shown_ = false; }
  void SetProgressVisibleUnlessSandbox();
  void SetProgressExpanded(bool expanded);
  // Marks the panel and its dialog to be drawn anew on the next frame.
  void InvalidateProgress();
  bool ProgressShown() const { return progress_shown_; }
  bool ProgressExpanded() const { return progress_expanded_; }
  GuiDialog* ProgressDialog() const { return progress_dialog_; }
  const std::int32_t* ProgressRect() const { return progress_rect_; }
  const std::string& ProgressDialogName() const { return progress_name_; }

  int BarHeight() const { return bar_height_; }
  void UpdateBarHeight();
  GuiWidget* Root() const { return root_.get(); }
  const std::vector<GuiWidget*>& Widgets() const { return widgets_; }
  const std::vector<GuiWidget*>& DialogDefinitions() const { return dialogs_; }
  const char* DialogText() const { return dialog_text_ ? dialog_text_->c_str() : nullptr; }
  const char* MessageBoxText() const { return message_box_text_ ? message_box_text_->c_str() : nullptr; }
  void SetVariableProvider(object::Base* provider) { provider_ = provider; }

  // What the game composes over the presented scene: the surfaces the
  // manager draws into (-1 without a renderer) and the tooltip.
  std::int32_t BarSurface() const { return bar_surface_; }
  std::int32_t CursorSurface() const { return cursor_surface_; }
  std::int32_t RadarSurface() const { return radar_surface_; }
  std::int32_t ProgressSurface() const { return progress_surface_; }
  GuiTooltip& Tooltip() { return tooltip_; }
  // The credits roll: an empty one made (none while one runs), the running
  // one deleted; null while none runs. Update runs it and, once finished,
  // deletes it, closes every dialog and opens "ExtrasScreen".
  void CreateCredits();
  void DestroyCredits();
  GuiCredits* CreditsRoll() const { return credits_.get(); }
  audio::MusicPlayer& Music() { return *music_; }
  TickerList& Ticker() { return *ticker_; }

  // gui::Manager.
  float GetTooltipDelay() override { return tooltip_state_.GetTooltipDelay(); }
  void ShowTooltip(GuiWidget* owner, int x, int y, const char* key) override;
  void HideTooltip(GuiWidget* owner) override { tooltip_state_.HideTooltip(owner); }
  FontText* TextRenderer(int slot) override;
  object::Base* VariableProvider() override { return provider_; }
  void InvalidateAllDialogs(bool clear) override;
  void InvalidateDialog(const char* name, bool clear) override;
  void CloseDialog(const char* name) override { CloseDialogByName(name); }
  void RememberDialogPosition(const std::int32_t* rect, int dialog_id) override;

 private:
  int FindTop(const char* name) const;  // ring index, -1 none
  void CloseEntry(GuiManagerDialogEntry& entry, bool store);
  void EmptyRing();
  void ClearLayout();
  void CreateBarSurfaces();
  void SyncBarSurfaces();
  bool PositionsFrozen() const { return current_mode_ == kModeNone || requested_mode_ == kModeNone; }
  void ClearEntrySurface(const GuiManagerDialogEntry& entry);
  void Provide(void* provider) { provider_ = static_cast<object::Base*>(provider); }
  bool RefuseToggle();
  void UpdateCredits(float seconds);
  bool WorldExists() const;

  void ReleaseRadar();
  void ReleaseProgress();
  int ProgressTop() const;

  Renderer* renderer_ = nullptr;
  std::unique_ptr<BitmapFont> fonts_[kFontSlots];
  std::unique_ptr<FontText> text_renderers_[kFontSlots];
  std::int32_t context_[kContextSlots] = {};
  std::vector<GuiWidget*> widgets_;  // owned
  std::vector<GuiWidget*> dialogs_;  // borrowed from widgets_
  std::unique_ptr<GuiWidget> root_;
  std::vector<std::unique_ptr<GuiWidget>> replaced_roots_;
  object::Base* provider_ = nullptr;
  bool resolution_requested_ = false;
  int requested_width_ = 0, requested_height_ = 0;
  int bar_height_ = 0;
  std::int32_t bar_surface_ = -1, cursor_surface_ = -1;
  std::vector<GuiManagerDialogEntry> ring_;  // bottom first
  // Copies: the box outlives the script or table its key came from.
  std::optional<std::string> dialog_text_;
  std::optional<std::string> message_box_text_;
  int message_repeats_ = 0;
  std::unique_ptr<GuiText> message_text_;
  std::unique_ptr<GuiText> notice_text_;
  std::u16string notice_copy_;
  float notice_seconds_ = 0.0f;
  std::u16string message_copy_;
  bool message_shown_ = false;
  std::int32_t message_bounds_[4] = {0, 0, 0, 0};
  // Radar.
  std::int32_t radar_rect_[4] = {0, 0, 0, 0};
  bool radar_created_ = false, radar_expanded_ = true, radar_dirty_ = true;
  std::unique_ptr<GuiImage> radar_image_;
  std::unique_ptr<GuiButton> radar_button_;
  SpriteInstance* radar_panel_ = nullptr;
  std::int32_t radar_view_[4] = {0, 0, 0, 0};
  std::uint16_t radar_colours_[5] = {0, 0, 0, 0, 0};  // view, guests, staff, buildings, sharks
  bool radar_hovered_ = false, radar_click_move_ = true;
  std::int32_t radar_surface_ = -1;
  int followed_object_ = -1;
  // Progress panel.
  std::int32_t progress_rect_[4] = {0, 0, 0, 0};
  bool progress_shown_ = false, progress_expanded_ = true, progress_dirty_ = true;
  std::unique_ptr<GuiButton> progress_button_;
  SpriteInstance* progress_panel_ = nullptr;
  GuiDialog* progress_dialog_ = nullptr;
  bool progress_hovered_ = false;
  std::string progress_name_;
  std::int32_t progress_surface_ = -1;

  std::unique_ptr<audio::MusicPlayer> music_;
  std::unique_ptr<TickerList> ticker_;
  bool photo_requested_ = false;
  std::int32_t captured_photo_ = -1;
  std::unique_ptr<GuiCredits> credits_;

  std::unique_ptr<GuiMode> mode_;
  int current_mode_ = kModeDefault;
  int requested_mode_ = kModeNone;
  GuiTooltip tooltip_;
  gui::TooltipState tooltip_state_;
};

}  // namespace vux::ui

namespace vux::gui {

// For callers that hold the manager untyped; null does nothing.
void UpdateRadarViewRectDirect(void* manager);
void SetProgressVisibleUnlessSandbox(void* manager);
// Bar heights for the current screen width unless the None mode is current.
void UpdateGuiBarHeight(void* manager);
// The installed manager's message line goes (when it is a GuiManager).
void DropGuiMessage();

}  // namespace vux::gui
