// The manager's lifecycle, frame, layout loading, context values, modes and
// mouse routing. The dialog ring and the message line are in dialogs.cpp.
#include "gui/manager.h"

#include <algorithm>
#include <string>

#include "game/context.h"
#include "objects/object_queries.h"
#include "gui/actions.h"
#include "gui/containers.h"
#include "gui/controls.h"
#include "gui/credits.h"
#include "gui/dialog.h"
#include "gui/gui_layouts.h"
#include "gui/gui_script.h"
#include "gui/leaves.h"
#include "gui/music_player.h"
#include "gui/ticker_list.h"
#include "render/font_text.h"
#include "render/fonts.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"
#include "render/text_table.h"
#include "../counters.h"

namespace vux::ui {

namespace {

// Runs the life of the GUI manager: it loads a layout script into widgets, steps them once per
// Update, draws them to off-screen surfaces and hands the mouse down from the dialogs to the game
// mode. Update applies a requested mode first, then runs the main item, the dialogs, the mouse and
// the active mode, and carries out a resolution change after those. Dialogs sit in ring_, whose
// last entry is the topmost: drawing walks it forwards and the mouse backwards. The rest of the
// game is reached through the callbacks in g_host, where a null entry means the step is skipped or
// a default is used.
GuiManagerHost g_host;

// A cleared surface of the panel sprite's current frame size.
std::int32_t CreatePanelSurface(Renderer& r, const char* sprite) {
  // Without a sprite bank, a sprite or an animation the surface is still made, 1 by 1, so the
  // caller has a surface to keep.
  int width = 1, height = 1;
  if (SpriteBank* bank = GetSpriteBank()) {
    SpriteInstance* instance = bank->CreateInstance(sprite);
    if (instance != nullptr && instance->sprite != nullptr && !instance->sprite->anims.empty()) {
      width = std::max<int>(1, instance->CurrentAnim().width);
      height = std::max<int>(1, instance->CurrentAnim().height);
    }
    bank->ReleaseInstance(instance);
  }
  const std::int32_t surface = renderer::CreateSurface(r, width, height);
  renderer::ClearSurface(r, surface);
  return surface;
}

void DestroyWidget(GuiWidget* widget) {
  // The temporary node has no successor, so its DestroyWidget deals with this one widget and not
  // with a chain.
  GuiWidgetListNode node{nullptr, widget};
  node.DestroyWidget();
}

}  // namespace

// Copies the table. The constructor reads the music entry once, so the host has to be set before a
// manager is made; the other entries are read when they are needed.
void SetGuiManagerHost(const GuiManagerHost& host) { g_host = host; }
const GuiManagerHost& GetGuiManagerHost() { return g_host; }

GuiManager::GuiManager() : tooltip_(0), tooltip_state_(&tooltip_) {
  // CreateBarSurfaces makes no surfaces without renderer_, so the renderer is fetched first.
  // LoadScriptText uses music_ and ticker_ without a test, which is why both are made here. The
  // manager registers itself last, when its parts exist.
  renderer_ = game::GetContext().renderer;
  context_[4] = -1;
  CreateBarSurfaces();
  music_ = std::make_unique<audio::MusicPlayer>(this, game::GetContext().sound,
                                                g_host.music != nullptr ? *g_host.music : audio::MusicPlayerHost{});
  ticker_.reset(gui::TickerListConstruct(this));
  CreateProgressBar();
  gui::SetManager(this);
}

// Empties the ring and drops the provider while the layout's widgets still exist, then frees the
// layout. The mode gets its Exit call before it is deleted, as in SwitchMode. The global pointer
// is cleared only if it still names this manager, so a successor that has already registered stays
// in place.
GuiManager::~GuiManager() {
  EmptyRing();
  provider_ = nullptr;
  message_text_.reset();
  ClearLayout();
  if (mode_ != nullptr) mode_->Exit();
  mode_.reset();
  credits_.reset();
  ReleaseRadar();
  ReleaseProgress();
  if (gui::CurrentManager() == this) gui::SetManager(nullptr);
}

void GuiManager::ClearLayout() {
  // Points at one of the dialogs in dialogs_, so it is dropped before the widgets go.
  progress_dialog_ = nullptr;
  for (GuiWidget* widget : widgets_) DestroyWidget(widget);
  widgets_.clear();
  // Nothing is destroyed through this list: it holds plain pointers, while widgets_ is the list
  // whose entries are destroyed above.
  dialogs_.clear();
  for (int slot = 0; slot < kFontSlots; ++slot) {
    fonts_[slot].reset();
    text_renderers_[slot].reset();
  }
  root_.reset();
  replaced_roots_.clear();
}

bool GuiManager::WorldExists() const {
  // The host's answer takes precedence; the game context is asked only when no callback is set.
  return g_host.world_exists != nullptr ? g_host.world_exists() : game::GetContext().world != nullptr;
}

// Bar surfaces -------------------------------------------------------------

void GuiManager::CreateBarSurfaces() {
  // The height has to be known before the bar surface is sized. At 800 by 600 it is 94, which puts
  // the surface's origin at y = 506.
  UpdateBarHeight();
  if (renderer_ == nullptr) return;
  const int width = gui::ScreenWidth(), height = gui::ScreenHeight();
  // With no bar the height is 0, but the surface keeps at least one row.
  bar_surface_ = renderer::CreateSurface(*renderer_, width, bar_height_ > 0 ? bar_height_ : 1);
  renderer::ClearSurface(*renderer_, bar_surface_);
  renderer::SetSurfaceOrigin(*renderer_, bar_surface_, 0, height - bar_height_);
  cursor_surface_ = renderer::CreateSurface(*renderer_, 32, 32);
  renderer::ClearSurface(*renderer_, cursor_surface_);
  radar_surface_ = CreatePanelSurface(*renderer_, "ui3_scanner_paneldown");
  progress_surface_ = CreatePanelSurface(*renderer_, "ui3_progress_paneldown");
}

void GuiManager::UpdateBarHeight() {
  // SwitchMode has set the height to 0 for this mode, and a recalculation must not bring the bar
  // back.
  if (current_mode_ == kModeNone) return;
  const bool narrow = gui::ScreenWidth() < 800;
  bar_height_ = narrow ? 75 : 94;
  // The renderer is given 5 or 6 pixels less than the surface's height. The same 70 and 88 are
  // used in UpdateRadarViewRect for the visible part of the world, so the two places have to
  // change together.
  if (renderer_ != nullptr) renderer::SetGuiBarHeight(*renderer_, narrow ? 70 : 88);
}

void GuiManager::SyncBarSurfaces() {
  UpdateBarHeight();
  if (renderer_ == nullptr || bar_surface_ < 0) return;
  const int width = gui::ScreenWidth(), height = gui::ScreenHeight();
  // When ResizeSurface reports false, nothing is cleared and so nothing has to be marked for
  // redrawing.
  if (!renderer::ResizeSurface(*renderer_, bar_surface_, width, bar_height_ > 0 ? bar_height_ : 1)) return;
  renderer::ClearSurface(*renderer_, bar_surface_);
  renderer::SetSurfaceOrigin(*renderer_, bar_surface_, 0, height - bar_height_);
  renderer::RecreateSurface(*renderer_, cursor_surface_);
  renderer::ClearSurface(*renderer_, cursor_surface_);
  // Both panels lose their pixels here, which is why the radar and progress widgets are
  // invalidated and the dirty flags set further down. Without that the panels would stay blank
  // until something else changed them.
  for (const std::int32_t surface : {radar_surface_, progress_surface_}) {
    renderer::RecreateSurface(*renderer_, surface);
    renderer::ClearSurface(*renderer_, surface);
  }
  for (const GuiManagerDialogEntry& entry : ring_) {
    renderer::RecreateSurface(*renderer_, entry.surface);
    renderer::ClearSurface(*renderer_, entry.surface);
  }
  // CreateRadar makes the image and the button together and ReleaseRadar drops both, so testing
  // the image covers the button too.
  if (radar_image_ != nullptr) {
    radar_image_->Invalidate();
    radar_button_->Invalidate();
    radar_dirty_ = true;
  }
  if (progress_button_ != nullptr) progress_button_->Invalidate();
  progress_dirty_ = true;
}

// Layout -------------------------------------------------------------------

void GuiManager::LoadScript(const char* file) {
  if (file == nullptr) {
    // A null file unloads the present layout: everything is reset and no script is parsed.
    LoadScriptText(nullptr, 0);
    return;
  }
  const std::string text = gui::gui_layouts::ReadScript(file);
  LoadScriptText(text.data(), static_cast<unsigned>(text.size()));
}

void GuiManager::LoadScriptText(const char* text, unsigned length) {
  gui::counters::manager_frame.Count();
  // Everything that can refer to the old widgets lets go of them before ClearLayout destroys them:
  // the ring, the provider, the music panel and the ticker.
  EmptyRing();
  provider_ = nullptr;
  music_->OnPanelVisibilityChanged(0);
  music_->OnLayoutChanged();
  ticker_->SetVisible(false);
  ClearLayout();
  // The slots are written directly and not through SetContext, since the ring is empty and there
  // is no dialog to refresh. Slots not listed here keep their values across a layout change.
  context_[0] = 0;
  context_[1] = 1;
  context_[2] = 17;
  context_[7] = 0;
  context_[10] = 2;
  context_[11] = 0;
  context_[12] = -1;
  if (text != nullptr) {
    ui::GuiScript script;
    // The script gets the manager itself, so parsing can fill in the root, fonts and text
    // renderers; the dialog and widget lists are fetched from it afterwards.
    gui::GuiScriptConstruct(&script, this);
    gui::GuiScriptParse(script, text, length);
    dialogs_ = gui::GuiScriptDialogs(script);
    widgets_ = gui::GuiScriptWidgets(script);
  }
  if (root_ != nullptr) {
    root_->SetVisible(1);
    root_->Invalidate();
  }
  if (WorldExists()) {
    object::Manager* objects = game::GetContext().object_manager;
    // The new layout's staff buttons know nothing of the running game, so each class is set by
    // whether at least one such object exists. No object manager counts as none.
    for (const int staff_class : {9, 11, 8, 7, 12, 10}) {
      const bool present = objects != nullptr && object::object_manager::CountByClass(objects, staff_class) > 0;
      UpdateStaffButtons(static_cast<unsigned char>(staff_class), present);
    }
    UpdateFerryButtonGraphic();
  }
  SyncBarSurfaces();
  // ClearLayout dropped the progress dialog's pointer, so it is looked up again by name now that
  // dialogs_ is filled.
  ActivateProgressDialog();
  message_text_.reset();
  message_shown_ = false;
}

void GuiManager::SetRoot(GuiWidget* root) {
  // A second main item replaces the first, which may still be the parser's
  // current parent: it stays alive until the layout goes.
  if (root_ != nullptr) replaced_roots_.push_back(std::move(root_));
  root_.reset(root);
}

// Takes ownership in every case: a font for a slot outside 0 to kFontSlots - 1 is deleted at once,
// and a valid slot deletes the font it held. SetTextRenderer follows the same rule.
void GuiManager::SetFont(int slot, BitmapFont* font) {
  if (slot < 0 || slot >= kFontSlots) {
    delete font;
    return;
  }
  fonts_[slot].reset(font);
}

void GuiManager::SetTextRenderer(int slot, FontText* text) {
  if (slot < 0 || slot >= kFontSlots) {
    delete text;
    return;
  }
  text_renderers_[slot].reset(text);
}

void GuiManager::InitTextRenderer(FontText& text, const BitmapFont* font) const {
  const void* table = text_table::Current();
  if (renderer_ != nullptr) {
    font_text::Construct(text, font, table, *renderer_);
  } else {
    // With no renderer the text still gets its font and table, and the other fields keep their
    // defaults. The font is stored as a plain pointer and has to outlive the text.
    text = FontText{};
    text.font = font;
    text.text_table = table;
  }
}

FontText* GuiManager::TextRenderer(int slot) {
  return slot >= 0 && slot < kFontSlots ? text_renderers_[slot].get() : nullptr;
}

void GuiManager::ShowTooltip(GuiWidget* owner, int x, int y, const char* key) {
  tooltip_state_.ShowTooltip(owner, x, y, key);
}

// Context ------------------------------------------------------------------

void GuiManager::SetContext(int index, int value) {
  if (index < 0 || index >= kContextSlots) return;
  // Compared before the store, because slots 1, 2, 6 and 10 react only to a new value.
  const bool changed = context_[index] != value;
  context_[index] = value;
  switch (index) {
    case 1:
    case 2:
    case 10:
      if (changed) RefreshAllDialogs();
      break;
    case 6:
      if (changed) {
        // Only the object browser is affected, and only while it is in state 1, the state in which
        // dialogs are drawn and receive the mouse.
        const int top = FindTop("ObjectBrowser");
        if (top >= 0 && ring_[top].state == 1) ring_[top].dialog->Invalidate();
      }
      break;
    case 0:
    case 3:
    case 4:
    case 5:
    case 8:
    case 11:
      // These slots redraw the dialogs even when the same value is set again, so a caller can use
      // them to force a redraw.
      for (GuiManagerDialogEntry& entry : ring_) entry.dialog->Invalidate();
      break;
    default:
      break;
  }
}

int GuiManager::Context(int index) const { return index >= 0 && index < kContextSlots ? context_[index] : 0; }

// Frame --------------------------------------------------------------------

void GuiManager::RequestResolution(int width, int height) {
  if (width == gui::ScreenWidth() && height == gui::ScreenHeight()) return;
  // Only noted here. Update carries it out after the dialogs and the mouse have run, so a click
  // handler can ask for it without the screen changing beneath it.
  resolution_requested_ = true;
  requested_width_ = width;
  requested_height_ = height;
}

void GuiManager::OpenVideoOptions() {
  ShowDialog("InGameOptions", nullptr, false);
  SelectDialogTab("InGameOptions", 1);
}

void GuiManager::Update(float seconds) {
  gui::counters::manager_frame.Count();
  gui::RefreshCommandDialogs();
  // Applied before anything else is stepped, so the main item, dialogs and mouse all see the same
  // mode for the whole frame.
  SwitchMode();
  provider_ = nullptr;
  if (root_ != nullptr) root_->Update(seconds);
  UpdateDialogs(seconds);
  UpdateMouse();
  if (mode_ != nullptr) mode_->Update(seconds);
  if (resolution_requested_) {
    // The return to the default mode takes effect in the next Update, since SwitchMode has already
    // run in this one.
    requested_mode_ = kModeDefault;
    if (g_host.change_resolution != nullptr) g_host.change_resolution(requested_width_, requested_height_);
    if (g_host.clear_dialog_positions != nullptr) g_host.clear_dialog_positions();
    if (g_host.request_gui_reload != nullptr) g_host.request_gui_reload();
    resolution_requested_ = false;
    // Both depend on the screen size, so they follow the change.
    UpdateRadarViewRect();
    RelayoutProgressBar();
  }
  tooltip_state_.Update(seconds);
  music_->Update();
  ticker_->Update();
  if (RadarExists()) {
    radar_button_->Update(seconds);
    ShiftRadarViewRect();
  }
  if (progress_shown_ && progress_button_ != nullptr) progress_button_->Update(seconds);
  UpdateCredits(seconds);
}

void GuiManager::CreateCredits() {
  if (credits_ == nullptr) credits_ = std::make_unique<GuiCredits>();
}

void GuiManager::DestroyCredits() { credits_.reset(); }

// A finished roll hands back to the extras screen.
void GuiManager::UpdateCredits(float seconds) {
  if (credits_ == nullptr) return;
  credits_->Update(seconds);
  if (!credits_->IsFinished()) return;
  // Dropped before the dialogs are touched: the next frame then stops at the null test, and the
  // screen is opened once.
  credits_.reset();
  CloseAllDialogs();
  ShowDialog("ExtrasScreen", nullptr, false);
}

void GuiManager::ClearEntrySurface(const GuiManagerDialogEntry& entry) {
  if (renderer_ != nullptr && entry.surface >= 0) renderer::ClearSurface(*renderer_, entry.surface);
}

void GuiManager::DrawSurfaces() {
  gui::counters::manager_frame.Count();
  if (renderer_ == nullptr) return;
  const bool world = WorldExists();
  // Without a world the flag is left alone, and the dialogs below are invalidated after drawing so
  // that they are drawn in full again next time.
  if (world) renderer_->draw_to_surface = 1;
  if (RadarExists()) {
    renderer::SetActiveSurface(*renderer_, radar_surface_);
    // The panel sprite is the background and is drawn only after a change; the button and the
    // image get their Draw call every time.
    if (radar_dirty_) {
      radar_dirty_ = false;
      if (radar_panel_ != nullptr)
        radar_panel_->DrawClipped(*renderer_, radar_rect_[0], radar_rect_[1], 0xFFFF, 99999.0f);
    }
    radar_button_->Draw();
    if (radar_expanded_) radar_image_->Draw();
  }
  DrawProgressBar();
  if (mode_ != nullptr) mode_->DrawWorld();
  if (root_ != nullptr) {
    renderer::SetActiveSurface(*renderer_, bar_surface_);
    root_->Draw();
  }
  for (GuiManagerDialogEntry& entry : ring_) {
    if (entry.state != 1) continue;
    // The dialog's widgets read their values through the current provider, so it is switched
    // before each dialog draws.
    Provide(entry.provider);
    renderer::SetActiveSurface(*renderer_, entry.surface);
    // Set again at each draw, so the surface follows a dialog that has moved.
    renderer::SetSurfaceOrigin(*renderer_, entry.surface, entry.dialog->Left(), entry.dialog->Top());
    entry.dialog->Draw();
    if (!world) {
      entry.dialog->DrawOverlay();
      entry.dialog->Invalidate();
    }
  }
  renderer_->draw_to_surface = 0;
}

// Modes and mouse ----------------------------------------------------------

void GuiManager::SetMode(int id) {
  gui::counters::manager_frame.Count();
  // Only a request; SwitchMode makes the change in the next Update. What follows here happens at
  // once.
  requested_mode_ = id;
  if (id == kModeScenery || id == kModePavement || id == kModeGrass) {
    const int top = FindTop("SceneryPanel");
    // The three placing modes need the scenery panel, so a minimized one slides back and the
    // buttons that minimize it get their graphic for the open state again.
    if (top >= 0 && ring_[top].dialog->minimized == 1) {
      gui::container::DialogStartAnimation(ring_[top].dialog, kSlideBack, 1.0f, 0);
      ring_[top].dialog->minimized = 0;
      for (GuiWidget* widget : widgets_) {
        if (widget->kind == kGuiButton) {
          gui::button_action_facade::SetGraphicByAction(static_cast<GuiButton*>(widget), "MinSceneryPanel",
                                                        "UI3_sc_in");
        }
      }
    }
  }
  if (id == kModeNone && renderer_ != nullptr) renderer::SetGuiBarHeight(*renderer_, 0);
}

void GuiManager::SwitchMode() {
  gui::counters::manager_frame.Count();
  const int r = requested_mode_;
  // Ids from 0 to kModeDozer, apart from kModeNoObject, have a mode object; the others are only a
  // number in current_mode_.
  const bool has_object = r <= kModeDozer && r != kModeNoObject && r >= 0;
  // An unchanged id still goes on when its object is missing, for instance because make_mode
  // returned null, so creation is tried again each frame.
  if (r == current_mode_ && (mode_ != nullptr || !has_object)) return;
  if (r != current_mode_ && mode_ != nullptr) {
    // The old mode leaves completely before the new one is made and entered.
    mode_->Exit();
    mode_.reset();
  }
  if (r == kModeNone) {
    bar_height_ = 0;
    if (renderer_ != nullptr) renderer::SetGuiBarHeight(*renderer_, 0);
  }
  // Has to be set before SyncBarSurfaces, whose height calculation tests current_mode_: leaving
  // kModeNone brings the bar back, entering it keeps the 0 set above.
  current_mode_ = r;
  if (has_object && g_host.make_mode != nullptr) {
    mode_.reset(g_host.make_mode(r));
    if (mode_ != nullptr) mode_->Enter();
  }
  SyncBarSurfaces();
}

bool GuiManager::IsMainItemHovered() const {
  return root_ != nullptr && current_mode_ != kModeCamera && root_->IsHovered();
}

bool GuiManager::IsCursorOverGui(bool include_radar) const {
  for (const GuiManagerDialogEntry& entry : ring_) {
    if (entry.state == 1 && entry.dialog->IsHovered()) return true;
  }
  // The radar and progress flags are those left by the last UpdateMouse.
  return IsMainItemHovered() || (include_radar && radar_hovered_) || progress_hovered_;
}

void GuiManager::UpdateMouse() {
  gui::counters::manager_frame.Count();
  MouseState mouse;
  if (g_host.read_mouse != nullptr) g_host.read_mouse(mouse);
  int left = mouse.left, right = mouse.right;
  if (mouse.wheel != 0) {
    bool handled = false;
    // The wheel goes to the topmost dialog alone, and to the mode if that dialog does not use it.
    if (!ring_.empty() && ring_.back().state == 1) {
      Provide(ring_.back().provider);
      handled = ring_.back().dialog->MouseWheel(mouse.x, mouse.y, mouse.wheel);
    }
    if (!handled && mode_ != nullptr) mode_->OnMouseWheel(mouse.x, mouse.y, mouse.wheel);
  }
  bool handled = false;
  // From the topmost dialog down, so the one in front gets the click first.
  for (std::size_t i = ring_.size(); i-- > 0;) {
    GuiManagerDialogEntry& entry = ring_[i];
    if (entry.state != 1) continue;
    Provide(entry.provider);
    handled = entry.dialog->MouseLeft(mouse.x, mouse.y, left);
    // A modal or hovered dialog hides the buttons from whatever comes after it. Those items are
    // still called and can update their hover state, but with state 3; the radar, for one, moves
    // the camera only for 1 and 2.
    if (entry.dialog->modal != 0 || entry.dialog->IsHovered()) left = right = 3;
    if (!handled) continue;
    bool any_modal = false;
    for (const GuiManagerDialogEntry& other : ring_) any_modal = any_modal || other.dialog->modal != 0;
    if (i + 1 != ring_.size() && !any_modal) {
      // Copied first, because entry refers into ring_ and the erase invalidates it. With A, B, C
      // in the ring, a click used by A leaves B, C, A. While any dialog is modal the order stays
      // as it is.
      const GuiManagerDialogEntry raised = entry;
      ring_.erase(ring_.begin() + static_cast<std::ptrdiff_t>(i));
      ring_.push_back(raised);
    }
    // The ring may have been reordered, so the index can no longer be used.
    break;
  }
  if (root_ != nullptr && current_mode_ != kModeCamera) {
    if (!handled) handled = root_->MouseLeft(mouse.x, mouse.y, left);
    // The right button is passed on even when a dialog used the left one; over a dialog it has
    // become 3.
    root_->MouseRight(mouse.x, mouse.y, right);
  }
  UpdateRadarMouse(mouse.x, mouse.y, left);
  UpdateProgressBarMouse(mouse.x, mouse.y, left);
  if (!handled && mode_ != nullptr) mode_->OnMouse(mouse.x, mouse.y, left, right);
}

}  // namespace vux::ui

namespace vux::gui {

void UpdateRadarViewRectDirect(void* manager) {
  // The pointer must have been made from a ui::GuiManager*, because the cast back from void*
  // checks nothing. The same holds for the two functions below.
  if (manager != nullptr) static_cast<ui::GuiManager*>(manager)->UpdateRadarViewRect();
}

void SetProgressVisibleUnlessSandbox(void* manager) {
  if (manager != nullptr) static_cast<ui::GuiManager*>(manager)->SetProgressVisibleUnlessSandbox();
}

void UpdateGuiBarHeight(void* manager) {
  if (manager != nullptr) static_cast<ui::GuiManager*>(manager)->UpdateBarHeight();
}

void DropGuiMessage() {
  // Does nothing when no manager is registered or the current one is of another class.
  if (auto* manager = dynamic_cast<ui::GuiManager*>(CurrentManager())) manager->DropMessage();
}

}  // namespace vux::gui
