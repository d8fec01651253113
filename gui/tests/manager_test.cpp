/*
 * Runs the manager frame by frame with a scripted mouse and a host made of recording callbacks.
 * Opening and closing only mark entries in the dialog ring; the next Update completes them, which
 * is why most tests call Frame between steps. Probes placed inside dialogs show which mouse state
 * reaches them, and the recording mode shows what is left for the game below. The logs are
 * file-level variables, because the host callbacks capture nothing, and are reset for each test.
 */
#include <string>
#include <vector>

#include "gui/leaves.h"
#include "gui/variable_game_env.h"
#include "manager_fixture.h"

namespace vux::gui::testing {
namespace {

// What the host saw.
struct HostLog {
  std::vector<int> modes_made;
  std::vector<std::string> calls;
  std::vector<std::vector<int>> stored;  // x, y, id
  std::vector<void*> reduced;
};
HostLog g_log;
ui::MouseState g_mouse;
std::vector<std::vector<int>> g_mode_mouse;  // x, y, left, right
std::vector<int> g_mode_wheel;
// Whether the host claims to have a stored position; the position itself is in g_position.
bool g_positions = false;
int g_position[2] = {0, 0};

class RecordingMode : public ui::GuiMode {
 public:
  bool OnMouseWheel(int, int, int delta) override {
    g_mode_wheel.push_back(delta);
    return true;
  }
  void OnMouse(int x, int y, int left, int right) override { g_mode_mouse.push_back({x, y, left, right}); }
};

// A child that records the states it is offered and consumes them on request.
class Probe : public ui::GuiLeaf<ui::GuiWidget> {
 public:
  // Its rectangle is empty, so what it records depends on the manager and the dialog passing
  // states on, not on the pointer being over it.
  Probe() : ui::GuiLeaf<ui::GuiWidget>(0, 0, 0, 0) {}
  bool MouseLeft(int, int, int state) override {
    states.push_back(state);
    return consume;
  }
  bool MouseWheel(int, int, int delta) override {
    wheels.push_back(delta);
    return take_wheel;
  }
  std::vector<int> states;
  std::vector<int> wheels;
  bool consume = false;
  bool take_wheel = false;
};

class GuiManagerTest : public ManagerTest {
 protected:
  // The host is installed before the script is loaded and before the first Update, which already
  // asks it for a mode.
  void SetUp() override {
    ManagerTest::SetUp();
    g_log = {};
    g_mouse = {};
    g_mode_mouse.clear();
    g_mode_wheel.clear();
    g_positions = false;
    ui::GuiManagerHost host;
    host.make_mode = [](int id) -> ui::GuiMode* {
      g_log.modes_made.push_back(id);
      return new RecordingMode;
    };
    host.read_mouse = [](ui::MouseState& mouse) { mouse = g_mouse; };
    host.change_resolution = [](int w, int h) {
      g_log.calls.push_back("resolution " + std::to_string(w) + "x" + std::to_string(h));
    };
    host.clear_dialog_positions = [] { g_log.calls.push_back("clear positions"); };
    host.request_gui_reload = [] { g_log.calls.push_back("reload"); };
    host.store_dialog_position = [](int x, int y, int id) { g_log.stored.push_back({x, y, id}); };
    host.find_dialog_position = [](int, int& x, int& y) {
      x = g_position[0];
      y = g_position[1];
      return g_positions;
    };
    host.reduce_selection_to_hover = [](void* provider) { g_log.reduced.push_back(provider); };
    host.world_exists = [] { return true; };
    ui::SetGuiManagerHost(host);
    // After the rectangle and picture come the dialog id and the movable flag. A and C share id 1
    // on purpose, and Info is the one that cannot be moved.
    Load("MainItem {\r\n}\r\n"
         "DialogItem A(0,0,200,200,none,1,1) {\r\n}\r\n"
         "DialogItem B(100,100,300,300,none,2,1) {\r\n}\r\n"
         "DialogItem C(400,0,500,100,none,1,1) {\r\n}\r\n"
         "DialogItem Info(0,300,100,400,none,4,0) {\r\n}\r\n");
  }
  void TearDown() override {
    // The dialogs hold plain pointers to the probes, so the manager has to be destroyed while
    // these still exist.
    gui.reset();  // before the probes its dialogs still list
    probes.clear();
    ManagerTest::TearDown();
  }
  // A probe inside the dialog (or the root for null), owned by the test.
  Probe* ProbeIn(ui::GuiWidget* container) {
    // Each probe has its own allocation, so pointers handed out earlier stay valid when the vector
    // grows.
    probes.push_back(std::make_unique<Probe>());
    container->AddChild(probes.back().get());
    return probes.back().get();
  }
  // The default pointer position is outside every dialog, so a plain Frame() only advances time
  // and pending changes.
  void Frame(int left = 0, int x = -300, int y = -300, int wheel = 0) {
    g_mouse = {x, y, wheel, left, 0};
    gui->Update(0.01f);
  }
  // Lists the ring from bottom to top as name plus state: 0 is just opened, 1 open, 2 closing. A2
  // is therefore dialog A, gone after the next Frame.
  std::vector<std::string> Order() const {
    std::vector<std::string> names;
    for (const auto& entry : gui->Ring()) names.push_back(entry.dialog->name + std::to_string(entry.state));
    return names;
  }
  std::vector<std::unique_ptr<Probe>> probes;
};

// Before any Update the default mode is current with its 94 pixel bar, while none is already
// requested. The first frame makes the switch and drops the bar height to 0, in the renderer too.
TEST_F(GuiManagerTest, TheFirstUpdateBuildsTheNoneMode) {
  EXPECT_EQ(gui->CurrentMode(), ui::kModeDefault);
  EXPECT_EQ(gui->RequestedMode(), ui::kModeNone);
  EXPECT_EQ(gui->BarHeight(), 94);
  Frame();
  EXPECT_EQ(gui->CurrentMode(), ui::kModeNone);
  EXPECT_EQ(g_log.modes_made, std::vector<int>{ui::kModeNone});
  EXPECT_EQ(gui->BarHeight(), 0);
  EXPECT_EQ(renderer.gui_bar_height, 0);
  // The same id again with its object present changes nothing; 3 has none.
  gui->SetMode(ui::kModeNone);
  Frame();
  EXPECT_EQ(g_log.modes_made.size(), 1u);
  // This mode becomes current without the host being asked for an object.
  gui->SetMode(ui::kModeNoObject);
  Frame();
  EXPECT_EQ(gui->CurrentMode(), ui::kModeNoObject);
  EXPECT_EQ(gui->ModeObject(), nullptr);
}

TEST_F(GuiManagerTest, AnotherResolutionSwitchesToDefaultAndAsksForTheReload) {
  Frame();
  gui->RequestResolution(800, 600);
  // 800 x 600 is the current size, so the request has no effect on the host.
  Frame();
  EXPECT_TRUE(g_log.calls.empty());
  gui->RequestResolution(1024, 768);
  Frame();
  EXPECT_EQ(g_log.calls, (std::vector<std::string>{"resolution 1024x768", "clear positions", "reload"}));
  // The default mode is only requested in this frame; it becomes current, with its bar, in the
  // next one.
  EXPECT_EQ(gui->RequestedMode(), ui::kModeDefault);
  Frame();
  EXPECT_EQ(gui->CurrentMode(), ui::kModeDefault);
  EXPECT_EQ(gui->BarHeight(), 94);
}

TEST_F(GuiManagerTest, ContextValuesRedrawTheirDialogs) {
  gui->ShowDialog("A", nullptr, false);
  Frame();
  ui::GuiDialog* a = Dialog("A");
  const auto redrawn = [&](int index, int value) {
    // Cleared first, so a set flag can only come from this SetContext call.
    a->dirty = 0;
    gui->SetContext(index, value);
    return a->dirty != 0;
  };
  // Most indices redraw only on a real change, so writing back the current value leaves the dialog
  // clean.
  EXPECT_FALSE(redrawn(6, gui->Context(6)));
  EXPECT_TRUE(redrawn(0, gui->Context(0)));  // 0 redraws even unchanged
  EXPECT_TRUE(redrawn(5, 3));
  EXPECT_FALSE(redrawn(1, gui->Context(1)));
  EXPECT_TRUE(redrawn(1, 5));
  // Value 7 concerns no dialog's drawing. Index 13 is out of range: the write is dropped and
  // reading it gives 0.
  EXPECT_FALSE(redrawn(7, 9));
  EXPECT_FALSE(redrawn(13, 1));
  EXPECT_EQ(gui->Context(13), 0);
  // A load resets its slots and keeps the others.
  gui->SetContext(3, 8);
  gui->SetContext(2, 4);
  // Loading null still resets: the root and dialogs go, slot 2 returns to 17 and slots 4 and 12 to
  // -1, while slot 3 keeps the 8 set above.
  gui->LoadScript(nullptr);
  EXPECT_EQ(gui->Root(), nullptr);
  EXPECT_EQ(gui->GetDialogCount(), 0);
  EXPECT_EQ(gui->Context(2), 17);
  EXPECT_EQ(gui->Context(12), -1);
  EXPECT_EQ(gui->Context(3), 8);
  EXPECT_EQ(gui->Context(4), -1);
}

// The build and scenery panels' choices (context values 0 and 5) are what
// the variables of those panels show, and the object browser's row count
// (value 6) is the count its heading shows.
TEST_F(GuiManagerTest, ThePanelsChoicesAreTheVariablesSelections) {
  const std::unique_ptr<gui_variable::Env> text = MakeGameTextEnv();
  const std::unique_ptr<gui_variable_image::Env> image = MakeGameImageEnv();
  // Both environments already exist at this point, so they must read the manager's values when
  // asked instead of keeping a copy.
  gui->SetContext(0, 3);
  gui->SetContext(5, 7);
  EXPECT_EQ(text->SelectedBuilding(), 3);
  EXPECT_EQ(text->SelectedScenery(), 7);
  EXPECT_EQ(image->SelectedBuilding(), 3);
  EXPECT_EQ(image->SelectedScenery(), 7);
  gui->SetContext(6, 32);
  EXPECT_EQ(text->BrowserCount(), 32);
}

// A message box and a script's text box show the key they were opened with.
TEST_F(GuiManagerTest, TheBoxesTextsAreTheKeysTheyWereOpenedWith) {
  const std::unique_ptr<gui_variable::Env> text = MakeGameTextEnv();
  // With no box opened yet the key is an empty string, not null.
  EXPECT_STREQ(text->MessageTextKey(), "");
  EXPECT_STREQ(text->ScriptTextKey(), "");
  gui->ShowMessageBox("A", "STAFFB_NOSPACE_CLEANERS", nullptr, true);
  gui->ShowDialogWithText("B", "SCENARIO_WON_TEXT", nullptr, true);
  EXPECT_STREQ(text->MessageTextKey(), "STAFFB_NOSPACE_CLEANERS");
  EXPECT_STREQ(text->ScriptTextKey(), "SCENARIO_WON_TEXT");
}

// Two null providers do not count as the same one: A is replaced on its second opening, while B
// with a real object is left as it is.
TEST_F(GuiManagerTest, ReopeningADialogReplacesItUnlessTheProviderIsTheSame) {
  int object = 0;
  Frame();
  gui->SetMode(ui::kModeDefault);
  Frame();
  ASSERT_TRUE(gui->ShowDialog("A", nullptr, false));
  Frame();
  EXPECT_TRUE(gui->ShowDialog("A", nullptr, false));
  // The old entry is closing and the new one has not been through a frame, so both are in the ring
  // for now.
  EXPECT_EQ(Order(), (std::vector<std::string>{"A2", "A0"}));
  EXPECT_TRUE(g_log.stored.empty());  // a replaced dialog stores no position
  Frame();
  EXPECT_EQ(Order(), (std::vector<std::string>{"A1"}));
  EXPECT_TRUE(gui->ShowDialog("B", &object, false));
  EXPECT_TRUE(gui->ShowDialog("B", &object, false));
  // A and one B; the second call for B returned true without adding an entry.
  EXPECT_EQ(gui->GetDialogCount(), 2);
  // C shares A's dialog id: A gives way.
  EXPECT_TRUE(gui->ShowDialog("C", nullptr, false));
  // C takes over id 1, so A is closed and removed in this frame, and closing it by name below
  // finds nothing.
  Frame();
  EXPECT_EQ(Order(), (std::vector<std::string>{"B1", "C1"}));
  EXPECT_FALSE(gui->ShowDialog("Missing", nullptr, false));
  EXPECT_FALSE(gui->CloseDialogByName("A"));
  // Closing by provider tells the host to reduce the selection for that object and stores B's
  // position with its id: 100, 100, 2.
  EXPECT_TRUE(gui->CloseDialogByProvider(&object));
  EXPECT_EQ(g_log.reduced, std::vector<void*>{&object});
  EXPECT_EQ(g_log.stored, (std::vector<std::vector<int>>{{100, 100, 2}}));
}

TEST_F(GuiManagerTest, CloseDialogByIdOfAnUnknownNumberClosesAll) {
  gui->ShowDialog("A", nullptr, false);
  gui->ShowDialog("B", nullptr, false);
  gui->ShowDialog("Info", nullptr, false);
  Frame();
  EXPECT_TRUE(gui->CloseDialogById(2));  // B, the second DialogItem
  EXPECT_EQ(Order(), (std::vector<std::string>{"A1", "B2", "Info1"}));
  // The result is false because no dialog has this number, yet all open ones are now closing. A
  // caller must not read false as nothing done.
  EXPECT_FALSE(gui->CloseDialogById(9));
  EXPECT_EQ(Order(), (std::vector<std::string>{"A2", "B2", "Info2"}));
  Frame();
  EXPECT_EQ(gui->GetDialogCount(), 0);
}

// CloseFirstDialog acts on the top of the ring only. If that dialog is modal or sliding it does
// nothing, and it does not fall through to the one below.
TEST_F(GuiManagerTest, EscapeSparesAModalOrSlidingTopAndStoresNothing) {
  Frame();
  gui->SetMode(ui::kModeDefault);
  Frame();
  gui->ShowDialog("A", nullptr, false);
  gui->ShowDialog("Info", nullptr, true);
  Frame();
  gui->CloseFirstDialog();
  EXPECT_EQ(Order(), (std::vector<std::string>{"A1", "Info1"}));
  EXPECT_TRUE(gui->IsBlockingDialogOpen());
  // An explicit close works on a modal dialog, and it stores the position that the last check
  // finds.
  gui->CloseDialogByName("Info");
  Frame();
  gui->AnimateDialog("A", ui::kSlideBy, 1.0f, 50);
  gui->CloseFirstDialog();
  EXPECT_EQ(Order(), (std::vector<std::string>{"A1"}));
  // Ends the slide by hand, so the same call can now close the dialog.
  Dialog("A")->animating = 0;
  gui->CloseFirstDialog();
  EXPECT_EQ(Order(), (std::vector<std::string>{"A2"}));
  EXPECT_EQ(g_log.stored, (std::vector<std::vector<int>>{{0, 300, 4}}));  // only Info's CloseDialog
}

// A stored position is used only if the dialog is movable and stays inside the screen.
TEST_F(GuiManagerTest, StoredPositionsMoveMovableDialogsThatStayOnScreen) {
  Frame();
  gui->SetMode(ui::kModeDefault);
  Frame();
  g_positions = true;
  g_position[0] = 50;
  g_position[1] = 60;
  gui->ShowDialog("B", nullptr, false);
  EXPECT_EQ(Dialog("B")->Left(), 50);
  EXPECT_EQ(Dialog("B")->Top(), 60);
  g_position[0] = 600;  // 600 + 200 reaches the screen's right edge
  gui->ShowDialog("B", nullptr, false);
  // 600 + 200 = 800 is refused, as the right edge must stay below the screen's width. B keeps the
  // 50 from its earlier opening.
  EXPECT_EQ(Dialog("B")->Left(), 50);
  gui->ShowDialog("Info", nullptr, false);  // not movable
  EXPECT_EQ(Dialog("Info")->Left(), 0);
}

// The text enters at the right bound and moves left. Three repeats mean two returns to x 300 and a
// last pass that halts at the left bound, 100, with the counter at 1.
TEST_F(GuiManagerTest, AMessageScrollsItsRepeatsAndStopsAtTheLeft) {
  gui->SetTickerBounds(100, 500, 300, 520);
  gui->ShowMessage(u"News", 3);
  const ui::GuiText* text = gui->MessageText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Left(), 299);
  EXPECT_FALSE(gui->CanShowMessage());
  int wraps = 0, frames = 0;
  int repeats = gui->MessageRepeats();
  // A new message is allowed once the last pass has stopped. The frame limit keeps a ticker that
  // never stops from hanging the test.
  while (!gui->CanShowMessage() && frames < 10000) {
    gui->UpdateTickerAnimation(0.1f);  // 8 pixels a frame
    if (gui->MessageRepeats() != repeats) {
      ++wraps;
      repeats = gui->MessageRepeats();
      EXPECT_EQ(gui->MessageText()->Left(), 300);
    }
    ++frames;
  }
  EXPECT_EQ(wraps, 2);
  EXPECT_EQ(gui->MessageRepeats(), 1);
  EXPECT_EQ(gui->MessageText()->Left(), 100);
  const int stopped = gui->MessageText()->Left();
  // A stopped message stays in place under further updates until DropMessage removes it.
  gui->UpdateTickerAnimation(0.1f);
  EXPECT_EQ(gui->MessageText()->Left(), stopped);
  gui->DropMessage();
  EXPECT_EQ(gui->MessageText(), nullptr);
}

TEST_F(GuiManagerTest, AClickRaisesALowerDialogUnlessOneIsModal) {
  gui->ShowDialog("A", nullptr, false);
  gui->ShowDialog("B", nullptr, false);
  Frame();
  Probe* in_a = ProbeIn(Dialog("A"));
  in_a->consume = true;
  g_mode_mouse.clear();
  // (10, 10) is inside A but not B. A's probe consumes the press, so A moves to the end of the
  // ring, which is the top.
  Frame(1, 10, 10);
  EXPECT_EQ(Order(), (std::vector<std::string>{"B1", "A1"}));
  EXPECT_TRUE(g_mode_mouse.empty());  // handled by the dialog
  gui->ShowDialog("Info", nullptr, true);
  Frame();
  in_a->consume = false;
  Probe* in_b = ProbeIn(Dialog("B"));
  in_b->consume = true;
  Frame(1, 250, 250);  // B takes the click but the ring holds a modal dialog
  // B's probe would consume anything, but with a modal dialog on top it is offered only state 3,
  // and consuming that does not raise it.
  EXPECT_EQ(in_b->states.back(), 3);
  EXPECT_EQ(Order(), (std::vector<std::string>{"B1", "A1", "Info1"}));
}

TEST_F(GuiManagerTest, BelowAModalDialogEverythingGetsState3) {
  gui->ShowDialog("A", nullptr, false);
  gui->ShowDialog("Info", nullptr, true);
  Frame();
  Probe* info = ProbeIn(Dialog("Info"));
  Probe* lower = ProbeIn(Dialog("A"));
  Probe* bar = ProbeIn(gui->Root());
  // The point is outside every open dialog, so the modal one is seen to block the rest wherever
  // the pointer is.
  Frame(1, 700, 10);
  EXPECT_EQ(info->states.back(), 1);
  EXPECT_EQ(lower->states.back(), 3);
  EXPECT_EQ(bar->states.back(), 3);
  ASSERT_FALSE(g_mode_mouse.empty());
  // The mode still gets the position, but both buttons are replaced by 3.
  EXPECT_EQ(g_mode_mouse.back(), (std::vector<int>{700, 10, 3, 3}));
}

TEST_F(GuiManagerTest, TheWheelReachesOnlyTheTopmostDialogElseTheMode) {
  gui->ShowDialog("A", nullptr, false);
  gui->ShowDialog("B", nullptr, false);
  Frame();
  Probe* lower = ProbeIn(Dialog("A"));
  Probe* top = ProbeIn(Dialog("B"));
  // The pointer is over A, yet only B, the top of the ring, is offered the wheel. B declines, so
  // it goes straight to the mode and never to A.
  Frame(0, 10, 10, 120);
  EXPECT_EQ(top->wheels, std::vector<int>{120});
  EXPECT_TRUE(lower->wheels.empty());
  EXPECT_EQ(g_mode_wheel, std::vector<int>{120});
  top->take_wheel = true;
  Frame(0, 10, 10, -120);
  // Still one entry: once the top dialog takes the wheel, the mode does not see it.
  EXPECT_EQ(g_mode_wheel.size(), 1u);
  EXPECT_TRUE(lower->wheels.empty());
}

}  // namespace
}  // namespace vux::gui::testing
