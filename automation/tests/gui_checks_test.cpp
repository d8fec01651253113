// The GUI checks on the demo's in-game screen: the canvas check and the
// capture's observers, the control commands and "gui-" probes, and the dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "automation/families.h"
#include "automation/gui_checks.h"
#include "automation/probes.h"
#include "automation_testsupport/demo_gui_screen.h"
#include "automation_testsupport/page_edge.h"
#include "base/codepage.h"
#include "gui/containers.h"
#include "gui/dialog.h"
#include "harness_fixture.h"
#include "platform/input.h"
#include "render/font_text.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"
#include "testsupport/temp_dir.h"

namespace vux::test {
namespace {

// Tests start with no GUI screen, which lets them check how a command answers without a manager;
// Open() then builds the demo screen. Commands go in through Run(), and what they did is read back
// from the kept log lines, from the probes or from the manager itself. The log and the harness
// state come from HarnessTest, so its SetUp and TearDown must stay part of the chain.
class GuiChecksTest : public HarnessTest {
 protected:
  // The screen is destroyed first, while the log tap and the game links are still in place; the
  // base class then drops both.
  void TearDown() override {
    screen.reset();
    HarnessTest::TearDown();
  }
  // Until a test calls this, `screen` is null and gui() must not be used.
  void Open() { screen = std::make_unique<testing::DemoGuiScreen>(); }
  ui::GuiManager& gui() { return screen->manager(); }
  // Compares the name exactly, unlike the commands, which also accept "buildpanel" for
  // "BuildPanel". The cast relies on DialogDefinitions() holding nothing but dialogs. Answers null
  // when no name matches, so callers assert on the result before using it.
  ui::GuiDialog* Dialog(const std::string& name) {
    for (ui::GuiWidget* widget : gui().DialogDefinitions()) {
      auto* dialog = static_cast<ui::GuiDialog*>(widget);
      if (dialog->name == name) return dialog;
    }
    return nullptr;
  }
  // Asserts only that some family recognised the command, not that it succeeded: a command that
  // logs a FAILED line passes here too. The ASSERT leaves this helper alone, so the calling test
  // runs on after it.
  static void Run(const std::string& name, const std::vector<std::string>& args = {}) {
    ASSERT_TRUE(ExecuteFamilyCommand(name, args)) << name;
  }
  // The last kept line that begins with `prefix`; "" when none.
  static std::string Last(const std::string& prefix) {
    const std::vector<std::string> lines = LinesStarting(prefix);
    return lines.empty() ? std::string() : lines.back();
  }
  static bool Probe(const std::string& name, double& value) { return ReadGuiProbe(name, value); }

