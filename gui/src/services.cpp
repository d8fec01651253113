/*
 * Keeps the shared GUI manager and shell, answers screen size queries and times tooltips. Hiding a
 * tooltip starts a cool-down that Update runs down. While it lasts, GetTooltipDelay returns the
 * short delay, so the next tooltip can come sooner.
 */
#include "gui/services.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "counters.h"
#include "game/context.h"
#include "gui/tooltip.h"
#include "render/renderer.h"

namespace vux::gui {
namespace {

// Null until SetManager is called; this code only stores the pointer and never deletes it.
Manager* g_manager = nullptr;
Shell g_shell;

constexpr float kSlowDelay = 1.5f;
constexpr float kFastDelay = 0.05f;
constexpr float kCoolDown = 2.5f;

}  // namespace

void SetManager(Manager* manager) { g_manager = manager; }
Manager* CurrentManager() { return g_manager; }

void SetShell(const Shell& shell) { g_shell = shell; }
const Shell& GetShell() { return g_shell; }

int ScreenWidth() {
  const ui::Renderer* r = game::GetContext().renderer;
  return r != nullptr ? r->width : 800;
}
int ScreenHeight() {
  const ui::Renderer* r = game::GetContext().renderer;
  return r != nullptr ? r->height : 600;
}

// Casting a NaN or an out-of-range double to int is undefined, so these give 0: 2.9 becomes 2,
// -2.9 becomes -2 and 3e9 becomes 0.
int TruncToInt(double value) {
  if (!std::isfinite(value)) return 0;
  const double t = std::trunc(value);
  if (t < static_cast<double>(std::numeric_limits<int>::min()) ||
      t > static_cast<double>(std::numeric_limits<int>::max()))
    return 0;
  return static_cast<int>(t);
}

float TooltipState::GetTooltipDelay() const {
  counters::tooltips.Count();
  return recent_ > 0.0f ? kFastDelay : kSlowDelay;
}

void TooltipState::ShowTooltip(ui::GuiWidget* owner, int x, int y, const char* key) {
  counters::tooltips.Count();
  owner_ = owner;
  if (tooltip_ == nullptr) return;
  tooltip_->SetText(key);
  tooltip_->Show(x, y);
}

// Only the latest owner can hide the tooltip. If B has shown one after A, a late call from A
// changes nothing.
void TooltipState::HideTooltip(ui::GuiWidget* owner) {
  counters::tooltips.Count();
  if (owner == nullptr || owner != owner_) return;
  if (tooltip_ != nullptr) tooltip_->Hide();
  owner_ = nullptr;
  recent_ = kCoolDown;
}

void TooltipState::Update(float seconds) {
  if (recent_ > 0.0f) recent_ = std::max(recent_ - seconds, 0.0f);
}

}  // namespace vux::gui
