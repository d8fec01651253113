#pragma once
// The dialog: the top-level container of one window of the GUI, with its
// name, dialog id (the key of its remembered position), optional background
// sprite, a 30-pixel title bar by which it is dragged, its children and a
// horizontal slide animation. While it slides it ignores the mouse; a drag
// keeps at least 20 pixels of it on the screen each way.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/containers.h"

namespace vux::ui {

enum DialogAnimation : std::int32_t { kNoSlide = 0, kSlideIn = 1, kSlideOutAndClose = 2, kSlideBy = 3, kSlideBack = 4 };

class GuiDialogData : public GuiWidget {
 public:
  GuiDialogData(const char* name, int left, int top, int right, int bottom, const char* background, int dialog_id,
                std::uint8_t draggable);
  ~GuiDialogData() override;

  std::unique_ptr<GuiMainItem> title_bar;
  std::string name;
  SpriteInstance* background = nullptr;
  std::int32_t drag_anchor[2] = {0, 0};
  std::uint8_t dragging = 0;
  std::uint8_t modal = 0;
  std::uint8_t clear = 0;
  std::uint8_t draggable = 0;
  std::uint8_t animating = 0;
  std::int32_t animation_type = 0;
  float remaining = 0.0f;
  float duration = 0.0f;
  std::int32_t offset = 0;
  std::int32_t minimized = 0;
  std::vector<GuiWidget*> children;
  std::int32_t dialog_id = 0;
};

class GuiDialog : public GuiLeaf<GuiDialogData> {
 public:
  // background: "clear" (any case) nothing at all, "none" (any case) a white
  // fill, else the sprite of that name (the bank's fallback when unknown).
  GuiDialog(const char* name, int left, int top, int right, int bottom, const char* background, int dialog_id,
            std::uint8_t draggable);
  void Draw() override;
  void DrawOverlay() override;
  void SetVisible(unsigned v) override;
  bool HitTest(int x, int y) override;
  bool MouseLeft(int x, int y, int state) override;
  bool MouseWheel(int x, int y, int delta) override;
  void Update(float seconds) override;
  // Ignores (x, y): tab windows and defines are anchored at the dialog's own
  // left and top.
  void SetOrigin(int x, int y) override;
  void Translate(int dx, int dy) override;
  void Invalidate() override;
  void AddChild(GuiWidget* child) override;
  void Refresh() override;
  void SelectTab(int index) override;
  const char* ClassName() const override { return "GuiDialog"; }

 private:
  void DragStep(int x, int y);
  bool OfferChildren(int x, int y, int state);
};

}  // namespace vux::ui

namespace vux::gui::container {

void ConstructDialog(ui::GuiDialog* at, const char* name, int left, int top, int right, int bottom,
                     const char* background, int dialog_id, bool draggable);
void DialogSelectTab(ui::GuiDialogData* dialog, int index);
// Type 1 first moves the dialog beyond the screen's right edge.
void DialogStartAnimation(ui::GuiDialogData* dialog, int type, float seconds, int offset);

}  // namespace vux::gui::container
