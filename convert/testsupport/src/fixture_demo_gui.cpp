// The demo's screens, written in the game's GUI script language the way the
// game's own layout files are: four files (intro, main menu, in-game and the
// credits after the campaign) of fonts, dialogs and the bar, every widget
// at a declared rectangle, every text a key of the text table.
#include "convert_testsupport/fixture_demo_gui.h"

#include <initializer_list>
#include <map>
#include <set>
#include <stdexcept>

namespace vux::testsupport {

namespace {

// Colours as the layouts write them (0xRRGGBB in decimal).
constexpr unsigned kInk = 0x1E2A38;      // body text on the sand panels
// Numbers are written in decimal, so this one appears in the script as 1920649. It is the default
// colour of Layout::Variable and sets values apart from the kInk labels.
constexpr unsigned kValue = 0x1D4E89;    // values
constexpr unsigned kWhite = 0xFFFFFF;
constexpr unsigned kGold = 0xFFD75A;
// Text flags: right, left, centred, outlined.
constexpr unsigned kRight = 1, kLeft = 2, kCentre = 4, kOutline = 64;
// Font slots, in the order every layout declares them.
constexpr int kBody = 0, kBold = 1, kTitle = 2, kSmall = 3, kBig = 4;

// Width and height become the rectangles that Button and RadioButton write, because both look the
// sprite up through Control. The layouts place controls by hand around these sizes: the panel
// buttons of the bar are 36 wide and stand 40 apart, so a wider entry would run into its
// neighbour. Tab and CheckBox write their sizes themselves (110 by 24 and 18 by 18), so the
// entries tab_110 and check_box have to change together with those methods.
const std::vector<DemoGuiControl> kControls = {
    {"btn_menu", 240, 30, ""},        {"btn_text", 120, 24, ""},       {"btn_small", 80, 22, ""},
    {"btn_close", 20, 20, "close"},   {"bar_build", 36, 36, "build"},  {"bar_scenery", 36, 36, "tree"},
    {"bar_guests", 36, 36, "guests"}, {"bar_buildings", 36, 36, "house"}, {"UI3_bar_blob_ship", 36, 36, "boat"},
    {"UI3_bar_blob_coach", 36, 36, "boat"}, {"bar_money", 36, 36, "coin"}, {"bar_island", 36, 36, "island"},
    {"bar_power", 36, 36, "bolt"},    {"bar_goals", 36, 36, "flag"},   {"bar_music", 36, 36, "note"},
    {"bar_options", 36, 36, "gear"},  {"bar_camera", 36, 36, "camera"}, {"UI3_bar_message_up", 20, 16, "up"},
    {"UI3_bar_message_down", 20, 16, "down"}, {"bar_st_cleaner", 24, 24, "broom"}, {"bar_st_builder", 24, 24, "hammer"},
    {"bar_st_mechanic", 24, 24, "spanner"}, {"bar_st_rep", 24, 24, "smile"}, {"bar_st_lifeguard", 24, 24, "ring"},
    {"bar_st_security", 24, 24, "badge"},
    {"radio_speed1", 30, 26, "play"}, {"radio_speed2", 30, 26, "fast"}, {"radio_speed3", 30, 26, "faster"},
    {"radio_scen", 250, 26, ""},      {"radio_text", 96, 22, ""},      {"tab_110", 110, 24, ""},
    {"check_box", 18, 18, "check"},   {"mp3_prev", 30, 24, "prev"},    {"mp3_play", 30, 24, "play"},
    {"mp3_pause", 30, 24, "pause"},   {"mp3_stop", 30, 24, "stop"},    {"mp3_next", 30, 24, "next"},
    {"mp3_vol_up", 30, 24, "plus"},   {"mp3_vol_down", 30, 24, "minus"}, {"mp3_sun", 30, 24, "sun"},
    {"mp3_moon", 30, 24, "moon"},     {"mp3_repeat", 30, 24, "repeat"}, {"mp3_shuffle", 30, 24, "shuffle"},
    {"mp3_delete", 30, 24, "close"},  {"mp3_up", 30, 24, "up"},        {"mp3_down", 30, 24, "down"},
    {"cam_shoot", 40, 40, "camera"},  {"zoom_in", 30, 24, "plus"},     {"zoom_out", 30, 24, "minus"},
    {"staff_cleaner", 36, 36, "broom"}, {"staff_builder", 36, 36, "hammer"}, {"staff_mechanic", 36, 36, "spanner"},
    {"staff_rep", 36, 36, "smile"},   {"staff_lifeguard", 36, 36, "ring"}, {"staff_security", 36, 36, "badge"},
    {"btn_prev", 24, 22, "left"},     {"btn_next", 24, 22, "right"},
};

// Throws for an unknown sprite, so a misspelt name stops the building of the layouts instead of
// producing a button without a size. The reference points into kControls.
const DemoGuiControl& Control(const std::string& name) {
  for (const DemoGuiControl& c : kControls) {
    if (name == c.name) return c;
  }
  throw std::logic_error("no demo GUI control " + name);
}

// Computed coordinates pass through here, so a subtraction that ends up below zero throws instead
// of reaching the script. Colours and flags are cast to int first, and even 0xFFFFFF fits.
std::string N(int v) {
  if (v < 0) throw std::logic_error("layout numbers are unsigned");
  return std::to_string(v);
}

// One layout file being written. Rectangles are given as left, top, width,
// height relative to the current container; the script gets left, top,
// right, bottom.
class Layout {
 public:
  // The set belongs to the caller, who passes the same one to each layout, and it has to outlive
  // this object. Dialog adds the panel sizes it needs.
  explicit Layout(std::set<std::pair<int, int>>& panels) : panels_(panels) {}

  // Grows by one line with each Put. The layout functions return it once their last block is
  // closed.
  std::string text;

  void Comment(const std::string& c) { Put("// " + c); }
  void Fonts() {
    // The position in this list is the slot number that kBody to kBig stand for: ArialBold is
    // second and therefore slot 1, kBold. Inserting or moving a name changes the font of the texts
    // written with the slots after it.
    for (const char* font : {"Arial", "ArialBold", "Title", "Small", "Big"}) Put(std::string("Font(") + font + ")");
  }
  // A dialog with a panel background and its title, or without both for
  // full-screen ones ("clear").
  void Dialog(const std::string& name, int x, int y, int w, int h, bool movable, const std::string& title = "",
              bool close = false) {
    // Small dialogs without title and close button, such as ProgressPanel at 260 by 84, fail the
    // size test and still get a panel.
    const bool clear = title.empty() && !close && w == 800 && h == 600;
    std::string background = "clear";
    if (!clear) {
      background = "panel_" + N(w) + "_" + N(h);
      // Remembered so that DemoGuiLayouts can list a panel for this size. Dialogs of equal size
      // share one entry, for example MoneyPanel and IslandStatus at 360 by 330. The name is put
      // together again there from width and height, so both places must build it the same way.
      panels_.insert({w, h});
    }
    // Dialogs are numbered from 1 in the order in which they are written. Inserting one shifts the
    // number of every later dialog of the same file.
    Put("DialogItem " + name + "(" + Rect(x, y, w, h) + "," + background + "," + N(++dialogs_) + "," +
        N(movable ? 1 : 0) + ") {");
    ++depth_;
    width_ = w;
    // Ends at w - 30, just short of the close button that starts at w - 26.
    if (!title.empty()) Text(10, 5, w - 40, 22, title, kTitle, kWhite, kLeft);
    // This button gives ExitDialog. A panel that needs another action leaves close at false and
    // writes its own button at the same place, as SceneryPanel does.
    if (close) Button(w - 26, 5, "btn_close", "None", "ExitDialog", "None", "TIP_CLOSE");
  }
  // Closes whichever block was opened last. EndTab, EndTabWindow, EndTable and EndRadioGroup all
  // come down to this, so their names help the reader but check nothing.
  void End() {
    --depth_;
    Put("}");
  }
  // The default kInk suits the sand panels. Texts on full-screen pictures pass kWhite or kGold
  // instead, usually with kCentre | kOutline, which is written as 68.
  void Text(int x, int y, int w, int h, const std::string& key, int slot = kBody, unsigned colour = kInk,
            unsigned flags = kLeft) {
    Put("Text(" + Rect(x, y, w, h) + "," + key + "," + N(slot) + "," + N(static_cast<int>(colour)) + "," +
        N(static_cast<int>(flags)) + ")");
  }
  // The tip is the last argument and is left out together with its comma when empty, so a call
  // without one ends right after the flags.
  void Variable(int x, int y, int w, int h, const std::string& key, int slot = kBody, unsigned colour = kValue,
                unsigned flags = kLeft, const std::string& tip = "") {
    Put("Variable(" + Rect(x, y, w, h) + "," + key + "," + N(slot) + "," + N(static_cast<int>(colour)) + "," +
        N(static_cast<int>(flags)) + (tip.empty() ? ")" : "," + tip + ")"));
  }
  // A label and the value the key gives, on one line.
  void Field(int x, int y, int w, const std::string& label, const std::string& key, int label_width = 120) {
    // The label takes label_width pixels and the value the rest: x 10, width 390 and the default
    // 120 give a label from 10 to 130 and a value from 130 to 400. With w smaller than label_width
    // the value's right edge would lie left of its left edge.
    Text(x, y, label_width, 16, label, kBold);
    Variable(x + label_width, y, w - label_width, 16, key);
  }
  // The size comes from the sprite's entry in kControls. A label or action that is not wanted is
  // passed as the word None, which keeps the later arguments in their places; only the tip at the
  // end may be missing.
  void Button(int x, int y, const std::string& sprite, const std::string& label, const std::string& left,
              const std::string& right = "None", const std::string& tip = "") {
    const DemoGuiControl& c = Control(sprite);
    Put("Button(" + Rect(x, y, c.width, c.height) + "," + sprite + "," + label + "," + left + "," + right +
        (tip.empty() ? ")" : ", " + tip + ")"));
  }
  void Image(int x, int y, int w, int h, const std::string& sprite) {
    Put("Image(" + Rect(x, y, w, h) + "," + sprite + ")");
  }
  // The rectangle is fixed to the whole screen, so this belongs in 800 by 600 dialogs. The ending
  // .tga is added here and callers give the bare name.
  void Tga(const std::string& picture) { Put("TGA(0,0,800,600," + picture + ".tga)"); }
  void VariableImage(int x, int y, int w, int h, const std::string& key) {
    Put("VariableImage(" + Rect(x, y, w, h) + "," + key + ")");
  }
  void Bar(int x, int y, int w, int h, const std::string& key, int style) {
    Put("Bar(" + Rect(x, y, w, h) + ",0.0,1.0," + key + "," + N(style) + ")");
  }
  // The label is a Text of its own, 26 pixels right of the box's left edge: 18 for the box and 8
  // of space. It is moved down one pixel to sit in the middle of the 18-pixel box.
  void CheckBox(int x, int y, const std::string& variable, const std::string& label, const std::string& tip) {
    Put("CheckBox(" + Rect(x, y, 18, 18) + ",check_box," + variable + ", " + tip + ")");
    Text(x + 26, y + 1, 200, 16, label);
  }
  void Slider(int x, int y, int w, const std::string& variable, const std::string& tip) {
    Put("Slider(" + Rect(x, y, w, 16) + "," + variable + ",0.0,1.0,0 " + tip + ")");
  }
  // The given width covers two rectangles: the list itself and a 14-pixel strip at its right, with
  // 2 pixels between. LoadListBox at x 16 and width 528 gets 16 to 528 and 530 to 544. rows is the
  // number of whole rows of height row that fit into h, as 180 / 18 = 10, and has to be adjusted
  // by hand when h or row changes.
  void ListBox(int x, int y, int w, int h, const std::string& name, int row, int rows) {
    Put("ListBox(" + Rect(x, y, w - 16, h) + "," + Rect(x + w - 14, y, 14, h) + "," + name + "," + N(row) + "," +
        N(rows) + ")");
  }
  // A drop-down list of the game's (`name` chooses its items), opening upward.
  void ComboBox(int x, int y, int w, int h, const std::string& name, int rows, const std::string& tip) {
    Put("ComboBox(" + Rect(x, y, w, h) + "," + name + "," + N(rows) + "," + N(static_cast<int>(kInk)) + "," +
        N(kBody) + ",0,1, " + tip + ")");
  }
  void ImageList(int x, int y, int w, int h, const std::string& category) {
    Put("ImageList(" + Rect(x, y, w, h) + ",6,6," + category + ",ui_thumb_highlight)");
  }
  void NumberAdjust(int x, int y, int mode, const std::string& variable, const std::string& tip) {
    Put("NumberAdjust(" + Rect(x, y, 60, 16) + "," + N(mode) + ",0," + variable + ",0," + tip + ")");
  }
  void TickerText(int x, int y, int w, int h) { Put("TickerText(" + Rect(x, y, w, h) + ")"); }

