#pragma once
// The credits roll: the GUI content's credit rows rise from below the
// screen, one text widget a row, at least one pixel a frame (30 pixels a
// second). The row of kind 1 ends the roll 5 seconds after it left the top.
#include <cstdint>
#include <list>
#include <memory>

namespace vux::ui {

class GuiText;

class GuiCredits {
 public:
  struct Entry {
    std::unique_ptr<GuiText> text;
    std::int32_t kind = 0;
  };
  GuiCredits();
  ~GuiCredits();
  GuiCredits(const GuiCredits&) = delete;
  GuiCredits& operator=(const GuiCredits&) = delete;

  void Reset();  // next row and row timer 0; the entries stay
  void Update(float seconds);
  bool IsFinished() const { return finished != 0 && end_timer < 0.0f; }

  std::uint32_t next_row = 0;
  std::list<Entry> entries;
  std::int32_t row_timer = 0;  // pixels to scroll before the next row
  float end_timer = 0.0f;
  std::uint8_t finished = 0;
};

}  // namespace vux::ui

namespace vux::gui {
// Every entry's text in the overlay pass, in list order.
void CreditsDraw(ui::GuiCredits* credits);
}  // namespace vux::gui
