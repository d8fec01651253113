/*
 * Checks the game API on a game created from a fixture pack in a temporary folder: its creation
 * and release, state switches, script variables, scenario progress, full-screen pictures and
 * clock. Each fixture test gets a new game whose services record their calls as text, and the
 * tests search that record or swap states for counting ones to see what a frame did. The context,
 * the services, the fatal error trap and the current folder are shared by the whole process, so
 * they are set before creation and put back after destruction. The last test installs the live
 * services instead and watches the frames they present.
 */
#include "host/game_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "audio/sound.h"
#include "audio/sound_bank.h"
#include "base/call_counter.h"
#include "content_testsupport/fixture_pack.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/game_hooks.h"
#include "host/game.h"
#include "gui/manager.h"
#include "gui/services.h"
#include "host/game_services.h"
#include "platform/input.h"
#include "render/cursor.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/text_table.h"
#include "render/ui_images.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace vux::game;
namespace api = vux::game::game_api;

// Lets a test decide whether a load is pending; everything else, the call record included, comes
// from GameServices.
class ScriptedServices : public GameServices {
 public:
  bool LoadPending(Game*) override { return pending; }
  bool pending = false;
};

// A state that counts its operations.
class CountingState : public GameState {
 public:
  explicit CountingState(const char* name) : GameState(name) {}
  void Update() override { ++updates; }
  // Replaces the base class's Enter, so it has to mark the state active itself.
  void Enter() override { ++enters; active = true; }
  int updates = 0;
  int enters = 0;
};

// Turns a fatal error into an exception, which a test can expect and which leaves the call that
// failed.
void Trap(const char* message) { throw std::runtime_error(message); }

// Reads a variable as the scripts would. The buffer holds 11 characters and the terminator, so
// only short values fit. It starts as "x", so a variable that writes nothing reads as "x" and
// cannot pass for an empty value.
std::string Read(const char* name) {
  char16_t text[12] = {u'x', 0};
  api::GetVariable(name, text);
  return std::string(text, text + std::char_traits<char16_t>::length(text));
}

class GameApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    // The game makes its folders and progress file relative to the current folder, so this keeps
    // them inside the temporary one.
    fs::current_path(dir_.path());
    // A pack named in the caller's environment must not reach the test.
    unsetenv("VUX_PACK");
    const vux::testsupport::FixturePack pack(dir_.path());
    vux::testsupport::WriteStandardPack(pack);
    vux::testsupport::WriteGameCreationAssets(pack);
    vux::ui::ConfigureSpriteBank(pack / "sprites");
    vux::audio::ConfigureSamples(dir_.path().u16string());
    // The services and the trap go in before Create, because creation already calls services: the
    // logo dialog is in the record once it returns.
    SetServices(&services_);
    SetFatalErrorTrap(Trap);
    vux::test::ResetCallCounters();
    game_ = api::Create(nullptr, nullptr);
    ASSERT_NE(game_, nullptr);
  }
  void TearDown() override {
    // Destroy comes first, while the services are installed and the temporary folder is still
    // current, because it writes progress.json there. The old folder is restored before dir_ goes
    // away.
    api::Destroy();
    ClearGameHookSlots();
    SetFatalErrorTrap(nullptr);
    SetServices(nullptr);
    fs::current_path(previous_);
  }
  GameState* State(int index) { return game_->states.states[static_cast<std::size_t>(index)]; }
  // Puts a counting state of the same name into the table and deletes the old one. Pointers to the
  // old state dangle afterwards, so do not replace the one that current_state or next_state points
  // to; after creation that is the intro.
  CountingState* PutCounting(int index) {
    auto* state = new CountingState(State(index)->name.c_str());
    delete State(index);
    game_->states.states[static_cast<std::size_t>(index)] = state;
    return state;
  }
  // Compares whole entries, arguments included: "RunCommandTick switched" is found,
  // "RunCommandTick" alone would not match it.
  bool Noted(const std::string& call) const {
    return std::find(services_.calls.begin(), services_.calls.end(), call) != services_.calls.end();
  }

  vux::testsupport::TempDir dir_;
  fs::path previous_;
  ScriptedServices services_;
  Game* game_ = nullptr;
};

