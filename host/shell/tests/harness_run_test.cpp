// The automation harness in the Zandrovia program on the imported demo
// resort: headless script lists (boot, steps, probes, world hashes, record
// and replay, refusals) and a hidden run on SDL's dummy video driver (shots
// and golden screenshots).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "convert_testsupport/fixture_demo_resort.h"
#include "demo_game_fixture.h"
#include "testsupport/temp_dir.h"

namespace vux::game::testing {
namespace {

namespace fs = std::filesystem;
using vux::testsupport::ReadFile;

class HarnessRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    imported_ = new vux::testsupport::TempDir;
    if (!ImportInstallation(vux::testsupport::DemoResortInstall(), imported_->path() / "game")) TearDownTestSuite();
  }
  static void TearDownTestSuite() {
    delete imported_;
    imported_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(imported_, nullptr) << "the demo did not import";
    fs::copy(imported_->path(), dir_.path(), fs::copy_options::recursive);
    WriteDemoSettings(dir_.path() / "game");
  }

  // Runs the program on the game copy with the script named by VUX_SCRIPT;
  // the exit code. (SDL's video drivers keep memory to the end, which the
  // sanitizer build would report as leaks of a hidden run.)
  int Run(const std::string& script, const std::string& environment) const {
    const std::string command =
        "cd '" + dir_.path().string() +
        "' && env -u VUX_PACK -u VUX_SCRIPT -u VUX_HEADLESS -u VUX_HIDDEN -u VUX_WORLD_HASH_DIR "
        "-u VUX_UPDATE_GOLDEN HOME='" +
        dir_.path().string() +
        "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 VUX_SCRIPT='" + script + "' " +
        environment + " '" ZANDROVIA_PROGRAM "' --game-dir game >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Headless(const std::string& script, const std::string& environment = "") const {
    return Run(script, "VUX_HEADLESS=1 " + environment);
  }
  std::string Log() const { return ReadFile(dir_ / "game" / "zandrovia.log"); }
  std::string Out() const { return ReadFile(dir_ / "out.txt"); }
  bool Logged(const std::string& line) const { return Log().find("] " + line + "\n") != std::string::npos; }

  static inline vux::testsupport::TempDir* imported_ = nullptr;
  vux::testsupport::TempDir dir_;
};

constexpr char kBoot[] = "seed 1\nfixed-dt 0.02\nboot-gameplay scenario 1\n";

TEST_F(HarnessRunTest, AHeadlessListBootsHashesRecordsAndReplays) {
  dir_.Write("game/s/hash.txt", std::string(kBoot) +
                                    "await world-loaded\nworld-hash\nworld-hash expect-same\nexpect state 0\n"
                                    "expect-range guests 0 100000\nquit\n");
  dir_.Write("game/s/record.txt", std::string(kBoot) +
                                      "record r.replay every 50\nawait world-loaded\n"
                                      "command place-building key=FASTFOOD x=58 y=40 dir=0\n"
                                      "command place-building key=NO_SUCH x=1 y=1 dir=0\nstep 200\nrecord end\nquit\n");
  dir_.Write("game/s/replay.txt", "replay r.replay\nquit\n");
  dir_.Write("game/s/run.list", "# the demo resort\nhash.txt\n  record.txt \nreplay.txt\n");
  ASSERT_EQ(Headless("s/run.list"), 0) << Out() << Log();
  EXPECT_NE(Out().find("vux-sim: scripts=3 failed=0\nPASS\n"), std::string::npos) << Out();
  EXPECT_TRUE(Logged("autotest: PASS state (0)"));
  EXPECT_NE(Log().find("autotest: PASS world-hash expect-same previous="), std::string::npos);
  const std::string first = ReadFile(dir_ / "game" / "world-hashes" / "checkpoint-0.tsv");
  EXPECT_TRUE(fs::exists(dir_ / "game" / "r.replay"));
  EXPECT_NE(Log().find("autotest: record ticks=202 commands=2 checkpoints=6 applied=1 rejected=1 file="),
            std::string::npos)
      << Log();
  EXPECT_TRUE(Logged("autotest: PASS replay r.replay"));
  EXPECT_FALSE(Logged("autotest: FAILED"));
}

