/*
 * Walks the live GUI's widgets, lists and texts behind memory probes, so that a bad pointer
 * becomes a false return. A caller can start at Manager, take widgets through ChainWidgets or
 * dialogs through RingEntries, and descend with CollectChildren; ReadList serves both widget walks
 * and tests an element before passing it on. RecordSize and CollectChildren switch on the same
 * kinds and must agree on each record type. TooltipOf and DialogNameOf probe nothing themselves:
 * they need a widget that has already passed.
 */
#include "gui_checks/safe_readers.h"

#include <cstdint>

#include "automation/game_links.h"
#include "game/context.h"
#include "gui/containers.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/manager.h"
#include "gui/table.h"
#include "harness/game_access.h"
#include "platform/services.h"

namespace vux::test::gui {
namespace {

// Must be a power of two for the mask in SafeString. Where real pages are larger, this only costs
// extra probes.
constexpr std::uintptr_t kPage = 4096;

// The size of the record the harness reads of a widget of this kind.
std::size_t RecordSize(std::int32_t kind) {
  // A kind that CollectChildren casts to a data class needs its row here; under the default size,
  // its list would lie beyond the tested range.
  switch (kind) {
    case ui::kGuiDefine: return sizeof(ui::GuiDefineData);
    case ui::kGuiDialog: return sizeof(ui::GuiDialogData);
    case ui::kGuiTable: return sizeof(ui::GuiTableData);
    case ui::kGuiTabWindow: return sizeof(ui::GuiTabWindowData);
    case ui::kGuiTab: return sizeof(ui::GuiTabData);
    case ui::kGuiMainItem: return sizeof(ui::GuiMainItemData);
    case ui::kGuiRadioGroup: return sizeof(ui::GuiRadioGroupData);
    default: return sizeof(ui::GuiWidget);
  }
}

// A list of widget pointers held in a readable record: bounded, its element
// array readable, each element a readable widget.
template <class Widget>
bool ReadList(const std::vector<Widget*>& list, std::vector<const ui::GuiWidget*>& out) {
  const std::size_t count = list.size();
  // An empty vector may have a null data pointer, which the probe would refuse, so it is accepted
  // first.
  if (count == 0) return true;
  // The bound is tested before the multiplication, so a damaged count can neither overflow the
  // byte size nor start a huge probe.
  if (count > kMaxListEntries || !Readable(list.data(), count * sizeof(Widget*))) return false;
  for (const Widget* element : list) {
    const ui::GuiWidget* widget = element;
    if (!WidgetReadable(widget)) return false;
    out.push_back(widget);
  }
  return true;
}

}  // namespace

bool Readable(const void* pointer, std::size_t bytes) { return platform::MemoryReadable(pointer, bytes); }

bool SafeString(const char* text, std::size_t limit, std::string& out) {
  out.clear();
  if (text == nullptr || limit == 0) return false;
  // Readability changes only at page boundaries: one probe per page.
  std::uintptr_t checked_page = 0;
  // Needed because checked_page starts at 0: without the flag, an address in page 0 would count as
  // already tested.
  bool any_checked = false;
  for (std::size_t i = 0; i < limit; ++i) {
    const char* at = text + i;
    const std::uintptr_t page = reinterpret_cast<std::uintptr_t>(at) & ~(kPage - 1);
    // A text starting at 0x12FFE is probed there and again at 0x13000, however many characters
    // each page holds.
    if (!any_checked || page != checked_page) {
      if (!Readable(at, 1)) return false;
      checked_page = page;
      any_checked = true;
    }
    if (*at == '\0') return true;
    out.push_back(*at);
  }
  // With limit 4, "abc" succeeds on its zero at index 3, while "abcd" ends here with all four
  // characters in `out`.
  return false;
}

bool WidgetReadable(const ui::GuiWidget* widget) {
  // Two steps, because the kind that sets the full size lies in the base record and must be
  // readable first.
  if (widget == nullptr || !Readable(widget, sizeof(ui::GuiWidget))) return false;
  return Readable(widget, RecordSize(widget->kind));
}

bool CollectChildren(const ui::GuiWidget& widget, Children& out) {
  if (!WidgetReadable(&widget)) return false;
  switch (widget.kind) {
    case ui::kGuiDefine: return ReadList(static_cast<const ui::GuiDefineData&>(widget).children, out.children);
    case ui::kGuiMainItem: return ReadList(static_cast<const ui::GuiMainItemData&>(widget).children, out.children);
    case ui::kGuiRadioGroup:
      return ReadList(static_cast<const ui::GuiRadioGroupData&>(widget).children, out.children);
    case ui::kGuiDialog: return ReadList(static_cast<const ui::GuiDialogData&>(widget).children, out.children);
    case ui::kGuiTab: return ReadList(static_cast<const ui::GuiTabData&>(widget).children, out.children);
    case ui::kGuiTable: return ReadList(static_cast<const ui::GuiTableData&>(widget).columns, out.children);
    case ui::kGuiTabWindow: return ReadList(static_cast<const ui::GuiTabWindowData&>(widget).tabs, out.children);
    // A kind without children is a success that appends nothing, not a failure.
    default: return true;
  }
}

bool ChainWidgets(const std::vector<ui::GuiWidget*>* list, std::vector<const ui::GuiWidget*>& out) {
  if (list == nullptr) return true;
  if (!Readable(list, sizeof(*list))) return false;
  return ReadList(*list, out);
}

bool RingEntries(const ui::GuiManager& manager, std::vector<ui::GuiManagerDialogEntry>& out, std::string& reason) {
  const std::vector<ui::GuiManagerDialogEntry>& ring = manager.Ring();
  if (!Readable(&ring, sizeof(ring))) {
    reason = "open-dialogs list unreadable";
    return false;
  }
  const std::size_t count = ring.size();
  if (count > kMaxListEntries || (count > 0 && !Readable(ring.data(), count * sizeof(ui::GuiManagerDialogEntry)))) {
    reason = "open-dialogs list";
    return false;
  }
  // Replaces the contents of `out`, unlike the appending readers. Only the entries' own bytes have
  // been tested, not anything they may point to.
  out.assign(ring.begin(), ring.end());
  return true;
}

const char* TooltipOf(const ui::GuiWidget& widget) {
  return widget.tooltip.has_value() ? widget.tooltip->c_str() : nullptr;
}

const char* DialogNameOf(const ui::GuiWidget& widget) {
  // The kind decides whether the cast below is valid, so it is tested first.
  if (widget.kind != ui::kGuiDialog) return nullptr;
  return static_cast<const ui::GuiDialogData&>(widget).name.c_str();
}

ui::GuiManager* Manager() {
  if (game::GetContext().renderer == nullptr || game_access::GamePointer() == nullptr) return nullptr;
  if (Links().gui_manager == nullptr) return nullptr;
  ui::GuiManager* manager = Links().gui_manager();
  // Readable is false for null, so a missing manager also ends as null.
  return Readable(manager, sizeof(ui::GuiManager)) ? manager : nullptr;
}

}  // namespace vux::test::gui