TEST_F(GameApiTest, CreationPassesItsSelfChecks) {
  EXPECT_EQ(GetContext().game, game_);
  EXPECT_TRUE(GetContext().created);
  EXPECT_EQ(game_->current_state, State(kIntro));
  EXPECT_TRUE(State(kIntro)->active);
  ASSERT_FALSE(game_->scenario_keys.empty());
  // rfind from position 0 tests for a prefix: it gives 0 only when the key starts with these
  // letters.
  EXPECT_EQ(game_->scenario_keys.front().rfind(u"SandScenario", 0), 0u);
  EXPECT_TRUE(Noted("GuiOpenDialog HalvornLogo"));
  EXPECT_TRUE(fs::is_directory("photos"));
  EXPECT_TRUE(fs::is_directory("savegames"));
  // Every record of the construction passed.
  EXPECT_EQ(api::ConstructionRecords().calls, 25u);
  EXPECT_EQ(api::ConstructionRecords().failures, 0u);
  // The engine objects are the context's current ones.
  Context& context = GetContext();
  EXPECT_EQ(context.renderer, game_->renderer.get());
  EXPECT_EQ(context.input, game_->input.get());
  EXPECT_EQ(context.cursor, game_->cursor.get());
  EXPECT_EQ(context.sprite_bank, game_->sprite_bank.get());
  EXPECT_EQ(context.sound, game_->sound.get());
  EXPECT_EQ(context.loop_sounds, game_->loop_sounds.get());
  EXPECT_EQ(vux::ui::text_table::Current(), game_->text_table.get());
  EXPECT_EQ(std::u16string(vux::ui::text_table::Lookup("GREETING")), u"Hello");
  ASSERT_NE(game_->cursor.get()->sheet, nullptr);
  EXPECT_EQ(game_->cursor.get()->sheet->width, 256);
  // Headless: no sound device is opened.
  EXPECT_FALSE(game_->sound.get()->enabled);
}

TEST_F(GameApiTest, DestroyReleasesEveryEngineObject) {
  api::Destroy();
  // The game is gone after Destroy, so the fixture's pointer is dropped until a new one is
  // created.
  game_ = nullptr;
  const Context& context = GetContext();
  EXPECT_EQ(context.game, nullptr);
  EXPECT_EQ(context.renderer, nullptr);
  EXPECT_EQ(context.input, nullptr);
  EXPECT_EQ(context.cursor, nullptr);
  EXPECT_EQ(context.sprite_bank, nullptr);
  EXPECT_EQ(context.sound, nullptr);
  EXPECT_EQ(context.loop_sounds, nullptr);
  EXPECT_EQ(vux::ui::text_table::Current(), nullptr);
  EXPECT_EQ(vux::gui::CurrentManager(), nullptr);
  // A second game in the same process is created afresh.
  game_ = api::Create(nullptr, nullptr);
  ASSERT_NE(game_, nullptr);
  EXPECT_EQ(GetContext().renderer, game_->renderer.get());
  EXPECT_EQ(vux::gui::CurrentManager(), game_->gui_manager.get());
}

TEST_F(GameApiTest, FullscreenPictureDrawsItsTopLeftScreenful) {
  // 801 x 601: the column and row past the screen are not drawn.
  std::vector<std::uint8_t> pixels(801 * 601, 1);
  pixels[0] = 2;
  // The last pixel of the last row, index 481400, lies at column 800 and row 600, just outside an
  // 800 x 600 screen.
  pixels[600 * 801 + 800] = 3;
  std::vector<std::uint8_t> palette(256 * 3, 0);
  // The palette holds three bytes a colour, so entry 1 starts at byte 3, entry 2 has its green at
  // byte 7 and entry 3 its blue at byte 11.
  palette[3] = 0xF8;   // 1: red
  palette[7] = 0xF8;   // 2: green
  palette[11] = 0xF8;  // 3: blue
  const vux::testsupport::FixturePack pack(dir_.path());
  pack.Write("images/screens/splash.png", vux::testsupport::EncodePng(801, 601, 3, 8, pixels, palette));
  vux::ui::Renderer& r = *game_->renderer.get();
  // The scene starts as zeros and none of the picture's colours is zero, so the count at the end
  // finds each pixel that was not drawn.
  std::fill(r.scene.begin(), r.scene.end(), 0u);
  // The script's name with backslashes and .tga is served by the pack's PNG written above.
  api::DrawFullscreenTga("Data\\Screens\\splash.tga");
  const auto colour = [&r](int x, int y) { return r.scene[static_cast<std::size_t>(y * r.width + x)] & 0xFFFFu; };
  // The renderer may use either 16-bit layout, so the expected values follow the one it chose.
  const bool is555 = r.is555 == 1;
  EXPECT_EQ(colour(0, 0), is555 ? 0x03E0u : 0x07E0u);
  EXPECT_EQ(colour(1, 0), is555 ? 0x7C00u : 0xF800u);
  EXPECT_EQ(colour(799, 599), is555 ? 0x7C00u : 0xF800u);
  EXPECT_EQ(std::count_if(r.scene.begin(), r.scene.end(), [](std::uint32_t v) { return (v & 0xFFFFu) == 0; }), 0);
}