TEST_F(HarnessRunTest, CheckpointsOfTwoRunsAreIdentical) {
  dir_.Write("game/s/every.txt", std::string(kBoot) +
                                     "await world-loaded\nworld-hash every 500\nstep 3000\n"
                                     "expect world-hash-checkpoints 7\nquit\n");
  for (const char* out : {"a", "b"}) {
    ASSERT_EQ(Headless("s/every.txt", std::string("VUX_WORLD_HASH_DIR=") + out), 0) << Out() << Log();
  }
  // The last checkpoint's hash, the same in every build (re-pin it when the
  // simulation changes on purpose).
  EXPECT_NE(Log().find("autotest: world-hash schema=3 checkpoint=6 steps=3000 fields="), std::string::npos) << Log();
  EXPECT_NE(Log().find(" hash=8aa16dcabf91d538 file=checkpoint-6.tsv\n"), std::string::npos) << Log();
  for (int n = 0; n < 7; ++n) {
    const std::string name = "checkpoint-" + std::to_string(n) + ".tsv";
    const std::string a = ReadFile(dir_ / "game" / "a" / name);
    ASSERT_FALSE(a.empty()) << name;
    EXPECT_EQ(a.rfind("VUX-world-v3\n", 0), 0u);
    EXPECT_NE(a.find("\nRNG\trand-calls\t14\t"), std::string::npos);
    EXPECT_EQ(a, ReadFile(dir_ / "game" / "b" / name)) << name;
  }
}

TEST_F(HarnessRunTest, HeadlessRefusesWindowLinesAndAborts) {
  dir_.Write("game/s/gui.txt", "log a\ngui-dump\nexpect map-hash-lo 1\nquit\n");
  EXPECT_EQ(Headless("s/gui.txt"), 6) << Out();
  EXPECT_TRUE(Logged("autotest: 0 commands from s/gui.txt"));
  EXPECT_TRUE(
      Logged("autotest: FAILED headless refuses `gui-dump` (line 2): input, frames, renderer state, GUI, "
             "audio and window need the hidden game"));
  EXPECT_TRUE(Logged("autotest: aborted summary passed=0 failed=2"));
  EXPECT_FALSE(Logged("autotest: a "));
  EXPECT_EQ(Run("s/run.list", ""), 4);  // a list runs only headless
  EXPECT_TRUE(Logged("autotest: a script list runs only headless (--headless s/run.list)"));
}

TEST_F(HarnessRunTest, AHiddenRunShotsAndGoldenScreens) {
  dir_.Write("game/s/hidden.txt", "log a b\nseed 0x10\nrand-test\nwait 0 20\nshot menu\nexpect-shot menu\nquit\n");
  ASSERT_EQ(Run("s/hidden.txt", "VUX_HIDDEN=1 VUX_UPDATE_GOLDEN=1"), 0) << Log();
  EXPECT_TRUE(Logged("autotest: seed seed=16"));
  EXPECT_TRUE(Logged("autotest: PASS rand-test values/count/next-CRT rand-calls=5"));
  EXPECT_TRUE(Logged("autotest: shot menu 800x600 saved"));
  EXPECT_TRUE(Logged("autotest: expect-shot menu recorded 800x600 golden/"));
  EXPECT_TRUE(Logged("autotest: summary passed=1 failed=0"));
  ASSERT_EQ(Run("s/hidden.txt", "VUX_HIDDEN=1"), 0) << Log();
  EXPECT_NE(Log().find("autotest: PASS expect-shot menu max_err=0 mean_err=0.0000 diff_pixels=0"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "game" / "captures" / "menu.png"));
  dir_.Write("game/s/await.txt", "await\nlog never\n");
  Run("s/await.txt", "VUX_HIDDEN=1");
  EXPECT_TRUE(Logged("autotest: FAILED await (missing condition)"));
  EXPECT_TRUE(Logged("autotest: aborted summary passed=0 failed=1"));
  EXPECT_FALSE(Logged("autotest: never "));
}

