// The automation harness in the Zandrovia program on the imported demo
// resort: headless script lists (boot, steps, probes, world hashes, record
// and replay, refusals) and a hidden run on SDL's dummy video driver (shots
// and golden screenshots).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

// The media checks in a hidden run: every digest driver at its reference
// count (a digest off its accepted value fails the script), the sample
// contracts on the dummy audio driver, and the image and MP3 checks.
TEST_F(HarnessRunTest, AHiddenMediaScriptPassesTheDigestsAndContracts) {
  std::string wave = "RIFF";
  const auto u32 = [&wave](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wave.push_back(static_cast<char>(v >> (8 * i)));
  };
  u32(36 + 44100);
  wave += "WAVEfmt ";
  for (const std::uint32_t v : {16u, 0x00010001u, 22050u, 44100u, 0x00100002u}) u32(v);
  wave += "data";
  u32(44100);
  wave += std::string(44100, '\x10');
  dir_.Write("game/packs/base/sounds/waves_loop.wav", wave);
  const std::string tga = std::string("\0\0\2\0\0\0\0\0\0\0\0\0\2\0\2\0\x18\0", 18) + std::string(12, '\x40');
  dir_.Write("game/pics/two.tga", tga);
  std::string script;
  for (const char* driver : {"ui.blit-depth32", "ui.blit-depth-lit32", "ui.blit-depth-ramp32", "ui.blit-shadow32",
                             "ui.blit-water-full", "ui.blit-actor-select", "ui.blit-ui32"})
    script += std::string("call-drive ") + driver + " 2000\n";
  script +=
      "call-drive ui.blit-selector-verified 10\ncall-drive ui.bitmap-font-construct 5\n"
      "call-drive ui.image-build-half-size-chain 100\ncall-drive ui.image-build-palette16 100\n"
      "call-drive ui.loop-sounds 3\nsamples-contract\nsound-lifecycle-contract\nimage-load pics/two.tga\n"
      "mp3-scan packs/base/music track01.mp3\nid3-read packs/base/music/ track01.mp3\nquit\n";
  dir_.Write("game/s/media.txt", script);
  ASSERT_EQ(Run("s/media.txt", "VUX_HIDDEN=1"), 0) << Log();
  EXPECT_TRUE(Logged("autotest: blit-digest extra count=2000 hash=2270687160"));
  EXPECT_TRUE(Logged("autotest: blit-digest selector count=10 hash=691210213"));
  EXPECT_TRUE(Logged("autotest: call-drive ui.bitmap-font-construct 5 calls-delta=5"));
  EXPECT_TRUE(Logged("autotest: call-drive ui.loop-sounds 3 calls-delta=15"));
  EXPECT_TRUE(Logged("autotest: PASS samples-contract fade-in-half"));
  EXPECT_TRUE(Logged("autotest: PASS lifecycle-contract fixture-restores-current-sound"));
  EXPECT_NE(Log().find("autotest: image-load pics/two.tga loaded=1 width=2 height=2 "), std::string::npos);
  EXPECT_NE(Log().find("autotest: mp3-scan packs/base/music frames="), std::string::npos);
  EXPECT_TRUE(Logged("autotest: summary passed=52 failed=0"));
  EXPECT_EQ(Log().find("FAILED"), std::string::npos) << Log();
}

}  // namespace
}  // namespace vux::game::testing
