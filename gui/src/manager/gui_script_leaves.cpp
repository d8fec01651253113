// The keywords' own argument readers. Each builds its widget through the
// widget's facade in storage of its own size, so the widget list deletes it
// like any other widget.
#include <cstring>
#include <memory>
#include <new>

#include "base/fatal.h"
#include "game/fatal_error.h"
#include "gui/containers.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/drop_down.h"
#include "gui/gui_script.h"
#include "gui/image_list.h"
#include "gui/leaves.h"
#include "gui/list_box.h"
#include "gui/manager.h"
#include "gui/value_controls.h"
#include "gui/variable_widgets.h"
#include "gui_script_detail.h"
#include "render/font_text.h"
#include "render/fonts.h"
#include "render/text_table.h"
#include "../counters.h"

namespace vux::gui_script {
namespace {
// Static storage starts zeroed, and ParseTable and ParseColumn test the pointer they need before
// each call. A factory therefore has to be set before a script with a table is parsed.
TableFactory g_tables;
// Null selects ui::ConstructBitmapFont in LoadFont; any other value replaces that call entirely.
FontLoader g_font_loader = nullptr;
}  // namespace

void SetTableFactory(const TableFactory& factory) { g_tables = factory; }
const TableFactory& GetTableFactory() { return g_tables; }
void SetFontLoader(FontLoader loader) { g_font_loader = loader; }

}  // namespace vux::gui_script