// Every world and object driver of the running demo resort through
// "call-drive", with the counts 1 and 50 (the repair drivers also 1000): the
// drivers that put back what they change leave the world hash as it was;
// the others keep their jobs, messages and draws. Two runs give the same log
// lines and the same final hash.
TEST_F(HarnessRunTest, TheWorldAndObjectDriversRunOnTheDemoResort) {
  const char* restoring[] = {"world.call-script-function.drive", "world.params-get-building-id", "world.roll-daily-stats",
                             "objects.providers-rebuild", "objects.providers-is-slot-usable",
                             "objects.building-get-slot-price", "world.set-script-value.drive"};
  // Restoring drivers that draw random numbers: the checkpoints around them
  // agree but for the generator's entry.
  const char* drawing[] = {"world.script-eval-condition-fixture", "world.random-walk-point"};
  const char* others[] = {"world.check-missing-staff-feedback.drive", "world.post-message-to-humans.drive",
                          "world.post-message-to-class-alt.drive", "world.post-message-to-buildings.drive",
                          "repair.manager-find-plant-to-water", "repair.manager-scan-jobs", "repair.manager-find-job",
                          "repair.manager-remove-job"};
  std::string script = std::string(kBoot) + "await world-loaded\nstep 100\nworld-hash\n";
  int checkpoint = 0;
  for (const char* driver : restoring) {
    for (const char* count : {"1", "50"}) {
      script += std::string("call-drive ") + driver + " " + count + "\nworld-hash expect-same\n";
      ++checkpoint;
    }
  }
  std::vector<int> around;  // the checkpoints before and after each drawing driver
  for (const char* driver : drawing) {
    for (const char* count : {"1", "50"}) {
      script += std::string("world-hash\ncall-drive ") + driver + " " + count + "\nworld-hash\n";
      around.push_back(++checkpoint);
      ++checkpoint;
    }
  }
  for (const char* driver : others) {
    for (const char* count : {"1", "50"}) script += std::string("call-drive ") + driver + " " + count + "\n";
  }
  for (const char* driver : {"repair.manager-find-plant-to-water", "repair.manager-scan-jobs", "repair.manager-find-job",
                             "repair.manager-remove-job"})
    script += std::string("call-drive ") + driver + " 1000\n";
  script += "step 50\nworld-hash\nquit\n";
  dir_.Write("game/s/drivers.txt", script);
  std::string first;
  for (const char* out : {"a", "b"}) {
    fs::remove(dir_.path() / "game" / "zandrovia.log");
    ASSERT_EQ(Headless("s/drivers.txt", std::string("VUX_WORLD_HASH_DIR=") + out), 0) << Out() << Log();
    const std::string log = Log();
    std::string lines;  // the drivers' and the hashes' lines, without the time prefix
    for (std::size_t at = log.find("] autotest: "); at != std::string::npos; at = log.find("] autotest: ", at + 1)) {
      const std::string line = log.substr(at + 2, log.find('\n', at) - at - 2);
      const bool kept = line.rfind("autotest: call-drive", 0) == 0 || line.find(" world-hash ") != std::string::npos;
      if (kept) lines += line + "\n";
    }
    for (const char* driver : restoring) {
      for (const char* count : {"1", "50"})
        EXPECT_NE(lines.find(std::string("autotest: call-drive ") + driver + " " + count + " calls-delta="),
                  std::string::npos)
            << driver << "\n" << lines;
    }
    EXPECT_NE(lines.find("autotest: call-drive repair.manager-remove-job 1000 calls-delta=1000"), std::string::npos);
    EXPECT_EQ(lines.find("FAILED world-hash"), std::string::npos) << lines;
    EXPECT_EQ(log.find("autotest: FAILED"), std::string::npos) << lines;
    const auto without_generator = [&](int n) {
      std::string text = ReadFile(dir_ / "game" / out / ("checkpoint-" + std::to_string(n) + ".tsv"));
      for (std::size_t at = text.find("\nRNG\t"); at != std::string::npos; at = text.find("\nRNG\t", at))
        text.erase(at, text.find('\n', at + 1) - at);
      return text;
    };
    for (int n : around) {
      ASSERT_FALSE(without_generator(n).empty()) << "checkpoint " << n;
      const std::string before = without_generator(n), after = without_generator(n + 1);
      const auto [a, b] = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
      const std::size_t line = before.rfind('\n', static_cast<std::size_t>(a - before.begin()));
      EXPECT_TRUE(a == before.end() && b == after.end())
          << "checkpoint " << n << " differs at: " << before.substr(line + 1, 120);
    }
    if (first.empty()) {
      first = lines;
    } else {
      EXPECT_EQ(lines, first);
    }
  }
}

}  // namespace
}  // namespace vux::game::testing
