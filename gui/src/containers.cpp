/*
 * Holds the widgets that contain other widgets and pass drawing, input, updates and moves down to
 * them. A define only forwards, a main item adds a decoration and click flags, a tab adds a button
 * sprite, and a tab window decides which tab is shown. Left clicks and wheel turns go through the
 * children in insertion order until one returns true. In a tab window, current names the shown
 * tab, and GuiTab::SetVisible turns that choice into the selected flag that gates the tab's
 * drawing and updates. The functions at the end build these widgets in storage the caller
 * supplies.
 */
#include "gui/containers.h"

#include <algorithm>
#include <new>

#include "counters.h"
#include "gui/live_canvas.h"
#include "gui/services.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"

namespace vux::ui {
namespace {

using gui::counters::containers;

constexpr float kButtonTime = 999999.0f;

// Non-lists first, then lists: opened drop-down boxes lie over their siblings.
template <class Op>
void ListsLast(const std::vector<GuiWidget*>& children, Op op) {
  // Two passes over the same vector keep insertion order within each group. Children A, list B, C
  // are visited as A, C, B.
  for (GuiWidget* child : children)
    if (child->kind != kGuiList) op(child);
  for (GuiWidget* child : children)
    if (child->kind == kGuiList) op(child);
}

template <class Children, class Op>
void Each(const Children& children, Op op) {
  // Counts one pass over the children, not one per child. ListsLast does no counting, so its
  // callers do it themselves.
  gui::counters::widget_tree.Count();
  for (GuiWidget* child : children) op(child);
}

template <class Children>
bool OfferUntilConsumed(const Children& children, int x, int y, int state) {
  gui::counters::widget_tree.Count();
  // Children after the one that consumes the event don't see it, so whatever hover state they keep
  // is not updated by that event.
  for (GuiWidget* child : children)
    if (child->MouseLeft(x, y, state)) return true;
  return false;
}

// Returns null when there is no sprite bank. A null name is looked up as an empty string.
SpriteInstance* ObservedInstance(const char* name) {
  SpriteBank* bank = GetSpriteBank();
  return bank != nullptr ? bank->CreateObservedInstance(name != nullptr ? name : "") : nullptr;
}

void PlayButtonClick() {
  if (const auto play = gui::GetShell().play_sample) play("ButtonClick", 1, 0.0f);
}

void InvalidateAllDialogs() {
  if (gui::Manager* manager = gui::CurrentManager()) manager->InvalidateAllDialogs(false);
}

}  // namespace

// ---- GuiContainer and GuiDefine ----

GuiContainer::GuiContainer(const char* container_name, int left, int top, int right, int bottom)
    : GuiWidget(left, top, right, bottom), name(container_name != nullptr ? container_name : "") {}

bool GuiContainer::ChildrenMouseLeft(int x, int y, int state) { return OfferUntilConsumed(children, x, y, state); }

void GuiContainer::ChildrenDrawOverlay() {
  Each(children, [](GuiWidget* w) { w->DrawOverlay(); });
}

GuiDefine::GuiDefine(const char* name) : GuiLeaf<GuiDefineData>(name) {
  containers.Count();
  kind = kGuiDefine;
}
void GuiDefine::Draw() {
  containers.Count();
  Each(children, [](GuiWidget* w) { w->Draw(); });
}
void GuiDefine::DrawOverlay() {
  containers.Count();
  ChildrenDrawOverlay();
}
// Passes v on to the children but leaves the define's own visible field as it was.
void GuiDefine::SetVisible(unsigned v) {
  containers.Count();
  Each(children, [v](GuiWidget* w) { w->SetVisible(v); });
}
bool GuiDefine::MouseLeft(int x, int y, int state) {
  containers.Count();
  return ChildrenMouseLeft(x, y, state);
}
void GuiDefine::Update(float seconds) {
  containers.Count();
  Each(children, [seconds](GuiWidget* w) { w->Update(seconds); });
}
void GuiDefine::SetOrigin(int x, int y) {
  containers.Count();
  Each(children, [x, y](GuiWidget* w) { w->SetOrigin(x, y); });
}
void GuiDefine::Translate(int dx, int dy) {
  containers.Count();
  Each(children, [dx, dy](GuiWidget* w) { w->Translate(dx, dy); });
}
void GuiDefine::Invalidate() {
  containers.Count();
  Each(children, [](GuiWidget* w) { w->Invalidate(); });
}
void GuiDefine::AddChild(GuiWidget* child) {
  containers.Count();
  // Null children are dropped here, because the loops over children call through each pointer
  // without testing it.
  if (child != nullptr) children.push_back(child);
}
void GuiDefine::Refresh() {
  containers.Count();
  Each(children, [](GuiWidget* w) { w->Refresh(); });
}
void GuiDefine::SelectTab(int index) {
  containers.Count();
  Each(children, [index](GuiWidget* w) { w->SelectTab(index); });
}

// ---- GuiMainItem ----

GuiMainItemData::GuiMainItemData(int left, int top, int right, int bottom, int item_variant)
    : GuiWidget(left, top, right, bottom), variant(item_variant) {}

GuiMainItem::GuiMainItem(int left, int top, int right, int bottom, int variant)
    : GuiLeaf<GuiMainItemData>(left, top, right, bottom, variant) {
  containers.Count();
  kind = kGuiMainItem;
}

void GuiMainItem::Draw() {
  containers.Count();
  if (dirty != 0) {
    // The range test keeps the index within the counted variants 1 to 7. DrawDecoration still
    // receives a variant outside that range.
    if (variant >= 1 && variant <= 7) gui::counters::main_item_variant[variant].Count();
    gui::LiveCanvas canvas;
    gui_containers::DrawDecoration(canvas, gui_containers::GamePrimitives(), variant, sprite_style, rect[0], rect[1],
                                   rect[2], rect[3]);
    dirty = 0;
  }
  // Children are drawn on each call, dirty or not, and after the decoration so that they lie on
  // top of it. Each child decides for itself whether it has anything to repaint.
  Each(children, [](GuiWidget* w) { w->Draw(); });
}
void GuiMainItem::DrawOverlay() {
  containers.Count();
  Each(children, [](GuiWidget* w) { w->DrawOverlay(); });
}
void GuiMainItem::SetVisible(unsigned v) {
  containers.Count();
  Each(children, [v](GuiWidget* w) { w->SetVisible(v); });
}
// The item counts as hit where a child is hit, even if that child reaches outside the item's own
// rectangle.
bool GuiMainItem::HitTest(int x, int y) {
  containers.Count();
  if (HitTestBase(x, y)) return true;
  for (GuiWidget* child : children)
    if (child->HitTest(x, y)) return true;
  return false;
}
bool GuiMainItem::MouseLeft(int x, int y, int state) {
  containers.Count();
  // Both flags last only until the next left-button event, so code that reads them has to do so
  // before then.
  held = clicked = 0;
  hovered = HitTest(x, y) ? 1 : 0;
  // Children come first, so a press taken by a child sets hovered on the item but neither held nor
  // clicked.
  if (OfferUntilConsumed(children, x, y, state)) return true;
  if (hovered == 0) return false;
  if (state == 2) {
    held = 1;
    return true;
  }
  if (state == 1) {
    clicked = 1;
    return true;
  }
  return false;
}
bool GuiMainItem::MouseRight(int x, int y, int state) {
  containers.Count();
  for (GuiWidget* child : children)
    if (child->MouseRight(x, y, state)) return true;
  return false;
}
void GuiMainItem::Update(float seconds) {
  containers.Count();
  Each(children, [seconds](GuiWidget* w) { w->Update(seconds); });
}
void GuiMainItem::Invalidate() {
  containers.Count();
  // Only the decoration depends on this flag. The children keep their own, so the call has to be
  // passed down as well.
  dirty = 1;
  Each(children, [](GuiWidget* w) { w->Invalidate(); });
}
void GuiMainItem::AddChild(GuiWidget* child) {
  containers.Count();
  if (child != nullptr) children.push_back(child);
}

// ---- GuiTab ----

GuiTabData::GuiTabData(int left, int top, int right, int bottom, const char* sprite)
    : GuiWidget(left, top, right, bottom), button(ObservedInstance(sprite)) {}

GuiTabData::~GuiTabData() {
  // Gives back the instance the constructor took from the bank. The tab owns it for its whole
  // life, shown or not.
  if (SpriteBank* bank = GetSpriteBank()) bank->ReleaseInstance(button);
}

GuiTab::GuiTab(int left, int top, int right, int bottom, const char* sprite)
    : GuiLeaf<GuiTabData>(left, top, right, bottom, sprite) {
  containers.Count();
  kind = kGuiTab;
}

void GuiTab::Draw() {
  containers.Count();
  // The button is repainted only when selected differs from the value last painted. Invalidate
  // forces a difference by changing drawn.
  if (selected != drawn) {
    gui::counters::tab_button_drawn.Count();
    gui::LiveCanvas canvas;
    const int id = canvas.BorrowSprite(button);
    const int directions = canvas.Metrics(id).directions;
    // The direction follows selected, clamped to what the sprite has. With selected 1 and two
    // directions the result is 1; with one direction it is 0, and the outer max also turns a count
    // of zero into 0.
    canvas.SetDirection(id, std::max(0, std::min(selected, directions - 1)));
    canvas.DrawClippedAt(id, rect[0], rect[1], 0, kButtonTime);
    drawn = selected;
  }
  // The button is painted for unselected tabs too, but children appear only on the selected one.
  if (selected == 1) {
    gui::counters::widget_tree.Count();
    ListsLast(children, [](GuiWidget* w) { w->Draw(); });
  }
}
void GuiTab::DrawOverlay() {
  containers.Count();
  if (selected != 1) return;
  gui::counters::widget_tree.Count();
  ListsLast(children, [](GuiWidget* w) { w->DrawOverlay(); });
}
void GuiTab::SetVisible(unsigned v) {
  containers.Count();
  // Only the low byte of v counts, so 256 hides the tab just as 0 does. The selected flag follows
  // visible, which is how GuiTabWindow picks a page: it hides one tab and shows another.
  visible = static_cast<std::uint8_t>(v);
  selected = visible != 0 ? 1 : 0;
  Each(children, [v](GuiWidget* w) { w->SetVisible(v); });
}
bool GuiTab::MouseWheel(int x, int y, int delta) {
  containers.Count();
  for (GuiWidget* child : children)
    if (child->MouseWheel(x, y, delta)) return true;
  return false;
}
void GuiTab::Update(float seconds) {
  containers.Count();
  if (visible == 0 || selected != 1) return;
  Each(children, [seconds](GuiWidget* w) { w->Update(seconds); });
}
void GuiTab::SetOrigin(int x, int y) {
  containers.Count();
  SetOriginBase(x, y);
  // Children move even while the tab is not selected, so they are in the right place when it is
  // next shown.
  Each(children, [x, y](GuiWidget* w) { w->SetOrigin(x, y); });
}
void GuiTab::Translate(int dx, int dy) {
  containers.Count();
  TranslateBase(dx, dy);
  Each(children, [dx, dy](GuiWidget* w) { w->Translate(dx, dy); });
}
void GuiTab::Invalidate() {
  containers.Count();
  // SetVisible sets selected to 0 or 1, so 3 matches neither and the next Draw repaints the
  // button.
  drawn = 3;
  if (selected == 1) Each(children, [](GuiWidget* w) { w->Invalidate(); });
}
void GuiTab::AddChild(GuiWidget* child) {
  containers.Count();
  if (child != nullptr) children.push_back(child);
}
void GuiTab::Refresh() {
  containers.Count();
  if (visible == 0 || selected != 1) return;
  Each(children, [](GuiWidget* w) { w->Refresh(); });
}

// ---- GuiTabWindow ----

GuiTabWindow::GuiTabWindow(int left, int top, int right, int bottom)
    : GuiLeaf<GuiTabWindowData>(left, top, right, bottom) {
  containers.Count();
  kind = kGuiTabWindow;
}

void GuiTabWindow::Draw() {
  containers.Count();
  Each(tabs, [](GuiWidget* w) { w->Draw(); });
}
void GuiTabWindow::DrawOverlay() {
  containers.Count();
  Each(tabs, [](GuiWidget* w) { w->DrawOverlay(); });
}
void GuiTabWindow::SetVisible(unsigned v) {
  containers.Count();
  visible = static_cast<std::uint8_t>(v);
  // All tabs are hidden before current is shown, which leaves at most one tab selected. With the
  // window hidden, none is.
  Each(tabs, [](GuiWidget* w) { w->SetVisible(0); });
  if (visible != 0 && current != nullptr) current->SetVisible(1);
}
bool GuiTabWindow::MouseLeft(int x, int y, int state) {
  containers.Count();
  // The current tab and its children get the event first. A click on the current tab's own button
  // returns false from TabMouse, so the loop below still updates hover on the other tabs.
  if (current != nullptr && gui::container::TabMouse(current, x, y, state, true)) return true;
  for (GuiTab* tab : tabs) {
    if (tab == current) continue;
    tab->TrackTooltip(x, y, state);
    if (state == 3) {
      tab->hovered = 0;
      continue;
    }
    tab->hovered = tab->HitTest(x, y) ? 1 : 0;
    // Only a click (state 1) on a hovered tab switches pages. Other states just refresh hover and
    // tooltips.
    if (state != 1 || tab->hovered == 0) continue;
    // The old tab is hidden before current changes, because afterwards nothing here would remember
    // which one it was.
    if (current != nullptr) current->SetVisible(0);
    current = tab;
    current->SetVisible(1);
    // Comes after SetVisible(1), because GuiTab::Invalidate reaches a tab's children only while
    // selected is 1.
    InvalidateAllDialogs();
    PlayButtonClick();
    return true;
  }
  return false;
}
bool GuiTabWindow::MouseWheel(int x, int y, int delta) {
  containers.Count();
  return current != nullptr && current->MouseWheel(x, y, delta);
}
void GuiTabWindow::Update(float seconds) {
  containers.Count();
  // Goes to all tabs, but GuiTab::Update returns early for those that are hidden or not selected.
  Each(tabs, [seconds](GuiWidget* w) { w->Update(seconds); });
}
void GuiTabWindow::SetOrigin(int x, int y) {
  containers.Count();
  SetOriginBase(x, y);
  Each(tabs, [x, y](GuiWidget* w) { w->SetOrigin(x, y); });
}
void GuiTabWindow::Translate(int dx, int dy) {
  containers.Count();
  TranslateBase(dx, dy);
  Each(tabs, [dx, dy](GuiWidget* w) { w->Translate(dx, dy); });
}
void GuiTabWindow::Invalidate() {
  containers.Count();
  dirty = 1;
  Each(tabs, [](GuiWidget* w) { w->Invalidate(); });
}
void GuiTabWindow::AddChild(GuiWidget* child) {
  containers.Count();
  GuiTab* tab = gui::container::TabOf(child);
  if (tab == nullptr) return;
  tabs.push_back(tab);
  // The first tab added becomes current but is not shown yet. That happens in SetVisible or
  // SelectTab.
  if (current == nullptr) current = tab;
}
void GuiTabWindow::Refresh() {
  containers.Count();
  Each(tabs, [](GuiWidget* w) { w->Refresh(); });
}
void GuiTabWindow::SelectTab(int index) {
  containers.Count();
  // Negative indices mean the first tab, and indices past the end are ignored. With three tabs, -1
  // selects tab 0 and 3 changes nothing. Unlike a mouse click, this plays no sound.
  const std::size_t position = index < 0 ? 0u : static_cast<std::size_t>(index);
  if (position >= tabs.size()) return;
  if (current != nullptr) current->SetVisible(0);
  current = tabs[position];
  current->SetVisible(1);
  InvalidateAllDialogs();
}

}  // namespace vux::ui

