#pragma once
// The containers below the dialog: the define (a named group), the main item
// (a panel drawing one of seven decorations, with children), the tab (a tab
// button with its page) and the tab window (which keeps one tab current).
// Children are kept in insertion order and never owned: the GUI manager owns
// every widget. Lists (kind 2) draw after their siblings so that opened
// drop-down boxes lie above them.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/widget.h"

namespace vux::ui {
struct SpriteInstance;
}
namespace vux::gui_canvas {
class Canvas;
}

namespace vux::ui {

class GuiContainer : public GuiWidget {
 public:
  GuiContainer(const char* name, int left, int top, int right, int bottom);
  // Offers the state to each child until one consumes it; that result.
  bool ChildrenMouseLeft(int x, int y, int state);
  void ChildrenDrawOverlay();

  std::string name;
  std::vector<GuiWidget*> children;
};

class GuiDefineData : public GuiContainer {
 public:
  explicit GuiDefineData(const char* name) : GuiContainer(name, 0, 0, 0, 0) {}
};

class GuiDefine : public GuiLeaf<GuiDefineData> {
 public:
  explicit GuiDefine(const char* name);
  void Draw() override;
  void DrawOverlay() override;
  void SetVisible(unsigned v) override;
  bool MouseLeft(int x, int y, int state) override;
  void Update(float seconds) override;
  void SetOrigin(int x, int y) override;
  void Translate(int dx, int dy) override;
  void Invalidate() override;
  void AddChild(GuiWidget* child) override;
  void Refresh() override;
  void SelectTab(int index) override;
  const char* ClassName() const override { return "GuiDefine"; }
};

// Main-item decorations.
enum MainItemVariant : std::int32_t {
  kVariantNone = 0, kComboTextArea = 1, kDropDownBox = 2, kDropUpBox = 3, kScrollTrack = 4,
  kScrollThumb = 5, kSliderTrack = 6, kClosedBox = 7,
};

class GuiMainItemData : public GuiWidget {
 public:
  GuiMainItemData(int left, int top, int right, int bottom, int variant);
  std::int32_t variant = 0;
  std::int32_t sprite_style = 0;  // 0 to 2; any other value draws no sprite
  std::vector<GuiWidget*> children;
};

class GuiMainItem : public GuiLeaf<GuiMainItemData> {
 public:
  GuiMainItem(int left, int top, int right, int bottom, int variant);
  void Draw() override;
  void DrawOverlay() override;
  void SetVisible(unsigned v) override;
  bool HitTest(int x, int y) override;
  bool MouseLeft(int x, int y, int state) override;
  bool MouseRight(int x, int y, int state) override;
  void Update(float seconds) override;
  void Invalidate() override;
  void AddChild(GuiWidget* child) override;
  const char* ClassName() const override { return "GuiMainItem"; }
};

class GuiTabData : public GuiWidget {
 public:
  GuiTabData(int left, int top, int right, int bottom, const char* sprite);
  ~GuiTabData() override;
  std::int32_t selected = 0;
  std::int32_t drawn = 0;  // 3 forces a redraw of the button
  SpriteInstance* button = nullptr;  // direction 0 unselected, 1 selected
  std::vector<GuiWidget*> children;
};

class GuiTab : public GuiLeaf<GuiTabData> {
 public:
  GuiTab(int left, int top, int right, int bottom, const char* sprite);
  void Draw() override;
  void DrawOverlay() override;
  void SetVisible(unsigned v) override;
  bool MouseWheel(int x, int y, int delta) override;
  void Update(float seconds) override;
  void SetOrigin(int x, int y) override;
  void Translate(int dx, int dy) override;
  void Invalidate() override;
  void AddChild(GuiWidget* child) override;
  void Refresh() override;
  const char* ClassName() const override { return "GuiTab"; }
};

class GuiTabWindowData : public GuiWidget {
 public:
  using GuiWidget::GuiWidget;
  std::vector<GuiTab*> tabs;
  GuiTab* current = nullptr;
};

class GuiTabWindow : public GuiLeaf<GuiTabWindowData> {
 public:
  GuiTabWindow(int left, int top, int right, int bottom);
  void Draw() override;
  void DrawOverlay() override;
  void SetVisible(unsigned v) override;
  bool MouseLeft(int x, int y, int state) override;
  bool MouseWheel(int x, int y, int delta) override;
  void Update(float seconds) override;
  void SetOrigin(int x, int y) override;
  void Translate(int dx, int dy) override;
  void Invalidate() override;
  // Only tabs (kind 9) are added, a define standing for its first child;
  // anything else is left out (see container::TabOf).
  void AddChild(GuiWidget* child) override;
  void Refresh() override;
  void SelectTab(int index) override;
  const char* ClassName() const override { return "GuiTabWindow"; }
};

}  // namespace vux::ui

namespace vux::gui::container {

// The Construct facades build the widget in place in raw storage `at`, for
// owners that allocate their widgets' memory themselves.

void ConstructDefine(ui::GuiDefine* at, const char* name);
void ConstructMainItem(ui::GuiMainItem* at, int left, int top, int right, int bottom, int variant);
void MainItemSetHeight(ui::GuiMainItemData* item, int height);
void ConstructTab(ui::GuiTab* at, int left, int top, int right, int bottom, const char* sprite);
void ConstructTabWindow(ui::GuiTabWindow* at, int left, int top, int right, int bottom);
bool TabMouse(ui::GuiTabData* tab, int x, int y, int state, bool with_children);
// The tab a tab window would add for `child` (a define's first child in its
// place), or null when it is no tab: the layout reader reports those.
ui::GuiTab* TabOf(ui::GuiWidget* child);

}  // namespace vux::gui::container

namespace vux::gui_containers {

// What main items draw their decorations with.
class Primitives {
 public:
  virtual ~Primitives() = default;
  virtual std::uint16_t Color(unsigned r, unsigned g, unsigned b) = 0;
  virtual void Line(int x1, int y1, int x2, int y2, std::uint16_t colour) = 0;
  virtual const char* ScrollBarSliderSprite() = 0;
  virtual const char* ScrollBarTrackSprite() = 0;
  // Null for an index outside 0 to 2.
  virtual const char* MainItemSprite(int index) = 0;
};

// The game's primitives: the context renderer's colours and lines, the
// scroll-bar sprites and the shell's main-item sprite names.
Primitives& GamePrimitives();

// One main item's decoration over (left, top, right, bottom).
void DrawDecoration(gui_canvas::Canvas& canvas, Primitives& primitives, int variant, int sprite_style, int left,
                    int top, int right, int bottom);

}  // namespace vux::gui_containers