TEST_F(GameApiTest, DestroyWritesTheProgress) {
  api::Destroy();
  EXPECT_EQ(GetContext().game, nullptr);
  const std::string text = vux::testsupport::ReadFile(dir_ / "progress.json");
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(text.find("\"version\": 1"), std::string::npos);
  // With the file removed, the next game starts as the first one did and must write the same text.
  fs::remove(dir_ / "progress.json");
  game_ = api::Create(nullptr, nullptr);
  api::Destroy();
  EXPECT_EQ(vux::testsupport::ReadFile(dir_ / "progress.json"), text);
  // No temporary file of the atomic write stays behind.
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
  }
  // Leaves a live game for TearDown to destroy.
  game_ = api::Create(nullptr, nullptr);
}

TEST_F(GameApiTest, OutOfRangeStateRequestsDoNothing) {
  // A refused request leaves next_state at the intro, where creation put it. The kExit request
  // afterwards shows that a valid index still gets through.
  for (const int index : {7, -1, 1000}) {
    api::SetNextState(index);
    EXPECT_EQ(game_->next_state, State(kIntro)) << index;
  }
  api::SetNextState(kExit);
  EXPECT_EQ(game_->next_state, State(kExit));
}

TEST_F(GameApiTest, SwitchFromTheWorldToLoadingHidesTheGuiUntilTheNextSwitch) {
  CountingState* world = PutCounting(kInWorld);
  CountingState* load = PutCounting(kLoad);
  CountingState* menu = PutCounting(kMainMenu);
  // Set directly, so the switch starts from the world without entering it.
  game_->current_state = world;
  api::SetNextState(kLoad);
  // Cleared so that the checks below see only the calls of the next frame.
  services_.calls.clear();
  api::Update(game_);
  EXPECT_EQ(game_->current_state, load);
  EXPECT_EQ(load->enters, 1);
  EXPECT_EQ(load->updates, 1);  // the new state updates in the same frame
  EXPECT_TRUE(api::GuiSuppressed());
  EXPECT_FALSE(Noted("GuiUpdate"));
  EXPECT_TRUE(Noted("RunCommandTick switched"));
  EXPECT_LT(game_->clock.delta, 0.05f);  // the switch ticked the clock
  api::Render(game_);
  EXPECT_FALSE(Noted("GuiDrawSurfaces"));
  EXPECT_FALSE(Noted("GuiCompose"));
  // A frame without a switch does not bring the GUI back; only the switch to the menu below does.
  api::Update(game_);
  EXPECT_TRUE(api::GuiSuppressed());
  api::SetNextState(kMainMenu);
  services_.calls.clear();
  api::Update(game_);
  EXPECT_EQ(game_->current_state, menu);
  EXPECT_FALSE(api::GuiSuppressed());
  EXPECT_TRUE(Noted("GuiUpdate"));
}

TEST_F(GameApiTest, PendingLoadIntoTheMenuSkipsItsUpdate) {
  CountingState* menu = PutCounting(kMainMenu);
  api::SetNextState(kMainMenu);
  // With a load pending, the frame still makes the menu current but leaves out its Update; the
  // following frame runs it.
  services_.pending = true;
  services_.calls.clear();
  api::Update(game_);
  EXPECT_EQ(game_->current_state, menu);
  EXPECT_TRUE(Noted("LoadPendingSave"));
  EXPECT_EQ(menu->updates, 0);
  services_.pending = false;
  api::Update(game_);
  EXPECT_EQ(menu->updates, 1);
}

TEST_F(GameApiTest, RenderHookIsWrappedOnce) {
  GameFrameFn previous = nullptr;
  // The same function is offered twice. The first call hands back the render function it wrapped,
  // the second is refused and leaves its pointer null.
  auto hook = [](Game*) {};
  EXPECT_TRUE(WrapGameRender(hook, &previous));
  EXPECT_NE(previous, nullptr);
  GameFrameFn second = nullptr;
  EXPECT_FALSE(WrapGameRender(hook, &second));
  EXPECT_EQ(second, nullptr);
}

TEST_F(GameApiTest, ScenarioSelectionOutsideTheTableReadsZeroAndWritesNothing) {
  const auto before = game_->progress;
  // The selection itself is stored without a range check and reads back as 40; the range matters
  // when a status is read or a scenario completed.
  const int selected = 40;
  api::SetVariable("GAME_SCENARIO_SELECT", &selected);
  EXPECT_EQ(Read("GAME_SCENARIO_SELECT"), "40");
  // The suffixes cover a number past the table, a negative one and one too large for a 64-bit
  // integer.
  for (const char* name : {"GAME_SCENARIO_SELECT_STATUS_40", "GAME_SCENARIO_SELECT_STATUS_-3",
                           "GAME_SCENARIO_SELECT_STATUS_99999999999999999999"}) {
    EXPECT_EQ(Read(name), "0") << name;
  }
  // Scenario 40 is still selected here, so completing it must leave the progress untouched.
  api::CompleteCurrentScenario();
  EXPECT_EQ(game_->progress, before);
  EXPECT_EQ(Read("GAME_SCENARIO_SELECT_STATUS_0"), "1");
  EXPECT_FALSE(api::IsScenarioCompleted(40));
}

