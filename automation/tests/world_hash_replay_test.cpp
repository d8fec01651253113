/*
 * Drives the world-hash, record and replay commands against a game that never leaves its main
 * menu, and compares the lines they log. A few free functions stand in for the game: they report a
 * fixed state, ignore requests to change it and keep the session listener that the replay
 * installs. With no session running, the tests see how commands are checked, armed and deferred.
 * The last test calls the kept listener by hand to play the part of the session. All files go into
 * a temporary game directory that is set before any command runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/determinism.h"
#include "automation/flow.h"
#include "automation/replay.h"
#include "automation/world_hash.h"
#include "commands/command.h"
#include "harness_fixture.h"
#include "testsupport/temp_dir.h"

namespace vux::test {
namespace {

// Serves twice: its value is the state the game reports, and its address stands in for the Game
// pointer.
int g_main_menu = 1;
// Non-null, so the commands see a game, but there is no Game object behind it to read from.
game::Game* FakeGame() { return reinterpret_cast<game::Game*>(&g_main_menu); }
int MainMenu() { return g_main_menu; }
// Requests for a new state are swallowed, so current and next state stay equal and a requested
// boot never happens.
void Nothing(int) {}
// Global because the link is a plain function pointer and cannot carry the fixture along. Its
// value outlasts a test, so a test that relies on it must reset it first.
SessionListener* g_listener = nullptr;
void KeepListener(SessionListener* listener) { g_listener = listener; }

class WorldHashReplayTest : public HarnessTest {
 protected:
  void SetUp() override {
    HarnessTest::SetUp();
    GameLinks links;
    links.game = FakeGame;
    links.current_state = MainMenu;
    links.next_state = MainMenu;
    links.set_next_state = Nothing;
    links.set_tick_listener = KeepListener;
    SetGameLinks(links);
    // Both families get the same directory with a trailing slash, so the tests can find their
    // files under dir_.
    InitWorldHash(dir_.path().u16string() + u"/");
    InitReplay(dir_.path().u16string() + u"/");
  }
  testsupport::TempDir dir_;
};

TEST_F(WorldHashReplayTest, WorldHashArgumentsAndTheMainMenu) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  const char* usage =
      "autotest: FAILED world-hash (expected every N > 0, off, expect-same, expect-different, expect <hash>, or no "
      "arguments)";
  // The rejected hashes are 16 digits in upper case and 15 in lower case. 4294967296 is 2^32, one
  // more than a 32-bit step count can hold. The "every" row that succeeds stands last on purpose:
  // it leaves hashing switched on for the checks after the loop.
  const Case cases[] = {
      {{}, "autotest: FAILED world-hash (needs gameplay with a built GUI)"},
      {{"expect-same"}, "autotest: FAILED world-hash (needs gameplay with a built GUI)"},
      {{"expect", "0123456789ABCDEF"}, "autotest: FAILED world-hash expect (needs 16 lowercase hex digits)"},
      {{"expect", "0123456789abcde"}, "autotest: FAILED world-hash expect (needs 16 lowercase hex digits)"},
      {{"every", "0"}, usage},
      {{"every", "-1"}, usage},
      {{"every", "12x"}, usage},
      {{"every", "4294967296"}, usage},
      {{"sometimes"}, usage},
      {{"off"}, "autotest: world-hash off"},
      {{"every", "010"}, "autotest: world-hash deferred due-steps=0 (state change in progress)"},
  };
  for (const Case& c : cases) {
    Lines().clear();
    EXPECT_TRUE(ExecuteWorldHashCommand("world-hash", c.args));
    // One line per call: a refused argument must not also report the missing gameplay.
    ASSERT_EQ(Lines().size(), 1u) << c.line;
    EXPECT_EQ(Lines()[0], c.line);
  }
  // Switching on outside gameplay is accepted and postponed, and the output directory is created
  // at once.
  EXPECT_TRUE(GetWorldHashStats().deferred);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "world-hashes"));
  // Every tenth step falls due; outside gameplay it keeps waiting.
  for (int i = 0; i < 25; ++i) EXPECT_TRUE(WorldHashStep());
  // Steps 10 and 20 have passed by now, yet no checkpoint was taken, because there is no world to
  // hash.
  EXPECT_TRUE(GetWorldHashStats().deferred);
  EXPECT_EQ(GetWorldHashStats().checkpoints, 0u);
  EXPECT_FALSE(ExecuteWorldHashCommand("world-hashes", {}));
}

// Builds up the start of a recording one condition at a time. The seed comes first, because random
// draws made after it would make the recording refuse.
TEST_F(WorldHashReplayTest, RecordNeedsItsStartAndStaysInTheGameDirectory) {
  const char* needs =
      "autotest: FAILED record (needs `seed`, `fixed-dt <s>` and a scenario boot or save path, with no random draws "
      "since the seed)";
  const char* usage =
      "autotest: FAILED record (expected `record <file> [save <path>] [every N]` with N > 0, or `record end`)";
  ExecuteRecordCommand("record", {"r.replay"});
  EXPECT_TRUE(Logged(needs));
  ASSERT_TRUE(SeedGameRand(1));
  ExecuteDeterminismCommand("seed", {"1"});
  // This value needs more digits than the replay's float text keeps, so the record below is
  // refused although seed and scenario are in place.
  ExecuteDeterminismCommand("fixed-dt", {"0.016666666666666666"});
  ExecuteFlowCommand("boot-gameplay", {"scenario", "2"});
  Lines().clear();
  ExecuteRecordCommand("record", {"r.replay"});
  EXPECT_TRUE(Logged(needs)) << "1/60 does not survive the replay's float text";
  // Replacing the step alone is enough; seed and boot need not be repeated.
  ExecuteDeterminismCommand("fixed-dt", {"0.016666"});
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  // The order of the rows matters. The refused ones must leave nothing armed, so that "end" finds
  // no recording and "sub/r.replay" can be armed, and the last row fails because that one is.
  // Start 2 and seed 1 come from the commands above, and "010" is read as ten, not as octal eight.
  const Case cases[] = {
      {{"r.replay", "every", "0"}, usage},
      {{"r.replay", "every"}, usage},
      {{"r.replay", "often", "3"}, usage},
      {{"../r.replay"}, "autotest: FAILED record ../r.replay: the file must lie below the game directory"},
      {{"/tmp/r.replay"}, "autotest: FAILED record /tmp/r.replay: the file must lie below the game directory"},
      {{"end"}, "autotest: FAILED record end (no recording is running)"},
      {{"sub/r.replay", "every", "010"},
       "autotest: record armed start=2 seed=1 every=10 file=" + (dir_ / "sub/r.replay").string()},
      {{"r.replay"}, "autotest: FAILED record (a recording is already running)"},
  };
  for (const Case& c : cases) {
    Lines().clear();
    EXPECT_TRUE(ExecuteRecordCommand("record", c.args));
    ASSERT_EQ(Lines().size(), 1u) << c.line;
    EXPECT_EQ(Lines()[0], c.line);
  }
  Lines().clear();
  ExecuteRecordCommand("record", {"end"});
  // The recording was armed but its session never began, so ending it gives the same line as
  // having none.
  EXPECT_TRUE(Logged("autotest: FAILED record end (no recording is running)"));
}

TEST_F(WorldHashReplayTest, ReplayReadsWholeFilesBeforeItChangesAnything) {
  struct Case {
    std::vector<std::string> args;
    const char* file;
    std::string line;
  };
  dir_.Write("bad.replay", "VUX-replay 1\nnonsense\n");
  // Every line can be read, but the hash schema is 2 where 3 is required, so the file is refused
  // as a whole after reading.
  dir_.Write("nil.replay", "VUX-replay 1\nstart scenario s1\nseed 1\nfixed-dt 0.02\nhash-schema 2\nend 1\n");
  const Case cases[] = {
      {{}, nullptr, "autotest: FAILED replay (expected `replay <file> [allow-mismatch]`)"},
      {{"a", "b"}, nullptr, "autotest: FAILED replay (expected `replay <file> [allow-mismatch]`)"},
      {{"missing.replay"}, nullptr, "autotest: FAILED replay (cannot read " + (dir_ / "missing.replay").string() + ")"},
  };
  // The running script lies in a subdirectory, but the missing file is reported below the game
  // directory.
  ResetReplay(dir_ / "scripts" / "s.txt");
  for (const Case& c : cases) {
    Lines().clear();
    EXPECT_EQ(StepReplay(c.args).code, 2);
    ASSERT_EQ(Lines().size(), 1u) << c.line;
    EXPECT_EQ(Lines()[0], c.line);
  }
  Lines().clear();
  EXPECT_EQ(StepReplay({"bad.replay"}).code, 2);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].rfind("autotest: FAILED replay bad.replay: line 2", 0), 0u) << Lines()[0];
  Lines().clear();
  EXPECT_EQ(StepReplay({"nil.replay"}).code, 2);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NE(Lines()[0].find("needs a scenario or save start, hash-schema 3, fixed-dt > 0 and at least one tick"),
            std::string::npos)
      << Lines()[0];
  // The refused file holds "seed 1". No seed being set proves that the check came before any of
  // its settings were applied.
  EXPECT_EQ(LastSeed(), std::nullopt);
}

// A command that reaches the replayed world's ticks from anywhere but the
// recording is dropped, counted and fails the replay, even when mismatches
// are allowed.
TEST_F(WorldHashReplayTest, ACommandSubmittedDuringAReplayIsDroppedAndFailsIt) {
  // A complete, acceptable file with a single tick and no recorded commands.
  dir_.Write("one.replay", "VUX-replay 1\nstart scenario 1\nseed 1\nfixed-dt 0.02\nhash-schema 3\nend 1\n");
  ResetReplay(dir_ / "s.txt");
  // Cleared so that a listener found below can only come from this replay.
  g_listener = nullptr;
  // Code 0 means the replay is under way, not finished: the same call is repeated further down to
  // get the outcome.
  EXPECT_EQ(StepReplay({"one.replay", "allow-mismatch"}).code, 0);
  ASSERT_NE(g_listener, nullptr);
  // The session has to start before its first tick, so the calls keep the order the game would
  // use.
  g_listener->OnSessionStart();
  std::vector<command::Command> commands{command::SetPaused{true}};
  // The list is passed by reference and emptied in place, so the pause never reaches the world.
  g_listener->OnBeforeApply(0, commands);
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(Logged("autotest: replay ignored 1 submitted command(s) at tick 0"));
  // There are 0 mismatches, so allow-mismatch has nothing to excuse; the one ignored command alone
  // turns the result into 2.
  EXPECT_EQ(StepReplay({"one.replay", "allow-mismatch"}).code, 2);
  EXPECT_TRUE(Logged("autotest: FAILED replay one.replay (0 mismatching checkpoint(s), first at tick 0; 1 ignored "
                     "command(s))"));
  // A finished replay takes its listener out again, even after a failure, so later sessions are
  // not filtered by it.
  EXPECT_EQ(g_listener, nullptr);
}

}  // namespace
}  // namespace vux::test
