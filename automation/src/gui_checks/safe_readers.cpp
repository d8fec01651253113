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

constexpr std::uintptr_t kPage = 4096;

// Appends a list's widgets; the vector record itself must be readable.
template <class W>
bool AppendList(const std::vector<W*>* list, std::vector<const ui::GuiWidget*>& out) {
  if (list == nullptr) return true;
  if (!Readable(list, sizeof *list)) return false;
  const std::size_t count = list->size();
  if (count > kMaxListNodes) return false;
  if (count == 0) return true;
  W* const* elements = list->data();
  if (!Readable(elements, count * sizeof(W*))) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const ui::GuiWidget* widget = elements[i];
    if (widget == nullptr || !Readable(widget, sizeof(ui::GuiWidget))) return false;
    out.push_back(widget);
  }
  return true;
}

// The widget read as its kind's record, which must be readable whole.
template <class Record>
const Record* As(const ui::GuiWidget& widget) {
  return Readable(&widget, sizeof(Record)) ? static_cast<const Record*>(&widget) : nullptr;
}

template <class Record, class Member>
bool ListOf(const ui::GuiWidget& widget, Member Record::*member, Children& out) {
  const Record* record = As<Record>(widget);
  return record != nullptr && AppendList(&(record->*member), out.children);
}

}  // namespace

bool Readable(const void* pointer, std::size_t bytes) { return platform::MemoryReadable(pointer, bytes); }

bool SafeString(const char* text, std::size_t limit, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < limit; ++i) {
    const char* at = text + i;
    // One test per page: a byte's page was tested when the text entered it.
    if ((i == 0 || (reinterpret_cast<std::uintptr_t>(at) & (kPage - 1)) == 0) && !Readable(at, 1)) return false;
    if (*at == '\0') return true;
    out.push_back(*at);
  }
  return false;
}

bool CollectChildren(const ui::GuiWidget& widget, Children& out) {
  if (!Readable(&widget, sizeof widget)) return false;
  switch (widget.kind) {
    case ui::kGuiDefine:
      return ListOf(widget, &ui::GuiContainer::children, out);
    case ui::kGuiMainItem:
      return ListOf(widget, &ui::GuiMainItemData::children, out);
    case ui::kGuiRadioGroup:
      return ListOf(widget, &ui::GuiRadioGroupData::children, out);
    case ui::kGuiDialog:
      return ListOf(widget, &ui::GuiDialogData::children, out);
    case ui::kGuiTable:
      // This engine's tables have no header widget: only the columns.
      return ListOf(widget, &ui::GuiTableData::columns, out);
    case ui::kGuiTabWindow:
      return ListOf(widget, &ui::GuiTabWindowData::tabs, out);
    case ui::kGuiTab:
      return ListOf(widget, &ui::GuiTabData::children, out);
    default:
      return true;
  }
}

bool ChainWidgets(const std::vector<ui::GuiWidget*>* list, std::vector<const ui::GuiWidget*>& out) {
  return AppendList(list, out);
}

ui::GuiManager* Manager() {
  if (game::GetContext().renderer == nullptr || game_access::GamePointer() == nullptr) return nullptr;
  if (Links().gui_manager == nullptr) return nullptr;
  ui::GuiManager* manager = Links().gui_manager();
  return Readable(manager, sizeof(ui::GuiManager)) ? manager : nullptr;
}

}  // namespace vux::test::gui
