// The open-dialog ring, the panel toggles and the scrolling message line.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "game/context.h"
#include "gui/containers.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/leaves.h"
#include "gui/list_box.h"
#include "gui/manager.h"
#include "gui/music_player.h"
#include "render/font_text.h"
#include "render/renderer.h"
#include "render/text_table.h"
#include "../counters.h"

namespace vux::ui {

namespace {

// A null name matches no dialog, so lookups by name fail quietly instead of comparing against
// null.
bool NameIs(const GuiDialog* dialog, const char* name) { return name != nullptr && dialog->name == name; }

void PlaySample(const char* name, float scale) {
  const GuiManagerHost& host = GetGuiManagerHost();
  if (host.play_sample != nullptr) host.play_sample(name, 1, scale);
}

}  // namespace

// Searches from the back of the ring, so with several entries of one name the last one wins. The
// state is not looked at: entries waiting to be shown or marked for closing are found too.
int GuiManager::FindTop(const char* name) const {
  gui::counters::manager_dialogs.Count();
  for (std::size_t i = ring_.size(); i-- > 0;) {
    if (NameIs(ring_[i].dialog, name)) return static_cast<int>(i);
  }
  return -1;
}

// Only marks the entry. UpdateDialogs later hides the dialog, frees its surface and erases it,
// which lets callers close entries while they walk the ring by index.
void GuiManager::CloseEntry(GuiManagerDialogEntry& entry, bool store) {
  gui::counters::manager_dialogs.Count();
  entry.state = 2;
  const GuiManagerHost& host = GetGuiManagerHost();
  // The position is stored while the dialog still stands where the user left it. Callers pass
  // false when the place should not be remembered, as when a new instance replaces an old one.
  if (store && !PositionsFrozen() && host.store_dialog_position != nullptr)
    host.store_dialog_position(entry.dialog->Left(), entry.dialog->Top(), entry.dialog->dialog_id);
  if (entry.provider != nullptr && host.reduce_selection_to_hover != nullptr)
    host.reduce_selection_to_hover(entry.provider);
}

// Tears the ring down at once, without the marking step: no position is stored and no provider is
// told. Surfaces are released before the clear because the entries hold their handles.
void GuiManager::EmptyRing() {
  gui::counters::manager_dialogs.Count();
  for (GuiManagerDialogEntry& entry : ring_) {
    entry.dialog->SetVisible(0);
    if (renderer_ != nullptr && entry.surface >= 0) renderer::ReleaseSurface(*renderer_, entry.surface);
  }
  ring_.clear();
}

// Finds the definition by name and queues a ring entry in state 0; UpdateDialogs makes it visible
// on its next run. The result is false only when no definition has that name.
bool GuiManager::ShowDialog(const char* name, void* provider, bool modal) {
  gui::counters::manager_dialogs.Count();
  GuiDialog* dialog = nullptr;
  for (GuiWidget* definition : dialogs_) {
    if (NameIs(static_cast<GuiDialog*>(definition), name)) {
      dialog = static_cast<GuiDialog*>(definition);
      break;
    }
  }
  if (dialog == nullptr) return false;
  // Asking again for the same dialog and provider succeeds without a new entry. A dialog opened
  // with a null provider skips this test, so its old entry is closed and a new one queued.
  if (provider != nullptr) {
    for (const GuiManagerDialogEntry& entry : ring_) {
      if (entry.dialog == dialog && entry.provider == provider) return true;
    }
  }
  // One dialog id, one window: the older instance gives way.
  for (std::size_t i = ring_.size(); i-- > 0;) {
    if (ring_[i].dialog->dialog_id != dialog->dialog_id) continue;
    CloseEntry(ring_[i], false);
    break;
  }
  // Surface -1 means no surface, which the release code tests with >= 0, and state 0 means waiting
  // to be shown.
  GuiManagerDialogEntry entry{dialog, -1, 0, provider};
  const int width = dialog->Right() - dialog->Left(), height = dialog->Bottom() - dialog->Top();
  const GuiManagerHost& host = GetGuiManagerHost();
  int x = 0, y = 0;
  // A remembered place is used only for a draggable, non-modal dialog whose far edges fall on the
  // screen. On a screen 800 wide, x 700 with width 200 gives 900 and is refused; x -300 gives
  // -100, which as unsigned is huge and is refused as well.
  if (!modal && dialog->draggable != 0 && !PositionsFrozen() && host.find_dialog_position != nullptr &&
      host.find_dialog_position(dialog->dialog_id, x, y) &&
      static_cast<unsigned>(x + width) < static_cast<unsigned>(gui::ScreenWidth()) &&
      static_cast<unsigned>(y + height) < static_cast<unsigned>(gui::ScreenHeight())) {
    dialog->Translate(x - dialog->Left(), y - dialog->Top());
  }
  if (renderer_ != nullptr) {
    // The surface is at least 1 by 1, even for a dialog whose rectangle is empty or reversed.
    entry.surface = renderer::CreateSurface(*renderer_, width > 0 ? width : 1, height > 0 ? height : 1);
    renderer::ClearSurface(*renderer_, entry.surface);
    // The origin is taken from the dialog's edges after the move above; set earlier, it would
    // still point at the old place.
    renderer::SetSurfaceOrigin(*renderer_, entry.surface, dialog->Left(), dialog->Top());
  }
  ring_.push_back(entry);
  dialog->Invalidate();
  dialog->SetOrigin(0, 0);
  // The modal flag lives on the dialog, not on the ring entry, so it is set anew at each opening.
  dialog->modal = modal ? 1 : 0;
  return true;
}

bool GuiManager::ShowDialogWithText(const char* name, const char* text, void* provider, bool modal) {
  gui::counters::manager_dialogs.Count();
  // Null text becomes nullopt, which stays distinct from an empty string. The text is stored
  // before the dialog is looked up, so it changes even when ShowDialog fails.
  dialog_text_ = text != nullptr ? std::optional<std::string>(text) : std::nullopt;
  return ShowDialog(name, provider, modal);
}

bool GuiManager::ShowMessageBox(const char* name, const char* text, void* provider, bool modal) {
  gui::counters::manager_dialogs.Count();
  // Kept apart from dialog_text_, so a message box does not overwrite the text of a dialog that is
  // already open.
  message_box_text_ = text != nullptr ? std::optional<std::string>(text) : std::nullopt;
  return ShowDialog(name, provider, modal);
}

// Closes one entry per call, the last of that name; others with the same name stay open.
bool GuiManager::CloseDialogByName(const char* name) {
  gui::counters::manager_dialogs.Count();
  const int top = FindTop(name);
  if (top < 0) return false;
  CloseEntry(ring_[top], true);
  return true;
}

// Compares the dialog's id, not the dialog_id under which positions are stored. A number that
// matches nothing is not ignored: it closes all dialogs and returns false.
bool GuiManager::CloseDialogById(int number) {
  gui::counters::manager_dialogs.Count();
  for (std::size_t i = ring_.size(); i-- > 0;) {
    if (ring_[i].dialog->id != number) continue;
    CloseEntry(ring_[i], true);
    return true;
  }
  CloseAllDialogs();
  return false;
}

// Closes each entry of this provider, not just the last. A null provider matches the dialogs that
// were opened without one.
bool GuiManager::CloseDialogByProvider(void* provider) {
  gui::counters::manager_dialogs.Count();
  bool any = false;
  for (std::size_t i = ring_.size(); i-- > 0;) {
    if (ring_[i].provider != provider) continue;
    CloseEntry(ring_[i], true);
    any = true;
  }
  return any;
}

// The entries are only marked, so GetDialogCount and IsDialogOpen still see them until
// UpdateDialogs runs.
void GuiManager::CloseAllDialogs() {
  gui::counters::manager_dialogs.Count();
  for (std::size_t i = ring_.size(); i-- > 0;) CloseEntry(ring_[i], true);
}

// Looks at the last ring entry alone. If that one is not yet shown, is animating or is modal,
// nothing happens, and the dialogs below it are not tried.
void GuiManager::CloseFirstDialog() {
  gui::counters::manager_dialogs.Count();
  if (ring_.empty()) return;
  GuiManagerDialogEntry& top = ring_.back();
  if (top.state != 1 || top.dialog->animating != 0 || top.dialog->modal != 0) return;
  CloseEntry(top, false);
}

// Returns true only when the dialog was opened by this call; false means it was closed or has no
// definition.
bool GuiManager::ToggleDialog(const char* name, void* provider, bool modal) {
  gui::counters::manager_dialogs.Count();
  if (CloseDialogByName(name)) return false;
  return ShowDialog(name, provider, modal);
}

bool GuiManager::ShowPauseUnlessScenarioEnded() {
  gui::counters::manager_dialogs.Count();
  if (IsDialogOpen("ScenarioWon") || IsDialogOpen("ScenarioLost")) return false;
  return ShowDialog("PauseBox", nullptr, true);
}

void GuiManager::ClosePauseDialog() { CloseDialogByName("PauseBox"); }

// True means the caller must give up: the game is in camera mode or a shown modal dialog is
// blocking. The refusal sound is played here, so callers just return.
bool GuiManager::RefuseToggle() {
  gui::counters::manager_dialogs.Count();
  if (current_mode_ != kModeCamera && !IsBlockingDialogOpen()) return false;
  PlaySample("click_bad_01", 1.0f);
  return true;
}

// The load and save menus exclude each other, so opening one closes the other. The slots are
// scanned before the dialog is shown and the list is filled after it, when the dialog is in the
// ring.
void GuiManager::ToggleLoadGameMenu() {
  gui::counters::manager_dialogs.Count();
  if (RefuseToggle()) return;
  if (CloseDialogByName("LoadGameMenu")) return;
  CloseDialogByName("SaveGameMenu");
  const GuiManagerHost& host = GetGuiManagerHost();
  if (host.scan_save_slots != nullptr) host.scan_save_slots();
  ShowDialog("LoadGameMenu", nullptr, false);
  if (host.fill_load_list != nullptr) host.fill_load_list();
}

// Mirrors ToggleLoadGameMenu with the two menus swapped; a change to the order of steps in one
// belongs in the other as well.
void GuiManager::ToggleSaveGameMenu() {
  gui::counters::manager_dialogs.Count();
  if (RefuseToggle()) return;
  if (CloseDialogByName("SaveGameMenu")) return;
  CloseDialogByName("LoadGameMenu");
  const GuiManagerHost& host = GetGuiManagerHost();
  if (host.scan_save_slots != nullptr) host.scan_save_slots();
  ShowDialog("SaveGameMenu", nullptr, false);
  if (host.fill_save_list != nullptr) host.fill_save_list();
}

void GuiManager::ToggleInGameOptions() {
  gui::counters::manager_dialogs.Count();
  if (RefuseToggle()) return;
  if (CloseDialogByName("InGameOptions")) return;
  ShowDialog("InGameOptions", nullptr, false);
  // The tab is picked after ShowDialog because SelectDialogTab finds the dialog through the ring.
  // Each opening starts on tab 0.
  SelectDialogTab("InGameOptions", 0);
}

void GuiManager::ToggleMusicPanel() {
  gui::counters::manager_dialogs.Count();
  if (RefuseToggle()) return;
  // When the close succeeds the && stops there, so the panel is not reopened. The flag is also
  // false when the panel has no definition, and the player is told the real outcome.
  const bool opened = !CloseDialogByName("MP3Panel") && ShowDialog("MP3Panel", nullptr, false);
  if (music_ != nullptr) music_->OnPanelVisibilityChanged(opened ? 1 : 0);
}

void GuiManager::ToggleBuildPanel() {
  gui::counters::manager_dialogs.Count();
  const bool modal_open = !ring_.empty() && IsBlockingDialogOpen();
  if (current_mode_ == kModeCamera || modal_open) {
    PlaySample("click_bad_01", 1.0f);
    return;
  }
  const bool was_open = IsDialogOpen("BuildPanel");
  requested_mode_ = kModeDefault;
  // Closing comes before the show below; the other way round, the new build panel would be marked
  // for closing with the rest.
  CloseAllDialogs();
  if (!was_open) ShowDialog("BuildPanel", nullptr, false);
}

void GuiManager::ToggleSceneryPanel() {
  gui::counters::manager_dialogs.Count();
  if (RefuseToggle()) return;
  const int top = FindTop("SceneryPanel");
  if (top >= 0) {
    // An open panel is not closed directly: the slide-out animation starts and the entry stays in
    // the ring meanwhile. Only the mode request takes effect at once.
    gui::container::DialogStartAnimation(ring_[top].dialog, kSlideOutAndClose, 1.0f, 0);
    requested_mode_ = kModeDefault;
    return;
  }
  CloseDialogByName("BuildPanel");
  ShowDialog("SceneryPanel", nullptr, false);
  // The index is looked up again because ShowDialog has appended an entry; a missing definition
  // leaves -1 and no animation is started.
  const int opened = FindTop("SceneryPanel");
  if (opened >= 0) gui::container::DialogStartAnimation(ring_[opened].dialog, kSlideIn, 1.0f, 0);
}

bool GuiManager::IsDialogOpen(const char* name) const { return FindTop(name) >= 0; }
int GuiManager::GetDialogCount() const { return static_cast<int>(ring_.size()); }

// Only shown entries count, so a modal dialog starts to block once UpdateDialogs has moved it from
// state 0 to 1, and stops as soon as it is marked for closing.
bool GuiManager::IsBlockingDialogOpen() const {
  gui::counters::manager_dialogs.Count();
  for (const GuiManagerDialogEntry& entry : ring_) {
    if (entry.state == 1 && entry.dialog->modal != 0) return true;
  }
  return false;
}

// Returns 0 for a dialog that is not open, so 0 does not prove that it is open and unminimized.
int GuiManager::GetDialogMinimized(const char* name) const {
  gui::counters::manager_dialogs.Count();
  const int top = FindTop(name);
  return top >= 0 ? ring_[top].dialog->minimized : 0;
}

void GuiManager::SetDialogMinimized(const char* name, int minimized) {
  gui::counters::manager_dialogs.Count();
  const int top = FindTop(name);
  if (top >= 0) ring_[top].dialog->minimized = minimized;
}

void GuiManager::AnimateDialog(const char* name, int kind, float seconds, int argument) {
  gui::counters::manager_dialogs.Count();
  const int top = FindTop(name);
  if (top >= 0) gui::container::DialogStartAnimation(ring_[top].dialog, kind, seconds, argument);
}

void GuiManager::SelectDialogTab(const char* name, int tab) {
  gui::counters::manager_dialogs.Count();
  const int top = FindTop(name);
  if (top >= 0) ring_[top].dialog->SelectTab(tab);
}

// Acts only on a dialog in state 1; one that is waiting or closing is left alone, whereas
// InvalidateAllDialogs takes entries in any state.
void GuiManager::InvalidateDialog(const char* name, bool clear) {
  gui::counters::manager_dialogs.Count();
  const int top = FindTop(name);
  if (top < 0 || ring_[top].state != 1) return;
  if (clear) ClearEntrySurface(ring_[top]);
  ring_[top].dialog->Invalidate();
}

void GuiManager::InvalidateAllDialogs(bool clear) {
  gui::counters::manager_dialogs.Count();
  for (GuiManagerDialogEntry& entry : ring_) {
    if (clear) ClearEntrySurface(entry);
    entry.dialog->Invalidate();
  }
}

// Refreshes the shown dialogs, each with its own provider made current first, since one provider_
// is shared by them all. The previous provider is put back at the end, so the caller's context
// survives.
void GuiManager::RefreshAllDialogs() {
  gui::counters::manager_dialogs.Count();
  object::Base* const remembered = provider_;
  for (std::size_t i = ring_.size(); i-- > 0;) {
    if (ring_[i].state != 1) continue;
    Provide(ring_[i].provider);
    ring_[i].dialog->Refresh();
    // Redraws the last shown entry of the same name, which is a different entry from the refreshed
    // one when two dialogs share a name.
    for (std::size_t j = ring_.size(); j-- > 0;) {
      if (ring_[j].state != 1 || ring_[j].dialog->name != ring_[i].dialog->name) continue;
      ClearEntrySurface(ring_[j]);
      ring_[j].dialog->Invalidate();
      break;
    }
  }
  provider_ = remembered;
}

void GuiManager::RememberDialogPosition(const std::int32_t* point, int dialog_id) {
  gui::counters::manager_dialogs.Count();
  const GuiManagerHost& host = GetGuiManagerHost();
  if (PositionsFrozen() || host.store_dialog_position == nullptr) return;
  host.store_dialog_position(point[0], point[1], dialog_id);
}

// The kind is tested before the casts, because widgets_ mixes types and the cast itself checks
// nothing. A null name finds no box.
GuiListBoxData* GuiManager::FindListBox(const char* name) const {
  gui::counters::manager_dialogs.Count();
  for (GuiWidget* widget : widgets_) {
    if (widget->kind != kGuiListBox) continue;
    auto* box = static_cast<GuiListBoxData*>(static_cast<GuiListBox*>(widget));
    if (name != nullptr && box->name == name) return box;
  }
  return nullptr;
}

// Works in three passes: remove entries marked for closing, show waiting ones, then update shown
// ones. Removal must come first, because an old and a new entry can share one dialog object:
// hiding it after the new entry was shown would leave the reopened dialog invisible.
void GuiManager::UpdateDialogs(float seconds) {
  gui::counters::manager_dialogs.Count();
  // Walking backwards lets the erase below shift only entries that were already visited.
  for (std::size_t i = ring_.size(); i-- > 0;) {
    if (ring_[i].state != 2) continue;
    ring_[i].dialog->SetVisible(0);
    // A tooltip of one of its widgets goes with it: nothing hovers that
    // widget any more to take it down.
    const GuiWidget* owner = tooltip_state_.owner();
    const std::int32_t* d = ring_[i].dialog->rect;
    // The owner is matched by geometry: its rectangle must lie wholly inside the dialog's. With a
    // dialog spanning 100 to 300, a widget at 120 to 180 counts, and one at 280 to 320 does not.
    if (owner != nullptr && owner->rect[0] >= d[0] && owner->rect[2] <= d[2] && owner->rect[1] >= d[1] &&
        owner->rect[3] <= d[3])
      tooltip_state_.HideTooltip(tooltip_state_.owner());
    if (renderer_ != nullptr && ring_[i].surface >= 0) renderer::ReleaseSurface(*renderer_, ring_[i].surface);
    ring_.erase(ring_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (std::size_t i = ring_.size(); i-- > 0;) {
    if (ring_[i].state != 0) continue;
    // The provider is set before the dialog becomes visible, so whatever SetVisible triggers sees
    // the right object.
    Provide(ring_[i].provider);
    ring_[i].dialog->SetVisible(1);
    ring_[i].state = 1;
  }
  // A dialog's update may open or close dialogs; walk by index.
  for (std::size_t i = ring_.size(); i-- > 0;) {
    // The size is tested again because an update can empty the ring: if the entry at 4 clears it,
    // index 3 no longer exists. Dialogs opened during this pass are in state 0 and wait for the
    // next call.
    if (i >= ring_.size() || ring_[i].state != 1) continue;
    Provide(ring_[i].provider);
    ring_[i].dialog->Update(seconds);
  }
}

// Buttons by action ---------------------------------------------------------

namespace {

// Filters widgets_ by kind before the downcast. The action name is compared inside the facade
// calls, so each button is offered to them.
template <class Apply>
void EachButton(const std::vector<GuiWidget*>& widgets, Apply apply) {
  for (GuiWidget* widget : widgets) {
    if (widget->kind == kGuiButton) apply(static_cast<GuiButton*>(widget));
  }
}

}  // namespace

void GuiManager::DisableActionButtons(const char* action) {
  gui::counters::manager_buttons.Count();
  EachButton(widgets_, [&](GuiButton* b) { gui::button_action_facade::DisableIfAction(b, action); });
}
void GuiManager::ResetActionButtons(const char* action) {
  gui::counters::manager_buttons.Count();
  EachButton(widgets_, [&](GuiButton* b) { gui::button_action_facade::ResetStateByAction(b, action); });
}
void GuiManager::FlashActionButtons(const char* action, bool on) {
  gui::counters::manager_buttons.Count();
  EachButton(widgets_, [&](GuiButton* b) { gui::button_action_facade::SetFlashingByAction(b, action, on ? 1 : 0); });
}
void GuiManager::BlinkActionButtons(const char* action, bool on) {
  gui::counters::manager_buttons.Count();
  EachButton(widgets_, [&](GuiButton* b) { gui::button_action_facade::SetBlinkIfAction(b, action, on ? 1 : 0); });
}
void GuiManager::SetActionButtonGraphic(const char* action, const char* graphic) {
  gui::counters::manager_buttons.Count();
  EachButton(widgets_, [&](GuiButton* b) { gui::button_action_facade::SetGraphicByAction(b, action, graphic); });
}

// Message line -------------------------------------------------------------

void GuiManager::ShowMessage(const char16_t* text, int repeats) {
  gui::counters::manager_dialogs.Count();
  // A new message replaces both the running message and a standing notice, so the two do not
  // overlap on the line.
  message_text_.reset();
  notice_text_.reset();
  message_repeats_ = repeats;
  message_shown_ = true;
  message_copy_ = text != nullptr ? text : u"";
  const FontText* measure = TextRenderer(0);
  const int width = measure != nullptr ? static_cast<int>(font_text::MeasureWidth(*measure, message_copy_.c_str())) : 0;
  const std::int32_t* b = message_bounds_;
  // Screens narrower than 800 use text slot 3 instead of slot 0.
  const int slot = gui::ScreenWidth() < 800 ? 3 : 0;
  // The text starts one pixel inside the right bound and extends beyond it, then scrolls in. With
  // a right bound of 600 and a width of 200 it spans 599 to 800.
  message_text_ =
      std::make_unique<GuiText>(b[2] - 1, b[1], b[2] + width, b[3], message_copy_.c_str(), slot, 0x2A0FB2u, kTextLeft);
  // It moves every frame: drawn over the bar at each compose, not baked.
  message_text_->surface_text = 0;
  const GuiManagerHost& host = GetGuiManagerHost();
  if (host.play_sample != nullptr) host.play_sample("NewMessage", 1, 0.5f);
}

void GuiManager::ShowNotice(const char16_t* text) {
  gui::counters::manager_dialogs.Count();
  notice_copy_ = text != nullptr ? text : u"";
  const FontText* measure = TextRenderer(0);
  const int width = measure != nullptr ? static_cast<int>(font_text::MeasureWidth(*measure, notice_copy_.c_str())) : 0;
  const std::int32_t* b = message_bounds_;
  const int slot = gui::ScreenWidth() < 800 ? 3 : 0;
  // At the line's right end, where a message comes in: its left part lies
  // under the objectives panel.
  const int left = std::max(b[0], b[2] - width - 8);
  // The left edge leaves 8 pixels free at the right but does not pass the left bound. For bounds
  // 100 to 600, width 200 gives 392; width 700 would give -108 and is held at 100.
  notice_text_ =
      std::make_unique<GuiText>(left, b[1], left + width + 1, b[3], notice_copy_.c_str(), slot, 0x2A0FB2u, kTextLeft);
  notice_text_->surface_text = 0;
  // The clock restarts, so a notice that replaces another gets its full time.
  notice_seconds_ = 0.0f;
}

void GuiManager::ShowMessageKey(const char* key, int repeats) { ShowMessage(text_table::Lookup(key), repeats); }

void GuiManager::DropMessage() {
  gui::counters::manager_dialogs.Count();
  message_text_.reset();
  message_shown_ = false;
}

void GuiManager::SetTickerBounds(int left, int top, int right, int bottom) {
  gui::counters::manager_dialogs.Count();
  message_bounds_[0] = left;
  message_bounds_[1] = top;
  message_bounds_[2] = right;
  message_bounds_[3] = bottom;
  // Only the vertical shift is applied: a scrolling message keeps its horizontal progress, and a
  // notice keeps the place it was given when shown.
  if (message_shown_ && message_text_ != nullptr) message_text_->Translate(0, top - message_text_->Top());
  if (notice_text_ != nullptr) notice_text_->Translate(0, top - notice_text_->Top());
}

void GuiManager::UpdateTickerAnimation(float seconds) {
  gui::counters::manager_dialogs.Count();
  // A notice counts the frames' time, paused or not: it is read, not played.
  constexpr float kNoticeSeconds = 6.0f;
  if (notice_text_ != nullptr && std::isfinite(seconds) && seconds > 0.0f) {
    // One call adds at most half a second, so a long stall cannot use up the notice unseen; it
    // lasts at least 12 calls.
    notice_seconds_ += std::fmin(seconds, 0.5f);
    if (notice_seconds_ >= kNoticeSeconds) notice_text_.reset();
  }
  const GuiManagerHost& host = GetGuiManagerHost();
  // These exits come after the notice is timed, so it expires even with no message scrolling or
  // with the world paused.
  if (!message_shown_ || message_text_ == nullptr) return;
  if (host.world_paused != nullptr && host.world_paused()) return;
  const float speed = host.world_speed != nullptr ? host.world_speed() : 1.0f;
  // The text moves 80 pixels a second at speed 1, in whole pixels per call: a frame of 1/60 second
  // gives 1.33, cut to 1. The time cap limits a step to 40 pixels at that speed.
  const double step = std::trunc(static_cast<double>(std::fmin(seconds, 0.5f)) * 80.0 * speed);
  // Converting a NaN or an out-of-range double to int is undefined, so such a step becomes the
  // smallest int instead.
  const int dx =
      std::isfinite(step) && step >= std::numeric_limits<int>::min() && step <= std::numeric_limits<int>::max()
          ? static_cast<int>(step)
          : std::numeric_limits<int>::min();
  GuiText& text = *message_text_;
  // The smallest int has no positive counterpart, so it is passed as it is; negating it would
  // overflow.
  text.Translate(dx == std::numeric_limits<int>::min() ? dx : -dx, 0);
  const std::int32_t* b = message_bounds_;
  // On the last pass the text comes to rest at the left bound if it fits with 40 pixels to spare.
  // For bounds 100 to 600, its left must have reached 105 and its right be below 560. The text
  // object is kept; only the scrolling ends.
  if (b[0] + 5 >= text.Left() && text.Right() < b[2] - 40 && message_repeats_ == 1) {
    text.Translate(b[0] - text.Left(), 0);
    message_shown_ = false;
    return;
  }
  if (text.Right() < b[0]) {
    // A count of 3 falls to 1 after two exits, and the third pass may then come to rest. A count
    // that starts at 0 or below does not reach 1 this way, so the message keeps looping until
    // dropped or replaced.
    --message_repeats_;
    text.Translate(b[2] - text.Left(), 0);
  }
}

}  // namespace vux::ui
