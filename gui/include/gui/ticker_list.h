#pragma once
// The message ticker: the bar's list box ("TickerListBox800", or
// "TickerListBox640" below 800 pixels) filled with the World's message
// history, one row per message, a go-to button on rows that name an object.
// While shown it refills every frame and a go-to click selects the object.
// Owned by the GUI manager; the list box is borrowed from the loaded layout
// and dropped whenever the ticker hides (every layout load hides it).
#include <cstdint>

namespace vux::ui {

class GuiManager;
class GuiListBoxData;

class TickerList {
 public:
  explicit TickerList(GuiManager* manager) : manager_(manager) {}
  void SetVisible(bool visible);
  void Update();
  bool Visible() const { return visible_; }
  GuiListBoxData* ListBox() const { return list_; }
  std::int32_t RowCount() const { return rows_; }

 private:
  void Fill();

  GuiManager* manager_;
  GuiListBoxData* list_ = nullptr;
  bool visible_ = false;
  std::int32_t rows_ = 0;
};

}  // namespace vux::ui

namespace vux::gui {
// An empty, hidden ticker without list box.
ui::TickerList* TickerListConstruct(ui::GuiManager* manager);
}  // namespace vux::gui
