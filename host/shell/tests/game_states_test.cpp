/*
 * Runs the intro, menu, exit, reset, load and credits states against FakeEnv, a recording
 * environment that each of them takes as its template argument. A test sets the inputs (step,
 * click, rand_value, rows), calls Enter, Update and Exit by hand in the order a game would, and
 * then compares what the state asked for in requested, dialogs, log and made. Nothing here acts on
 * a requested state, so a test decides itself when a state is left. Time is simulated: a frame
 * lasts whatever step says.
 */
#include "host/game_states.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace vux::game;

// Records what the states ask of the game.
struct FakeEnv {
  using Text = int;
  // The arguments of one credit text, kept in creation order so that the layout test can index
  // them. The four sides are absolute edges, not a width and a height.
  struct Made {
    int row, left, top, right, bottom;
  };

  void CountCall() { ++calls; }
  // Only notes the index: the state stays current, and a further Update could append a second
  // request, which the whole-vector comparisons would show.
  void SetNextState(int index) { requested.push_back(index); }
  void ChangeResolution(int width, int height) { Note("resolution " + std::to_string(width) + "x" + std::to_string(height)); }
  // A null file is logged as "none", because building a std::string from a null pointer is
  // undefined.
  void LoadGuiScript(const char* file) { Note(std::string("script ") + (file ? file : "none")); }
  const char* GuiScriptFile(const char* layout) { return layout; }
  void SetGuiModeNone() { Note("mode none"); }
  void OpenDialog(const char* name) { dialogs.push_back(name); }
  void CloseAllDialogs() { Note("close all"); }
  bool ReturnToMainMenu() { return return_flag; }
  void RequestReturnToMainMenu() { return_flag = true; }
  void CancelReturnToMainMenu() { return_flag = false; }
  void LoadScenarioProgress() { Note("progress"); }
  float FrameStep() { return step; }
  bool LeftClick() { return click; }
  int Rand() { return rand_value; }
  int PlayLoop(const char* sample) { Note(std::string("loop ") + sample); return 3; }
  void SetChannelVolume(int channel, float volume) { Note("volume " + std::to_string(channel) + " " + std::to_string(volume)); }
  void StopAllChannels() { Note("stop all"); }
  void PlayMusic(const char* track) { Note(std::string("music ") + track); }
  void CloseMusic() { Note("close music"); }
  int CreditRowCount() { return rows; }
  // The row number doubles as the text's handle, so the drawn list can be compared with row
  // numbers directly. made only grows, while live_texts falls again as texts are destroyed.
  Text MakeCreditText(int row, int left, int top, int right, int bottom) {
    made.push_back({row, left, top, right, bottom});
    ++live_texts;
    return row;
  }
  void DestroyText(Text) { --live_texts; }
  void DrawTexts(const std::vector<Text>& texts) { drawn = texts; }

  void Note(std::string what) { log.push_back(std::move(what)); }

  int calls = 0;
  std::vector<int> requested;
  std::vector<std::string> dialogs;
  std::vector<std::string> log;
  bool return_flag = false;
  float step = 0;
  bool click = false;
  int rand_value = 0;
  int rows = 0;
  std::vector<Made> made;
  // Texts made minus texts destroyed: a leak leaves it above zero, a double destroy below.
  int live_texts = 0;
  std::vector<Text> drawn;
};

TEST(GameStates, NamesAndScripts) {
  FakeEnv env;
  IntroState<FakeEnv> intro(&env);
  MainMenuState<FakeEnv> menu(&env);
  ExitGameState<FakeEnv> exit_state(&env);
  ResetGameState<FakeEnv> reset(&env);
  LoadGameState<FakeEnv> load(&env);
  GameWonState<FakeEnv> won(&env);
  const struct {
    GameState* state;
    const char* name;
    const char* script;
  } cases[] = {{&intro, "Intro", "intro"},     {&menu, "MainMenu", "main_menu"}, {&exit_state, "ExitGame", nullptr},
               {&reset, "ResetGame", "reset_menu"}, {&load, "LoadGame", nullptr},  {&won, "GameWon", "game_won"}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.state->name, c.name);
    const char* script = c.state->GetGuiScript();
    // Both sides turn null into "none" so that a missing script compares as text and a failure
    // prints readably.
    EXPECT_EQ(script == nullptr ? std::string("none") : std::string(script),
              c.script == nullptr ? std::string("none") : std::string(c.script));
    EXPECT_FALSE(c.state->active);
  }
  // Up to here the states were only constructed and asked for their scripts, so the counted calls
  // come from that alone.
  EXPECT_GT(env.calls, 0);
}

TEST(GameStates, IntroAdvancesOnTimeOrOnAClick) {
  FakeEnv env;
  IntroState<FakeEnv> intro(&env);
  intro.Enter();
  EXPECT_TRUE(intro.active);
  EXPECT_EQ(env.dialogs, std::vector<std::string>{"HalvornLogo"});
  // The intro keeps the resolution.
  EXPECT_EQ(std::count(env.log.begin(), env.log.end(), "resolution 800x600"), 0);
  env.step = 3.0f;  // clamped to 0.1 per frame
  // 40 frames at the clamped 0.1 make about 4 seconds, still short of 5. Without the clamp the
  // second frame would already stand at 6 and change the stage.
  for (int i = 0; i < 40; ++i) intro.Update();
  EXPECT_EQ(intro.stage, 0);
  env.step = 0.016f;
  env.click = true;
  intro.Update();  // the click sets exactly 5, which must be exceeded
  EXPECT_EQ(intro.stage, 0);
  env.click = false;
  // Adds 0.016 to the 5 left by the click, which passes the limit and opens the second screen.
  intro.Update();
  EXPECT_EQ(intro.stage, 1);
  EXPECT_EQ(env.dialogs.back(), "FrontScreen");
  // The second screen takes the same two frames, a click and then a little time, before the main
  // menu is requested.
  env.click = true;
  intro.Update();
  env.click = false;
  intro.Update();
  EXPECT_EQ(env.requested, std::vector<int>{kMainMenu});
}

