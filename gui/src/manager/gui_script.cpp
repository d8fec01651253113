// The layout script's readers, its structure steps and the main loop; the
// keywords' own readers are in gui_script_leaves.cpp.
#include "gui/gui_script.h"

#include <cstdlib>
#include <cstring>

#include "base/fatal.h"
#include "game/fatal_error.h"
#include "gui/containers.h"
#include "gui/manager.h"
#include "gui/widget.h"
#include "gui_script_detail.h"
#include "../counters.h"

namespace vux::ui {

// Destroys the widgets still listed here. Those taken through GuiScriptWidgets have left the list
// and belong to the taker.
GuiScript::~GuiScript() {
  for (GuiWidget* widget : widgets) {
    GuiWidgetListNode node{nullptr, widget};
    node.DestroyWidget();
  }
}

}  // namespace vux::ui

namespace vux::gui {

namespace {

constexpr const char* kUnterminatedToken = "a token the reader rejects (an unterminated field)";
constexpr const char* kUnterminatedNumber = "a number the reader rejects (an unterminated field)";

// The position in this list is the keyword number handed to ParseCommand, so the order matters;
// the assertion below it checks only the count.
const char* const kKeywords[] = {"CheckBox",     "DialogItem", "MainItem",      "MainItem640", "TabWindow",
                                 "Table",        "Define",     "Button",        "Slider",      "Text",
                                 "Variable",     "ComboBox",   "VariableImage", "Image",       "Font",
                                 "TGA",          "TickerText", "ImageList",     "Icon",        "Bar",
                                 "NumberAdjust", "RadioGroup", "RadioButton",   "ListBox",     "StartDebug"};
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == script_detail::kKeywordCount);

// Digits of a number: any character counts, each step modulo 2^32.
std::uint32_t AddDigit(std::uint32_t value, char c) {
  // A minus sign is not treated as a sign: '-' counts as -3, so "-5" becomes -30 + 5 = -25.
  return value * 10u + static_cast<std::uint32_t>(static_cast<int>(static_cast<signed char>(c)) - '0');
}

}  // namespace

namespace script_detail {

// Reading past the end yields NUL, so the readers can look ahead without a bounds test and treat
// NUL as the end of input.
char At(const ui::GuiScript& s, std::uint32_t pos) { return pos < s.text.size() ? s.text[pos] : '\0'; }
char Peek(const ui::GuiScript& s) { return At(s, s.position); }

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void SkipWhite(ui::GuiScript& s) {
  while (s.position < s.text.size() && IsWhite(s.text[s.position])) ++s.position;
}

void Fatal(const ui::GuiScript& s, const char* format) { game::FatalError(format, s.position); }

}  // namespace script_detail

using namespace script_detail;

// Resets the parse state but leaves the widgets list alone, so the caller must have dealt with old
// widgets first, as GuiScriptParse does.
void GuiScriptConstruct(ui::GuiScript* script, ui::GuiManager* manager) {
  gui::counters::script.Count();
  script->manager = manager;
  script->position = 0;
  script->text.clear();
  script->length = 0;
  script->parent = nullptr;
  script->parents.clear();
  script->tab = nullptr;
  script->table = nullptr;
  script->defined.clear();
  script->dialogs.clear();
  script->dialog_count = 0;
  script->font_count = 0;
  script->stopped = false;
}

std::vector<ui::GuiWidget*> GuiScriptDialogs(ui::GuiScript& script) { return std::move(script.dialogs); }
// The dialogs list points at widgets that are now handed over, so it is emptied too. A caller that
// wants both must call GuiScriptDialogs first.
std::vector<ui::GuiWidget*> GuiScriptWidgets(ui::GuiScript& script) {
  script.dialogs.clear();
  return std::move(script.widgets);
}

// The match is exact, including case. A result of -1 is not an error yet: the parser then tries
// the word as a defined item.
int GuiScriptKeyword(const char* word) {
  gui::counters::script.Count();
  for (int i = 0; i < kKeywordCount; ++i) {
    if (std::strcmp(word, kKeywords[i]) == 0) return i;
  }
  return -1;
}