TEST_F(GameApiTest, VariablesReadAndWrite) {
  EXPECT_EQ(Read("GAME_GAME_SPEED"), "0");
  EXPECT_EQ(Read("GAME_GAME_SPEED_STATUS_anything"), "1");
  EXPECT_EQ(Read("PLAYLIST_MODE"), "1");
  // SetVariable takes the address of the value, hence the named constants.
  const int off = 0;
  api::SetVariable("GAME_NUDGE", &off);
  EXPECT_EQ(Read("GAME_NUDGE"), "0");
  api::SetVariable("PLAYLIST_MODE", &off);
  EXPECT_TRUE(Noted("MusicCommand 9"));
  const int two = 2;
  api::SetVariable("GAME_GAME_SPEED", &two);
  EXPECT_TRUE(Noted("SubmitGameSpeed 2"));
  // Names are case-sensitive: GAME_NUDGE was accepted above, while this spelling is a fatal error.
  EXPECT_THROW(Read("GAME_nudge"), std::runtime_error);
  try {
    Read("NO_SUCH");
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "A script read unrecognized game variable \"NO_SUCH\"");
  }
  EXPECT_THROW(api::SetVariable("NO_SUCH", &two), std::runtime_error);
}

TEST(GameClock, TickWrapsAndMeasures) {
  GameClock clock;
  // Time is the tick less the start: 0 - (-500) is 500 ms, or 0.5 s. The tick at 750 then gives
  // 1.25 s, a step of 0.75 s.
  clock.start_ms = -500;  // the tick counter wrapped since the start
  TickGameClock(&clock, 0);
  EXPECT_FLOAT_EQ(clock.seconds, 0.5f);
  TickGameClock(&clock, 750);
  EXPECT_FLOAT_EQ(clock.delta, 0.75f);
  EXPECT_EQ(clock.frames_per_second, 2);
  TickGameClock(&clock, -1000);  // backwards: a negative time
  EXPECT_LT(clock.seconds, 0.0f);
  EXPECT_EQ(GameTimeWholeHour(13.99f), 13u);
  // Negative times give hour 0 instead of wrapping in the unsigned result.
  EXPECT_EQ(GameTimeWholeHour(-1.0f), 0u);
  EXPECT_EQ(GameTimeQuarterMinutes(10.5f), 30);
  // Minutes are cut down to the quarter: 0.2499 of an hour is 14.99 minutes, so still 0.
  EXPECT_EQ(GameTimeQuarterMinutes(10.2499f), 0);
  EXPECT_EQ(GameTimeQuarterMinutes(10.75f), 45);
}

}  // namespace

namespace {

// The observer is a plain function without an object of its own, so it leaves its findings in
// globals, which the test resets first.
vux::ui::Renderer* g_presented = nullptr;
int g_present_count = 0;
void ObservePresent(vux::ui::Renderer* renderer) {
  g_presented = renderer;
  ++g_present_count;
}

// The program's own services act on what creation made: a frame runs the
// input, the states and the presentation of the game's renderer, and the
// observer sees each presented frame once.
TEST_F(GameApiTest, LiveServicesRunFramesOnTheCreatedObjects) {
  services_.calls.clear();
  // Swapped in after creation, so the recorder, just cleared, must stay empty through the frames.
  SetServices(&LiveServices());
  g_presented = nullptr;
  g_present_count = 0;
  SetGameRenderPresentObserver(ObservePresent);
  for (int frame = 0; frame < 3; ++frame) {
    api::Update(game_);
    api::Render(game_);
  }
  SetGameRenderPresentObserver(nullptr);
  EXPECT_EQ(g_present_count, 3);
  EXPECT_EQ(g_presented, game_->renderer.get());
  EXPECT_TRUE(services_.calls.empty());  // nothing reached the installed stand-in
  // Headless input never clicks; sound is off, so a loop gets no channel.
  EXPECT_FALSE(LiveServices().LeftClick());
  EXPECT_FALSE(LiveServices().MenuChordPressed());
  // A negative channel means that the loop was not started.
  EXPECT_LT(LiveServices().PlayLoop("waves_loop"), 0);
  // Resizing reaches the renderer and the input; the same size touches nothing.
  LiveServices().ChangeRendererResolution(1024, 768);
  EXPECT_EQ(game_->renderer.get()->width, 1024);
  EXPECT_EQ(game_->input.get()->width, 1024);
  LiveServices().ChangeRendererResolution(1024, 768);
  EXPECT_EQ(game_->renderer.get()->height, 768);
  // The live services keep no record, however long the game runs.
  EXPECT_TRUE(LiveServices().calls.empty());
}

}  // namespace
