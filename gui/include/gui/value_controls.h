#pragma once
// The value controls: the scroll bar that lists and tables make for
// themselves, the slider (a value 0..1: weather colour overrides, volumes or a
// provider variable) and the number adjuster (0 to 999.99 with arrows). Each
// owns, moves and draws the child widgets it is made of. Sliders and
// adjusters read the game's value every frame and write only on a drag step
// or an arrow click (gui/control_values.h).
#include <cstdint>
#include <memory>
#include <string>

#include "gui/containers.h"
#include "gui/controls.h"
#include "gui/leaves.h"

namespace vux::object {
class Base;
}

namespace vux::ui {

class GuiScrollBarData : public GuiWidget {
 public:
  using GuiWidget::GuiWidget;
  ~GuiScrollBarData() override;
  std::uint32_t style = 0;
  std::uint32_t top_row = 0;
  std::uint32_t row_count = 0;
  std::uint32_t page_rows = 1;  // at least 1
  bool dragging = false;
  std::unique_ptr<GuiButton> up_arrow;
  std::unique_ptr<GuiButton> down_arrow;
  std::unique_ptr<GuiMainItem> thumb;
  std::unique_ptr<GuiMainItem> track;
  float track_length = 0.0f;
  std::int32_t arrow_height = 0;
  std::int32_t thumb_extra = 0;
  std::int32_t thumb_height = 0;
};

class GuiScrollBar : public GuiLeaf<GuiScrollBarData> {
 public:
  // A page of 0 rows counts as 1.
  GuiScrollBar(int left, int top, int right, int bottom, unsigned top_row, unsigned row_count, unsigned page_rows,
               unsigned style);
  ~GuiScrollBar() override;
  void DrawOverlay() override;
  void SetVisible(unsigned v) override;
  bool MouseLeft(int x, int y, int state) override;
  // One row per event, whatever its size; always consumed.
  bool MouseWheel(int x, int y, int delta) override;
  void Update(float dt) override;
  void Translate(int dx, int dy) override;
  const char* ClassName() const override { return "GuiScrollBar"; }

  // The last top row that still fills a page: row count - page rows, or 0
  // when the rows fit.
  std::uint32_t MaxTopRow() const;
  void PlaceThumb();
  void ScrollBy(int rows);  // within 0..MaxTopRow
};

class GuiSliderData : public GuiWidget {
 public:
  using GuiWidget::GuiWidget;
  std::string variable;
  bool dragging = false;
  float value = 0.0f;
  std::unique_ptr<GuiMainItem> track;
  std::unique_ptr<GuiImage> knob;
  float minimum = 0.0f;
  float maximum = 0.0f;
  std::int32_t travel = 0;
};

class GuiSlider : public GuiLeaf<GuiSliderData> {
 public:
  GuiSlider(int left, int top, int right, int bottom, const char* variable, float minimum, float maximum,
            int knob_frame);
  void DrawOverlay() override;
  bool MouseLeft(int x, int y, int state) override;
  void Update(float dt) override;
  void SetOrigin(int x, int y) override;
  void Translate(int dx, int dy) override;
  const char* ClassName() const override { return "GuiSlider"; }
};

class GuiNumberAdjustData : public GuiWidget {
 public:
  using GuiWidget::GuiWidget;
  object::Base* provider = nullptr;  // null: the manager's current provider
  std::unique_ptr<GuiButton> increment;
  std::unique_ptr<GuiButton> decrement;
  std::int32_t mode = 0;  // 0 whole numbers, 1 with hundredths, other: shows, writes nothing
  std::int32_t text_slot = 0;
  std::unique_ptr<GuiImage> left_field;
  std::unique_ptr<GuiImage> right_field;  // mode 1 only
  std::int32_t selected_part = 0;         // 0 whole part, 1 hundredths
  float value = 0.0f;
  std::string variable;
  bool wrap = false;
};

class GuiNumberAdjust : public GuiLeaf<GuiNumberAdjustData> {
 public:
  GuiNumberAdjust(int left, int top, int right, int bottom, int mode, int text_slot, const char* variable,
                  std::uint8_t wrap, std::uint8_t tooltips);
  void Draw() override;
  void DrawOverlay() override;
  void SetVisible(unsigned v) override;
  bool MouseLeft(int x, int y, int state) override;
  void Update(float dt) override;
  void SetOrigin(int x, int y) override;
  void Translate(int dx, int dy) override;
  void Invalidate() override;
  void SetTooltip(const char* text) override;
  const char* ClassName() const override { return "GuiNumberAdjust"; }
};

}  // namespace vux::ui

namespace vux::gui {

namespace scrollbar_facade {
void Construct(ui::GuiScrollBar* at, int left, int top, int right, int bottom, unsigned top_row, unsigned row_count,
               unsigned page_rows, unsigned style);
void SetItemCount(ui::GuiScrollBar* bar, unsigned count);
// At most the last full page.
void SetTopRow(ui::GuiScrollBar* bar, unsigned row);
}  // namespace scrollbar_facade
namespace slider_facade {
void Construct(ui::GuiSlider* at, int left, int top, int right, int bottom, const char* variable, float minimum,
               float maximum, int knob_frame);
}
namespace number_adjust_facade {
void Construct(ui::GuiNumberAdjust* at, int left, int top, int right, int bottom, int mode, int text_slot,
               const char* variable, std::uint8_t wrap, std::uint8_t tooltips);
}

}  // namespace vux::gui
