#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/determinism.h"
#include "automation/flow.h"
#include "automation/game_links.h"
#include "automation/harness.h"
#include "game/context.h"
#include "harness_fixture.h"
#include "render/renderer.h"
#include "testsupport/temp_dir.h"
#include "world/world.h"

namespace vux::test {
namespace {

// A stand-in game: any non-null pointer, in the state the test sets.
int g_state = 0;
int g_next_state = 0;
int g_updates = 0;
// SetUp does not reset this or g_sandbox, so a test must run a boot command before it reads them.
int g_scenario_index = -1;
bool g_sandbox = true;
// The address of an int serves as the game pointer. It may be compared with null or passed on, but
// never dereferenced as a Game.
game::Game* FakeGame() { return reinterpret_cast<game::Game*>(&g_state); }
int CurrentState() { return g_state; }
int NextState() { return g_next_state; }
void CountUpdate(game::Game*) { ++g_updates; }
void SetNext(int state) { g_next_state = state; }
void SetIndex(int index) { g_scenario_index = index; }
void SetSandbox(bool sandbox) { g_sandbox = sandbox; }

class DispatcherTest : public HarnessTest {
 protected:
  void SetUp() override {
    HarnessTest::SetUp();
    g_state = g_next_state = 1;
    g_updates = 0;
    GameLinks links;
    links.game = FakeGame;
    links.current_state = CurrentState;
    links.next_state = NextState;
    links.set_next_state = SetNext;
    links.set_scenario_index = SetIndex;
    links.set_sandbox_mode = SetSandbox;
    SetGameLinks(links);
    // Stands where the game's own update would be called, so g_updates counts the updates a script
    // lets through.
    Script().previous_update = CountUpdate;
  }
};

TEST_F(DispatcherTest, AHiddenRunLogsSeedSelfTestAndSummary) {
  ASSERT_TRUE(InitDeterminism());
  EXPECT_TRUE(InitDeterminism());  // a second start-up keeps its own wrappers
  // All five lines run in a single frame, hence one update. The quit logs its summary at once but
  // does not cut the frame short, so the last log still appears after it. 0x10 is read as
  // hexadecimal, 16.
  RunFrame("log a b\nseed 0x10\nrand-test\nquit\nlog after\n");
  const std::vector<std::string> expected = {"autotest: a b ",
                                             "autotest: seed seed=16",
                                             "autotest: PASS rand-test values/count/next-CRT rand-calls=5",
                                             "autotest: summary passed=1 failed=0",
                                             "autotest: completed",
                                             "autotest: after "};
  EXPECT_EQ(LinesStarting("autotest: "), expected);
  EXPECT_TRUE(ScriptCompleted());
  EXPECT_TRUE(ScriptCloseRequested());
  EXPECT_EQ(g_updates, 1);
  // The tape agrees with the rand-calls=5 that rand-test logged.
  EXPECT_EQ(GameRandTape().draws, 5u);
}

TEST_F(DispatcherTest, AnAwaitWithoutConditionAbortsTheScript) {
  RunFrame("await\nlog never\n");
  EXPECT_EQ(LinesStarting("autotest: "), (std::vector<std::string>{"autotest: FAILED await (missing condition)",
                                                                   "autotest: aborted summary passed=0 failed=1"}));
  // An abort asks for the close just as quit does; that the script is not marked completed tells
  // the two apart.
  EXPECT_TRUE(ScriptCloseRequested());
  EXPECT_FALSE(ScriptCompleted());
}

TEST_F(DispatcherTest, WaitsHoldByFramesAndNegativeTimesWaitForNothing) {
  // The first number is a time and, being negative, holds nothing; the second holds for two
  // frames. The log therefore runs in the third frame, and the game is updated in all three.
  RunFrame("wait -1 2\nlog one\n");
  EXPECT_FALSE(Logged("autotest: one "));
  RunScriptFrame(nullptr);
  EXPECT_FALSE(Logged("autotest: one "));
  RunScriptFrame(nullptr);
  EXPECT_TRUE(Logged("autotest: one "));
  EXPECT_EQ(g_updates, 3);
}

TEST_F(DispatcherTest, StepRunsFramesAtTheFixedStepAndSkipsTheFrameUpdate) {
  RunFrame("step 10\n");
  // Ten and not eleven: the steps replace the update this frame would have made by itself.
  EXPECT_EQ(g_updates, 10);
  const auto step = LinesStarting("autotest: step steps=");
  ASSERT_EQ(step.size(), 1u);
  // Compares just the start of the line, so whatever follows renders=0 is left open. Ten steps of
  // 1/60 second make the 0.166667 game seconds.
  EXPECT_EQ(step[0].rfind("autotest: step steps=10 dt=0.0166667 game-dt=0.0166667 game-seconds=0.166667 renders=0", 0),
            0u);
  // The step length holds during the command and leaves no fixed step in force.
  EXPECT_EQ(FixedDt(), 0.0);
  Lines().clear();
  RunFrame("step 0\nstep 5 -1\n");
  RunScriptFrame(nullptr);  // a step ends the frame's run even when it fails
  EXPECT_EQ(LinesStarting("autotest: FAILED step"),
            (std::vector<std::string>{"autotest: FAILED step 0 0.0166667 (needs a game state and positive count/dt)",
                                      "autotest: FAILED step 5 -1 (needs a game state and positive count/dt)"}));
  // Ten from before plus one for each of the two frames: a refused step runs nothing and leaves
  // the frame its ordinary update.
  EXPECT_EQ(g_updates, 12);
}

TEST_F(DispatcherTest, UnknownCommandsMissingValuesAndBadShotNamesFailOnce) {
  RunFrame("frobnicate\nlog $nothing\nshot ../x\nshot\nrand-test extra\n");
  EXPECT_EQ(
      LinesStarting("autotest: FAILED"),
      (std::vector<std::string>{
          "autotest: FAILED unrecognized command 'frobnicate'", "autotest: FAILED log: no value for $nothing",
          "autotest: FAILED shot ../x: not a plain file name", "autotest: FAILED unrecognized command 'rand-test'"}));
  // A shot without a name is stored as 'shot', and the refused '../x' is not left pending.
  EXPECT_EQ(Script().pending_shot, "shot");
}

// A shot that cannot be written is reported as a failed check besides its
// "shot ... FAILED" line (which the tap does not count): a capture the
// script asked for and did not get must not end in a passing run.
TEST_F(DispatcherTest, AShotThatCannotBeWrittenIsOneFailedCheck) {
  testsupport::TempDir dir;
  // A plain file used as a folder makes the write fail by itself, without depending on access
  // rights.
  dir.Write("file", "not a folder");
  ui::Renderer renderer;
  renderer.width = 2;
  renderer.height = 1;
  renderer.surfaces.resize(1);
  renderer.surfaces[0].pixels.assign(2, 0x7FFF);
  const auto shoot = [&](const std::filesystem::path& folder) {
    Script().capture_dir = folder.u16string() + u"/";
    // The command just notes the name; the picture is written when the next frame is presented,
    // which OnPresentCapture stands for.
    RunFrame("shot pic\n");
    OnPresentCapture(&renderer);
  };
  shoot(dir / "file");
  const std::string path = (dir / "file" / "pic.png").string();
  EXPECT_EQ(LinesStarting("autotest: shot pic"), std::vector<std::string>{"autotest: shot pic 2x1 FAILED"});
  EXPECT_TRUE(Logged("autotest: FAILED shot pic: cannot write " + path));
  EXPECT_EQ(FailureCount(), 1);
  // The request is cleared after a failure too, so the same shot is not tried again at each later
  // frame.
  EXPECT_TRUE(Script().pending_shot.empty());
  shoot(dir.path());
  EXPECT_TRUE(Logged("autotest: shot pic 2x1 saved"));
  EXPECT_TRUE(std::filesystem::exists(dir / "pic.png"));
  EXPECT_EQ(FailureCount(), 1);
}

TEST_F(DispatcherTest, BootGameplayAndNextState) {
  // Islands are numbered from 1 in scripts and from 0 in the game, so 3 becomes index 2. State 7
  // is out of range and refused, and the last line then sets 1.
  RunFrame("boot-gameplay scenario 3\nnext-state 7\nnext-state 1\n");
  EXPECT_EQ(g_scenario_index, 2);
  EXPECT_FALSE(g_sandbox);
  EXPECT_EQ(LastScenarioBoot(), 3u);
  EXPECT_TRUE(Logged("autotest: boot-gameplay scenario island=3"));
  EXPECT_TRUE(Logged("autotest: FAILED next-state (needs a game and one state index 0..6)"));
  EXPECT_EQ(g_next_state, 1);
  // Without arguments the command boots the sandbox: index 0, next state 5, and 0 as the last
  // scenario since none was booted.
  RunFrame("boot-gameplay\n");
  EXPECT_TRUE(g_sandbox);
  EXPECT_EQ(g_scenario_index, 0);
  EXPECT_EQ(g_next_state, 5);
  EXPECT_EQ(LastScenarioBoot(), 0u);
}

TEST_F(DispatcherTest, HourAwaitTargetsTheNextSuchHour) {
  world::World world;
  world.game_day = 0;
  world.day_time = 14.5f;
  game::GetContext().world = &world;
  // StepAwait returns 1 while waiting, 0 when met and 2 on failure; its second argument is the
  // time in milliseconds. At 14:30 the hour 9 has passed, so the target is 9 on day 1, and 23.9 on
  // day 0 does not meet it although it is larger.
  EXPECT_EQ(StepAwait({"hour", "9"}, 0), 1);
  world.day_time = 23.9f;
  EXPECT_EQ(StepAwait({"hour", "9"}, 10), 1);
  world.game_day = 1;
  world.day_time = 9.0f;
  EXPECT_EQ(StepAwait({"hour", "9"}, 20), 0);
  EXPECT_TRUE(Logged("autotest: await hour 9 met after 20 ms, 0 frames"));
  // A new await computes its own target: at 9:00 on day 1 the hour 16 is still ahead on the same
  // day.
  EXPECT_EQ(StepAwait({"hour", "16"}, 30), 1);
  world.day_time = 16.0f;
  EXPECT_EQ(StepAwait({"hour", "16"}, 40), 0);
  EXPECT_EQ(StepAwait({"frames-x", ">"}, 50), 2);
  EXPECT_TRUE(Logged("autotest: FAILED await frames-x (unrecognized condition)"));
  // An unknown probe with a complete condition is waited for and fails once its 5 ms are exceeded,
  // here at 6. The incomplete condition above fails at once.
  EXPECT_EQ(StepAwait({"no-probe", ">", "1", "5"}, 0), 1);
  EXPECT_EQ(StepAwait({"no-probe", ">", "1", "5"}, 6), 2);
  EXPECT_TRUE(Logged("autotest: FAILED await no-probe > 1 (timeout after 6 ms, 0 frames)"));
  // The context points at a local variable, which is gone after this test.
  game::GetContext().world = nullptr;
}

TEST_F(DispatcherTest, SeedFixedDtAndFpReport) {
  // A word that is not a number seeds 0 without a failure; a missing argument is a failure.
  ASSERT_TRUE(ExecuteDeterminismCommand("seed", {"nope"}));
  EXPECT_TRUE(Logged("autotest: seed seed=0"));
  ExecuteDeterminismCommand("seed", {});
  EXPECT_TRUE(Logged("autotest: FAILED seed (needs one number)"));
  ExecuteDeterminismCommand("fixed-dt", {"0.05"});
  EXPECT_EQ(FixedDt(), 0.05);
  // Beyond a second, endless or not a number: refused, the step in force stays.
  for (const char* refused : {"1e30", "inf", "nan", "1.01"}) {
    ExecuteDeterminismCommand("fixed-dt", {refused});
    EXPECT_EQ(FixedDt(), 0.05) << refused;
    EXPECT_TRUE(Logged(std::string("autotest: FAILED fixed-dt ") + refused + " (at most 1 seconds)")) << refused;
  }
  // Exactly one second is still accepted, while 1.01 was refused above.
  ExecuteDeterminismCommand("fixed-dt", {"1"});
  EXPECT_EQ(FixedDt(), 1.0);
  ExecuteDeterminismCommand("fixed-dt", {"off"});
  EXPECT_EQ(FixedDt(), 0.0);
  // The fields follow from the two control words. 639 is 0x27F: low six bits 63 mask the x87
  // exceptions, precision field 2 means 53-bit results, rounding 0 means to nearest. 8064 is
  // 0x1F80: all six SSE exceptions masked, rounding to nearest, and neither flush-to-zero nor
  // denormals-are-zero set.
  ExecuteDeterminismCommand("fp-report", {});
  // The environment the simulation's determinism rests on, whatever the
  // processor's words hold now (their sticky flags would make two runs differ).
  EXPECT_EQ(LinesStarting("autotest: fp-report "),
            std::vector<std::string>{
                "autotest: fp-report x87-control=639 x87-masks=63 x87-precision=2 x87-rounding=0 sse-control=8064 "
                "sse-masks=63 sse-rounding=0 sse-ftz=0 sse-daz=0"});
  ExecuteDeterminismCommand("fp-report", {"x"});
  EXPECT_TRUE(Logged("autotest: FAILED fp-report (takes no arguments)"));
}

}  // namespace
}  // namespace vux::test
