#include "gui_compose.h"

#include <algorithm>
#include <cstdint>

#include "gui/credits.h"
#include "gui/dialog.h"
#include "gui/leaves.h"
#include "gui/manager.h"
#include "gui/tooltip.h"
#include "gui/widget.h"
#include "render/cursor.h"
#include "render/renderer.h"

namespace vux::game {
namespace {

constexpr int kCursorSize = 32;

// Copies the source's (0, 0, width, height) to (x, y) of surface 0, cut so
// that nothing lands left of or above 0 or past the screen's right or bottom.
void BlitOnScreen(ui::Renderer& r, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                  std::int32_t surface) {
  if (surface < 0) return;
  std::int64_t left = 0, top = 0;
  if (x < 0) { left = -x; x = 0; }
  if (y < 0) { top = -y; y = 0; }
  const std::int64_t right = std::min(width, left + (r.width - x));
  const std::int64_t bottom = std::min(height, top + (r.height - y));
  if (right <= left || bottom <= top) return;
  const std::int32_t point[2] = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
  const std::int32_t rect[4] = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                                static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)};
  ui::renderer::BlitSurfaceRect(r, point, rect, surface);
}

void BlitWholeSurface(ui::Renderer& r, std::int64_t x, std::int64_t y, std::int32_t surface) {
  if (surface < 0 || static_cast<std::size_t>(surface) >= r.surfaces.size()) return;
  const ui::RendererSurface& s = r.surfaces[static_cast<std::size_t>(surface)];
  BlitOnScreen(r, x, y, s.width, s.height, surface);
}

void ComposeBar(ui::GuiManager& gui, ui::Renderer& r) {
  if (gui.BarHeight() > 0) BlitOnScreen(r, 0, r.height - gui.BarHeight(), r.width, gui.BarHeight(), gui.BarSurface());
  if (ui::GuiWidget* root = gui.Root()) root->DrawOverlay();
  // The scrolling message line, cut to its bounds: the text starts right of
  // them and runs out on the left.
  ui::GuiText* message = gui.NoticeText() != nullptr ? gui.NoticeText() : gui.MessageText();
  const std::int32_t* b = gui.MessageBounds();
  if (message == nullptr || b[2] <= b[0] || b[3] <= b[1]) return;
  std::int32_t saved[4];
  std::copy(r.viewport, r.viewport + 4, saved);
  const std::int32_t bounds[4] = {b[0], b[1], b[2] - b[0], b[3] - b[1]};
  ui::renderer::SetViewport(r, bounds);
  message->DrawOverlay();
  ui::renderer::SetViewport(r, saved);
}

void ComposePanels(ui::GuiManager& gui, ui::Renderer& r) {
  if (gui.RadarExists()) {
    BlitWholeSurface(r, gui.RadarRect()[0], gui.RadarRect()[1], gui.RadarSurface());
    gui.DrawRadar();
  }
  if (gui.ProgressShown()) {
    BlitWholeSurface(r, gui.ProgressRect()[0], gui.ProgressRect()[1], gui.ProgressSurface());
    if (gui.ProgressExpanded() && gui.ProgressDialog() != nullptr) gui.ProgressDialog()->DrawOverlay();
  }
}

// Each dialog's overlay reads its texts from the object it shows: without
// its own provider a building's dialog under a guest's read the building's
// variables from the guest, which ends the game.
void ComposeDialogs(ui::GuiManager& gui, ui::Renderer& r) {
  object::Base* const remembered = gui.VariableProvider();
  for (const ui::GuiManagerDialogEntry& entry : gui.Ring()) {
    if (entry.state != 1 || entry.dialog == nullptr) continue;
    const ui::GuiDialog& d = *entry.dialog;
    BlitOnScreen(r, d.Left(), d.Top(), std::int64_t{d.Right()} - d.Left(), std::int64_t{d.Bottom()} - d.Top(),
                 entry.surface);
    gui.SetVariableProvider(static_cast<object::Base*>(entry.provider));
    entry.dialog->DrawOverlay();
  }
  gui.SetVariableProvider(remembered);
}

void ComposeCursorCell(ui::GuiManager& gui, ui::Renderer& r, const ComposeCursor& c) {
  if (c.system_cursor || c.cursor == nullptr || c.cursor->system_hidden) return;
  const std::int32_t surface = gui.CursorSurface();
  if (surface < 0 || static_cast<std::size_t>(surface) >= r.surfaces.size()) return;
  // The cell of this frame replaces the last one whatever its shape.
  r.surfaces[static_cast<std::size_t>(surface)].cleared = 0;
  ui::renderer::ClearSurface(r, surface);
  ui::renderer::SetActiveSurface(r, surface);
  ui::CursorRender(c.cursor, r);
  BlitOnScreen(r, c.x, c.y, kCursorSize, kCursorSize, surface);
}

}  // namespace

void ComposeGui(ui::GuiManager& gui, ui::Renderer& renderer, const ComposeCursor& cursor) {
  ui::renderer::SetActiveSurface(renderer, 0);
  renderer.draw_to_surface = 1;
  const int mode = gui.CurrentMode();
  if (mode != ui::kModeCamera && mode != ui::kModeNone) ComposeBar(gui, renderer);
  if (mode != ui::kModeNone) {
    ComposePanels(gui, renderer);
    ComposeDialogs(gui, renderer);
  }
  ComposeCursorCell(gui, renderer, cursor);
  ui::renderer::SetActiveSurface(renderer, 0);
  gui::CreditsDraw(gui.CreditsRoll());
  gui.Tooltip().Draw();
  renderer.draw_to_surface = 0;
}

}  // namespace vux::game