namespace vux::gui::container {

using ui::GuiWidget;

// Like the other Construct functions here, this uses placement new. The caller provides storage of
// the right size and alignment and must run the destructor before giving it up.
void ConstructDefine(ui::GuiDefine* at, const char* name) {
  counters::containers.Count();
  new (at) ui::GuiDefine(name);
}
void ConstructMainItem(ui::GuiMainItem* at, int left, int top, int right, int bottom, int variant) {
  counters::containers.Count();
  new (at) ui::GuiMainItem(left, top, right, bottom, variant);
}
void MainItemSetHeight(ui::GuiMainItemData* item, int height) {
  counters::containers.Count();
  // Moves the bottom edge and keeps the top: with top 40 and height 25, the bottom becomes 65.
  item->rect[3] = item->rect[1] + height;
}
void ConstructTab(ui::GuiTab* at, int left, int top, int right, int bottom, const char* sprite) {
  counters::containers.Count();
  new (at) ui::GuiTab(left, top, right, bottom, sprite);
}
void ConstructTabWindow(ui::GuiTabWindow* at, int left, int top, int right, int bottom) {
  counters::containers.Count();
  new (at) ui::GuiTabWindow(left, top, right, bottom);
}

bool TabMouse(ui::GuiTabData* tab, int x, int y, int state, bool with_children) {
  counters::containers.Count();
  tab->TrackTooltip(x, y, state);
  // State 3 clears hover without a hit test, wherever the pointer is.
  tab->hovered = state == 3 ? 0 : (tab->HitTest(x, y) ? 1 : 0);
  // Without children, the result says whether the tab's own button was clicked. With children,
  // true means that a child consumed the event.
  if (!with_children) return state == 1 && tab->hovered != 0;
  if (ui::OfferUntilConsumed(tab->children, x, y, state)) return true;
  if (state == 1 && tab->hovered != 0) {
    // A click on the tab's button that no child took makes the children refresh their selection.
    // The event still counts as unconsumed.
    for (GuiWidget* child : tab->children) child->RefreshSelection();
  }
  return false;
}

ui::GuiTab* TabOf(GuiWidget* child) {
  if (child == nullptr) return nullptr;
  if (child->kind == ui::kGuiDefine) {
    const auto* define = dynamic_cast<ui::GuiContainer*>(child);
    // A define stands for its first child, and only one level is unwrapped. An empty define, or
    // one whose first child is another define, gives null, and GuiTabWindow::AddChild then adds
    // nothing.
    child = define == nullptr || define->children.empty() ? nullptr : define->children.front();
    if (child == nullptr) return nullptr;
  }
  return child->kind == ui::kGuiTab ? dynamic_cast<ui::GuiTab*>(child) : nullptr;
}

}  // namespace vux::gui::container
