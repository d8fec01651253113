#pragma once
// The layout script reader: one pass over a screen's GUI script (8-bit code
// page, no "#vux-gui 1" header) that builds the root widget, the dialog
// definitions, the fonts with their text renderers, the message-line bounds
// and every widget inside them, each added to its container.
//
// Every error ends the game, nothing is skipped or repaired:
//  - vux::fatal::UnhandledInput(category, message):
//    "ui.script-read-token" / "ui.script-read-int" / "ui.script-read-float":
//      "a token the reader rejects (an unterminated field)" (numbers: "a number
//      the reader rejects (an unterminated field)"); a NUL byte or the end of
//      the text inside the field, or a token over 511 characters;
//    "ui.script-read-bounds": "a rectangle outside its parent (a script error)";
//    "ui.script-pop-parent": "an unmatched closing brace";
//    "ui.script-parse-command": "TickerText without its parenthesis (a script error)";
//    "ui.script-parse-dialog-item": "an argument list the parser does not handle";
//    "GUI script <Keyword>" ("Tga" for TGA, "Tab" and "Column" for the tags):
//      "an argument list the parser does not handle", also when a widget is
//      added where it cannot live: a table takes only columns, a tab window
//      only tabs;
//    "GUI script Define": "a defined item inside its own block" (it would
//      become its own descendant);
//    "GUI script Font": "more fonts than the ten font slots".
//  - vux::game::FatalError with the parse position: "GUI_Parse - Only one tab
//    can be defined at a time, file offset - %u", "GUI_Parse - Invalid command
//    at file offset - %u" (also a word or tag name over 32 characters),
//    "GUI_Parse - No parent for defined item at file offset - %u",
//    "GUI_Parse - Invalid Command/Defined item at file offset - %u string %s",
//    "GUI_Parse::process_tab - Script Error \r\nNo close symbol at file offset - %u",
//    "GUI_Parse::process_tab - Script Error \r\nNo open brace at file offset - %u",
//    "GUIManager::process_col - Script Error \r\nNo close symbol at file offset - %u",
//    "GUIManager::process_dialog_box - Script Error \r\nNo open brace found at file offset - %u",
//    "GUIManager::process_define - Script Error \r\nNo open bracket found at file offset - %u",
//    "GUIManager::process_main - Script Error \r\nNo open brace found at file offset - %u".
// Numbers are unsigned decimal read modulo 2^32; any character counts as a
// digit. When a fatal hook throws, the parse state's destructor frees the
// widgets it built; the root and the fonts already sit in the manager.
#include <cstdint>
#include <string>
#include <vector>

namespace vux::ui {
class GuiWidget;
class GuiManager;
struct BitmapFont;
}  // namespace vux::ui

namespace vux::gui_script {

// left, top, right, bottom (right and bottom are coordinates, not sizes).
struct Bounds {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The table kinds come from the table widget's own library; the program binds
// them once. Without a binding a Table or a column ends the game with its
// "GUI script Table" / "GUI script Column" category.
struct TableFactory {
  ui::GuiWidget* (*make_table)(const Bounds& rect, const Bounds& scroll_bar, const char* kind, int row_height,
                               int visible_rows, bool selectable) = nullptr;
  // A widget of kind 15 (table column).
  ui::GuiWidget* (*make_column)(const Bounds& rect, const char* key, int text_slot, unsigned colour, int style,
                                int indent) = nullptr;
};
void SetTableFactory(const TableFactory& factory);
const TableFactory& GetTableFactory();
// The game's own table widgets (GuiTable and GuiTableColumn of gui/table.h),
// which the shell binds at start-up.
TableFactory GameTableFactory();

// Fills a Font item's font; the game's reads "fonts/<name>" of the selected
// pack (vux::ui::ConstructBitmapFont). Tests and harnesses put their own.
using FontLoader = void (*)(ui::BitmapFont& font, const char* name);
void SetFontLoader(FontLoader loader);  // null: the game's

}  // namespace vux::gui_script

namespace vux::ui {

struct GuiScriptNode {
  GuiScriptNode* next = nullptr;
  GuiWidget* widget = nullptr;
};

// Parse state of one LoadScript.
struct GuiScript {
  GuiScript() = default;
  ~GuiScript();  // deletes the widgets nobody took
  GuiScript(const GuiScript&) = delete;
  GuiScript& operator=(const GuiScript&) = delete;

  GuiManager* manager = nullptr;
  std::uint32_t position = 0;
  std::string text;          // the script bytes and one "." after them
  std::uint32_t length = 0;  // without the "."
  GuiWidget* parent = nullptr;
  std::vector<GuiWidget*> parents;  // earlier parents, the last on top
  GuiWidget* tab = nullptr;
  GuiWidget* table = nullptr;
  std::vector<GuiWidget*> defined;  // Defines, in script order (borrowed)
  std::vector<GuiWidget*> dialogs;  // borrowed from widgets
  std::vector<GuiWidget*> widgets;  // owned until taken
  std::int32_t dialog_count = 0;
  std::int32_t font_count = 0;
  bool stopped = false;  // StartDebug met
};

}  // namespace vux::ui

namespace vux::gui {

inline constexpr unsigned kTokenCapacity = 512;  // tokens of at most 511 characters
inline constexpr unsigned kWordCapacity = 33;    // words and tag names of at most 32

void GuiScriptConstruct(ui::GuiScript* script, ui::GuiManager* manager);
void GuiScriptParse(ui::GuiScript& script, const char* text, unsigned length);
// The lists the manager takes over (the script then owns nothing).
std::vector<ui::GuiWidget*> GuiScriptDialogs(ui::GuiScript& script);
std::vector<ui::GuiWidget*> GuiScriptWidgets(ui::GuiScript& script);

// Readers: each starts at the position and leaves it after what it consumed.
// destination holds kTokenCapacity bytes.
void GuiScriptReadToken(ui::GuiScript& script, char* destination);
void GuiScriptReadInt(ui::GuiScript& script, int& value, bool consume);
void GuiScriptReadFloat(ui::GuiScript& script, float& value);
// Anchors L T R B S C Y, then four numbers; moved by a non-empty parent's
// left and top and checked against its right and bottom.
void GuiScriptReadBounds(ui::GuiScript& script, gui_script::Bounds& bounds, ui::GuiWidget* parent);

void GuiScriptAddWidget(ui::GuiScript& script, ui::GuiWidget* widget, bool dialog);
void GuiScriptPushParent(ui::GuiScript& script, ui::GuiWidget* widget);
void GuiScriptPopParent(ui::GuiScript& script);

namespace gui_script_leaves {
void ParseTab(ui::GuiScript* script);
void ParseColumn(ui::GuiScript* script);
// True ends the parse (StartDebug).
bool ParseCommand(ui::GuiScript* script, int keyword);
}  // namespace gui_script_leaves

// The 25 keywords by index (case-sensitive); -1 for any other word.
int GuiScriptKeyword(const char* word);

}  // namespace vux::gui