TEST(GameStates, LoadingStepLeavesInTheFirstFramePastATenth) {
  // The steps are added up and the sum must exceed 0.1: 0.05 + 0.05 only reaches it, so the third
  // frame leaves. The single 7.0 step leaves at once, which it could not do if it were clamped to
  // 0.1 as in the intro.
  const struct {
    std::vector<float> steps;
    std::size_t leaves_after;
  } cases[] = {{{0.05f, 0.05f, 0.0001f}, 3}, {{7.0f}, 1}, {{0.1f, 0.0f, 1e-6f}, 3}};
  for (const auto& c : cases) {
    FakeEnv env;
    LoadGameState<FakeEnv> load(&env);
    load.Enter();
    std::size_t frames = 0;
    for (const float step : c.steps) {
      env.step = step;
      load.Update();
      ++frames;
      // Stopping at the first request makes frames the number of updates needed, the leaving one
      // included.
      if (!env.requested.empty()) break;
    }
    ASSERT_EQ(env.requested, std::vector<int>{kInWorld});
    EXPECT_EQ(frames, c.leaves_after);
  }
}

TEST(GameStates, MainMenuOpensScenarioScreenAfterTheFirstVisit) {
  FakeEnv env;
  MainMenuState<FakeEnv> menu(&env);
  menu.Enter();
  menu.Exit();
  menu.Enter();
  menu.Exit();
  env.return_flag = true;  // set by the credits
  menu.Enter();
  EXPECT_EQ(env.dialogs, (std::vector<std::string>{"MainMenu", "ScenarioScreen", "MainMenu"}));
  // Entering the menu uses the flag up, so it affects one visit only.
  EXPECT_FALSE(env.return_flag);
  // Three visits load the scenario progress once.
  EXPECT_EQ(std::count(env.log.begin(), env.log.end(), "progress"), 1);
}

TEST(GameStates, ExitScreenAndResetRequests) {
  FakeEnv env;
  ExitGameState<FakeEnv> exit_state(&env);
  exit_state.Enter();
  env.click = true;
  exit_state.Update();
  env.click = false;
  env.step = 0.001f;
  exit_state.Update();
  ResetGameState<FakeEnv> reset(&env);
  env.rand_value = 7;
  reset.Update();
  // In C++ the remainder of a negative int can be negative, so a negative draw checks that the
  // screen number stays valid.
  env.rand_value = -4;  // whatever int the generator gives
  reset.Update();
  EXPECT_EQ(env.requested, (std::vector<int>{kIntro, kLoad, kLoad}));
  EXPECT_EQ(env.dialogs, (std::vector<std::string>{"ExitGame", "LoadingScreen1", "LoadingScreen2"}));
}

TEST(GameStates, CreditsWithoutRowsEndOnlyByAClick) {
  FakeEnv env;
  GameWonState<FakeEnv> won(&env);
  won.Enter();
  EXPECT_EQ(env.dialogs.back(), "GameWon0");
  env.step = 1.0f;
  // Even at a tenth of a second per frame this would be 100 seconds, five times the 20 a page is
  // shown.
  for (int i = 0; i < 1000; ++i) won.Update();
  EXPECT_TRUE(env.requested.empty());
  env.click = true;
  won.Update();
  EXPECT_EQ(env.requested, std::vector<int>{kMainMenu});
  // With this flag set, the menu's next Enter opens MainMenu instead of ScenarioScreen.
  EXPECT_TRUE(env.return_flag);
}

TEST(GameStates, CreditsPageLayout) {
  // A page holds 36 rows, and no rows at all still count as one page.
  EXPECT_EQ(vux::game_states::CreditPages(0), 1);
  EXPECT_EQ(vux::game_states::CreditPages(36), 1);
  EXPECT_EQ(vux::game_states::CreditPages(37), 2);
  FakeEnv env;
  env.rows = 37;
  {
    GameWonState<FakeEnv> won(&env);
    won.Enter();
    ASSERT_EQ(env.made.size(), 36u);
    EXPECT_EQ(env.made[13].left, 40 + 248);
    EXPECT_EQ(env.made[13].top, 160 + 30);
    EXPECT_EQ(env.made[35].right, 264 + 2 * 248);
    EXPECT_EQ(env.made[35].bottom, 190 + 11 * 30);
    env.step = 0.1f;
    for (int i = 0; i < 201; ++i) won.Update();  // just past 20 s
    // made keeps the first page's entries too, so index 36 is the only text of page two, placed at
    // the top left again.
    ASSERT_EQ(env.made.size(), 37u);
    EXPECT_EQ(env.made[36].row, 36);
    EXPECT_EQ(env.made[36].left, 40);
    EXPECT_EQ(env.made[36].top, 160);
    EXPECT_EQ(won.texts.size(), 1u);
    EXPECT_EQ(env.dialogs.back(), "GameWon1");
    for (int i = 0; i < 1000; ++i) won.Update();  // the last page waits for a click
    EXPECT_TRUE(env.requested.empty());
    won.PostRender();
    EXPECT_EQ(env.drawn, std::vector<int>{36});
  }
  // Read after the inner scope has ended, because the state's destructor must have run while env
  // is still alive.
  EXPECT_EQ(env.live_texts, 0);  // the destructor frees the page
  EXPECT_EQ(env.log.back(), "close music");  // still active: the music is closed
}

}  // namespace