// Copies text up to a delimiter, keeping blanks inside it, so "Main Menu," gives "Main Menu". A
// closing ')' or ',' is consumed, while '(' and '{' are left for the caller. The destination must
// hold kTokenCapacity characters.
void GuiScriptReadToken(ui::GuiScript& s, char* destination) {
  gui::counters::script.Count();
  SkipWhite(s);
  unsigned n = 0;
  for (;;) {
    const char c = Peek(s);
    if (c == '\0') fatal::UnhandledInput("ui.script-read-token", kUnterminatedToken);
    if (c == '\r' || c == '(' || c == ')' || c == ',' || c == '{') break;
    // Keeps one place free for the terminating NUL.
    if (n + 1 >= kTokenCapacity) fatal::UnhandledInput("ui.script-read-token", kUnterminatedToken);
    destination[n++] = c;
    ++s.position;
  }
  destination[n] = '\0';
  SkipWhite(s);
  if (Peek(s) == ')' || Peek(s) == ',') ++s.position;
}

// Only a blank, ')' or ',' ends the number; other characters are counted as digits. With consume
// false, the delimiter stays in place for the caller to examine.
void GuiScriptReadInt(ui::GuiScript& s, int& value, bool consume) {
  gui::counters::script.Count();
  SkipWhite(s);
  std::uint32_t v = 0;
  for (;;) {
    const char c = Peek(s);
    if (c == '\0') fatal::UnhandledInput("ui.script-read-int", kUnterminatedNumber);
    if (c == ' ' || c == ')' || c == ',') break;
    v = AddDigit(v, c);
    ++s.position;
  }
  value = static_cast<int>(v);
  SkipWhite(s);
  if (consume && (Peek(s) == ',' || Peek(s) == ')')) {
    ++s.position;
    SkipWhite(s);
  }
}

void GuiScriptReadFloat(ui::GuiScript& s, float& value) {
  gui::counters::script.Count();
  SkipWhite(s);
  char buffer[kTokenCapacity];
  unsigned n = 0;
  for (;;) {
    const char c = Peek(s);
    if (c == '\0') fatal::UnhandledInput("ui.script-read-float", kUnterminatedNumber);
    if (c == ' ' || c == ')' || c == ',') break;
    if (n + 1 < kTokenCapacity) buffer[n++] = c;  // longer digits change no float
    ++s.position;
  }
  buffer[n] = '\0';
  value = static_cast<float>(std::strtod(buffer, nullptr));
  if (Peek(s) == ',' || Peek(s) == ')') ++s.position;
  SkipWhite(s);
}

namespace {

[[noreturn]] void BoundsFault() {
  fatal::UnhandledInput("ui.script-read-bounds", "a rectangle outside its parent (a script error)");
}

// With consume_end the character that ended the number is skipped, whether it is a blank, ')' or
// ','. The last number of a rectangle leaves it, so the caller can see a closing parenthesis.
std::int32_t ReadBoundsNumber(ui::GuiScript& s, bool consume_end) {
  std::uint32_t v = 0;
  for (;;) {
    const char c = Peek(s);
    if (c == '\0') BoundsFault();
    if (c == ' ' || c == ')' || c == ',') break;
    v = AddDigit(v, c);
    ++s.position;
  }
  if (consume_end) ++s.position;
  return static_cast<std::int32_t>(v);
}

constexpr std::int32_t kEdgeLimit = 32767;

// Half of an unsigned value, as the shifts of the original anchors.
std::int32_t Half(std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) >> 1); }

}  // namespace