namespace vux::gui::gui_script_leaves {

using namespace script_detail;
using gui_script::Bounds;
using Token = char[kTokenCapacity];

namespace {

// The order is a contract: ParseCommand receives the value as a plain int, and it indexes both
// kCategories and kReaders. A new keyword needs an entry at the same position in both tables, and
// kKeywordCount has to grow with them.
enum Keyword {
  kCheckBox,
  kDialogItem,
  kMainItem,
  kMainItem640,
  kTabWindow,
  kTable,
  kDefine,
  kButton,
  kSlider,
  kText,
  kVariable,
  kComboBox,
  kVariableImage,
  kImage,
  kFont,
  kTga,
  kTickerText,
  kImageList,
  kIcon,
  kBar,
  kNumberAdjust,
  kRadioGroup,
  kRadioButton,
  kListBox,
  kStartDebug,
};

const char* const kCategories[] = {"GUI script CheckBox",      "ui.script-parse-dialog-item",
                                   "GUI script MainItem",      "GUI script MainItem",
                                   "GUI script TabWindow",     "GUI script Table",
                                   "GUI script Define",        "GUI script Button",
                                   "GUI script Slider",        "GUI script Text",
                                   "GUI script Variable",      "GUI script ComboBox",
                                   "GUI script VariableImage", "GUI script Image",
                                   "GUI script Font",          "GUI script Tga",
                                   "ui.script-parse-command",  "GUI script ImageList",
                                   "GUI script Icon",          "GUI script Bar",
                                   "GUI script NumberAdjust",  "GUI script RadioGroup",
                                   "GUI script RadioButton",   "GUI script ListBox",
                                   "GUI script StartDebug"};
// Catches a missing or extra category string, but not two that are swapped.
static_assert(sizeof(kCategories) / sizeof(kCategories[0]) == kKeywordCount);

// Builds a widget through its in-place facade in storage of its own size,
// freed by `delete` like the rest; a constructor that ends the game through a
// throwing hook leaves no storage behind.
template <class W, class Construct>
W* Build(Construct construct) {
  // This is raw memory with no object in it yet. The facade passed as `construct` creates the
  // widget in place, so `construct` must build exactly a W at the address it is given.
  void* raw = ::operator new(sizeof(W));
  try {
    construct(static_cast<W*>(raw));
  } catch (...) {
    ::operator delete(raw);
    // Only the storage is released and no destructor runs, because the widget was never completely
    // built. Rethrowing lets the error reach the caller unchanged.
    throw;
  }
  return static_cast<W*>(raw);
}

// The widget until AddWidget took it, so a fatal hook that throws frees it.
struct Pending {
  std::unique_ptr<ui::GuiWidget> widget;
};

// "(" right after the keyword.
void Strict(ui::GuiScript& s, const char* category) {
  // Peek gives NUL at the end of the text, so a script that stops right after the keyword is
  // reported here like any other missing parenthesis.
  if (Peek(s) != '(') fatal::UnhandledInput(category, kArgumentList);
  ++s.position;
  SkipWhite(s);
}

// "(" after optional whitespace.
void Loose(ui::GuiScript& s, const char* category) {
  SkipWhite(s);
  Strict(s, category);
}

// `consume` is handed on to the reader. Callers pass false when they have to look at the character
// that ended the number themselves, as OpenIntTooltip and ParseColumn do. The value starts at 0,
// so that is the result if the reader stores nothing.
int Int(ui::GuiScript& s, bool consume = true) {
  int v = 0;
  GuiScriptReadInt(s, v, consume);
  return v;
}

float Float(ui::GuiScript& s) {
  float v = 0.0f;
  GuiScriptReadFloat(s, v);
  return v;
}

// `parent` is handed to the bounds reader along with the text. Dialogs, tab windows and tabs pass
// null, while the other readers pass the current s.parent.
Bounds Rect(ui::GuiScript& s, ui::GuiWidget* parent) {
  Bounds b;
  GuiScriptReadBounds(s, b, parent);
  return b;
}

void Add(ui::GuiScript& s, ui::GuiWidget* widget, int keyword) { AddWidgetAs(s, widget, false, kCategories[keyword]); }

void SetTooltip(ui::GuiScript& s, ui::GuiWidget* widget) {
  Token tip;
  GuiScriptReadToken(s, tip);
  widget->SetTooltip(tip);
}

// The token just read ended at a comma: one more token is the tooltip.
void CommaTooltip(ui::GuiScript& s, ui::GuiWidget* widget) {
  // Looks back one byte, so it must run before anything skips white space. After `name, tip` the
  // token reader stands just behind the comma and the test succeeds; one step further the byte
  // before would be the space and the tooltip would be missed. The test for 0 keeps the unsigned
  // subtraction from wrapping.
  if (s.position == 0 || At(s, s.position - 1) != ',') return;
  SkipWhite(s);
  SetTooltip(s, widget);
}

// The last number was read without consume.
void OpenIntTooltip(ui::GuiScript& s, ui::GuiWidget* widget) {
  if (Peek(s) == ')') {
    ++s.position;
    SkipWhite(s);
  } else if (Peek(s) == ',') {
    ++s.position;
    SkipWhite(s);
    SetTooltip(s, widget);
  } else {
    SkipWhite(s);
  }
}

// The last number was read with consume: a second ")" closes the item.
void ClosedIntTooltip(ui::GuiScript& s, ui::GuiWidget* widget) {
  if (Peek(s) == ')') {
    ++s.position;
    return;
  }
  SkipWhite(s);
  SetTooltip(s, widget);
}

// Without a brace the position still moves past the white space, and parsing goes on from there
// with no error.
void OpenBraceIfPresent(ui::GuiScript& s) {
  SkipWhite(s);
  if (Peek(s) == '{') ++s.position;
}

void RequireBrace(ui::GuiScript& s, const char* format) {
  SkipWhite(s);
  // The test comes before the position moves, so the offset in the message is that of the
  // character found in place of the brace.
  if (Peek(s) != '{') Fatal(s, format);
  ++s.position;
}

void ParseCheckBox(ui::GuiScript& s) {
  gui::counters::script_leaves.Count();
  Strict(s, kCategories[kCheckBox]);
  const Bounds r = Rect(s, s.parent);
  Token sprite, variable;
  GuiScriptReadToken(s, sprite);
  GuiScriptReadToken(s, variable);
  auto* w = Build<ui::GuiCheckBox>([&](ui::GuiCheckBox* at) {
    check_box_facade::Construct(at, r.left, r.top, r.right, r.bottom, sprite, variable);
  });
  // The widget is added before the tooltip is read. From then on the widget list owns it, so an
  // error while reading the tooltip does not leak it. The other readers with an optional tooltip
  // keep the same order.
  Add(s, w, kCheckBox);
  CommaTooltip(s, w);
}

// The name stands between the keyword and the parenthesis, as in `name (...) {`, which is why this
// reader tests for the parenthesis itself after reading the name.
void ParseDialogItem(ui::GuiScript& s) {
  gui::counters::script_leaves.Count();
  SkipWhite(s);
  Token name, sprite;
  GuiScriptReadToken(s, name);
  SkipWhite(s);
  if (Peek(s) != '(') fatal::UnhandledInput("ui.script-parse-dialog-item", kArgumentList);
  ++s.position;
  const Bounds r = Rect(s, nullptr);
  GuiScriptReadToken(s, sprite);
  const int id = Int(s);
  const int movable = Int(s);
  auto* w = Build<ui::GuiDialog>([&](ui::GuiDialog* at) {
    container::ConstructDialog(at, name, r.left, r.top, r.right, r.bottom, sprite, id, movable != 0);
  });
  // Raised before the dialog is added, so the count already includes this dialog while AddWidgetAs
  // runs: from 0, the first dialog is added with a count of 1.
  ++s.dialog_count;
  AddWidgetAs(s, w, true, kCategories[kDialogItem]);
  RequireBrace(s, "GUIManager::process_dialog_box - Script Error \r\nNo open brace found at file offset - %u");
  // The dialog becomes the parent only once its brace has been found, so the items inside the
  // block are read with it as s.parent.
  GuiScriptPushParent(s, w);
}

// A block of a MainItem the screen does not use, nested braces counted.
void SkipBlock(ui::GuiScript& s) {
  SkipWhite(s);
  if (Peek(s) != '{') return;
  int depth = 0;
  for (; s.position < s.text.size(); ++s.position) {
    const char c = s.text[s.position];
    if (c == '{') ++depth;
    if (c == '}' && --depth == 0) {
      ++s.position;
      return;
    }
  }
}

// `used` comes from the screen width in kReaders: MainItem is used from 800 up, MainItem640 at
// exactly 640. At 1024 the first is built and the second skipped, at 640 the other way round, and
// at 720 both blocks are skipped. Skipping the whole block keeps its items from being read into
// whatever parent is current.
void ParseMainItem(ui::GuiScript& s, bool used) {
  gui::counters::script_leaves.Count();
  if (!used) {
    SkipBlock(s);
    return;
  }
  auto* w = Build<ui::GuiMainItem>(
      [&](ui::GuiMainItem* at) { container::ConstructMainItem(at, 0, 0, 0, 0, ui::kVariantNone); });
  // The main item goes to the manager as its root and not through Add, so there is no category for
  // it to be reported under.
  s.manager->SetRoot(w);
  RequireBrace(s, "GUIManager::process_main - Script Error \r\nNo open brace found at file offset - %u");
  GuiScriptPushParent(s, w);
}

void ParseTabWindow(ui::GuiScript& s) {
  gui::counters::script_leaves.Count();
  Loose(s, kCategories[kTabWindow]);
  const Bounds r = Rect(s, nullptr);
  // The number still has to be read, or the position would stay in front of it and the text after
  // it would be misread.
  Int(s);  // the tab count, unused
  auto* w = Build<ui::GuiTabWindow>(
      [&](ui::GuiTabWindow* at) { container::ConstructTabWindow(at, r.left, r.top, r.right, r.bottom); });
  Add(s, w, kTabWindow);
  GuiScriptPushParent(s, w);
  OpenBraceIfPresent(s);
}

// Takes two rectangles in a row, the table's own and then a second one for its bar. The widget
// comes from the registered factory and not from Build, so its concrete type is unknown here.
void ParseTable(ui::GuiScript& s) {
  gui::counters::script_leaves.Count();
  Loose(s, kCategories[kTable]);
  const Bounds r = Rect(s, s.parent);
  const Bounds bar = Rect(s, s.parent);
  Token kind;
  GuiScriptReadToken(s, kind);
  const int row_height = Int(s);
  const int rows = Int(s);
  const int selectable = Int(s);
  const auto make = gui_script::GetTableFactory().make_table;
  if (make == nullptr) fatal::UnhandledInput(kCategories[kTable], "a table without the table widget");
  ui::GuiWidget* w = make(r, bar, kind, row_height, rows, selectable != 0);
  Add(s, w, kTable);
  // ParseColumn depends on this: it refuses a column while s.table is null and takes the column's
  // top and bottom from this widget's rectangle. The table is not pushed as a parent.
  s.table = w;
  OpenBraceIfPresent(s);
}

void ParseDefine(ui::GuiScript& s) {
  gui::counters::script_leaves.Count();
  SkipWhite(s);
  Token name;
  GuiScriptReadToken(s, name);
  Pending pending;
  auto* w = Build<ui::GuiDefine>([&](ui::GuiDefine* at) { container::ConstructDefine(at, name); });
  // Unlike the dialog reader, this one looks for the brace before the widget is added.
  // RequireBrace may leave by an exception in between, and `pending` then deletes the widget.
  pending.widget.reset(w);
  RequireBrace(s, "GUIManager::process_define - Script Error \r\nNo open bracket found at file offset - %u");
  // A Define cannot stand in a table or a tab window; report it before it
  // joins the list.
  Add(s, pending.widget.release(), kDefine);
  // `w` is still valid here: release() gave up ownership without deleting the widget, which passed
  // to the list.
  GuiScriptPushParent(s, w);
  s.defined.push_back(w);
}

void ParseButton(ui::GuiScript& s) {
  gui::counters::script_leaves.Count();
  Strict(s, kCategories[kButton]);
  const Bounds r = Rect(s, s.parent);
  Token sprite, text, left, right;
  GuiScriptReadToken(s, sprite);
  GuiScriptReadToken(s, text);
  GuiScriptReadToken(s, left);
  GuiScriptReadToken(s, right);
  auto* w = Build<ui::GuiButton>([&](ui::GuiButton* at) {
    button_facade::Construct(at, r.left, r.top, r.right, r.bottom, sprite, text, left, right);
  });
  Add(s, w, kButton);
  // A tooltip follows only if the fourth token ended at a comma, so all four tokens must be
  // present, even where one is empty.
  CommaTooltip(s, w);
}

void ParseSlider(ui::GuiScript& s) {
  gui::counters::script_leaves.Count();
  Strict(s, kCategories[kSlider]);
  const Bounds r = Rect(s, s.parent);
  Token variable;
  GuiScriptReadToken(s, variable);
  const float minimum = Float(s);
  const float maximum = Float(s);
  const int knob = Int(s);
  auto* w = Build<ui::GuiSlider>([&](ui::GuiSlider* at) {
    slider_facade::Construct(at, r.left, r.top, r.right, r.bottom, variable, minimum, maximum, knob);
  });
  Add(s, w, kSlider);
  ClosedIntTooltip(s, w);
}

// Serves both Text and Variable, which have the same arguments up to the flags. They differ in the
// widget built and in that only Variable accepts a tooltip.
void ParseText(ui::GuiScript& s, int keyword) {
  gui::counters::script_leaves.Count();
  Strict(s, kCategories[keyword]);
  const Bounds r = Rect(s, s.parent);
  Token key;
  GuiScriptReadToken(s, key);
  const int slot = Int(s);
  const int colour = Int(s);
  // For Text this is the last argument, so its terminator is consumed. For Variable it is left in
  // place, because OpenIntTooltip must see whether a parenthesis or a comma follows.
  const int flags = Int(s, keyword == kText);
  if (keyword == kText) {
    auto* w = Build<ui::GuiText>([&](ui::GuiText* at) {
      TextConstruct(at, r.left, r.top, r.right, r.bottom, key, slot, static_cast<unsigned>(colour),
                    static_cast<unsigned>(flags));
    });
    Add(s, w, kText);
    return;
  }
  ui::GuiWidget* w = Build<ui::GuiVariable>([&](ui::GuiVariable* at) {
    GuiVariableConstruct(at, r.left, r.top, r.right, r.bottom, key, slot, static_cast<std::uint32_t>(colour),
                         static_cast<std::uint32_t>(flags));
  });
  Add(s, w, kVariable);
  OpenIntTooltip(s, w);
}

// The script gives rows, colour, slot, style and direction, while the constructor takes colour and
// slot before the rows. All of them are plain integers, so a mix-up would compile without
// complaint.
void ParseComboBox(ui::GuiScript& s) {
  gui::counters::script_leaves.Count();
  Strict(s, kCategories[kComboBox]);
  const Bounds r = Rect(s, s.parent);
  Token name;
  GuiScriptReadToken(s, name);
  const int page_rows = Int(s);
  const int colour = Int(s);
  const int slot = Int(s);
  const int style = Int(s);
  const int upward = Int(s);
  auto* w = Build<ui::GuiList>([&](ui::GuiList* at) {
    GuiListConstruct(at, r.left, r.top, r.right, r.bottom, name, static_cast<unsigned>(colour), slot, page_rows, style,
                     upward);
  });
  Add(s, w, kComboBox);
  ClosedIntTooltip(s, w);
}

void ParseVariableImage(ui::GuiScript& s) {
  gui::counters::script_leaves.Count();
  Strict(s, kCategories[kVariableImage]);
  const Bounds r = Rect(s, s.parent);
  Token key;
  GuiScriptReadToken(s, key);
  ui::GuiWidget* w = Build<ui::GuiVariableImage>(
      [&](ui::GuiVariableImage* at) { GuiVariableImageConstruct(at, r.left, r.top, r.right, r.bottom, key); });
  Add(s, w, kVariableImage);
  CommaTooltip(s, w);
}

// Image and Icon build the same widget. An icon has a frame number after the sprite and takes no
// tooltip; an image has no number, so its sprite token may end at the comma before a tooltip.
void ParseImage(ui::GuiScript& s, int keyword) {
  gui::counters::script_leaves.Count();
  Strict(s, kCategories[keyword]);
  const Bounds r = Rect(s, s.parent);
  Token sprite;
  GuiScriptReadToken(s, sprite);
  const int frame = keyword == kIcon ? Int(s) : 0;
  auto* w =
      Build<ui::GuiImage>([&](ui::GuiImage* at) { ImageConstruct(at, r.left, r.top, r.right, r.bottom, sprite); });
  // The constructor takes no frame, so it is set afterwards, and before the widget is added.
  if (keyword == kIcon) GuiImageSetFrame(w, frame);
  Add(s, w, keyword);
  if (keyword == kImage) CommaTooltip(s, w);
}

void LoadFont(ui::BitmapFont& font, const char* name) {
  if (gui_script::g_font_loader != nullptr)
    gui_script::g_font_loader(font, name);
  else
    ui::ConstructBitmapFont(font, name);
}

void ParseFont(ui::GuiScript& s) {
  gui::counters::script_leaves.Count();
  // A missing parenthesis is no error for this keyword: the reader returns without moving the
  // position or using a slot.
  if (Peek(s) != '(') return;
  ++s.position;
  Token name;
  GuiScriptReadToken(s, name);
  // Ten font slots; a further font would be stored past them.
  if (s.font_count >= ui::GuiManager::kFontSlots)
    fatal::UnhandledInput(kCategories[kFont], "more fonts than the ten font slots");
  // Font and renderer stay in unique_ptrs until both are ready, so an exception from the loader or
  // from InitTextRenderer frees them and leaves the slots as they were.
  auto font = std::make_unique<ui::BitmapFont>();
  LoadFont(*font, name);
  auto text = std::make_unique<ui::FontText>();
  // The renderer is set up with the address of this font, so the two belong together and go into
  // the same slot number below.
  s.manager->InitTextRenderer(*text, font.get());
  s.manager->SetFont(s.font_count, font.release());
  s.manager->SetTextRenderer(s.font_count, text.release());
  // Raised last, so font_count is both the number of filled slots and the index of the next one:
  // the first font of a script that starts at 0 gets slot 0, the tenth slot 9.
  ++s.font_count;
}

void ParseTga(ui::GuiScript& s) {
  gui::counters::script_leaves.Count();
  Strict(s, kCategories[kTga]);
  const Bounds r = Rect(s, s.parent);
  Token file;
  GuiScriptReadToken(s, file);
  auto* w = Build<ui::GuiTga>([&](ui::GuiTga* at) { GuiTgaConstruct(at, r.left, r.top, r.right, r.bottom, file); });
  Add(s, w, kTga);
}

// Builds no widget. The rectangle goes straight to the manager, so nothing joins the widget list
// and no tooltip is read.
void ParseTickerText(ui::GuiScript& s) {
  gui::counters::script_leaves.Count();
  if (Peek(s) != '(') {
    fatal::UnhandledInput("ui.script-parse-command", "TickerText without its parenthesis (a script error)");
  }
  ++s.position;
  const Bounds r = Rect(s, s.parent);
  SkipWhite(s);
  ++s.position;
  s.manager->SetTickerBounds(r.left, r.top, r.right, r.bottom);
}

// The two gaps come before the tokens in the script but last in the constructor, column gap first
// in both.
void ParseImageList(ui::GuiScript& s) {
  gui::counters::script_leaves.Count();
  Strict(s, kCategories[kImageList]);
  const Bounds r = Rect(s, s.parent);
  const int column_gap = Int(s);
  const int row_gap = Int(s);
  Token category, highlight;
  GuiScriptReadToken(s, category);
  GuiScriptReadToken(s, highlight);
  auto* w = Build<ui::GuiImageList>([&](ui::GuiImageList* at) {
    GuiImageListConstruct(at, r.left, r.top, r.right, r.bottom, category, highlight, column_gap, row_gap);
  });
  Add(s, w, kImageList);
}

void ParseBar(ui::GuiScript& s) {
  gui::counters::script_leaves.Count();
  Strict(s, kCategories[kBar]);
  const Bounds r = Rect(s, s.parent);
  const float minimum = Float(s);
  const float maximum = Float(s);
  Token key;
  GuiScriptReadToken(s, key);
  const int style = Int(s);
  auto* w = Build<ui::GuiBar>(
      [&](ui::GuiBar* at) { GuiBarConstruct(at, r.left, r.top, r.right, r.bottom, minimum, maximum, key, style); });
  Add(s, w, kBar);
}

void ParseNumberAdjust(ui::GuiScript& s) {
  gui::counters::script_leaves.Count();
  Strict(s, kCategories[kNumberAdjust]);
  const Bounds r = Rect(s, s.parent);
  const int mode = Int(s);
  const int slot = Int(s);
  Token variable;
  GuiScriptReadToken(s, variable);
  // Read without consuming the terminator, which OpenIntTooltip needs. Any value other than 0
  // turns wrapping on.
  const int wrap = Int(s, false);
  auto* w = Build<ui::GuiNumberAdjust>([&](ui::GuiNumberAdjust* at) {
    number_adjust_facade::Construct(at, r.left, r.top, r.right, r.bottom, mode, slot, variable, wrap != 0, 1);
  });
  Add(s, w, kNumberAdjust);
  OpenIntTooltip(s, w);
}

void ParseRadioGroup(ui::GuiScript& s) {
  gui::counters::script_leaves.Count();
  Strict(s, kCategories[kRadioGroup]);
  const Bounds r = Rect(s, s.parent);
  Token variable, sprite;
  GuiScriptReadToken(s, variable);
  GuiScriptReadToken(s, sprite);
  auto* w = Build<ui::GuiRadioGroup>([&](ui::GuiRadioGroup* at) {
    radio_group_facade::Construct(at, r.left, r.top, r.right, r.bottom, variable, sprite);
  });
  Add(s, w, kRadioGroup);
  // Makes the group s.parent for the radio buttons that follow; ParseRadioButton attaches each
  // button to whatever s.parent is at that moment.
  GuiScriptPushParent(s, w);
  OpenBraceIfPresent(s);
}

void ParseRadioButton(ui::GuiScript& s) {
  gui::counters::script_leaves.Count();
  Strict(s, kCategories[kRadioButton]);
  const Bounds r = Rect(s, s.parent);
  Token sprite, key;
  GuiScriptReadToken(s, sprite);
  const int slot = Int(s);
  const int value = Int(s);
  GuiScriptReadToken(s, key);
  auto* w = Build<ui::GuiRadioButton>([&](ui::GuiRadioButton* at) {
    radio_button_facade::Construct(at, r.left, r.top, r.right, r.bottom, sprite, key, slot, value);
  });
  // Only its group takes it: neither a tab nor a table, no dialog number.
  s.widgets.push_back(w);
  // The button is already in s.widgets, so if the check ends in an exception the list still holds
  // it. The check also has to come before AddChild, so that an unsuitable parent is reported
  // before it is given the child.
  CheckHome(s, s.parent, w, kCategories[kRadioButton]);
  // Without a parent the button stays in the widget list but belongs to no group.
  if (s.parent != nullptr) s.parent->AddChild(w);
  CommaTooltip(s, w);
}

// Like a table it takes two rectangles, its own and the bar's, but it is complete in one entry: no
// brace is looked for and no parent is pushed.
void ParseListBox(ui::GuiScript& s) {
  gui::counters::script_leaves.Count();
  Strict(s, kCategories[kListBox]);
  const Bounds r = Rect(s, s.parent);
  const Bounds bar = Rect(s, s.parent);
  Token name;
  GuiScriptReadToken(s, name);
  const int row_height = Int(s);
  const int rows = Int(s);
  auto* w = Build<ui::GuiListBox>([&](ui::GuiListBox* at) {
    listbox::Construct(at, r.left, r.top, r.right, r.bottom, bar.left, bar.top, bar.right, bar.bottom, name, row_height,
                       rows);
  });
  Add(s, w, kListBox);
}

}  // namespace

// Not in kReaders, so it is called directly. It reads a parenthesised rectangle and sprite with an
// optional tooltip, then requires `>` and an opening brace, with white space allowed before both.
void ParseTab(ui::GuiScript* script) {
  gui::counters::script_leaves.Count();
  ui::GuiScript& s = *script;
  if (Peek(s) != '(') fatal::UnhandledInput("GUI script Tab", kArgumentList);
  ++s.position;
  const Bounds r = Rect(s, nullptr);
  Token sprite;
  GuiScriptReadToken(s, sprite);
  auto* w =
      Build<ui::GuiTab>([&](ui::GuiTab* at) { container::ConstructTab(at, r.left, r.top, r.right, r.bottom, sprite); });
  AddWidgetAs(s, w, false, "GUI script Tab");
  CommaTooltip(s, w);
  SkipWhite(s);
  if (Peek(s) != '>') Fatal(s, "GUI_Parse::process_tab - Script Error \r\nNo close symbol at file offset - %u");
  ++s.position;
  RequireBrace(s, "GUI_Parse::process_tab - Script Error \r\nNo open brace at file offset - %u");
  // Set last, so while the new tab is added and its closing symbols are checked, s.tab still holds
  // its earlier value. The tab is recorded here and not pushed as a parent.
  s.tab = w;
}

// Also called directly and not through kReaders. Needs an earlier ParseTable to have set s.table,
// and finishes behind the closing `>` and any white space after it.
void ParseColumn(ui::GuiScript* script) {
  gui::counters::script_leaves.Count();
  ui::GuiScript& s = *script;
  SkipWhite(s);
  if (Peek(s) != '(' || s.table == nullptr) fatal::UnhandledInput("GUI script Column", kArgumentList);
  ++s.position;
  const int slot = Int(s);
  const int colour = Int(s);
  Token key;
  GuiScriptReadToken(s, key);
  const int left = Int(s);
  const int right = Int(s);
  const int indent = Int(s);
  // The terminator is left in place because it is examined only after the column has been built
  // and added: a comma there means a tooltip.
  const int style = Int(s, false);
  SkipWhite(s);
  const auto make = gui_script::GetTableFactory().make_column;
  if (make == nullptr) fatal::UnhandledInput("GUI script Column", "a table without the table widget");
  const std::int32_t* t = s.table->rect;
  // Adds in unsigned arithmetic, where overflow wraps and is not undefined behaviour as it would
  // be for signed integers. Negative offsets still work: 100 and -10 give 90.
  const auto at = [](std::int32_t a, int b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  };
  // Left and right are offsets from the table's left edge, while top and bottom are the table's
  // own. With a table at {100, 50, 500, 300}, offsets 20 and 120 give {120, 50, 220, 300}.
  const Bounds r{at(t[0], left), t[1], at(t[0], right), t[3]};
  ui::GuiWidget* w = make(r, key, slot, static_cast<unsigned>(colour), style, indent);
  AddWidgetAs(s, w, false, "GUI script Column");
  // With a comma, the tooltip token is read and `>` must be the next character. Otherwise a
  // closing parenthesis is optional, and white space may stand before `>`.
  if (Peek(s) == ',') {
    ++s.position;
    SkipWhite(s);
    SetTooltip(s, w);
    if (Peek(s) != '>') Fatal(s, "GUIManager::process_col - Script Error \r\nNo close symbol at file offset - %u");
  } else {
    if (Peek(s) == ')') ++s.position;
    SkipWhite(s);
    if (Peek(s) != '>') Fatal(s, "GUIManager::process_col - Script Error \r\nNo close symbol at file offset - %u");
  }
  ++s.position;
  SkipWhite(s);
}

// Returns true only for StartDebug. Every other keyword returns false after its reader has run,
// and so does a number outside the table, for which nothing is read.
bool ParseCommand(ui::GuiScript* script, int keyword) {
  gui::counters::script_leaves.Count();
  using Reader = void (*)(ui::GuiScript&);
  // Must stay in the order of Keyword. The size is fixed, so a forgotten entry would be no compile
  // error: the entries after it would shift, the last would become null, and null means
  // StartDebug. The lambdas fix the extra argument of readers shared by two keywords; they capture
  // nothing, so they convert to plain function pointers.
  static constexpr Reader kReaders[kKeywordCount] = {
      ParseCheckBox,
      ParseDialogItem,
      [](ui::GuiScript& s) { ParseMainItem(s, ScreenWidth() >= 800); },
      [](ui::GuiScript& s) { ParseMainItem(s, ScreenWidth() == 640); },
      ParseTabWindow,
      ParseTable,
      ParseDefine,
      ParseButton,
      ParseSlider,
      [](ui::GuiScript& s) { ParseText(s, kText); },
      [](ui::GuiScript& s) { ParseText(s, kVariable); },
      ParseComboBox,
      ParseVariableImage,
      [](ui::GuiScript& s) { ParseImage(s, kImage); },
      ParseFont,
      ParseTga,
      ParseTickerText,
      ParseImageList,
      [](ui::GuiScript& s) { ParseImage(s, kIcon); },
      ParseBar,
      ParseNumberAdjust,
      ParseRadioGroup,
      ParseRadioButton,
      ParseListBox,
      nullptr,  // StartDebug: the rest of the text is ignored
  };
  // Must come before the table is indexed, as the keyword arrives as an unchecked int.
  if (keyword < 0 || keyword >= kKeywordCount) return false;
  if (kReaders[keyword] == nullptr) return true;
  kReaders[keyword](*script);
  return false;
}

}  // namespace vux::gui::gui_script_leaves
