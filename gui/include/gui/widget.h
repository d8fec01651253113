#pragma once
// The widget record every GUI element shares, its virtual operations with two
// layers of defaults (GuiWidget: do nothing; GuiLeaf: tooltip-aware), the
// widget kinds and the widget-list node that owners keep widgets in.
//
// Mouse states given to MouseLeft and MouseRight: 0 button up, 1 pressed in
// this frame, 2 held, 3 covered by a dialog above (drop the hover). A handler
// returns true when it consumed the event; senders stop offering it then.
//
// Tooltip tracking (TrackTooltip, every leaf's left-button handler): the
// tooltip shows once the pointer has rested on the widget for the manager's
// delay (1.5 s, or 0.05 s shortly after another closed), follows the pointer,
// closes 7 s after the hover began or on a press, and then stays closed until
// the pointer leaves. Main thread only.
#include <cstdint>
#include <optional>
#include <string>

namespace vux::ui {

enum GuiWidgetKind : std::int32_t {
  kGuiButton = 0, kGuiCheckBox = 1, kGuiList = 2, kGuiDefine = 3, kGuiDialog = 4, kGuiScrollBar = 5,
  kGuiSlider = 6, kGuiTable = 7, kGuiTabWindow = 8, kGuiTab = 9, kGuiImage = 10, kGuiMainItem = 11,
  kGuiText = 12, kGuiVariable = 13, kGuiVariableImage = 14, kGuiTableColumn = 15, kGuiTga = 16,
  kGuiImageList = 17, kGuiBar = 18, kGuiNumberAdjust = 19, kGuiRadioGroup = 20, kGuiRadioButton = 21,
  kGuiListBox = 22,
};
inline constexpr std::int32_t kGuiLastKind = 22;
// The tooltip timer of a hover whose tooltip is finished.
inline constexpr float kTooltipDone = 7.0f;

class GuiWidget {
 public:
  // rect and base are the bounds, dirty 1, everything else clear; the
  // class sets kind last.
  GuiWidget(int left, int top, int right, int bottom);
  virtual ~GuiWidget();
  GuiWidget(const GuiWidget&) = delete;
  GuiWidget& operator=(const GuiWidget&) = delete;

  virtual void Draw() {}
  virtual void DrawOverlay() {}
  virtual void SetVisible(unsigned v) { visible = static_cast<std::uint8_t>(v); }
  virtual bool HitTest(int, int) { return false; }
  virtual bool MouseLeft(int, int, int) { return false; }
  virtual bool MouseRight(int, int, int) { return false; }
  virtual bool MouseWheel(int, int, int) { return false; }
  virtual void Update(float) {}
  virtual void SetOrigin(int, int) {}
  virtual void Translate(int, int) {}
  virtual void Invalidate() {}
  virtual void SetTooltip(const char*) {}
  virtual void RefreshSelection() {}
  virtual void AddChild(GuiWidget*) {}
  virtual void Refresh() {}
  virtual void SelectTab(int) {}
  virtual const char* ClassName() const { return "GuiWidget"; }

  // Only the low byte of v counts; hiding drops an owned tooltip and resets
  // the timer.
  void SetVisibleBase(unsigned v);
  // As SetVisibleBase, but showing calls Invalidate.
  void VisibleInvalidate(unsigned v);
  void SetOriginBase(int x, int y);  // rect = base + (x, y)
  void TranslateBase(int dx, int dy);
  void SetPosition(int x, int y);  // left-top moves there, size kept
  std::int32_t* GetBounds(std::int32_t* out) const;
  // Inclusive edges; a hit sets hovered, a miss leaves it.
  bool HitTestBase(int x, int y);
  void InvalidateBase();  // dirty = 1
  // Null removes the tooltip.
  void SetTooltipBase(const char* text);
  bool TrackTooltip(int x, int y, int state);
  bool HideTooltipOnClick(int state);
  bool ClickTooltip(int x, int y, int state);
  // When this widget owns the manager's tooltip: hidden, 2.5 s cool-down.
  void HideTooltip();

  bool IsVisible() const { return visible != 0; }
  bool IsHovered() const { return hovered != 0; }
  bool IsHeld() const { return held != 0; }
  bool WasClicked() const { return clicked != 0; }
  int Left() const { return rect[0]; }
  int Top() const { return rect[1]; }
  int Right() const { return rect[2]; }
  int Bottom() const { return rect[3]; }

  std::int32_t rect[4] = {0, 0, 0, 0};  // left, top, right, bottom (inclusive for hits)
  std::int32_t base[4] = {0, 0, 0, 0};
  float tooltip_timer = 0.0f;
  std::int32_t kind = 0;
  std::int32_t id = 0;
  std::uint8_t visible = 0;
  std::int32_t last_mouse[2] = {0, 0};
  std::optional<std::string> tooltip;  // text key
  std::uint8_t hovered = 0;
  std::uint8_t held = 0;
  std::uint8_t clicked = 0;
  std::uint8_t dirty = 1;
};

// The second layer of defaults, installed on a kind's data class.
template <class Data>
class GuiLeaf : public Data {
 public:
  using Data::Data;
  void SetVisible(unsigned v) override { this->SetVisibleBase(v); }
  bool HitTest(int x, int y) override { return this->HitTestBase(x, y); }
  bool MouseLeft(int x, int y, int state) override { return this->TrackTooltip(x, y, state); }
  bool MouseRight(int x, int y, int state) override { return this->ClickTooltip(x, y, state); }
  void SetOrigin(int x, int y) override { this->SetOriginBase(x, y); }
  void Translate(int dx, int dy) override { this->TranslateBase(dx, dy); }
  void Invalidate() override { this->InvalidateBase(); }
  void SetTooltip(const char* text) override { this->SetTooltipBase(text); }
};

// A node of an owner's singly linked widget list.
struct GuiWidgetListNode {
  GuiWidgetListNode* next = nullptr;
  GuiWidget* widget = nullptr;
  // Deletes the widget unless it is null or its kind is not 0 to 22.
  void DestroyWidget();
};

}  // namespace vux::ui

namespace vux::gui {

// Do-nothing entries for a table of operations on an object (a method, a
// destructor, a script function call): each leaves every byte of the object
// as it is.
void EmptyMethod(void* object);
void EmptyDestructor(void* object);
void EmptyCallFunction(void* object);

}  // namespace vux::gui
