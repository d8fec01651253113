#pragma once
// The GUI laid over the presented scene on surface 0 after the frame's
// drawing: the bar with the root's overlay, the radar, the progress panel,
// every shown dialog in ring order, the software cursor and the tooltip.
// Each surface is cut to the screen, so a dialog dragged past an edge or a
// cursor at the border never writes outside the back buffer.
namespace vux::ui {
class GuiManager;
struct Renderer;
struct SoftwareCursor;
}  // namespace vux::ui

namespace vux::game {

struct ComposeCursor {
  ui::SoftwareCursor* cursor = nullptr;  // null: no software cursor
  int x = -300, y = -300;                // the input's mouse position
  bool system_cursor = true;             // the settings store's choice
};

void ComposeGui(ui::GuiManager& gui, ui::Renderer& renderer, const ComposeCursor& cursor);

}  // namespace vux::game
