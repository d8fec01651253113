/*
 * Tests the parser that turns GUI script text into widgets, from whole scripts down to single
 * rectangles and numbers. Bad scripts end in one of two ways, and the tests keep them apart: an
 * unhandled error known by its place, or a fatal error whose message carries the offset where the
 * parse stood. Good scripts are loaded through the manager, and the widget tree is then checked
 * for parents, positions, tooltips and ids. The low-level tests drive a script object directly and
 * watch its read position, since what a reader leaves unread decides how the next one starts.
 */
#include <cstdio>
#include <string>

#include "gui/controls.h"
#include "gui/leaves.h"
#include "gui/value_controls.h"
#include "manager_fixture.h"

namespace vux::gui::testing {
namespace {

using GuiScriptTest = ManagerTest;

// A dialog 400 x 300 at (100, 100) around `body`.
std::string InDialog(const std::string& body) { return "DialogItem Box(100,100,500,400,none,1,0) {\r\n" + body + "\r\n}"; }

// The script must fail at `place`, the text UnhandledOf gives back for it; `what` only labels the
// case when it fails.
struct UnhandledCase {
  const char* what;
  std::string script;
  const char* place;
};

// Coordinates of a child count from its dialog's corner, and InDialog's box is 400 x 300, so a
// right edge of 401 or a bottom of 301 is one pixel too far. The coordinate 3000000000 wraps to
// 3000000000 - 4294967296 = -1294967296, which the bounds check refuses.
TEST_F(GuiScriptTest, ScriptsTheParserCannotTakeEndWithTheirCategory) {
  // 512 characters is one of the lengths a token cannot have; the parser must stop with an error
  // there.
  const std::string long_token(512, 'k');
  const UnhandledCase cases[] = {
      {"space before Button's (", InDialog("Button (0,0,10,10,b,TIP_A,a,b)"), "GUI script Button"},
      {"space before Image's (", InDialog("Image (0,0,10,10,b)"), "GUI script Image"},
      {"child past its dialog", InDialog("Text(0,0,401,10,TIP_A,0,0,0)"), "ui.script-read-bounds"},
      {"child below its dialog", InDialog("Text(0,0,10,301,TIP_A,0,0,0)"), "ui.script-read-bounds"},
      {"unmatched brace", "}", "ui.script-pop-parent"},
      {"TickerText without (", InDialog("TickerText [0,0,10,10]"), "ui.script-parse-command"},
      {"DialogItem without (", "DialogItem Box [0,0,10,10]", "ui.script-parse-dialog-item"},
      {"token of 512 characters", InDialog("Text(0,0,10,10," + long_token + ",0,0,0)"), "ui.script-read-token"},
      {"token running to the end", "Font(abc", "ui.script-read-token"},
      {"number running to the end", InDialog("Text(0,0,10,10,TIP_A,0,0,7"), "ui.script-read-int"},
      {"float running to the end", InDialog("Slider(0,0,10,10,v,1.5"), "ui.script-read-float"},
      {"rectangle running to the end", InDialog("Image(0,0,10"), "ui.script-read-bounds"},
      {"a coordinate that wrapped far off the screen", "MainItem {\r\nImage(3000000000,0,10,10,a)\r\n}",
       "ui.script-read-bounds"},
      {"Define inside its own block", InDialog("Define Row\r\n{ Row }"), "GUI script Define"},
      {"Define inside a nested Define", InDialog("Define Outer\r\n{ Define Inner\r\n{ Outer } }"),
       "GUI script Define"},
      {"an eleventh Font", [] {
         std::string fonts;
         // Makes f0 to f10, eleven fonts, of which the last must fail.
         for (int i = 0; i < 11; ++i) fonts += "Font(f" + std::to_string(i) + ")\r\n";
         return fonts;
       }(),
       "GUI script Font"},
      {"an image in a table", InDialog("Table(0,0,100,100,0,0,10,10,kind,10,5,1) { Image(0,0,10,10,b) }"),
       "GUI script Image"},
      {"a button in a tab window", InDialog("TabWindow(100,100,300,300,1) { Button(0,0,10,10,b,t,l,r) }"),
       "GUI script Button"},
      {"a radio button in a tab window", InDialog("TabWindow(100,100,300,300,1) { RadioButton(0,0,10,10,b,0,1,k) }"),
       "GUI script RadioButton"},
      {"a column without a table", InDialog("<COL(0,0,K,0,10,0,0)>"), "GUI script Column"},
      {"a TAB tag with a space before (", InDialog("TabWindow(100,100,300,300,1) { <TAB (0,0,10,10,t)> { } }"),
       "GUI script Tab"},
  };
  for (const UnhandledCase& c : cases) EXPECT_EQ(UnhandledOf(c.script), c.place) << c.what;
}

// Instead of a counted offset, a case gives the text found where the parser stops, so a script can
// be edited without counting characters again. The text must be chosen so that its last occurrence
// is the right one.
struct FatalCase {
  const char* what;
  std::string script;
  const char* format;  // with one %u, the offset
  const char* at;      // the last occurrence of this text is where the parse stands
};

// The byte of value zero is tested outside the table because `at` is a C string and cannot hold
// it. Its offset 44 is the length of the header line InDialog puts in front: 40 characters up to
// the ")", then " {" and the line end.
TEST_F(GuiScriptTest, ScriptErrorsEndTheGameWithTheirOffset) {
  const FatalCase cases[] = {
      {"two tabs at once",
       InDialog("TabWindow(100,100,300,300,1) { <TAB(0,0,10,10,t)> { <TAB(0,0,10,10,t)> { } } }"),
       "GUI_Parse - Only one tab can be defined at a time, file offset - %u", "(0,0,10,10,t)> { }"},
      {"unknown tag", "<ROW>\r\n", "GUI_Parse - Invalid command at file offset - %u", "\r\n"},
      {"word of 33 characters", std::string(33, 'w'), "GUI_Parse - Invalid command at file offset - %u", "w"},
      {"tag of 33 characters", "<" + std::string(33, 'T'), "GUI_Parse - Invalid command at file offset - %u", "T"},
      {"defined item without parent", "Row ", "GUI_Parse - No parent for defined item at file offset - %u", " "},
      {"unknown defined item", InDialog("Row "),
       "GUI_Parse - Invalid Command/Defined item at file offset - %u string Row", " \r\n}"},
      {"keyword followed by a bare line feed", InDialog("StartDebug\n"),
       "GUI_Parse - Invalid Command/Defined item at file offset - %u string StartDebug\n", "\r\n}"},
      {"dialog without brace", "DialogItem Box(0,0,10,10,none,1,0) Text",
       "GUIManager::process_dialog_box - Script Error \r\nNo open brace found at file offset - %u", "Text"},
      {"define with its brace on the name's line", InDialog("Define Row Text"),
       "GUIManager::process_define - Script Error \r\nNo open bracket found at file offset - %u", "}"},
      {"main item without brace", "MainItem Text",
       "GUIManager::process_main - Script Error \r\nNo open brace found at file offset - %u", "Text"},
      {"tab without >", InDialog("TabWindow(100,100,300,300,1) { <TAB(0,0,10,10,t) { } }"),
       "GUI_Parse::process_tab - Script Error \r\nNo close symbol at file offset - %u", "{ } }"},
      {"tab without brace", InDialog("TabWindow(100,100,300,300,1) { <TAB(0,0,10,10,t)> x }"),
       "GUI_Parse::process_tab - Script Error \r\nNo open brace at file offset - %u", "x }"},
      {"column without >", InDialog("Table(0,0,100,100,0,0,10,10,kind,10,5,1) { <COL(0,0,K,0,10,0,0) x }"),
       "GUIManager::process_col - Script Error \r\nNo close symbol at file offset - %u", "x }"},
  };
  // A NUL byte starts no word.
  EXPECT_EQ(FatalOf(InDialog(std::string(1, '\0'))), "GUI_Parse - Invalid command at file offset - 44");
  for (const FatalCase& c : cases) {
    // Searching from the end gives, for the word of 33 characters, the last "w" at offset 32, and
    // for "Row " the space at offset 3.
    const std::size_t at = c.script.rfind(c.at);
    // Without this a mistyped marker would put npos into the expected message and hide the real
    // mistake.
    ASSERT_NE(at, std::string::npos) << c.what;
    char expected[256];
    std::snprintf(expected, sizeof expected, c.format, static_cast<unsigned>(at));
    EXPECT_EQ(FatalOf(c.script), expected) << c.what;
  }
}

// One script with the keywords together, checked from the root down. It also fixes odd spellings
// the parser takes, such as a space before the "(" of TabWindow, Table and COL, which Button and
// Image do not allow.
TEST_F(GuiScriptTest, ReadsAWellFormedDialogWithEveryKeyword) {
  Load("Font(small)\r\nFont(large)\r\n"
       "MainItem {\r\n Button(R100,60,60,20,bar_b,TIP_A,Left,Right, TIP_B)\r\n TickerText(10,500,300,520)\r\n}\r\n"
       "MainItem640 {\r\n Button(0,0,10,10,b,t,l,r)\r\n}\r\n"
       "Define Row\r\n{\r\n Text(0,0,10,10,TIP_A,0,0,0)\r\n}\r\n"
       "DialogItem Options(100,100,500,400,none,7,1) {\r\n"
       " TabWindow (100,100,500,400,2) {\r\n"
       "  <TAB(100,100,150,120,tab_a, TIP_A)> {\r\n"
       "   Table (0,30,300,200,300,30,310,200,kind,20,5,1) {\r\n"
       "    <COL (0,0,NAME,5,100,3,1)>\r\n"
       "    <COL (0,0,COST,100,200,0,2, TIP_B)>\r\n"
       "   }\r\n"
       "   CheckBox(0,210,20,230,box,sound_on, TIP_A)\r\n"
       "   Slider(30,210,130,230,volume,0.5,2.5,3))\r\n"
       "  }\r\n"
       "  <TABLE(150,100,200,120,tab_b)> {\r\n"
       "   Variable(0,30,100,50,cash,1,255,2)\r\n"
       "   ComboBox(0,60,100,80,Plain,5,255,0,1,0, TIP_A)\r\n"
       "   VariableImage(0,90,20,110,mood)\r\n"
       "   Image(30,90,50,110,pic, TIP_B)\r\n"
       "   TGA(60,90,80,110,back)\r\n"
       "   ImageList(0,120,200,180,4,6,none,hi)\r\n"
       "   Icon(0,190,20,210,icon,2)\r\n"
       "   Bar(30,190,130,200,0.0,100.0,happiness,1)\r\n"
       "   NumberAdjust(140,190,200,210,1,0,speed,1)\r\n"
       "   ListBox(0,270,100,290,100,270,110,290,Saves,10,2)\r\n"
       // The group's "}" closes the tab, the tab's pops the group.
       "   RadioGroup(0,220,100,260,mode,group) {\r\n"
       "    RadioButton(0,0,20,20,rb,0,1,TIP_A)\r\n"
       "    RadioButton(30,0,50,20,rb,0,2,TIP_B, TIP_A)\r\n"
       "   }\r\n"
       "  }\r\n"
       " }\r\n"
       " Row\r\n"
       "}\r\n"
       "DialogItem Second(0,0,100,100,clear,8,0) {\r\n Row\r\n Text(0,0,10,10,TIP_A,0,0,0)\r\n}\r\n");
  ASSERT_NE(gui->Root(), nullptr);
  // The casts to concrete widget types are unchecked and rely on the order of the items in the
  // script above; moving an item there means changing the indexes here.
  auto* root = static_cast<ui::GuiMainItem*>(gui->Root());
  ASSERT_EQ(root->children.size(), 1u);  // MainItem640's block was skipped on 800 pixels
  EXPECT_EQ(std::string(root->children[0]->ClassName()), "GuiButton");
  // R counts from the right edge of the screen: 800 - 100 = 700.
  EXPECT_EQ(root->children[0]->Left(), 700);
  EXPECT_EQ(root->children[0]->tooltip, std::optional<std::string>("TIP_B"));
  // The two Font lines fill slots 0 and 1 in script order, and the next slot stays null.
  EXPECT_NE(gui->TextRenderer(0), nullptr);
  EXPECT_NE(gui->TextRenderer(1), nullptr);
  EXPECT_EQ(gui->TextRenderer(2), nullptr);
  ASSERT_EQ(gui->DialogDefinitions().size(), 2u);

  ui::GuiDialog* options = Dialog("Options");
  ASSERT_NE(options, nullptr);
  // dialog_id is the number written in the script, while id is given by the parser: 1 for this
  // dialog and 2 for the next.
  EXPECT_EQ(options->dialog_id, 7);
  EXPECT_EQ(options->id, 1);
  ASSERT_EQ(options->children.size(), 2u);  // the tab window and Row
  auto* window = static_cast<ui::GuiTabWindow*>(options->children[0]);
  ASSERT_EQ(window->tabs.size(), 2u);  // TABLE is read as a TAB tag
  ui::GuiTab* first = window->tabs[0];
  EXPECT_EQ(first->tooltip, std::optional<std::string>("TIP_A"));
  ASSERT_EQ(first->children.size(), 3u);
  auto* table = static_cast<StandInTable*>(first->children[0]);
  EXPECT_EQ(table->Left(), 100);  // relative to the dialog, not the tab
  EXPECT_EQ(table->Top(), 130);
  ASSERT_EQ(table->children.size(), 2u);
  // The column's 100 and 200 in the script come out as 200 and 300, moved by the 100 at which the
  // table starts.
  auto* cost = static_cast<StandInColumn*>(table->children[1]);
  EXPECT_EQ(cost->key, "COST");
  EXPECT_EQ(cost->Left(), 200);
  EXPECT_EQ(cost->Right(), 300);
  EXPECT_EQ(cost->style, 2);
  EXPECT_EQ(cost->tooltip, std::optional<std::string>("TIP_B"));
  EXPECT_EQ(first->children[1]->tooltip, std::optional<std::string>("TIP_A"));  // CheckBox, comma rule
  auto* slider = static_cast<ui::GuiSlider*>(first->children[2]);
  // The script closes this Slider with "))". The second ")" keeps it from taking the next item as
  // its tooltip; TooltipRulesFollowTheLastArgument shows the case with one.
  EXPECT_FALSE(slider->tooltip.has_value());
  // Compares pointers: a defined item is not copied for each use, so a change made through one
  // dialog shows in the other.
  EXPECT_EQ(Dialog("Second")->children[0], options->children[1]);  // the one Row in both dialogs

  ui::GuiTab* second = window->tabs[1];
  // The two radio buttons are not among the eleven; the group itself is the last child.
  ASSERT_EQ(second->children.size(), 11u);
  EXPECT_EQ(second->children[1]->tooltip, std::optional<std::string>("TIP_A"));  // ComboBox
  EXPECT_EQ(second->children[3]->tooltip, std::optional<std::string>("TIP_B"));  // Image
  EXPECT_EQ(second->children[9]->kind, ui::kGuiListBox);
  auto* group = static_cast<ui::GuiRadioGroup*>(second->children[10]);
  EXPECT_EQ(std::string(group->ClassName()), "GuiRadioGroup");

  // Every widget once (Define and radio buttons included), the dialogs too.
  EXPECT_EQ(gui->Widgets().size(), 27u);
  // Radio buttons are in the manager's list but keep id 0, unlike the dialog and the text checked
  // below.
  for (ui::GuiWidget* widget : gui->Widgets()) {
    if (widget->kind == ui::kGuiRadioButton) {
      EXPECT_EQ(widget->id, 0);
    }
  }
  EXPECT_EQ(Dialog("Second")->id, 2);
  // A child carries the id of its dialog.
  EXPECT_EQ(Dialog("Second")->children[1]->id, 2);
  EXPECT_NE(gui->FindListBox("Saves"), nullptr);
}

// The same "}" closes whatever is open innermost. The first one here ends the table, so in_tab
// lands in the tab; the next two end the tab and the tab window, so in_dialog lands in the dialog.
TEST_F(GuiScriptTest, ClosingBracesEndTableThenTabThenParent) {
  Load(InDialog("TabWindow(100,100,500,400,1) { <TAB(100,100,150,120,t)> {"
                " Table(0,0,100,100,0,0,10,10,kind,10,5,1) { <COL(0,0,K,0,10,0,0)> }"
                " Image(0,0,10,10,in_tab) } }"
                " Image(0,0,10,10,in_dialog)"));
  ui::GuiDialog* box = Dialog("Box");
  ASSERT_EQ(box->children.size(), 2u);
  EXPECT_EQ(static_cast<ui::GuiImage*>(box->children[1])->sprite_name, "in_dialog");
  ui::GuiTab* tab = static_cast<ui::GuiTabWindow*>(box->children[0])->tabs[0];
  ASSERT_EQ(tab->children.size(), 2u);
  EXPECT_EQ(static_cast<ui::GuiImage*>(tab->children[1])->sprite_name, "in_tab");
}

// Whether a control reads a tooltip after its last number differs by control, and a wrong guess
// swallows the next item of the script.
TEST_F(GuiScriptTest, TooltipRulesFollowTheLastArgument) {
  // A Slider closed by one ")" takes the next item (Row) as its tooltip.
  Load(InDialog("Define Row\r\n{ }\r\nSlider(0,0,10,10,v,0,1,2)\r\nRow\r\n"));
  ui::GuiDialog* box = Dialog("Box");
  // The definition itself is the first child and the slider the second. The later Row adds no
  // third child because the slider has used the word up.
  ASSERT_EQ(box->children.size(), 2u);
  EXPECT_EQ(box->children[1]->tooltip, std::optional<std::string>("Row"));

  // NumberAdjust, also closed by one ")", leaves the following Variable alone, and Variable takes
  // a tooltip only because a comma announces it.
  Load(InDialog("NumberAdjust(0,0,10,10,1,0,v,1) Variable(0,20,10,30,k,0,0,0, TIP_B)"));
  // Asked for again, since the second load builds a new dialog.
  box = Dialog("Box");
  ASSERT_EQ(box->children.size(), 2u);
  EXPECT_FALSE(box->children[0]->tooltip.has_value());
  EXPECT_EQ(box->children[1]->tooltip, std::optional<std::string>("TIP_B"));
}

// Only the dialog and the image before StartDebug exist, which makes the two widgets; the image
// after it is never built.
TEST_F(GuiScriptTest, StartDebugLeavesTheRestUnbuilt) {
  Load(InDialog("Image(0,0,10,10,a)\r\nStartDebug\r\nImage(0,0,10,10,b)"));
  EXPECT_EQ(Dialog("Box")->children.size(), 1u);
  EXPECT_EQ(gui->Widgets().size(), 2u);
}

// The font and the main item are already read when the Image with the space fails. Loading an
// empty script must then find none of them left.
TEST_F(GuiScriptTest, AFailedParseLeavesNothingBehindForTheNextLoad) {
  EXPECT_EQ(UnhandledOf("Font(a)\r\nMainItem { Image(0,0,10,10,a) }\r\n" + InDialog("Image (0,0,10,10,b)")),
            "GUI script Image");
  Load("");
  EXPECT_EQ(gui->Root(), nullptr);
  EXPECT_EQ(gui->TextRenderer(0), nullptr);
  EXPECT_TRUE(gui->Widgets().empty());
}

// `text` starts after the "(" and ends with the ")", the part the rectangle reader sees; `width`
// is the screen width for the case.
struct BoundsCase {
  const char* text;
  int width;
  gui_script::Bounds expected;
};

// R and B subtract from the right and bottom edge, so left comes out greater than right: 800 - 10
// = 790 and 800 - 30 = 770. S anchors only the right side that way. C and Y centre: a width of 100
// on 800 starts at 400 - 50 = 350. Both halves are rounded down, so 101 on 640 starts at 320 - 50
// = 270. 4294967297 wraps to 1.
TEST_F(GuiScriptTest, AnchorsPlaceRectanglesOnTheScreen) {
  const BoundsCase cases[] = {
      {"R10, 20, 30, 40)", 800, {790, 20, 770, 40}},
      {"C0, 0, 100, 20)", 800, {350, 0, 450, 20}},
      {"B10,20,30,40)", 800, {10, 580, 30, 560}},
      {"S10,20,30,40)", 800, {10, 20, 770, 40}},
      {"Y0,0,10,100)", 800, {0, 250, 10, 350}},
      {"LT5,6,7,8)", 800, {5, 6, 7, 8}},
      {"C0,0,101,20)", 640, {270, 0, 371, 20}},
      {"4294967297,0,0,0)", 800, {1, 0, 0, 0}},
  };
  for (const BoundsCase& c : cases) {
    // The anchors depend on the screen width at the time of reading, so it is set before each
    // read.
    renderer.width = c.width;
    ui::GuiScript script;
    GuiScriptConstruct(&script, gui.get());
    script.text = c.text;
    gui_script::Bounds b;
    GuiScriptReadBounds(script, b, nullptr);
    EXPECT_EQ(b.left, c.expected.left) << c.text;
    EXPECT_EQ(b.top, c.expected.top) << c.text;
    EXPECT_EQ(b.right, c.expected.right) << c.text;
    EXPECT_EQ(b.bottom, c.expected.bottom) << c.text;
    // Controls with more arguments and those with none go on from here, so the reader must not
    // step over the ")".
    EXPECT_EQ(script.text[script.position], ')') << c.text;  // a ")" after the rectangle is left
  }
}

// 4294967298 wraps to 2. The last argument of GuiScriptReadInt decides how much is used up: with
// false the comma stays, with true the comma and the space behind it go too.
TEST_F(GuiScriptTest, NumbersWrapAndConsumeByRequest) {
  ui::GuiScript script;
  GuiScriptConstruct(&script, gui.get());
  script.text = " 4294967298 , next";
  int value = 0;
  GuiScriptReadInt(script, value, false);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(script.text[script.position], ',');
  // Reads the same number again from the start, this time using up the comma.
  script.position = 0;
  GuiScriptReadInt(script, value, true);
  EXPECT_EQ(script.text.substr(script.position), "next");
  script.text = "1.5 ,";
  script.position = 0;
  float f = 0;
  GuiScriptReadFloat(script, f);
  EXPECT_FLOAT_EQ(f, 1.5f);
  EXPECT_EQ(script.text[script.position], ',');  // a float ended by a space leaves the comma
}

// On 640 pixels the MainItem block is skipped. It holds braces within braces, so the skip has to
// count them; stopping at the first "}" would leave the rest of the block to be parsed as
// commands. The root itself is not in the widget list, which is why one image makes one widget.
TEST_F(GuiScriptTest, MainItem640IsUsedOnlyOnA640Screen) {
  renderer.width = 640;
  Load("MainItem { Button(0,0,10,10,b,t,l,r) { nested } }\r\nMainItem640 { Image(0,0,10,10,a) }");
  ASSERT_NE(gui->Root(), nullptr);
  EXPECT_EQ(static_cast<ui::GuiMainItem*>(gui->Root())->children.size(), 1u);
  EXPECT_EQ(gui->Widgets().size(), 1u);
  // A width that is neither 640 nor 800 uses neither block, so there is no root at all.
  renderer.width = 700;
  Load("MainItem { Image(0,0,10,10,a) }\r\nMainItem640 { Image(0,0,10,10,a) }");
  EXPECT_EQ(gui->Root(), nullptr);
}

}  // namespace
}  // namespace vux::gui::testing
