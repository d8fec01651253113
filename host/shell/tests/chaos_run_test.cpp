// Chaos runs of the Zandrovia program on the imported demo resort: the
// random run with its samples, save and reload, a refused save, a run fed by a replay, and the set-up failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/replay_file.h"
#include "harness_run_fixture.h"
#include "testsupport/temp_dir.h"

namespace vux::game::testing {
namespace {

namespace fs = std::filesystem;
using vux::testsupport::ReadFile;

class ChaosRunTest : public HarnessRunTest {
 protected:
  std::string Chaos(const std::string& name) const { return ReadFile(dir_ / "game" / "testlogs" / "chaos" / name); }
  // The "end" line from "ticks=" to the hash, without the timings.
  std::string EndLine() const {
    const std::string out = Out();
    const std::size_t at = out.find("vux-sim: end ");
    if (at == std::string::npos) return {};
    return out.substr(at, out.find(" replay=", at) - at);
  }
  std::vector<std::uint32_t> CheckpointTicks(const std::string& replay) const {
    std::string error;
    const auto recording = command::ReadReplay(Chaos(replay), &error);
    EXPECT_TRUE(recording) << error;
    std::vector<std::uint32_t> ticks;
    if (recording) {
      for (const command::Checkpoint& checkpoint : recording->checkpoints) ticks.push_back(checkpoint.tick);
    }
    return ticks;
  }
};

TEST_F(ChaosRunTest, ARandomRunSamplesSavesReloadsAndRepeats) {
  dir_.Write("game/r.chaos", "# random chaos\nVUX-chaos 1\nstart scenario s1\nseed 1\nmax-ticks 1200\nsave-at 600\n"
                             "checkpoint-every 500\n");
  ASSERT_EQ(Play("r.chaos"), 0) << Out();
  EXPECT_TRUE(Printed("chaos start s1 seed=1 fixed-dt=0.02 max-ticks=1200 save-at=600 commands=random")) << Out();
  EXPECT_TRUE(Printed("PASS"));
  EXPECT_NE(EndLine().find(" rejected-changed=0 reload=match hash="), std::string::npos) << Out();
  EXPECT_EQ(CheckpointTicks("r.replay"), (std::vector<std::uint32_t>{0, 500, 600, 1000, 1200}));
  const std::string findings = Chaos("r-findings.tsv");
  EXPECT_EQ(findings.rfind("tick\tfinding\n", 0), 0u) << findings;
  EXPECT_TRUE(fs::is_regular_file(dir_ / "game" / "testlogs" / "chaos" / "r.vux.save"));

  // The same file again: the same findings, replay and end line.
  const std::string replay = Chaos("r.replay");
  const std::string end = EndLine();
  ASSERT_EQ(Play("r.chaos"), 0) << Out();
  EXPECT_EQ(Chaos("r-findings.tsv"), findings);
  EXPECT_EQ(Chaos("r.replay"), replay);
  EXPECT_EQ(EndLine(), end);
}

TEST_F(ChaosRunTest, ASaveAtZeroIsReloadedAndReplayedToTheEnd) {
  // The boot's ticker message puts the save off to the first tick without
  // one; the reload then replays all the rest.
  dir_.Write("game/z.chaos", "VUX-chaos 1\nstart scenario s1\nseed 3\nmax-ticks 1200\nsave-at 0\ncheckpoint-every 100\n");
  ASSERT_EQ(Play("z.chaos"), 0) << Out();
  EXPECT_NE(EndLine().find(" rejected-changed=0 reload=match hash="), std::string::npos) << Out();
  EXPECT_TRUE(fs::is_regular_file(dir_ / "game" / "testlogs" / "chaos" / "z.vux.save"));
}

TEST_F(ChaosRunTest, ARefusedSaveEndsUnsaved) {
  // A folder where the save goes: the save cannot be written.
  fs::create_directories(dir_.path() / "game" / "testlogs" / "chaos" / "u.vux.save");
  dir_.Write("game/u.chaos", "VUX-chaos 1\nstart scenario s1\nmax-ticks 1200\nsave-at 600\n");
  EXPECT_EQ(Play("u.chaos"), 6) << Out();
  // At 600 or at the first later tick without a message on the ticker.
  const std::string out = Out();
  const std::string failed = "vux-sim: FAILED save at tick ";
  const std::size_t at = out.find(failed);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_GE(std::stoul(out.substr(at + failed.size())), 600u) << out;
  EXPECT_NE(out.find(": the world cannot be saved now\n"), std::string::npos) << out;
  EXPECT_NE(EndLine().find(" reload=unsaved "), std::string::npos) << Out();
  EXPECT_TRUE(Printed("FAILED"));
}

TEST_F(ChaosRunTest, ACommandsRunSubmitsAtEveryTick) {
  dir_.Write("game/in/cmds.replay",
             "VUX-replay 1\nstart scenario s1\nseed 1\nfixed-dt 0.02\nhash-schema 3\n"
             "@3 set-paused paused=1\n@7 set-paused paused=0\n@7 demolish object=999999\n@11 set-game-speed level=1\n"
             "end 12\n");
  dir_.Write("game/in/c.chaos", "VUX-chaos 1\nstart scenario s1\nmax-ticks 40\ncommands cmds.replay\n");
  ASSERT_EQ(Play("in/c.chaos"), 0) << Out();
  EXPECT_TRUE(Printed("chaos start s1 seed=1 fixed-dt=0.02 max-ticks=40 save-at=none commands=cmds.replay")) << Out();
  EXPECT_NE(EndLine().find("ticks=40 commands=4 applied=3 rejected=1 rejected-checked=1 rejected-changed=0 "
                           "reload=none"),
            std::string::npos)
      << Out();
  const std::string replay = Chaos("c.replay");
  for (const char* line : {"\n@3 set-paused paused=1\n", "\n@7 set-paused paused=0\n@7 demolish object=999999\n",
                           "\n@11 set-game-speed level=1\n"}) {
    EXPECT_NE(replay.find(line), std::string::npos) << line << replay;
  }
}

// The accommodation block demolished at one in the night with its guests
// asleep: they wake with their reaction (the visit's score down by 1.4, a
// missed purchase; the demo's texts hold no numbered thought for it), give
// their rooms back and leave, so the block is gone a day later (it used to
// stay "demolishing" with its sleepers to the end).
TEST_F(ChaosRunTest, ALodgingDemolishedWhileItsGuestsSleepIsGoneWithinADay) {
  dir_.Write("game/a.chaos", "VUX-chaos 1\nstart scenario s1\nmax-ticks 6300\nsave-at 2700\n"
                             "mode tricky accommodation-asleep\n");
  ASSERT_EQ(Play("a.chaos"), 0) << Out();
  EXPECT_NE(EndLine().find(" rejected-changed=0 reload=match hash="), std::string::npos) << Out();
  const std::string out = Out();
  const std::size_t ordered = out.find("tricky-accommodation stage=block-demolished-asleep day=1 hour=1.00");
  ASSERT_NE(ordered, std::string::npos) << out;
  EXPECT_NE(out.find("accomblk#", ordered), std::string::npos) << "no block was occupied";
  const std::size_t day_later = out.find("tricky-accommodation stage=hotel-closed-asleep day=2 hour=1.00");
  ASSERT_NE(day_later, std::string::npos) << out;
  const std::string line = out.substr(day_later, out.find('\n', day_later) - day_later);
  EXPECT_EQ(line.find("accomblk#"), std::string::npos) << line;
  const nlohmann::json save = nlohmann::json::parse(Chaos("a.vux.save"));
  int woken = 0;
  for (const nlohmann::json& o : save["objects"]) {
    if (o["kind"] != "guest") continue;
    const nlohmann::json& g = o["guest"];
    const bool reacted = g["missed_purchase"] == true && g["current_score"].is_number() &&
                         g["current_score"].get<double>() < -1.3;
    EXPECT_FALSE(g["staying_at"] == 23 && o["base"]["state"] == 43) << "guest " << o["id"] << " sleeps on";
    woken += reacted && o["base"]["state"] == 41 && g["staying_at"] == -1 ? 1 : 0;
  }
  EXPECT_GE(woken, 4) << "the block's sleepers leave";
}

TEST_F(ChaosRunTest, SetUpFailuresEndWith5) {
  struct Case {
    const char* file;
    const char* text;
    const char* what;
    const char* line;  // after the file's absolute folder
  };
  for (const Case& c : {Case{"bad.CHAOS", "VUX-chaos 2\n", "chaos run",
                             "/game/bad.CHAOS: line 1: unsupported chaos format version 2"},
                        Case{"none.chaos", nullptr, "chaos run", "/game/none.chaos: cannot open (No such file or directory)"},
                        Case{"gone.chaos", "VUX-chaos 1\nstart scenario s1\nmax-ticks 5\ncommands gone.replay\n",
                             "commands", "/game/gone.replay: cannot open (No such file or directory)"}}) {
    if (c.text != nullptr) dir_.Write(std::string("game/") + c.file, c.text);
    EXPECT_EQ(Play(c.file), 5) << Out();
    const std::string out = Out();
    const std::size_t at = out.find(std::string("vux-sim: FAILED ") + c.what + " /");
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_NE(out.find(std::string(c.line) + "\n", at), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace vux::game::testing