// Reads optional anchor letters and then left, top, right and bottom. The anchors turn these into
// screen coordinates, and a parent's corner is added last.
void GuiScriptReadBounds(ui::GuiScript& s, gui_script::Bounds& b, ui::GuiWidget* parent) {
  gui::counters::script.Count();
  SkipWhite(s);
  bool r = false, bottom = false, stretch = false, centre = false, middle = false;
  // Letters may be combined in any order. L and T are accepted but set nothing, since left and top
  // are the default anchors.
  for (;; ++s.position) {
    const char c = Peek(s);
    if (c == 'R')
      r = true;
    else if (c == 'B')
      bottom = true;
    else if (c == 'S')
      stretch = true;
    else if (c == 'C')
      centre = true;
    else if (c == 'Y')
      middle = true;
    else if (c != 'L' && c != 'T')
      break;
  }
  b.left = ReadBoundsNumber(s, true);
  SkipWhite(s);
  b.top = ReadBoundsNumber(s, true);
  SkipWhite(s);
  b.right = ReadBoundsNumber(s, true);
  SkipWhite(s);
  b.bottom = ReadBoundsNumber(s, false);
  SkipWhite(s);
  // A comma is consumed because more arguments follow; a ')' is left for the caller.
  if (Peek(s) == ',') ++s.position;
  // Wrapping arithmetic, as the script's numbers are modulo 2^32 anyway.
  const auto sub = [](std::int32_t a, std::int32_t c) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(c));
  };
  const auto add = [](std::int32_t a, std::int32_t c) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(c));
  };
  const std::int32_t w = ScreenWidth(), h = ScreenHeight();
  if (r) {
    // With R the numbers are distances from the right screen edge: on a screen 800 wide, 200 and
    // 10 become 600 and 790.
    b.left = sub(w, b.left);
    b.right = sub(w, b.right);
  }
  if (bottom) {
    b.top = sub(h, b.top);
    b.bottom = sub(h, b.bottom);
  }
  // Only the right edge is measured from the screen's right here, so 10 and 10 on a screen 800
  // wide span 10 to 790.
  if (stretch) b.right = sub(w, b.right);
  if (centre) {
    const std::int32_t width = sub(b.right, b.left);
    // Only the width of the given numbers matters when centring: 100 to 300 on a screen 800 wide
    // becomes 300 to 500. The old width is taken first because left is overwritten.
    b.left = sub(Half(w), Half(width));
    b.right = add(b.left, width);
  }
  if (middle) {
    const std::int32_t height = sub(b.bottom, b.top);
    b.top = sub(Half(h), Half(height));
    b.bottom = add(b.top, height);
  }
  // Widgets compute with their edges in int: a rectangle far off any screen
  // (a number that wrapped) is refused rather than overflowing there.
  for (const std::int32_t edge : {b.left, b.top, b.right, b.bottom}) {
    if (edge < -kEdgeLimit || edge > kEdgeLimit) BoundsFault();
  }
  // A parent with no width or no height gives no offset and no limit. Otherwise the numbers are
  // relative to its corner: in a parent spanning 100 to 300, a right edge of 250 becomes 350 and
  // is refused.
  if (parent != nullptr && parent->rect[0] != parent->rect[2] && parent->rect[1] != parent->rect[3]) {
    b.left = add(b.left, parent->rect[0]);
    b.right = add(b.right, parent->rect[0]);
    b.top = add(b.top, parent->rect[1]);
    b.bottom = add(b.bottom, parent->rect[1]);
    if (b.right > parent->rect[2] || b.bottom > parent->rect[3]) BoundsFault();
  }
}

namespace script_detail {

// A table holds only columns and a tab window only tabs; anything else would
// be drawn and clicked as one of them.
void CheckHome(const ui::GuiScript& s, const ui::GuiWidget* home, const ui::GuiWidget* widget, const char* category) {
  if (home == nullptr) return;
  bool fits = true;
  if (home == s.table)
    fits = widget->kind == ui::kGuiTableColumn;
  else if (home->kind == ui::kGuiTabWindow)
    fits = widget->kind == ui::kGuiTab;
  if (!fits) fatal::UnhandledInput(category, kArgumentList);
}

void AddWidgetAs(ui::GuiScript& s, ui::GuiWidget* widget, bool dialog, const char* category) {
  s.widgets.push_back(widget);
  if (dialog) s.dialogs.push_back(widget);
  // The innermost open container takes the widget: table before tab before parent. CloseBrace
  // closes them in the same order, and the two must agree.
  ui::GuiWidget* home = s.table != nullptr ? s.table : s.tab != nullptr ? s.tab : s.parent;
  // Widgets added while the dialog count stands still share one id.
  widget->id = s.dialog_count;
  CheckHome(s, home, widget, category);
  if (home != nullptr) home->AddChild(widget);
}

}  // namespace script_detail

void GuiScriptAddWidget(ui::GuiScript& s, ui::GuiWidget* widget, bool dialog) {
  gui::counters::script_state.Count();
  AddWidgetAs(s, widget, dialog, "GUI script Widget");
}

void GuiScriptPushParent(ui::GuiScript& s, ui::GuiWidget* widget) {
  gui::counters::script_state.Count();
  // Null is not pushed, so the stack holds only real outer parents and an empty stack means the
  // current parent is the outermost.
  if (s.parent != nullptr) s.parents.push_back(s.parent);
  s.parent = widget;
}

// After pushing A and then B, the first pop returns to A, the second leaves no parent, and a third
// is fatal.
void GuiScriptPopParent(ui::GuiScript& s) {
  gui::counters::script_state.Count();
  if (s.parent == nullptr) fatal::UnhandledInput("ui.script-pop-parent", "an unmatched closing brace");
  if (s.parents.empty()) {
    s.parent = nullptr;
  } else {
    s.parent = s.parents.back();
    s.parents.pop_back();
  }
}