  // Starts a new row of tabs at the current origin. The origin itself is kept from one dialog to
  // the next, so TabsAt has to be called before the first Tab whenever the row may lie elsewhere.
  void TabWindow(int x, int y, int w, int h) {
    Put("TabWindow (" + Rect(x, y, w, h) + ",0) {");
    ++depth_;
    tab_x_ = 0;
  }
  // A tab button in the row above the tab window's page, the page following.
  void Tab(const std::string& tip) {
    // Tabs stand 114 apart, 110 for the button and 4 of space: with origin 10 they start at 10,
    // 124 and 238. What is written up to EndTab is placed relative to the page, so its coordinates
    // begin again at 0,0.
    Put("<TAB(" + Rect(tab_origin_x_ + tab_x_, tab_origin_y_, 110, 24) + ",tab_110, " + tip + ")> {");
    tab_x_ += 114;
    ++depth_;
  }
  void EndTab() { End(); }
  void EndTabWindow() { End(); }
  // The tab labels, drawn over the tab buttons after the tab window.
  void TabLabels(const std::vector<std::string>& keys) {
    // Repeats the step of 114 that Tab uses, so the two must change together, and the keys have to
    // come in the order of the tabs. Call it after EndTabWindow, when coordinates are those of the
    // dialog again.
    int x = tab_origin_x_;
    for (const std::string& key : keys) {
      Text(x, tab_origin_y_ + 4, 110, 18, key, kBold, kInk, kCentre);
      x += 114;
    }
  }
  void TabsAt(int x, int y) {
    tab_origin_x_ = x;
    tab_origin_y_ = y;
  }

  // Splits its width as ListBox does, so columns have w - 16 pixels to share. rows again is h /
  // row rounded down: a height of 250 with rows of 20 gives 12. Column lines have to follow until
  // EndTable.
  void Table(int x, int y, int w, int h, const std::string& kind, int row, int rows, bool selectable) {
    Put("Table (" + Rect(x, y, w - 16, h) + "," + Rect(x + w - 14, y, 14, h) + "," + kind + "," + N(row) + "," +
        N(rows) + "," + N(selectable ? 1 : 0) + ") {");
    ++depth_;
  }
  // left and right are both edges within the table, unlike the position and width used for other
  // widgets. A column from 170 to 290 is 120 wide.
  void Column(const std::string& key, int left, int right, int slot = kBody, int style = 0, int indent = 0) {
    Put("<COL (" + N(slot) + "," + N(static_cast<int>(kInk)) + "," + key + "," + N(left) + "," + N(right) + "," +
        N(indent) + "," + N(style) + ")>");
  }
  void EndTable() { End(); }

  // Buttons up to EndRadioGroup are placed relative to the group's corner, which is why their
  // coordinates start at 0.
  void RadioGroup(int x, int y, int w, int h, const std::string& variable) {
    Put("RadioGroup(" + Rect(x, y, w, h) + "," + variable + ",none) {");
    ++depth_;
  }
  // value is the number that tells this button from the others of its group. The groups in these
  // layouts count from 0.
  void RadioButton(int x, int y, const std::string& sprite, int value, const std::string& label,
                   const std::string& tip = "") {
    const DemoGuiControl& c = Control(sprite);
    Put("RadioButton(" + Rect(x, y, c.width, c.height) + "," + sprite + "," + N(kBold) + "," + N(value) + "," +
        label + (tip.empty() ? ")" : ", " + tip + ")"));
  }
  void EndRadioGroup() { End(); }

  // Opens a named block that Use can repeat by writing just the name. Its brace stands on a line
  // of its own, but End closes it like the other blocks.
  void Define(const std::string& name) {
    Put("Define " + name);
    Put("{");
    ++depth_;
  }
  void Use(const std::string& name) { Put(name); }
  // Leaves depth_ alone. A block opened with Raw therefore has to be closed with Raw as well; End
  // would lower the depth once too often.
  void Raw(const std::string& line) { Put(line); }
  int Width() const { return width_; }

 private:
  // Turns position and size into edges: 16, 64, 512, 180 becomes 16,64,528,244.
  static std::string Rect(int x, int y, int w, int h) { return N(x) + "," + N(y) + "," + N(x + w) + "," + N(y + h); }
  // Indents by one space per open block and ends lines with CR LF. One End too many would make
  // depth_ -1, and the cast then asks for an impossibly long string, which throws.
  void Put(const std::string& line) { text += std::string(static_cast<std::size_t>(depth_), ' ') + line + "\r\n"; }

