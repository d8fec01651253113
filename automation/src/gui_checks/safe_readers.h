#pragma once
// Reading the GUI manager's memory without trusting it: every pointer is
// tested for readability before it is followed, every list walk is bounded
// and every text is copied byte by byte with a limit. The GUI commands,
// probe and dump read the GUI only through these, so a damaged GUI gives a
// reported failure instead of a fault. Readability is only a mapped-page
// test: freed memory still reads "fine", which is why the GUI scripts also
// run under AddressSanitizer. Main thread only; no state.
//
// The manager and the containers keep their widgets in vectors of pointers:
// a list here is such a vector, read as a chain (the vector record readable,
// its element range readable, each widget readable and not null).
#include <cstddef>
#include <string>
#include <vector>

namespace vux::ui {
class GuiWidget;
class GuiManager;
}  // namespace vux::ui

namespace vux::test::gui {

// The longest list walked; one element more fails the walk.
inline constexpr std::size_t kMaxListNodes = 65536;

struct Children {
  std::vector<const ui::GuiWidget*> children;  // in the widget's own order
  const ui::GuiWidget* header = nullptr;       // a table's header widget; none in this engine's tables
};

// True when every byte of [pointer, pointer + bytes) can be read; false for null.
bool Readable(const void* pointer, std::size_t bytes);

// Clears out, then copies the text up to its terminating zero, testing each
// byte before reading it. True when the zero came within the first `limit`
// bytes (at most limit - 1 characters); false for limit 0, an unreadable
// byte (a null text included) or `limit` characters without the zero. out
// keeps what was copied.
bool SafeString(const char* text, std::size_t limit, std::string& out);

// Appends the widget's children by kind: define, main item and radio group
// their child lists, a dialog and a tab theirs, a table its columns, a tab
// window its tabs; any other kind none (true). False when the list record
// or an element is unreadable, an element is null or the list holds more
// than kMaxListNodes; out keeps what was appended.
bool CollectChildren(const ui::GuiWidget& widget, Children& out);

// Walks one of the manager's widget lists: null is an empty list (true);
// false on the first unreadable or null element or past kMaxListNodes, out
// keeping what was appended.
bool ChainWidgets(const std::vector<ui::GuiWidget*>* list, std::vector<const ui::GuiWidget*>& out);

// The running game's GUI manager: null without a renderer in the game
// context, without a game, or when the manager record is not readable.
ui::GuiManager* Manager();

}  // namespace vux::test::gui