  std::unique_ptr<testing::DemoGuiScreen> screen;
};

// ---- capture ----

TEST_F(GuiChecksTest, CanvasCheckNeedsTextRendererOne) {
  Run("gui-canvas-check");
  EXPECT_EQ(Lines(), std::vector<std::string>{"autotest: FAILED gui-canvas-check - no text renderer 1 yet"});
  EXPECT_FALSE(GuiCaptureActive());
  EXPECT_EQ(ui::GetSpriteObserver(), nullptr);
}

// The check compares the two canvases itself and reports the outcome as one log line, so the test
// looks for the fields that must hold in that line rather than for pixels. The extra argument
// shows that the command accepts arguments without failing.
TEST_F(GuiChecksTest, LiveCanvasDrawsWhatTheRecordingCanvasRecords) {
  Open();
  Run("gui-canvas-check", {"ignored"});
  const std::string line = Last("autotest: gui-canvas-check ");
  EXPECT_NE(line.find(" mismatch=0 leaked=0 restored=1 live=0 fills=4"), std::string::npos) << line;
  EXPECT_NE(line.find("wrapped=2 lines=1 "), std::string::npos) << line;
  // The streamed [0] is evaluated only when the expectation fails, which is when there is at least
  // one FAILED line to index.
  EXPECT_TRUE(LinesStarting("autotest: FAILED").empty()) << LinesStarting("autotest: FAILED")[0];
  EXPECT_FALSE(GuiCaptureActive());
  // No observer was set before the command, so all three slots must be null again after it.
  EXPECT_EQ(ui::GetSpriteObserver(), nullptr);
  EXPECT_EQ(ui::GetTextObserver(), nullptr);
  EXPECT_EQ(ui::GetFillObserver(), nullptr);
}

// Stands in for observers that were installed before a capture begins. The callbacks are lambdas
// without captures, which cannot carry state, so the counts live in function-local statics. Both
// tables are static because the setters are given their addresses.
struct EarlierObservers {
  static int& Creates() {
    static int n = 0;
    return n;
  }
  static int& Fills() {
    static int n = 0;
    return n;
  }
  // Only the first callback is filled in; the null entries show that a capture must cope with an
  // earlier observer that handles just part of the events.
  static constexpr ui::SpriteObserver kSprite{[](bool, const char*, ui::SpriteInstance*) { ++Creates(); }, nullptr,
                                              nullptr};
  static constexpr ui::FillObserver kFill{[](const ui::Renderer*, bool, const std::int32_t*, std::uint16_t) {
    ++Fills();
  }};
};

TEST_F(GuiChecksTest, EarlierObserversSeeEveryCallAndComeBack) {
  Open();
  // The counts are static and outlive a test, so a repeated run in the same process would
  // otherwise start from the old totals.
  EarlierObservers::Creates() = 0;
  EarlierObservers::Fills() = 0;
  ui::SetSpriteObserver(&EarlierObservers::kSprite);
  ui::SetFillObserver(&EarlierObservers::kFill);
  Run("gui-canvas-check");
  EXPECT_EQ(EarlierObservers::Creates(), 2);
  // The same four fills that the check reports as fills=4 must also reach the observer that was
  // there before it.
  EXPECT_EQ(EarlierObservers::Fills(), 4);
  EXPECT_EQ(ui::GetSpriteObserver(), &EarlierObservers::kSprite);

  // Two begins and one end: the earlier observers are back, not the capture's.
  BeginGuiCapture();
  BeginGuiCapture();
  // A second begin leaves an empty call list. It must not take the capture's own observers for the
  // earlier ones, or the single end below would put the wrong ones back.
  EXPECT_TRUE(GuiCaptureCalls().empty());
  EndGuiCapture();
  EXPECT_EQ(ui::GetSpriteObserver(), &EarlierObservers::kSprite);
  EXPECT_EQ(ui::GetFillObserver(), &EarlierObservers::kFill);
  EXPECT_EQ(ui::GetTextObserver(), nullptr);
  // The observer slots are global; left set, they would break the tests that expect null there.
  ui::SetSpriteObserver(nullptr);
  ui::SetFillObserver(nullptr);
}

TEST_F(GuiChecksTest, LeakCountsSpritesNotInstances) {
  Open();
  ui::SpriteBank& bank = screen->bank();
  BeginGuiCapture();
  ui::SpriteInstance* released = bank.CreateObservedInstance("UI3_STARS");
  bank.ReleaseInstance(released);
  // An instance that is created and released within the capture leaves nothing behind.
  EXPECT_EQ(GuiCaptureLeaked(), 0);
  ui::SpriteInstance* first = bank.CreateInstance("UI3_STARS");
  ui::SpriteInstance* second = bank.CreateInstance("UI3_STARS");
  // Two live instances of the same sprite count as one leak, because the count is of sprites that
  // still have instances.
  EXPECT_EQ(GuiCaptureLeaked(), 1);
  ui::SpriteInstance* unknown = bank.CreateInstance("not_in_the_bank");
  EndGuiCapture();
  // The fallback sprite behind the unknown name is a second sprite, so the count rises from 1 to
  // 2. It can still be asked for after the capture has ended.
  EXPECT_EQ(GuiCaptureLeaked(), 2);
  // The unknown name shows the fallback sprite but is recorded as asked for.
  EXPECT_EQ(GuiCaptureCalls().back().sprite_name, "not_in_the_bank");
  for (ui::SpriteInstance* instance : {first, second, unknown}) bank.ReleaseInstance(instance);
  // Releases made after EndGuiCapture() still lower the count, so it is not frozen when the
  // capture ends.
  EXPECT_EQ(GuiCaptureLeaked(), 0);
}

// ---- control commands and probe ----

TEST_F(GuiChecksTest, CommandsNeedAManagerAndALoadedDialog) {
  // Run before Open() on purpose: the arguments are fine, so the missing manager is the one reason
  // left to fail.
  Run("gui-open", {"BuildPanel"});
  Open();
  Run("gui-open");
  Run("gui-close", {"NoSuchDialog"});
  Run("gui-animate", {"BuildPanel", "1"});
  // Three malformed selectors follow: none at all, one word too many, and an unknown class. They
  // share one message, while "Slider 5" is well formed and fails later, on the index.
  Run("gui-move", {"BuildPanel"});
  Run("gui-move", {"BuildPanel", "Button", "0", "extra"});
  Run("gui-move", {"BuildPanel", "Gadget", "0"});
  Run("gui-move", {"BuildPanel", "Slider", "5"});
  // The lower-case key finds nothing, although BP_PLACE_TIP exists in this dialog: tooltip keys
  // are case-sensitive.
  Run("gui-move", {"BuildPanel", "tip", "bp_place_tip"});
  Run("gui-state", {"NoSuchDialog"});
  const std::vector<std::string> failures = LinesStarting("autotest: FAILED");
  const std::string selector = "selector must be `<Class> <n>` or `tip <KEY>`";
  // The whole list is compared, so each of the ten commands must log exactly one failure, in the
  // order they were run.
  EXPECT_EQ(failures, (std::vector<std::string>{
                          "autotest: FAILED gui-open - no GUI manager yet",
                          "autotest: FAILED gui-open needs a dialog name",
                          "autotest: FAILED gui-close no dialog named NoSuchDialog",
                          "autotest: FAILED gui-animate needs <dialog> <type> <seconds> [delay]",
                          "autotest: FAILED gui-move BuildPanel: " + selector,
                          "autotest: FAILED gui-move BuildPanel: " + selector,
                          "autotest: FAILED gui-move BuildPanel: " + selector,
                          "autotest: FAILED gui-move BuildPanel: dialog has no Slider number 5",
                          "autotest: FAILED gui-move BuildPanel: no widget with tooltip bp_place_tip",
                          "autotest: FAILED gui-state no dialog named NoSuchDialog",
                      }));
  EXPECT_EQ(gui().Ring().size(), 0u);  // nothing opened by a failed command
}

// Dialog names, class names and the word "tip" are matched without regard to case. In the logged
// result, type=0 is a button and type=4 a dialog.
TEST_F(GuiChecksTest, MovePicksWidgetsBySelector) {
  Open();
  Run("gui-move", {"BuildPanel", "button", "0"});
  Run("gui-move", {"buildpanel", "BUTTON", "0"});
  const std::vector<std::string> moves = LinesStarting("autotest: gui-move ");
  ASSERT_EQ(moves.size(), 2u);
  // Compared from " x=" onwards, because the dialog name in front of it may be echoed as it was
  // typed.
  EXPECT_EQ(moves[0].substr(moves[0].find(" x=")), moves[1].substr(moves[1].find(" x=")));
  EXPECT_NE(moves[0].find(" type=0"), std::string::npos);

  // Dialog 0 is the dialog itself; the tooltip key is matched exactly.
  ui::GuiDialog* panel = Dialog("BuildPanel");
  ASSERT_NE(panel, nullptr);
  Run("gui-move", {"BuildPanel", "Dialog", "0"});
  EXPECT_EQ(Last("autotest: gui-move "), "autotest: gui-move BuildPanel x=" +
                                             std::to_string((panel->rect[0] + panel->rect[2]) / 2) +
                                             " y=" + std::to_string((panel->rect[1] + panel->rect[3]) / 2) + " type=4");
  Run("gui-move", {"BuildPanel", "TIP", "BP_PLACE_TIP"});
  EXPECT_NE(Last("autotest: gui-move ").find(" type=0"), std::string::npos);
}

// Integer division drops the fraction toward zero: (10 + 15) / 2 gives 12, (-5 + 0) / 2 gives -2
// and (-7 - 4) / 2 gives -5. Rounding down, as an arithmetic shift does, would give -3 and -6 for
// the last two.
TEST_F(GuiChecksTest, MoveCentreTruncatesTowardZero) {
  Open();
  ui::GuiDialog* panel = Dialog("BuildPanel");
  ASSERT_NE(panel, nullptr);
  struct Case {
    int left, right, x;
  };
  for (const Case& c : {Case{10, 15, 12}, Case{-5, 0, -2}, Case{-7, -4, -5}}) {
    // Elements 0 and 2 are the horizontal edges, 1 and 3 the vertical ones; 3 and 4 give y = 3 in
    // each case.
    panel->rect[0] = c.left;
    panel->rect[2] = c.right;
    panel->rect[1] = 3;
    panel->rect[3] = 4;
    Run("gui-move", {"BuildPanel", "Dialog", "0"});
    EXPECT_EQ(Last("autotest: gui-move "), "autotest: gui-move BuildPanel x=" + std::to_string(c.x) + " y=3 type=4");
  }
  // The synthetic cursor is platform state and not part of the screen, so it would outlive this
  // test.
  platform::ClearSyntheticCursor();
}

// Follows one dialog through its life, and the order matters: opening and closing only take full
// effect at the next UpdateDialogs(), so the states before and after an update are checked
// separately.
TEST_F(GuiChecksTest, OpenCloseAnimateAndState) {
  Open();
  double before = 0, after = 0, closed = 0;
  ASSERT_TRUE(Probe("gui-hash", before));
  // The keyword is case-sensitive: "Modal" opens the dialog with modal=0, while "modal" further
  // down gives modal=1.
  Run("gui-open", {"BuildPanel", "Modal"});
  EXPECT_EQ(Last("autotest: gui-open"), "autotest: gui-open BuildPanel modal=0 result=1");
  ASSERT_TRUE(Probe("gui-hash", after));
  EXPECT_NE(before, after);
  double entries = 0;
  ASSERT_TRUE(Probe("gui-entries", entries));
  EXPECT_EQ(entries, 1);
  Run("gui-state", {"buildpanel"});
  // The entry exists at once, but stays at state 0 and invisible until an update, even one of zero
  // seconds, moves it to state 1. The name is echoed as typed.
  EXPECT_EQ(Last("autotest: gui-state-dialog"), "autotest: gui-state-dialog buildpanel entry=1 state=0 visible=0 provider=0");
  gui().UpdateDialogs(0.0f);
  Run("gui-state", {"BuildPanel"});
  EXPECT_EQ(Last("autotest: gui-state-dialog"), "autotest: gui-state-dialog BuildPanel entry=1 state=1 visible=1 provider=0");
  // The space after "gui-state" keeps the "gui-state-dialog" lines out of the match.
  EXPECT_NE(Last("autotest: gui-state ").find("entries=1 open=1 animating=0 mode=4 requested=6 selection=0 hash="),
            std::string::npos);
  Run("gui-animate", {"CancelBuildMode", "3", "0.5"});  // loaded, not open: still called and logged
  EXPECT_EQ(Last("autotest: gui-animate"), "autotest: gui-animate CancelBuildMode type=3 seconds=0.5 delay=0");
  Run("gui-close", {"BuildPanel"});
  EXPECT_EQ(Last("autotest: gui-close"), "autotest: gui-close BuildPanel result=1");
  gui().UpdateDialogs(0.0f);  // the closing entry goes
  ASSERT_TRUE(Probe("gui-hash", closed));
  EXPECT_EQ(closed, before);  // equal GUI states hash equally
  Run("gui-open", {"BuildPanel", "modal"});
  EXPECT_EQ(Last("autotest: gui-open"), "autotest: gui-open BuildPanel modal=1 result=1");
  Run("gui-close-all");
  EXPECT_TRUE(Logged("autotest: gui-close-all"));
  EXPECT_TRUE(LinesStarting("autotest: FAILED").empty());
}

TEST_F(GuiChecksTest, ProbesAnswerOnlyTheirNames) {
  double value = -9;
  EXPECT_FALSE(Probe("gui-mode", value));  // no manager
  Open();
  gui().SetContext(0, 7);
  gui().SetContext(12, 4);
  struct Case {
    const char* name;
    bool answered;
    double value;
  };
  // In "gui-context-0x5" the number ends at the "x", so slot 0 answers with 7; it is not read as
  // hexadecimal 5. Slot 12 is the highest that answers: 13 and -1 are refused, as are names
  // without the "gui-" prefix.
  const Case cases[] = {
      {"gui-context-0", true, 7},  {"gui-context-0x5", true, 7}, {"gui-context-12", true, 4},
      {"gui-context-13", false, 0}, {"gui-context--1", false, 0}, {"gui-mode", true, ui::kModeDefault},
      {"gui-mode-requested", true, ui::kModeNone}, {"gui-open-dialogs", true, 0}, {"gui-animating", true, 0},
      {"gui-camera-photos", true, -1}, {"gui-nothing", false, 0}, {"mode", false, 0},
  };
  for (const Case& c : cases) {
    // Reset for each case, so that a value left by the previous probe cannot pass for an answer.
    value = -9;
    EXPECT_EQ(Probe(c.name, value), c.answered) << c.name;
    if (c.answered) {
      EXPECT_EQ(value, c.value) << c.name;
    }
  }
  double first = 0, second = 0;
  ASSERT_TRUE(Probe("gui-hash", first));
  // A changed context value alone, with no dialog opened, must change the hash.
  gui().SetContext(5, 1);
  ASSERT_TRUE(Probe("gui-hash", second));
  EXPECT_NE(first, second);
}

// ---- dump ----

class GuiDumpTest : public GuiChecksTest {
 protected:
  void SetUp() override {
    GuiChecksTest::SetUp();
    // The directory is passed with its trailing slash, so that the dump lands inside it, where
    // File() looks.
    InitGuiDump(code_page::Utf8ToUtf16(dir.path().string() + "/"));
  }
  void TearDown() override {
    InitGuiDump(u"");
    GuiChecksTest::TearDown();
  }
  std::filesystem::path File() const { return dir.path() / "gui-dump.json"; }
  // Reads in binary so that the size equals the byte count in the log. A missing file gives "",
  // which the tests take as "no dump written".
  std::string Text() const {
    std::ifstream in(File(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  testsupport::TempDir dir;
};

TEST_F(GuiDumpTest, WritesTheWholeTreeAsOneLineOfJson) {
  Open();
  Run("gui-open", {"BuildPanel"});
  ui::GuiDialog* panel = Dialog("BuildPanel");
  ASSERT_NE(panel, nullptr);
  panel->name = "Build\xE9Panel";
  panel->children.front()->tooltip = "say \"hi\"\\";
  Run("gui-dump");
  const std::string text = Text();
  ASSERT_FALSE(text.empty()) << LinesStarting("autotest: FAILED")[0];
  // The first newline is also the last byte, so the document is a single terminated line.
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  EXPECT_NE(text.find("\"name\":\"Build\\u00e9Panel\""), std::string::npos);
  EXPECT_NE(text.find("\"tooltip\":\"say \\\"hi\\\"\\\\\""), std::string::npos);
  const nlohmann::json doc = nlohmann::json::parse(text);
  EXPECT_EQ(doc["render"], nlohmann::json::array({800, 600}));
  EXPECT_EQ(doc["open"].size(), 1u);
  // Widgets are identified by their address written as a number, which lets "open", "dialogs" and
  // "widgets" refer to one another.
  EXPECT_EQ(doc["open"][0]["dialog"].get<std::uint64_t>(), reinterpret_cast<std::uintptr_t>(panel));
  // Every widget once, the dialogs (also in the flat list) among them.
  std::set<std::uint64_t> addresses;
  for (const nlohmann::json& widget : doc["widgets"]) {
    // insert() reports false for an address already in the set, that is, for a widget written
    // twice.
    EXPECT_TRUE(addresses.insert(widget["addr"].get<std::uint64_t>()).second);
  }
  for (const nlohmann::json& dialog : doc["dialogs"]) EXPECT_EQ(addresses.count(dialog.get<std::uint64_t>()), 1u);
  const std::string line = Last("autotest: gui-dump ");
  EXPECT_EQ(line, "autotest: gui-dump widgets=" + std::to_string(addresses.size()) +
                      " flat=" + std::to_string(doc["flat"].size()) + " bytes=" + std::to_string(text.size()));
  panel->name = "BuildPanel";
}

TEST_F(GuiDumpTest, DepthLimitAndArguments) {
  Open();
  // A main container over a chain of defines: 64 levels below it are written,
  // 65 fail and leave the file as it was.
  std::vector<std::unique_ptr<ui::GuiDefine>> chain;
  auto* root = new ui::GuiDefine("root");
  gui().SetRoot(root);
  ui::GuiDefine* parent = root;
  for (int depth = 1; depth <= 65; ++depth) {
    chain.push_back(std::make_unique<ui::GuiDefine>("level"));
    // The 65th define is created but not linked yet, and `parent` stays at level 64. The first
    // dump therefore sees exactly 64 levels; linking the last one afterwards makes it 65.
    if (depth == 65) break;
    parent->children = {chain.back().get()};
    parent = chain.back().get();
  }
  Run("gui-dump");
  ASSERT_TRUE(std::filesystem::exists(File())) << LinesStarting("autotest: FAILED")[0];
  const std::string written = Text();
  parent->children = {chain.back().get()};
  Run("gui-dump");
  EXPECT_EQ(Last("autotest: FAILED"), "autotest: FAILED gui-dump tree deeper than 64 levels");
  Run("gui-dump", {"now"});
  EXPECT_EQ(Last("autotest: FAILED"), "autotest: FAILED gui-dump needs a GUI manager and no arguments");
  // Neither the tree that is too deep nor the refused argument may have touched the earlier dump.
  EXPECT_EQ(Text(), written);
  // The links are cut while all the defines are still alive, and the manager lets go of the root
  // before `chain` frees the levels.
  root->children.clear();
  for (auto& define : chain) define->children.clear();
  gui().SetRoot(nullptr);
}

TEST(GuiDumpString, EscapesByteByByte) {
  struct Case {
    const char* text;
    const char* json;
  };
  const Case cases[] = {
      {nullptr, "null"},       {"", "\"\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""}, {"caf\xE9", "\"caf\\u00e9\""},
      {"line\nend\x7F", "\"line\\u000aend\x7F\""},
  };
  for (const Case& c : cases) {
    std::string out;
    WriteJsonString(out, c.text);
    EXPECT_EQ(out, c.json);
  }
  // The terminating zero must lie within 512 bytes: 511 characters fit and give 513 with the
  // quotes, while 512 characters are refused as null instead of being cut short.
  const std::string longest(511, 'x'), too_long(512, 'x');
  std::string out;
  WriteJsonString(out, longest.c_str());
  EXPECT_EQ(out.size(), 513u);
  out.clear();
  WriteJsonString(out, too_long.c_str());
  EXPECT_EQ(out, "null");
  testing::PageEdge edge;
  out.clear();
  // The text runs into unreadable memory before any zero. The result is exactly null, with no
  // opening quote or partial text left in front.
  WriteJsonString(out, edge.PlaceAtEnd("no zero"));
  EXPECT_EQ(out, "null");
}

}  // namespace
}  // namespace vux::test
