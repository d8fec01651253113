#pragma once
// Reading the GUI manager's memory without trusting it: every pointer's range
// is tested with the platform's readability probe before it is followed,
// every list walk is bounded, every text is copied byte by byte under a
// limit. The GUI commands, probe and dump read the GUI only through these, so
// a damaged GUI gives a reported failure instead of a crash. The probe only
// knows that a page is mapped: memory freed back to the heap still reads, so
// the GUI scripts also run under AddressSanitizer.
//
// The engine keeps its widget lists as vectors of widget pointers (the
// manager's flat list, its dialog list, every container's children) and the
// open dialogs as a vector of entries; a list is read as its vector: the
// vector record readable, at most 65536 elements, the element array readable,
// each element readable (its whole widget record) and not null.
//
// Main thread only; no state.
#include <cstddef>
#include <string>
#include <vector>

namespace vux::ui {
class GuiManager;
class GuiWidget;
struct GuiManagerDialogEntry;
}  // namespace vux::ui

namespace vux::test::gui {

inline constexpr std::size_t kMaxListEntries = 65536;

// True when every byte of [pointer, pointer + bytes) can be read; false for null.
bool Readable(const void* pointer, std::size_t bytes);

// Clears `out`, then copies the text up to its terminating zero, testing
// each page before reading it. True when the zero came within the first
// `limit` bytes (at most limit - 1 characters); false for limit 0, a null or
// unreadable text, or `limit` characters without a zero. `out` keeps what was
// copied.
bool SafeString(const char* text, std::size_t limit, std::string& out);

// The whole record of a widget of its kind (the data class the harness reads
// of dialogs, containers, tables and tab windows; the plain widget record for
// the other kinds) is readable.
bool WidgetReadable(const ui::GuiWidget* widget);

struct Children {
  std::vector<const ui::GuiWidget*> children;  // in the widget's own order
  const ui::GuiWidget* header = nullptr;       // a table's header widget (the engine's tables keep none)
};

// Appends the widget's children by kind: Define, MainItem, RadioGroup, Dialog
// and Tab their child lists, Table its columns, TabWindow its tabs; no
// children for the other kinds. False when a list or an element is
// unreadable, null, or one too many.
bool CollectChildren(const ui::GuiWidget& widget, Children& out);

// Appends the widgets of a manager's list in order. A null list is true and
// appends nothing. False on the first failure; `out` keeps what was appended.
bool ChainWidgets(const std::vector<ui::GuiWidget*>* list, std::vector<const ui::GuiWidget*>& out);

// The open-dialog entries, bottom first (the ring's order from its head).
// False, with `reason` "open-dialogs list unreadable" when the list itself
// cannot be read, or "open-dialogs list" when it holds more than 65536
// entries or its element array cannot be read.
bool RingEntries(const ui::GuiManager& manager, std::vector<ui::GuiManagerDialogEntry>& out, std::string& reason);

// The text pointers of a widget whose record was found readable: its
// tooltip (null when it has none) and, for a dialog, its name (null for any
// other kind). Read the texts with SafeString.
const char* TooltipOf(const ui::GuiWidget& widget);
const char* DialogNameOf(const ui::GuiWidget& widget);

// The GUI manager of the running game: null without a renderer in the game
// context, without a game, or when the manager's record is not readable.
ui::GuiManager* Manager();

}  // namespace vux::test::gui
