#pragma once
// What widgets reach outside themselves, in two small records.
//
// Manager: the services of the GUI manager (the tooltip with its owner and
// delay, the ten text-renderer slots, the current variable provider, dialog
// invalidation, closing and position memory). The manager implements it and
// installs itself with SetManager; tests install a fake. Without a manager the
// services do nothing: no tooltip, no text renderer, no provider.
//
// Shell: what the game shell lends the GUI (the frame clock, the start-up
// sprite-name table, the program's own credit rows, sample playback). The
// shell fills it once at start-up; every pointer may stay null.
#include <cstdint>
#include <vector>

#include "content/gui_content.h"

namespace vux::ui {
class GuiWidget;
class GuiTooltip;
struct FontText;
}  // namespace vux::ui
namespace vux::object {
class Base;
}

namespace vux::gui {

class Manager {
 public:
  virtual ~Manager() = default;

  // Tooltip: the delay a hover must rest before the tooltip shows, showing
  // it for an owner, and hiding it when `owner` is the one that shows it.
  virtual float GetTooltipDelay() = 0;
  virtual void ShowTooltip(ui::GuiWidget* owner, int x, int y, const char* key) = 0;
  virtual void HideTooltip(ui::GuiWidget* owner) = 0;

  // The text renderer of slot 0 to 9, null for other slots or an empty one.
  virtual ui::FontText* TextRenderer(int slot) = 0;
  // The object whose values the dialog being drawn shows; null for none.
  virtual object::Base* VariableProvider() = 0;

  virtual void InvalidateAllDialogs(bool refresh) = 0;
  virtual void InvalidateDialog(const char* name, bool refresh) = 0;
  virtual void CloseDialog(const char* name) = 0;
  // rect: left, top, right, bottom of the dialog after a move.
  virtual void RememberDialogPosition(const std::int32_t* rect, int dialog_id) = 0;
};

void SetManager(Manager* manager);
Manager* CurrentManager();

// The manager side of the one tooltip: its owner and the recent-tooltip
// timer (while above 0 the next tooltip comes after 0.05 s, else 1.5 s).
// A manager keeps one and forwards its tooltip services here.
class TooltipState {
 public:
  explicit TooltipState(ui::GuiTooltip* tooltip) : tooltip_(tooltip) {}
  float GetTooltipDelay() const;
  // Owner := owner; the tooltip's text from the key; shown at (x, y).
  void ShowTooltip(ui::GuiWidget* owner, int x, int y, const char* key);
  // Only for the owner: hidden, owner cleared, timer 2.5 s.
  void HideTooltip(ui::GuiWidget* owner);
  // The manager's frame: the timer counts down to 0.
  void Update(float seconds);

  ui::GuiWidget* owner() const { return owner_; }
  float recent() const { return recent_; }

 private:
  ui::GuiTooltip* tooltip_;
  ui::GuiWidget* owner_ = nullptr;
  float recent_ = 0.0f;
};

struct Shell {
  // The game clock's last frame step in seconds (0 without).
  float (*frame_seconds)() = nullptr;
  // The three main-item sprite names of the start-up tables.
  const char* const* (*main_item_sprite_names)() = nullptr;
  // The rows with the program's own credit rows appended.
  using Credits = std::vector<vux::gui_content::Credit>;
  Credits (*merge_own_credits)(const Credits& rows) = nullptr;
  // Plays a sample of the sound bank on the current sound object.
  void (*play_sample)(const char* name, int flags, float fade_in) = nullptr;
};

void SetShell(const Shell& shell);
const Shell& GetShell();

// The screen size of the game context's renderer; 800 x 600 without one.
int ScreenWidth();
int ScreenHeight();

// A float to int towards zero; 0 for NaN or a value outside int's range, so
// no float reaches an int conversion unchecked.
int TruncToInt(double value);

}  // namespace vux::gui