  std::set<std::pair<int, int>>& panels_;
  int depth_ = 0;
  int dialogs_ = 0;
  int width_ = 0;
  int tab_x_ = 0;
  // The usual place, directly above a page that starts at y 64: 36 plus a tab height of 24 ends at
  // 60.
  int tab_origin_x_ = 10;
  int tab_origin_y_ = 36;
};

// ---------------------------------------------------------------------------
// Intro

std::string IntroLayout(std::set<std::pair<int, int>>& panels) {
  Layout l(panels);
  l.Comment("Zandrovia demo: the studio's screen and the front screen");
  l.Fonts();
  // Both screens are untitled and fill 800 by 600, so they are clear and add nothing to panels.
  // The picture is written before the texts that go on top of it.
  l.Dialog("HalvornLogo", 0, 0, 800, 600, false);
  l.Tga("title");
  l.Text(0, 490, 800, 30, "INTRO_PRESENTS", kTitle, kWhite, kCentre | kOutline);
  l.End();
  l.Dialog("FrontScreen", 0, 0, 800, 600, false);
  l.Tga("front");
  l.Text(0, 170, 800, 60, "FRONT_TITLE", kBig, kGold, kCentre | kOutline);
  l.Text(0, 540, 800, 24, "FRONT_CLICK", kBold, kWhite, kCentre | kOutline);
  l.End();
  return l.text;
}

// ---------------------------------------------------------------------------
// Main menu

void ConfirmBox(Layout& l, const std::string& name, const std::string& question, const std::string& yes,
                const std::string& no = "ExitDialog") {
  // A fixed question with two 120-pixel buttons, set evenly into the 320 pixels: 30 at each side
  // and 20 between. The callers in these layouts leave no at ExitDialog, so declining just closes
  // the box. ConfirmDismiss and ConfirmDemolish repeat this geometry by hand because their
  // question is a Variable and not a fixed text.
  l.Dialog(name, 240, 220, 320, 150, false, "CONFIRM_TITLE");
  l.Text(16, 44, 288, 50, question);
  l.Button(30, 110, "btn_text", "BTN_YES", yes);
  l.Button(170, 110, "btn_text", "BTN_NO", no);
  l.End();
}

// Written into both the main menu and the in-game file; in_game changes nothing but the caption of
// the last button. The list keeps 512 pixels beside its right-hand strip, enough for the rows of
// 505. The confirmation box for deleting comes along, so a caller needs no second call.
void LoadPanel(Layout& l, bool in_game) {
  // The slot rows are 505 pixels wide: title, day and cash, time saved.
  l.Dialog("LoadGameMenu", 120, 60, 560, 440, true, "LOAD_TITLE");
  l.Text(16, 40, 528, 18, "LOAD_HINT");
  l.ListBox(16, 64, 528, 180, "LoadListBox", 18, 10);
  l.ListBox(16, 256, 370, 108, "LoadInfoBox", 18, 6);
  l.VariableImage(400, 256, 144, 108, "SCENARIO_PIC_LOAD");
  l.Button(16, 390, "btn_text", "BTN_LOAD", "LoadGame");
  l.Button(200, 390, "btn_text", "BTN_DELETE", "DeleteLoadGame");
  l.Button(384, 390, "btn_text", in_game ? "BTN_CLOSE" : "BTN_BACK", "ExitLoadGame");
  l.End();
  ConfirmBox(l, "DeleteLoadConfirmBox", "LOAD_DELETE_CONFIRM", "DeleteLoadGameConfirm");
}

std::string MainMenuLayout(std::set<std::pair<int, int>>& panels) {
  Layout l(panels);
  l.Comment("Zandrovia demo: main menu, campaign and sandbox choice, extras and credits");
  l.Fonts();
  l.Dialog("MainMenu", 0, 0, 800, 600, false);
  l.Tga("menu");
  l.Text(0, 60, 800, 40, "MM_TITLE", kBig, kWhite, kCentre | kOutline);
  l.Text(0, 104, 800, 20, "MM_SUBTITLE", kBold, kWhite, kCentre | kOutline);
  const std::pair<const char*, const char*> kItems[] = {{"MM_CAMPAIGN", "ShowScenSel"}, {"MM_SANDBOX", "PlaySandBox"},
                                                        {"MM_LOAD", "LoadGameMenu"},   {"MM_EXTRAS", "ExtrasMenu"},
                                                        {"MM_QUIT", "ExitWindows"}};
  // The five buttons go from y 200 down to 376 in steps of 44. At x 280 a btn_menu, 240 wide, is
  // centred on the 800-pixel screen. Each tip key is the label's key with _TIP added, so a new
  // item needs two entries in the text table.
  int y = 200;
  for (const auto& [label, action] : kItems) {
    l.Button(280, y, "btn_menu", label, action, "None", std::string(label) + "_TIP");
    y += 44;
  }
  l.Variable(400, 574, 390, 18, "MAIN_VERSION", kSmall, kWhite, kRight | kOutline);
  l.End();

  l.Dialog("ScenarioScreen", 0, 0, 800, 600, false);
  l.Tga("menu");
  // This panel is an image inside a clear dialog, so Dialog does not record its size.
  // DemoGuiLayouts puts 740 by 500 into the set itself, and the name, the size here and that entry
  // have to agree.
  l.Image(30, 60, 740, 500, "panel_740_500");
  l.Text(50, 68, 700, 22, "SS_TITLE", kTitle, kWhite, kLeft);
  l.Text(50, 104, 260, 18, "SS_CHOOSE", kBold);
  l.RadioGroup(50, 128, 260, 390, "GAME_SCENARIO_SELECT");
  // The value counts from 0 but the text keys from 1: the first button has value 0 and
  // MAINSS_SCENARIO1_TITLE. The twelfth ends at 32 * 11 + 26 = 378, inside the group's height of
  // 390.
  for (int i = 0; i < 12; ++i) l.RadioButton(0, 32 * i, "radio_scen", i, "MAINSS_SCENARIO" + N(i + 1) + "_TITLE");
  l.EndRadioGroup();
  l.VariableImage(340, 104, 200, 150, "SCENARIO_PIC_LARGE");
  l.Variable(340, 266, 410, 22, "SS_CUR_SCENARIO_TITLE", kTitle, kValue);
  l.Variable(340, 294, 410, 150, "SS_CUR_SCENARIO_DESC", kBody, kInk);
  l.Variable(340, 452, 410, 18, "SS_CUR_SCENARIO_STATUS", kBold, kValue);
  l.Button(340, 510, "btn_text", "BTN_BACK", "ShowMainMenu");
  l.Button(630, 510, "btn_text", "SS_START", "StartNewGame", "None", "SS_START_TIP");
  l.End();

  l.Dialog("ExtrasScreen", 0, 0, 800, 600, false);
  l.Tga("menu");
  l.Text(0, 100, 800, 40, "EX_TITLE", kBig, kWhite, kCentre | kOutline);
  l.Button(280, 220, "btn_menu", "EX_CREDITS", "CreditsMenu");
  l.Button(280, 264, "btn_menu", "EX_RESET", "ResetProgress");
  l.Button(280, 308, "btn_menu", "BTN_BACK", "ShowMainMenu");
  l.End();

  l.Dialog("CreditsScreen", 0, 0, 800, 600, false);
  l.Tga("menu");
  l.Text(0, 40, 800, 40, "EX_CREDITS", kBig, kWhite, kCentre | kOutline);
  l.Button(540, 550, "btn_menu", "BTN_BACK", "ExtrasMenu");
  l.End();

  // Two dialogs with the same content under different names.
  for (const char* loading : {"LoadingScreen1", "LoadingScreen2"}) {
    l.Dialog(loading, 0, 0, 800, 600, false);
    l.Tga("loading");
    l.Text(0, 520, 800, 30, "LOADING", kTitle, kWhite, kCentre | kOutline);
    l.End();
  }
  // Main menu version of ExitConfirmBox. The in-game file has a box of the same name with another
  // question and another action.
  ConfirmBox(l, "ExitConfirmBox", "QUIT_CONFIRM", "ExitWindowsConfirm");
  ConfirmBox(l, "ResetProgressConfirm", "EX_RESET_CONFIRM", "ResetProgressConfirm");
  LoadPanel(l, false);
  return l.text;
}

// ---------------------------------------------------------------------------
// Credits after the campaign: nine page dialogs; the game writes the rows.

std::string GameWonLayout(std::set<std::pair<int, int>>& panels) {
  Layout l(panels);
  l.Comment("Zandrovia demo: the credits after the campaign");
  l.Fonts();
  // Names run from GameWon0 to GameWon8. They are full-screen and clear, so they add no panel
  // sizes.
  for (int page = 0; page < 9; ++page) {
    l.Dialog("GameWon" + N(page), 0, 0, 800, 600, false);
    l.Tga("menu");
    l.Text(0, 60, 800, 40, "GAMEWON_TITLE", kBig, kGold, kCentre | kOutline);
    l.Text(0, 110, 800, 20, "GAMEWON_CLICK", kBold, kWhite, kCentre | kOutline);
    l.End();
  }
  return l.text;
}

// ---------------------------------------------------------------------------
// In game

// The bar at the bottom of the screen: money, date and time, guests, the
// resort's stars, the speed, the buttons of every panel and the message line.
void Bar(Layout& l) {
  // Not a Dialog, so it takes no number and no panel, and the image below serves as its
  // background. The block is opened and closed with Raw, which leaves the lines inside unindented.
  l.Raw("MainItem {");
  l.Image(0, 506, 800, 94, "ui_bar");
  l.Text(12, 512, 90, 14, "BAR_CASH", kSmall, kWhite, kLeft);
  l.Variable(12, 526, 190, 22, "PlayerMoney$", kTitle, kGold, kLeft, "BAR_CASH_TIP");
  l.Variable(12, 552, 100, 16, "GameDayTitle", kBold, kWhite, kLeft);
  l.Variable(112, 552, 90, 16, "Time", kBold, kWhite, kLeft);
  l.Variable(12, 572, 160, 16, "NumGuestsTitle", kBody, kWhite, kLeft);
  l.Text(212, 512, 110, 14, "BAR_SPEED", kSmall, kWhite, kLeft);
  // The buttons are 30 wide and placed at 0, 34 and 68 within the group; the last ends at 98 of
  // its 100 pixels.
  l.RadioGroup(212, 528, 100, 26, "GAME_GAME_SPEED");
  l.RadioButton(0, 0, "radio_speed1", 0, "None", "BAR_SPEED1_TIP");
  l.RadioButton(34, 0, "radio_speed2", 1, "None", "BAR_SPEED2_TIP");
  l.RadioButton(68, 0, "radio_speed3", 2, "None", "BAR_SPEED3_TIP");
  l.EndRadioGroup();
  l.VariableImage(212, 562, 100, 20, "STAR_RATING_UI3");
  // Two rows of panel buttons (the ferry's graphic is the game's own).
  const std::pair<const char*, const char*> kButtons[] = {
      {"bar_build", "BuildList"},      {"bar_scenery", "SceneryPanel"},     {"bar_guests", "GuestBrowser"},
      {"bar_buildings", "ObjectBrowser"}, {"UI3_bar_blob_ship", "FerryPanel"}, {"bar_money", "MoneyPanel"},
      {"bar_island", "IslandStatus"},  {"bar_power", "PowerPanel"},         {"bar_goals", "ShowGoal"},
      {"bar_music", "MP3List"},        {"bar_camera", "CameraMode"},        {"bar_options", "InGameOptions"}};
  for (int i = 0; i < 12; ++i) {
    const auto& [sprite, action] = kButtons[i];
    // Six to a row, 40 apart, with the second row 42 lower: i = 7 lands at 366,554. The last
    // column ends at 562, leaving 8 pixels before the staff buttons at 570. The tip key is made
    // from the action, so renaming an action also needs a new text key.
    l.Button(326 + 40 * (i % 6), 512 + 42 * (i / 6), sprite, "None", action, "None", std::string("TIP_") + action);
  }
  // The staff: each profession's browser button, and over it the button
  // that finds its members once the resort has some (the game shows one or
  // the other).
  const char* kStaff[][3] = {{"bar_st_cleaner", "CleanerBrowser", "CleanerIcon"},
                             {"bar_st_builder", "BuilderBrowser", "BuilderIcon"},
                             {"bar_st_mechanic", "MechanicBrowser", "MechanicIcon"},
                             {"bar_st_rep", "RepBrowser", "RepIcon"},
                             {"bar_st_lifeguard", "LifeguardBrowser", "LifeguardIcon"},
                             {"bar_st_security", "SecurityBrowser", "SecurityIcon"}};
  for (int i = 0; i < 6; ++i) {
    const int x = 570 + 25 * (i % 3), y = 524 + 36 * (i / 3);
    // The two buttons share one place and one sprite, so a change of position has to reach both.
    // The second carries the browser's action as its other action, which keeps the browser
    // reachable while the first button is hidden. Index 4 lands at 595,560.
    l.Button(x, y, kStaff[i][0], "None", kStaff[i][1], "None", std::string("TIP_") + kStaff[i][1]);
    l.Button(x, y, kStaff[i][0], "None", kStaff[i][2], kStaff[i][1], std::string("TIP_") + kStaff[i][2]);
  }
  l.Text(570, 509, 76, 13, "BAR_STAFF", kSmall, kWhite, kLeft);
  // The same action also sits on the close button of TickerList800.
  l.Button(180, 572, "UI3_bar_message_up", "None", "ShowTickerList800", "None", "TIP_ShowTickerList800");
  l.TickerText(12, 488, 620, 16);
  l.Raw("}");
}

// The panel of the scenario's progress, carried by the progress panel.
void ProgressDialog(Layout& l) {
  // Wide enough for the longest objective after the indent the objective
  // rows keep for a progress label, and rows clear of the title bar.
  l.Dialog("ProgressPanel", 14, 416, 260, 84, false);
  l.Text(6, 4, 248, 16, "PROGRESS_TITLE", kBold, kValue, kLeft);
  // Icon and text start at the same x, because the row's own indent leaves room for the icon.
  // Three rows 17 apart end at y 80 of the 84-pixel panel, so a fourth needs a taller dialog.
  for (int i = 0; i < 3; ++i) {
    l.VariableImage(6, 30 + 17 * i, 16, 16, "OBJ_ICON_" + N(i));
    l.Variable(6, 30 + 17 * i, 248, 16, "SCENARIO_OBJ_" + N(i), kSmall, kInk);
  }
  l.End();
}

void BuildPanel(Layout& l) {
  l.Dialog("BuildPanel", 380, 40, 410, 420, true, "BP_TITLE", true);
  l.TabsAt(10, 36);
  l.TabWindow(10, 64, 390, 130);
  for (const char* category : {"BUILD_HOTEL_SMALL", "BUILD_FOOD_SMALL", "BUILD_LEISURE_SMALL"}) {
    // The category serves twice, as the list to show and as the end of the tip key, which gives
    // BP_TAB_BUILD_HOTEL_SMALL for the first tab. The visible captions are separate keys, given to
    // TabLabels below in the same order.
    l.Tab(std::string("BP_TAB_") + category);
    l.ImageList(0, 0, 390, 130, category);
    l.EndTab();
  }
  l.EndTabWindow();
  l.TabLabels({"BP_TAB_SERVICES", "BP_TAB_FOOD", "BP_TAB_LEISURE"});
  l.VariableImage(10, 204, 120, 90, "BUILD_LARGE_PREVIEW");
  l.Variable(140, 204, 260, 20, "BUILD_NAME_TEXT", kTitle, kValue);
  l.Variable(140, 228, 260, 66, "BUILD_BUILDING_DESC", kBody, kInk);
  // Rows of label and value, 20 less 2 pixels apart, with values starting at x 130. The last ends
  // at 372, above the buttons at 386.
  l.Field(10, 302, 390, "BP_COST", "BUILD_COST_AMOUNT");
  l.Field(10, 320, 390, "BP_HOURS", "BUILD_BUILDING_HOURS");
  l.Field(10, 338, 390, "BP_POWER", "BUILD_POWER_AMOUNT");
  l.Field(10, 356, 390, "BP_NEEDS", "BUILD_BUILDING_TREE");
  l.Button(10, 386, "btn_text", "BP_PLACE", "PlaceBuilding", "None", "BP_PLACE_TIP");
  l.Button(280, 386, "btn_text", "BTN_CLOSE", "ExitDialog");
  l.End();
  // A small dialog of its own for leaving build mode. Having no title it is told apart from the
  // clear screens by its size alone and gets panel_170_44.
  l.Dialog("CancelBuildMode", 620, 10, 170, 44, false);
  l.Button(25, 10, "btn_text", "BP_STOP", "ExitBuildMode");
  l.End();
}

void SceneryPanel(Layout& l) {
  l.Dialog("SceneryPanel", 380, 120, 410, 340, true, "SP_TITLE");
  // Written by hand, since the button that Dialog adds would give ExitDialog and this panel has to
  // end with ExitSceneryPanel. 410 is the dialog's width, which puts the button where Dialog
  // would.
  l.Button(410 - 26, 5, "btn_close", "None", "ExitSceneryPanel", "None", "TIP_CLOSE");
  l.TabsAt(10, 36);
  l.TabWindow(10, 64, 390, 120);
  // Works like the tabs of BuildPanel: the order of the categories has to match the captions given
  // to TabLabels.
  for (const char* category : {"BUILD_FURN_SMALL", "BUILD_PATHS_SMALL", "BUILD_TREES_SMALL"}) {
    l.Tab(std::string("SP_TAB_") + category);
    l.ImageList(0, 0, 390, 120, category);
    l.EndTab();
  }
  l.EndTabWindow();
  l.TabLabels({"SP_TAB_FURNITURE", "SP_TAB_PATHS", "SP_TAB_TREES"});
  l.VariableImage(10, 194, 120, 90, "BUILD_SCENERY_PREVIEW");
  l.Variable(140, 194, 260, 60, "SP_SCENERY_DESC", kBody, kInk);
  l.Field(140, 258, 260, "SP_COST", "SP_SCENERY_COST", 80);
  l.Button(10, 304, "btn_text", "SP_DOZER", "SceneryDozer", "None", "SP_DOZER_TIP");
  l.Button(144, 304, "btn_text", "SP_MINIMISE", "MinSceneryPanel");
  l.Button(280, 304, "btn_text", "BTN_CLOSE", "ExitSceneryPanel");
  l.End();
}

// The staff browser: hiring by profession and the staff table.
void StaffBrowser(Layout& l) {
  l.Dialog("StaffBrowser", 120, 40, 560, 420, true, "STAFFB_TITLE", true);
  const std::pair<const char*, const char*> kClasses[] = {
      {"staff_cleaner", "CleanerBrowser"},   {"staff_builder", "BuilderBrowser"},
      {"staff_mechanic", "MechanicBrowser"}, {"staff_rep", "RepBrowser"},
      {"staff_lifeguard", "LifeguardBrowser"}, {"staff_security", "SecurityBrowser"}};
  // Steps of 42 put the sixth 36-pixel button at 222 to 258, clear of the amounts that start at
  // 270.
  int x = 12;
  for (const auto& [sprite, action] : kClasses) {
    l.Button(x, 38, sprite, "None", action, "None", std::string("TIP_") + action);
    x += 42;
  }
  l.Variable(270, 40, 280, 32, "STAFF_AMOUNTS", kBody, kInk);
  l.Text(12, 84, 170, 16, "STAFFB_COL_NAME", kBold);
  l.Text(182, 84, 120, 16, "STAFFB_COL_JOB", kBold);
  l.Text(302, 84, 80, 16, "STAFFB_COL_WAGE", kBold);
  l.Text(382, 84, 80, 16, "STAFFB_COL_HAPPY", kBold);
  // Column edges count from the table's left edge at 12, the headings above from the dialog's. The
  // wage column at 290 therefore has its heading at 302, and moving one means moving the other.
  l.Table(12, 104, 536, 250, "STAFF_LIST", 20, 12, true);
  l.Column("VAR_STAFF_NAME", 0, 170);
  l.Column("VAR_STAFF_JOB_TITLE", 170, 290);
  l.Column("VAR_STAFF_WAGES", 290, 370);
  l.Column("VAR_STAFF_HAPPY_PERCENT", 370, 450);
  l.Column("BUT_GOTO", 470, 500);
  l.EndTable();
  l.Button(12, 380, "btn_text", "STAFFB_HIRE", "HireNewStaff", "None", "STAFFB_HIRE_TIP");
  l.Button(144, 380, "btn_text", "STAFFB_DISMISS", "DismissStaff");
  l.Button(428, 380, "btn_text", "BTN_CLOSE", "ExitDialog");
  l.End();
}

// A tab of the object browser: a count line, a row of column headings and
// the table under them.
struct Heading {
  int x, w;
  const char* key;
};
// Two edges within the table, while Heading has a position and a width. The heading {170, 90}
// stands over the column {170, 260}.
struct TableColumn {
  const char* key;
  int left, right;
};
// The count line takes y 0 to 16, the headings 20 to 36 and the table 40 to 320, all within the
// 330-pixel page of ObjectBrowser. The table's size is fixed here, so columns must end by 564. As
// the table starts at x 0, heading and column positions can be compared directly.
void TableTab(Layout& l, const std::string& tip, const std::string& count_key, int count_width,
              std::initializer_list<Heading> headings, const std::string& kind,
              std::initializer_list<TableColumn> columns) {
  l.Tab(tip);
  l.Variable(0, 0, count_width, 16, count_key, kBold, kValue);
  for (const Heading& h : headings) l.Text(h.x, 20, h.w, 16, h.key, kBold);
  l.Table(0, 40, 580, 280, kind, 20, 14, true);
  for (const TableColumn& c : columns) l.Column(c.key, c.left, c.right);
  l.EndTable();
  l.EndTab();
}

// The object browser: the guest table and the building table.
void ObjectBrowser(Layout& l) {
  l.Dialog("ObjectBrowser", 100, 30, 600, 446, true, "OB_TITLE", true);
  l.TabsAt(10, 36);
  l.TabWindow(10, 64, 580, 330);
  // Headings cover only the columns with text or faces; the BUT_GOTO column at the end has none.
  TableTab(l, "OB_TAB_GUESTS_TIP", "OB_GUEST_NUM", 300,
           {{0, 170, "OB_COL_NAME"}, {170, 90, "OB_COL_CASH"}, {260, 90, "OB_COL_HAPPY"}, {350, 180, "OB_COL_DOING"}},
           "GUESTS",
           {{"VAR_GUEST_NAME", 0, 170},
            {"VAR_GUEST_CASH", 170, 260},
            {"VARIMG_BROWSER_SMILEY", 260, 350},
            {"VAR_GUEST_CURRENTACTIVITY", 350, 520},
            {"BUT_GOTO", 530, 560}});
  TableTab(l, "OB_TAB_BUILDINGS_TIP", "OB_BUILDING_NUM", 300,
           {{0, 170, "OB_COL_BUILDING"}, {170, 90, "OB_COL_GUESTS"}, {260, 90, "OB_COL_VISITS"},
            {350, 120, "OB_COL_OPEN"}},
           "BUILDINGS",
           {{"VAR_BUILDING_NAME", 0, 170},
            {"VAR_BUILDING_CURRENTGUESTS", 170, 260},
            {"VAR_BUILDING_NUMVISITS", 260, 350},
            {"VAR_BUILDING_OPEN", 350, 520},
            {"BUT_GOTO", 530, 560}});
  // The staff of the trade chosen below.
  TableTab(l, "OB_TAB_STAFF_TIP", "STAFF_AMOUNTS", 580,
           {{0, 170, "STAFFB_COL_NAME"}, {170, 120, "STAFFB_COL_JOB"}, {290, 80, "STAFFB_COL_WAGE"},
            {370, 80, "STAFFB_COL_HAPPY"}},
           "STAFF_LIST",
           {{"VAR_STAFF_NAME", 0, 170},
            {"VAR_STAFF_JOB_TITLE", 170, 290},
            {"VAR_STAFF_WAGES", 290, 370},
            {"VAR_STAFF_HAPPY_PERCENT", 370, 450},
            {"BUT_GOTO", 530, 560}});
  // From here on coordinates belong to the dialog again. The hiring row below lies outside the tab
  // window, whose page ends at 394, and so stays the same for each tab.
  l.EndTabWindow();
  l.TabLabels({"OB_TAB_GUESTS", "OB_TAB_BUILDINGS", "OB_TAB_STAFF"});
  // Hiring, whatever the tab: the trade to hire (the game's hire list,
  // which the bar's trade buttons do not hide once a trade has staff) and
  // "Hire".
  // The staff tab lists the trade of the first list.
  l.Text(10, 408, 56, 16, "OB_STAFF_SHOWN", kBold);
  l.ComboBox(66, 406, 130, 20, "StaffFilter", 7, "OB_STAFF_SHOWN_TIP");
  l.Text(210, 408, 70, 16, "OB_HIRE", kBold);
  l.ComboBox(280, 406, 130, 20, "StaffHire", 6, "OB_HIRE_TIP");
  l.Button(424, 405, "btn_small", "STAFFB_HIRE", "HireNewStaff", "None", "STAFFB_HIRE_TIP");
  l.Button(510, 405, "btn_small", "BTN_CLOSE", "ExitDialog");
  l.End();
}

void GuestPanel(Layout& l) {
  // 360 by 330, the size that MoneyPanel and IslandStatus also have, so the three share one panel.
  l.Dialog("GuestPanel", 20, 40, 360, 330, true, "GP_TITLE", true);
  l.TabsAt(10, 36);
  l.TabWindow(10, 64, 340, 220);
  l.Tab("GP_TAB_INFO_TIP");
  l.VariableImage(0, 4, 64, 64, "GUEST_PHOTO");
  l.Variable(72, 4, 228, 20, "GUEST_NAME", kTitle, kValue);
  l.VariableImage(72, 30, 24, 24, "GUEST_SMILEY");
  l.Variable(104, 34, 196, 16, "GUEST_HAPPY_PERCENT", kBold, kValue);
  l.Field(0, 76, 300, "GP_DOING", "GUEST_CURRENTACTIVITY", 110);
  l.Field(0, 96, 300, "GP_WANTS", "GUEST_DESIRE", 110);
  l.Field(0, 116, 300, "GP_CASH", "GUEST_CASH", 110);
  l.Field(0, 136, 300, "GP_ARRIVED", "GUEST_ARRIVED", 110);
  l.Field(0, 156, 300, "GP_LEAVES", "GUEST_DEPART", 110);
  l.Field(0, 176, 300, "GP_BEST", "GUEST_BEST_TODAY", 110);
  l.Field(0, 196, 300, "GP_WORST", "GUEST_WORST_TODAY", 110);
  l.EndTab();
  l.Tab("GP_TAB_THOUGHTS_TIP");
  // Keys GUEST_THOUGHT_0 to GUEST_THOUGHT_2, each 36 high with 4 pixels between, which leaves room
  // for more than one line of text.
  for (int i = 0; i < 3; ++i) l.Variable(0, 8 + 40 * i, 300, 36, "GUEST_THOUGHT_" + N(i), kBody, kInk);
  l.EndTab();
  l.Tab("GP_TAB_NEEDS_TIP");
  // Pairs of a caption key and the variable shown by its bar. Both go into the script exactly as
  // spelt here, so GUEST_DESIRE_SOFTDRNK and GUEST_DESIRE_RELEIF must not be tidied up on this
  // side alone.
  const char* kNeeds[][2] = {{"GP_NEED_SLEEP", "GUEST_DESIRE_SLEEP"},   {"GP_NEED_MEALS", "GUEST_DESIRE_MEALS"},
                             {"GP_NEED_DRINK", "GUEST_DESIRE_SOFTDRNK"}, {"GP_NEED_TOILET", "GUEST_DESIRE_RELEIF"},
                             {"GP_NEED_SWIM", "GUEST_DESIRE_SWIMFUN"},   {"GP_NEED_SUN", "GUEST_DESIRE_SUNBATHE"},
                             {"GP_NEED_SHOWS", "GUEST_DESIRE_AMUSEMENT"}, {"GP_NEED_LEAVE", "GUEST_DESIRE_LEAVE"}};
  int y = 6;
  for (const auto& need : kNeeds) {
    l.Text(0, y, 130, 16, need[0], kBold);
    // Three pixels lower than the caption, so that a bar of 10 sits in the middle of a line of 16.
    // Eight rows of 24 end at 190 of the page's 220 pixels.
    l.Bar(136, y + 3, 160, 10, need[1], 2);
    y += 24;
  }
  l.EndTab();
  l.EndTabWindow();
  l.TabLabels({"GP_TAB_INFO", "GP_TAB_THOUGHTS", "GP_TAB_NEEDS"});
  l.Button(230, 294, "btn_text", "BTN_CLOSE", "ExitDialog");
  l.End();
}

// One dialog per profession, sharing its rows.
void StaffDialogs(Layout& l) {
  // The rows are written once and reused by name in the dialogs below. Their positions are
  // relative to the dialog that uses them, so those dialogs need the same width of 320 and enough
  // height for the buttons, which end at 266.
  l.Define("StaffRows");
  l.VariableImage(10, 40, 64, 64, "STAFF_PHOTO");
  l.Variable(84, 40, 226, 20, "STAFF_NAME", kTitle, kValue);
  l.Variable(84, 64, 226, 16, "STAFF_JOB_TITLE", kBold, kValue);
  l.VariableImage(84, 84, 24, 24, "STAFF_SMILEY");
  l.Variable(114, 88, 196, 16, "STAFF_HAPPY_PERCENT", kBold, kValue);
  l.Field(10, 116, 300, "ST_DOING", "STAFF_ACTIVITY", 100);
  l.Field(10, 136, 300, "ST_HOME", "STAFF_HOME", 100);
  l.Field(10, 156, 300, "ST_HIRED", "STAFF_HIRED_ON", 100);
  l.Text(10, 176, 100, 16, "ST_WAGE", kBold);
  // The wage is the one row here that can be adjusted, so it is put together from a Text and a
  // NumberAdjust instead of a Field. Its left edge of 110 matches the values of the fields above,
  // which have labels of 100.
  l.NumberAdjust(110, 176, 0, "STAFF_WAGES", "ST_WAGE_TIP");
  l.Text(10, 196, 100, 16, "ST_SHIFT", kBold);
  l.Variable(110, 196, 30, 16, "STAFF_START_HOUR");
  l.Variable(140, 196, 20, 16, "STAFF_HOUR_SEP");
  l.Variable(160, 196, 30, 16, "STAFF_END_HOUR");
  l.Variable(10, 218, 300, 16, "STAFF_FEEDBACK_MESS0", kSmall, kInk);
  l.Button(10, 244, "btn_small", "ST_SEND", "StaffSend");
  l.Button(96, 244, "btn_small", "ST_GO_HOME", "StaffHome");
  l.Button(182, 244, "btn_small", "ST_FIRE", "StaffFire");
  l.Button(268, 244, "btn_prev", "None", "PrevStaff", "None", "ST_PREV_TIP");
  l.Button(292, 244, "btn_next", "None", "NextStaff", "None", "ST_NEXT_TIP");
  l.End();
  const char* kProfessions[][2] = {{"BuilderDialog", "ST_TITLE_BUILDER"}, {"CleanerDialog", "ST_TITLE_CLEANER"},
                                   {"LifeguardDialog", "ST_TITLE_LIFEGUARD"}, {"MechanicDialog", "ST_TITLE_MECHANIC"},
                                   {"RepDialog", "ST_TITLE_REP"},           {"SecurityDialog", "ST_TITLE_SECURITY"}};
  // The dialogs differ only in name and title. Having the same size, the six add a single panel,
  // 320 by 276.
  for (const auto& p : kProfessions) {
    l.Dialog(p[0], 20, 60, 320, 276, true, p[1], true);
    l.Use("StaffRows");
    l.End();
  }
  // Same shape as ConfirmBox, but the question is a value filled in at run time, which that
  // function cannot write.
  l.Dialog("ConfirmDismiss", 240, 200, 320, 150, false, "CONFIRM_TITLE");
  l.Variable(16, 44, 288, 50, "STAFF_DISMISS_CONFIRM", kBody, kInk);
  l.Button(30, 110, "btn_text", "BTN_YES", "DismissConfirm");
  l.Button(170, 110, "btn_text", "BTN_NO", "ExitDialog");
  l.End();
}

// The building dialogs: the shops' (with prices and thoughts), the staff
// buildings' and the generator's, and the building site's.
void BuildingDialogs(Layout& l) {
  // Picture, name and opening hours for the four building dialogs below. They are all 420 wide,
  // and these rows reach to x 410.
  l.Define("BuildingTop");
  l.VariableImage(10, 40, 64, 48, "BUILD_THUMB");
  l.Variable(84, 40, 326, 20, "BUILDING_NAME", kTitle, kValue);
  l.Variable(84, 64, 326, 16, "BUILDING_OPENHOURS", kBold, kValue);
  l.End();
  // Used by ServiceDialog alone. ShopDialog has its tabs from y 96 on, where these rows begin, and
  // repeats repair and cleaning on its first tab.
  l.Define("BuildingCare");
  l.Field(10, 96, 400, "BI_AGE", "BUILDING_AGE", 140);
  l.Field(10, 116, 400, "BI_REPAIR", "BUILDING_REPAIRSTATUS", 140);
  l.Field(10, 136, 400, "BI_CLEANING", "BUILDING_CLEANINGSTATUS", 140);
  l.Field(10, 156, 400, "BI_POWER_USE", "BUILDING_POWER", 140);
  l.End();

  l.Dialog("ShopDialog", 20, 40, 420, 380, true, "BI_TITLE", true);
  l.Use("BuildingTop");
  // Lower than in the other tabbed dialogs, because BuildingTop fills the space down to y 88. The
  // origin stays in force, so the next dialog with tabs has to set its own.
  l.TabsAt(10, 96);
  l.TabWindow(10, 124, 400, 210);
  l.Tab("BI_TAB_INFO_TIP");
  l.Field(0, 6, 400, "BI_GUESTS", "BUILDING_CURRENTGUESTS", 140);
  l.Field(0, 26, 400, "BI_CAPACITY", "BUILDING_MAXGUESTS", 140);
  l.Field(0, 46, 400, "BI_VISITS", "BUILDING_NUMVISITS", 140);
  // (The game keeps no satisfaction figure of a building: none is shown.)
  l.Field(0, 66, 400, "BI_INCOME", "BUILDING_INCOMETODAY$", 140);
  l.Field(0, 86, 400, "BI_PROFIT", "BUILDING_PROFITTODAY$", 140);
  l.Field(0, 106, 400, "BI_REPAIR", "BUILDING_REPAIRSTATUS", 140);
  l.Field(0, 126, 400, "BI_CLEANING", "BUILDING_CLEANINGSTATUS", 140);
  l.EndTab();
  l.Tab("BI_TAB_PRICES_TIP");
  l.Text(0, 4, 180, 16, "BI_COL_ITEM", kBold);
  l.Text(180, 4, 110, 16, "BI_COL_PRICE", kBold);
  l.Text(290, 4, 100, 16, "BI_COL_PROFIT", kBold);
  // The profit heading stands at 290 like its column, which leaves a gap of 10 after the
  // adjustable price. The table is not selectable, and 150 pixels hold six rows of 22.
  l.Table(0, 24, 400, 150, "COMMODITIES", 22, 6, false);
  l.Column("VAR_COMMOD_NAME", 0, 180);
  l.Column("NUMADJ_COMMOD_PRICE", 180, 280);
  l.Column("VAR_COMMOD_PROFIT$", 290, 380);
  l.EndTable();
  l.EndTab();
  l.Tab("BI_TAB_THOUGHTS_TIP");
  l.Table(0, 4, 400, 190, "BUILDING_THOUGHTS", 22, 8, false);
  l.Column("VAR_BUILDING_THOUGHTS", 0, 350, kSmall);
  l.Column("BUT_GOTO_THOUGHT", 356, 384);
  l.EndTable();
  l.EndTab();
  l.EndTabWindow();
  l.TabLabels({"BI_TAB_INFO", "BI_TAB_PRICES", "BI_TAB_THOUGHTS"});
  l.Button(10, 346, "btn_small", "BI_OPEN", "OpenBuilding");
  l.Button(94, 346, "btn_small", "BI_CLOSE", "CloseBuilding");
  l.Button(178, 346, "btn_small", "BI_REPAIR_BTN", "CallRepair");
  l.Button(262, 346, "btn_small", "BI_SELL", "SellButton");
  // The two arrow buttons, 24 wide and 26 apart, end at 396 of 420. ServiceDialog puts its pair at
  // the same x, so stepping from one building to another keeps them in place sideways.
  l.Button(346, 346, "btn_prev", "None", "PrevBuilding", "None", "BI_PREV_TIP");
  l.Button(372, 346, "btn_next", "None", "NextBuilding", "None", "BI_NEXT_TIP");
  l.End();

  l.Dialog("ServiceDialog", 20, 40, 420, 260, true, "BI_TITLE", true);
  l.Use("BuildingTop");
  l.Use("BuildingCare");
  // Follows the last row of BuildingCare, which lies at y 156. A row added to that block would
  // land on this one.
  l.Field(10, 176, 400, "BI_POWER_OUT", "BUILDING_OUTPUT_POWER", 140);
  l.Button(10, 226, "btn_small", "BI_REPAIR_BTN", "CallRepair");
  l.Button(94, 226, "btn_small", "BI_CLEAN_BTN", "CallCleaner");
  l.Button(178, 226, "btn_small", "BI_SELL", "SellButton");
  l.Button(346, 226, "btn_prev", "None", "PrevBuilding", "None", "BI_PREV_TIP");
  l.Button(372, 226, "btn_next", "None", "NextBuilding", "None", "BI_NEXT_TIP");
  l.End();

  // No buttons besides the one in the title bar. Its size of 420 by 150 is shared with
  // DemolishBuilding and so is the panel.
  l.Dialog("ConstructBuilding", 20, 40, 420, 150, true, "BI_SITE_TITLE", true);
  l.Use("BuildingTop");
  l.Text(10, 100, 140, 16, "BI_BUILT", kBold);
  l.Variable(150, 100, 80, 16, "CONSTRUCT_AMOUNT%");
  l.Text(10, 122, 400, 16, "BI_SITE_HINT", kSmall);
  l.End();
  l.Dialog("DemolishBuilding", 20, 40, 420, 150, true, "BI_DEMOLISH_TITLE", true);
  l.Use("BuildingTop");
  l.Text(10, 100, 140, 16, "BI_DEMOLISHED", kBold);
  l.Variable(150, 100, 80, 16, "DEMOLISH_AMOUNT%");
  l.End();
  // A question with a run-time value, laid out by hand like ConfirmDismiss.
  l.Dialog("ConfirmDemolish", 240, 200, 320, 150, false, "CONFIRM_TITLE");
  l.Variable(16, 44, 288, 50, "BUILDING_CONFIRM_DEMOLISH", kBody, kInk);
  l.Button(30, 110, "btn_text", "BTN_YES", "ConfirmSell");
  l.Button(170, 110, "btn_text", "BTN_NO", "ExitDialog");
  l.End();
}

void OptionsDialog(Layout& l) {
  l.Dialog("InGameOptions", 200, 60, 400, 380, true, "OPT_TITLE", true);
  // Puts the tab row back to the usual place after ShopDialog moved it to y 96.
  l.TabsAt(10, 36);
  l.TabWindow(10, 64, 380, 230);
  l.Tab("OPT_TAB_GAME_TIP");
  l.CheckBox(0, 10, "GAME_NUDGE", "OPT_NUDGE", "OPT_NUDGE_TIP");
  l.CheckBox(0, 36, "GAME_KEYLINES", "OPT_KEYLINES", "OPT_KEYLINES_TIP");
  l.Button(0, 80, "btn_text", "OPT_SAVE", "SaveGamePanel");
  l.Button(130, 80, "btn_text", "OPT_LOAD", "LoadGamePanel");
  l.Button(0, 116, "btn_text", "OPT_RESTART", "ResetGame");
  l.Button(130, 116, "btn_text", "OPT_QUIT", "ExitGame");
  l.EndTab();
  l.Tab("OPT_TAB_VIDEO_TIP");
  l.CheckBox(0, 10, "GAME_SEA", "OPT_SEA", "OPT_SEA_TIP");
  l.CheckBox(0, 36, "GAME_LIGHTS", "OPT_LIGHTS", "OPT_LIGHTS_TIP");
  // Video and audio each have a defaults button with the same caption but an action of their own.
  l.Button(0, 80, "btn_text", "OPT_DEFAULTS", "ResetVideoOptions");
  l.EndTab();
  l.Tab("OPT_TAB_AUDIO_TIP");
  l.Text(0, 10, 140, 16, "OPT_MUSIC", kBold);
  l.Slider(140, 10, 200, "MUSIC_VOLUME", "OPT_MUSIC_TIP");
  l.Text(0, 40, 140, 16, "OPT_EFFECTS", kBold);
  l.Slider(140, 40, 200, "EFFECTS_VOLUME", "OPT_EFFECTS_TIP");
  l.Text(0, 70, 140, 16, "OPT_HEARING", kBold);
  l.Variable(140, 70, 80, 16, "MaxDistance");
  l.Button(0, 110, "btn_text", "OPT_DEFAULTS", "ResetAudioOptions");
  l.EndTab();
  l.EndTabWindow();
  l.TabLabels({"OPT_TAB_GAME", "OPT_TAB_VIDEO", "OPT_TAB_AUDIO"});
  l.Button(270, 344, "btn_text", "BTN_CLOSE", "ExitOptions");
  l.End();
}

void MusicPanel(Layout& l) {
  l.Dialog("MP3Panel", 400, 60, 390, 380, true, "MP_TITLE");
  // MP3List is also the action of the bar's music button, so the panel is closed by the same
  // action that sits there. close is left at false above to make room for this button.
  l.Button(390 - 26, 5, "btn_close", "None", "MP3List", "None", "TIP_CLOSE");
  l.ListBox(12, 40, 330, 220, "PlayList", 18, 12);
  l.VariableImage(350, 40, 20, 130, "MP3_VOL_PIPS");
  l.Button(350, 176, "mp3_vol_up", "None", "MP3_VolUp", "None", "MP_VOL_UP_TIP");
  l.Button(350, 204, "mp3_vol_down", "None", "MP3_VolDown", "None", "MP_VOL_DOWN_TIP");
  const std::pair<const char*, const char*> kTransport[] = {
      {"mp3_prev", "MP3Previous"}, {"mp3_play", "MP3Play"}, {"mp3_pause", "MP3Pause"},
      {"mp3_stop", "MP3Stop"},     {"mp3_next", "MP3Next"}};
  // Buttons of 30 stand 34 apart. The tip key wraps the action, as in MP_MP3Play_TIP, so an action
  // and its text key change together.
  int x = 12;
  for (const auto& [sprite, action] : kTransport) {
    l.Button(x, 270, sprite, "None", action, "None", std::string("MP_") + action + "_TIP");
    x += 34;
  }
  const std::pair<const char*, const char*> kEdit[] = {
      {"mp3_sun", "MP3_Sun"},         {"mp3_moon", "MP3_Moon"}, {"mp3_repeat", "MP3_Repeat"},
      {"mp3_shuffle", "MP3_Shuffle"}, {"mp3_up", "MP3_MoveUp"}, {"mp3_down", "MP3_MoveDown"},
      {"mp3_delete", "MP3_Delete"}};
  // Back to the left edge for the second row. Its seven buttons end at 246, well within the panel.
  x = 12;
  for (const auto& [sprite, action] : kEdit) {
    l.Button(x, 302, sprite, "None", action, "None", std::string("MP_") + action + "_TIP");
    x += 34;
  }
  l.Text(12, 340, 90, 16, "MP_PLAY", kBold);
  // The second button's offset of 100 is the 96 pixels of radio_text and a gap of 4, so a third
  // would not fit the group's 200.
  l.RadioGroup(100, 336, 200, 22, "PLAYLIST_MODE");
  l.RadioButton(0, 0, "radio_text", 0, "MP_MODE_TIME");
  l.RadioButton(100, 0, "radio_text", 1, "MP_MODE_ALL");
  l.EndRadioGroup();
  l.Button(302, 336, "btn_small", "MP_REFRESH", "MP3_RefreshConfirm");
  l.End();
  // MP3_RefreshConfirm on the button above and the box name MP3RefreshConfirm differ by an
  // underscore: the first is an action, the second a dialog. Agreeing here gives MP3_Refresh.
  ConfirmBox(l, "MP3RefreshConfirm", "MP_REFRESH_CONFIRM", "MP3_Refresh");
  l.Dialog("MP3Refreshing", 240, 220, 320, 110, false, "MP_TITLE");
  l.Text(16, 44, 288, 20, "MP_REFRESHING");
  l.Button(100, 74, "btn_text", "BTN_OK", "ExitDialog");
  l.End();
}

void InfoPanels(Layout& l) {
  l.Dialog("Objectives", 200, 60, 400, 300, true, "OBJ_TITLE", true);
  l.Variable(12, 40, 376, 20, "SCENARIO_TITLE", kTitle, kValue);
  l.Text(12, 66, 376, 16, "OBJ_SCENARIO_DESCRIPTION", kBold);
  l.Variable(12, 66, 376, 80, "SCENARIO_DESCRIPTION", kBody, kInk);
  l.Text(12, 156, 376, 16, "OBJ_SCENARIO_OBJECTIVES", kBold);
  l.Variable(12, 156, 376, 16, "SCENARIO_OBJECTIVES", kBold, kValue);
  // Uses the same OBJ_ICON_ and SCENARIO_OBJ_ keys as ProgressDialog, so the number of rows should
  // stay the same in both.
  for (int i = 0; i < 3; ++i) {
    l.Text(12, 180 + 22 * i, 90, 16, "OBJ_SCENARIO_PROGRESS", kBody);
    l.VariableImage(12, 180 + 22 * i, 20, 18, "OBJ_ICON_" + N(i));
    l.Variable(12, 180 + 22 * i, 376, 18, "SCENARIO_OBJ_" + N(i), kBody, kInk);
  }
  l.Field(12, 252, 376, "OBJ_DONE", "OBJECTIVES_DONE", 150);
  l.End();
  l.Dialog("SandBoxPanel", 200, 60, 400, 200, true, "SB_TITLE", true);
  l.Variable(12, 40, 376, 20, "SCENARIO_TITLE", kTitle, kValue);
  l.Text(12, 70, 376, 100, "SB_TEXT");
  l.End();

  l.Dialog("FerryPanel", 220, 60, 360, 250, true, "FP_TITLE_BAR", true);
  l.Variable(12, 40, 336, 18, "FP_TITLE", kBold, kValue);
  l.Variable(12, 62, 200, 16, "FP_NEXT", kBold, kInk);
  l.Variable(212, 62, 136, 16, "NextFerry");
  l.Variable(12, 84, 200, 16, "FP_SCHEDULE", kBold, kInk);
  l.Variable(12, 102, 336, 16, "FerrySchedule");
  l.Field(12, 130, 336, "FP_ARRIVED_TODAY", "ARRIVALS_TODAY", 150);
  l.Field(12, 150, 336, "FP_LEFT_TODAY", "DEPART_TODAY", 150);
  l.Field(12, 170, 336, "FP_ARRIVED_ALL", "ARRIVALS_TOTAL", 150);
  l.Field(12, 190, 336, "FP_LEFT_ALL", "DEPART_TOTAL", 150);
  l.Field(12, 210, 336, "FP_UNHAPPY", "UN_DEPART_TODAY", 150);
  l.End();

  l.Dialog("MoneyPanel", 220, 40, 360, 330, true, "MON_TITLE", true);
  // Caption and variable per row, totals and their parts in one list. The order here is the order
  // on screen.
  const char* kMoney[][2] = {{"MON_INCOME", "WORLD_INCOME_$"},         {"MON_ROOMS", "WORLD_INCOME_ACC_$"},
                             {"MON_SHOWS", "WORLD_INCOME_ATTRACT_$"},  {"MON_SHOPS", "WORLD_INCOME_RETAIL_$"},
                             {"MON_FINES", "WORLD_INCOME_FINE_$"},     {"MON_SALES", "WORLD_INCOME_DEMOLISH_$"},
                             {"MON_COSTS", "WORLD_COST_$"},            {"MON_BUILDING", "WORLD_COST_CON_$"},
                             {"MON_SCENERY", "WORLD_COST_SCEN_$"},     {"MON_WAGES", "WORLD_COST_WAGES_$"},
                             {"MON_STOCK", "WORLD_COST_STOCK_$"},      {"MON_PROFIT", "WORLD_PROFIT_$"},
                             {"MON_AVG_PROFIT", "WORLD_PROFIT_AVG_$"}};
  // Thirteen rows of 20 starting at 40 end at 296 of the 330 pixels, so one more still fits. The
  // label width of 200 keeps the values in one column.
  int y = 40;
  for (const auto& row : kMoney) {
    l.Field(12, y, 336, row[0], row[1], 200);
    y += 20;
  }
  l.End();

  l.Dialog("IslandStatus", 220, 40, 360, 330, true, "IS_TITLE", true);
  l.Variable(12, 40, 336, 20, "ISLAND_TITLE", kTitle, kValue);
  l.Variable(12, 64, 336, 16, "ISLAND_AREA", kBody, kInk);
  l.Variable(12, 82, 336, 16, "ISLAND_WEATHER", kBody, kInk);
  l.Variable(12, 100, 336, 16, "ISLAND_TEMP", kBody, kInk);
  l.Variable(12, 118, 336, 16, "ISLAND_HAZARDS", kBody, kInk);
  // Rated lines cannot use Field, which writes a Variable for the value, so each is a Text with a
  // VariableImage at x 162, where the fields further down also have their values.
  l.Text(12, 146, 150, 16, "IS_RATING", kBold);
  l.VariableImage(162, 146, 100, 18, "STAR_RATING_SMALL");
  l.Text(12, 168, 150, 16, "IS_BEAUTY", kBold);
  l.VariableImage(162, 168, 100, 18, "BEAUTY_STARS");
  l.Text(12, 190, 150, 16, "IS_SAFETY", kBold);
  l.VariableImage(162, 190, 100, 18, "SAFETY_STARS");
  l.Variable(12, 214, 336, 16, "GUEST_BREAKDOWN", kBody, kInk);
  l.Variable(12, 232, 336, 16, "LITTER_COUNT", kBody, kInk);
  l.Variable(12, 250, 336, 16, "SCENERY_COUNT", kBody, kInk);
  l.Field(12, 272, 336, "IS_BUILDINGS", "BUILDING_COUNT", 150);
  l.Field(12, 292, 336, "IS_STAFF", "STAFF_COUNT", 150);
  l.End();

  l.Dialog("PowerPanel", 200, 40, 400, 330, true, "PP_TITLE", true);
  l.Field(12, 40, 376, "PP_OUTPUT", "WORLD_POWER_OUTPUT", 150);
  l.Field(12, 60, 376, "PP_DEMAND", "WORLD_POWER_DEMAND", 150);
  l.Field(12, 80, 376, "PP_USE", "WORLD_POWER_USE", 150);
  // Both images take the same rectangle, one over the other, so use can be read against output.
  // They have to be moved and resized together.
  l.VariableImage(12, 104, 200, 16, "POWER_OUTPUT");
  l.VariableImage(12, 104, 200, 16, "POWER_USE");
  l.Text(12, 130, 376, 16, "PP_GENERATORS", kBold);
  // Columns have 376 - 16 = 360 pixels, and the last one ends at 350. 160 pixels hold exactly
  // eight rows of 20.
  l.Table(12, 150, 376, 160, "POWER_GENERATORS", 20, 8, false);
  l.Column("VAR_BUILDING_NAME", 0, 170);
  l.Column("VAR_BUILDING_OUTPUT_POWER", 170, 260);
  l.Column("VARIMG_POWERGEN_STATUS", 270, 300);
  l.Column("BUT_GOTO", 320, 350);
  l.EndTable();
  l.End();
}

void GameFlowDialogs(Layout& l) {
  l.Dialog("PauseBox", 280, 230, 240, 110, false, "PAUSE_TITLE");
  l.Text(12, 40, 216, 30, "PAUSE_TEXT", kBody, kInk, kCentre);
  l.Button(60, 76, "btn_text", "PAUSE_RESUME", "ClosePause");
  l.End();
  // ScenarioWon and ScenarioLost share size and arrangement: two buttons of 120 with 40 at the
  // sides and 80 between. Their menu buttons give ExitGameConfirm directly, so leaving after the
  // end is not asked about again.
  l.Dialog("ScenarioWon", 200, 150, 400, 220, false, "WON_TITLE");
  l.Variable(16, 44, 368, 20, "SCENARIO_TITLE", kTitle, kValue, kCentre);
  l.Text(16, 76, 368, 80, "WON_TEXT", kBody, kInk, kCentre);
  l.Button(40, 180, "btn_text", "WON_MENU", "ExitGameConfirm");
  l.Button(240, 180, "btn_text", "WON_STAY", "ExitDialog");
  l.End();
  l.Dialog("ScenarioLost", 200, 150, 400, 220, false, "LOST_TITLE");
  l.Variable(16, 44, 368, 20, "SCENARIO_TITLE", kTitle, kValue, kCentre);
  l.Text(16, 76, 368, 80, "LOST_TEXT", kBody, kInk, kCentre);
  l.Button(40, 180, "btn_text", "LOST_MENU", "ExitGameConfirm");
  l.Button(240, 180, "btn_text", "LOST_RETRY", "ResetGameConfirm");
  l.End();
  l.Dialog("TickerList800", 12, 300, 620, 186, false, "TICKER_TITLE");
  // Closes with the action of the bar's message button instead of ExitDialog, so it is written by
  // hand at the place Dialog would use.
  l.Button(620 - 26, 5, "btn_close", "None", "ShowTickerList800", "None", "TIP_CLOSE");
  l.ListBox(8, 34, 604, 144, "TickerListBox800", 18, 8);
  l.End();
  l.Dialog("MessageOKBox", 220, 200, 360, 170, false, "MSG_TITLE");
  l.Variable(16, 44, 328, 80, "MessageText", kBody, kInk);
  l.Button(120, 132, "btn_text", "BTN_OK", "ExitDialog");
  l.End();
  // Same look as MessageOKBox, but it has its own text variable and closes with ExitDialogMessage,
  // so the two cannot be merged into one dialog.
  l.Dialog("ScriptTextBox", 220, 200, 360, 170, false, "MSG_TITLE");
  l.Variable(16, 44, 328, 80, "ScriptText", kBody, kInk);
  l.Button(120, 132, "btn_text", "BTN_OK", "ExitDialogMessage");
  l.End();
  // Untitled and small, so it gets a panel. CameraMode, the action that ends it, is also the one
  // on the bar's camera button.
  l.Dialog("CameraControls", 250, 10, 300, 64, false);
  l.Button(10, 12, "cam_shoot", "None", "DoCameraGrab", "None", "CAM_SHOOT_TIP");
  l.Button(60, 20, "zoom_in", "None", "ZoomIn", "None", "CAM_ZOOM_IN_TIP");
  l.Button(94, 20, "zoom_out", "None", "ZoomOut", "None", "CAM_ZOOM_OUT_TIP");
  l.Button(170, 20, "btn_text", "CAM_DONE", "CameraMode");
  l.End();
  // Asks before the same two actions that the boxes for a won or lost scenario trigger directly.
  ConfirmBox(l, "ExitConfirmBox", "QUIT_TO_MENU_CONFIRM", "ExitGameConfirm");
  ConfirmBox(l, "ResetConfirmBox", "RESTART_CONFIRM", "ResetGameConfirm");
}

// The save panel and its boxes.
void SavePanels(Layout& l) {
  // Same place and size as LoadGameMenu, with the three buttons at the same spots, so saving and
  // loading look alike and share a panel. The list is taller, as there is no info box below it.
  l.Dialog("SaveGameMenu", 120, 60, 560, 440, true, "SAVE_TITLE");
  l.Text(16, 40, 528, 18, "SAVE_HINT");
  l.ListBox(16, 64, 528, 300, "SaveListBox", 18, 16);
  l.Button(16, 390, "btn_text", "BTN_SAVE", "SaveGame");
  l.Button(200, 390, "btn_text", "BTN_DELETE", "DeleteSaveGame");
  l.Button(384, 390, "btn_text", "BTN_CLOSE", "ExitLoadGame");
  l.End();
  // One box for writing over a save and one for deleting it; both can be declined with ExitDialog.
  ConfirmBox(l, "SaveOverBox", "SAVE_OVER_CONFIRM", "SaveGameConfirm");
  ConfirmBox(l, "DeleteSaveConfirmBox", "SAVE_DELETE_CONFIRM", "DeleteSaveGameConfirm");
  l.Dialog("SaveOKBox", 240, 220, 320, 110, false, "SAVE_TITLE");
  l.Text(16, 44, 288, 20, "SAVE_DONE");
  l.Button(100, 74, "btn_text", "BTN_OK", "ExitSaveOK");
  l.End();
  // Adds the load panel with its in-game caption, together with its own confirmation box.
  LoadPanel(l, true);
}

std::string InGameLayout(std::set<std::pair<int, int>>& panels) {
  Layout l(panels);
  l.Comment("Zandrovia demo: the resort's bar, panels and dialogs");
  l.Fonts();
  // The order decides the dialog numbers: the bar takes none, so ProgressPanel gets 1. A new panel
  // added at the end leaves the existing numbers as they are.
  Bar(l);
  ProgressDialog(l);
  BuildPanel(l);
  SceneryPanel(l);
  StaffBrowser(l);
  ObjectBrowser(l);
  GuestPanel(l);
  StaffDialogs(l);
  BuildingDialogs(l);
  OptionsDialog(l);
  MusicPanel(l);
  InfoPanels(l);
  GameFlowDialogs(l);
  SavePanels(l);
  return l.text;
}

}  // namespace

const DemoGui& DemoGuiLayouts() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // good. If a layout throws, nothing is kept and the next call starts again.
  static const DemoGui gui = [] {
    DemoGui g;
    // Starts with the one panel size that no Dialog call records, the image on ScenarioScreen. The
    // layouts add theirs while they are written.
    std::set<std::pair<int, int>> panels = {{740, 500}};
    g.files.push_back({"Intro.mvx", IntroLayout(panels)});
    g.files.push_back({"MainMenu.mvx", MainMenuLayout(panels)});
    g.files.push_back({"GUI.mvx", InGameLayout(panels)});
    g.files.push_back({"gamewon.mvx", GameWonLayout(panels)});
    // Has to follow all four layouts, since the set is complete only then. It yields each size
    // once, ordered by width and then height, and the names repeat the form that Dialog wrote into
    // the scripts.
    for (const auto& [w, h] : panels) g.panels.push_back({"panel_" + N(w) + "_" + N(h), w, h});
    return g;
  }();
  return gui;
}

// The same table that the layouts took their button sizes from, so graphics made from it fit the
// rectangles in the scripts.
const std::vector<DemoGuiControl>& DemoGuiControls() { return kControls; }

}  // namespace vux::testsupport