namespace {

// A word or tag name of at most 32 characters up to any of `ends` (or the
// end of the text); a longer one is no command.
void ReadWord(ui::GuiScript& s, char* word, const char* ends) {
  unsigned n = 0;
  for (char c = Peek(s); c != '\0' && std::strchr(ends, c) == nullptr; c = Peek(s)) {
    if (n + 1 >= kWordCapacity) Fatal(s, "GUI_Parse - Invalid command at file offset - %u");
    word[n++] = c;
    ++s.position;
  }
  word[n] = '\0';
}

void ParseTag(ui::GuiScript& s) {
  ++s.position;
  SkipWhite(s);
  char name[kWordCapacity];
  ReadWord(s, name, "\n\r (");
  // Only the first three letters are compared, so a longer name starting with TAB or COL is
  // accepted too.
  if (std::strncmp(name, "TAB", 3) == 0) {
    // s.tab holds a single tab, so the previous one must have been closed by its brace.
    if (s.tab != nullptr) Fatal(s, "GUI_Parse - Only one tab can be defined at a time, file offset - %u");
    gui_script_leaves::ParseTab(&s);
  } else if (std::strncmp(name, "COL", 3) == 0) {
    gui_script_leaves::ParseColumn(&s);
  } else {
    Fatal(s, "GUI_Parse - Invalid command at file offset - %u");
  }
}

void CloseBrace(ui::GuiScript& s) {
  // One brace closes one level, the innermost. The table and tab are tested first because they are
  // not on the parent stack.
  if (s.table != nullptr)
    s.table = nullptr;
  else if (s.tab != nullptr)
    s.tab = nullptr;
  else
    GuiScriptPopParent(s);
  ++s.position;
}

// A word that is no keyword names an item from an earlier Define, which is attached to the current
// parent. The first item of that name is used.
void AddDefinedItem(ui::GuiScript& s, const char* word) {
  if (s.parent == nullptr) Fatal(s, "GUI_Parse - No parent for defined item at file offset - %u");
  for (ui::GuiWidget* item : s.defined) {
    if (static_cast<ui::GuiDefine*>(item)->name != word) continue;
    // A Define inside its own block would become its own descendant.
    bool open = item == s.parent;
    // The whole stack is searched, not just the current parent, because an item may be nested
    // several levels inside its own block.
    for (ui::GuiWidget* stacked : s.parents) open = open || stacked == item;
    if (open) fatal::UnhandledInput("GUI script Define", "a defined item inside its own block");
    s.parent->AddChild(item);
    return;
  }
  game::FatalError("GUI_Parse - Invalid Command/Defined item at file offset - %u string %s", s.position, word);
}

// One item at the position (whitespace skipped); true ends the parse.
bool ParseItem(ui::GuiScript& s) {
  const char c = Peek(s);
  if (c == '/') {
    while (s.position < s.text.size() && s.text[s.position] != '\n') ++s.position;
  } else if (c == '(') {
    // The parenthesis is just skipped; the arguments after it are read by the keyword's own
    // reader.
    ++s.position;
  } else if (c == '}') {
    CloseBrace(s);
  } else if (c == '<') {
    ParseTag(s);
  } else if (c == '\0') {
    // A NUL byte starts no word and would be read again and again.
    Fatal(s, "GUI_Parse - Invalid command at file offset - %u");
  } else {
    char word[kWordCapacity];
    // A line feed does not end a word here, so a word at the end of a line relies on the carriage
    // return before it.
    ReadWord(s, word, " \r(");
    const int keyword = GuiScriptKeyword(word);
    if (keyword >= 0) return gui_script_leaves::ParseCommand(&s, keyword);
    AddDefinedItem(s, word);
  }
  return false;
}

}  // namespace

void GuiScriptParse(ui::GuiScript& s, const char* text, unsigned length) {
  gui::counters::script_parse.Count();
  ui::GuiManager* manager = s.manager;
  // Widgets of an earlier parse are destroyed before the reset, so a script object can be used
  // again.
  for (ui::GuiWidget* widget : s.widgets) {
    ui::GuiWidgetListNode node{nullptr, widget};
    node.DestroyWidget();
  }
  s.widgets.clear();
  GuiScriptConstruct(&s, manager);
  s.text.assign(text, length);
  // The added dot lies beyond s.length, so the loop below does not start an item on it.
  s.text.push_back('.');
  // Set after GuiScriptConstruct, which zeroes the length; set before, the loop would not run.
  s.length = length;
  while (s.position < s.length && !s.stopped) {
    SkipWhite(s);
    if (s.position >= s.length) break;
    // A command that returns true ends the parse early, and the rest of the text is not read.
    if (ParseItem(s)) s.stopped = true;
  }
  // The defined items serve only as a lookup by name during the parse, so the list is dropped once
  // it ends.
  s.defined.clear();
}

}  // namespace vux::gui
