#pragma once
// The one tooltip of the GUI: a closed-box panel with a text-table text
// measured in the tooltip's text-renderer slot. Texts up to 160 pixels wide
// stay on one line; wider ones wrap at 160. Shown 25 pixels below the
// pointer, above it near the bottom edge, pushed left at the right edge.
#include <cstdint>
#include <memory>

namespace vux::ui {

class GuiMainItem;

class GuiTooltip {
 public:
  explicit GuiTooltip(int slot);
  ~GuiTooltip();
  GuiTooltip(const GuiTooltip&) = delete;
  GuiTooltip& operator=(const GuiTooltip&) = delete;

  void SetText(const char* key);
  void Show(int x, int y);  // nothing while shown
  void Hide() { shown = 0; }
  void Draw();

  std::int32_t slot = 0;
  std::uint8_t shown = 0;
  const char16_t* text = nullptr;
  std::int32_t text_width = 0, text_height = 0;
  std::int32_t panel_width = 0, panel_height = 0;
  std::int32_t x = 0, y = 0;
  std::unique_ptr<GuiMainItem> panel;
};

}  // namespace vux::ui
