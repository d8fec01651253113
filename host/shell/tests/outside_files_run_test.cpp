// Every outside file the program reads in a headless run (the run files, a
// chaos run's replay, a bot's plan, the first harness script, a save loaded
// by a script) refused at once when a FIFO, a folder, a link to /dev/zero or
// a file larger than its kind's limit stands in its place: one clear line,
// no hang (each run is under a timeout), and a running game keeps running.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "harness_run_fixture.h"
#include "testsupport/temp_dir.h"

namespace vux::game::testing {
namespace {

namespace fs = std::filesystem;

enum class Damage { kFifo, kFolder, kDevice, kHuge };
constexpr Damage kDamages[] = {Damage::kFifo, Damage::kFolder, Damage::kDevice, Damage::kHuge};

const char* Name(Damage damage) {
  switch (damage) {
    case Damage::kFifo: return "FIFO";
    case Damage::kFolder: return "folder";
    case Damage::kDevice: return "/dev/zero";
    case Damage::kHuge: return "huge sparse file";
  }
  return "";
}
const char* Reason(Damage damage) { return damage == Damage::kHuge ? "(larger than " : "(not a regular file)"; }

// A run that does not end within this many seconds has hung.
constexpr const char* kTimeout = "timeout 60";

class OutsideFilesRunTest : public HarnessRunTest {
 protected:
  // Puts the damage at `relative` below the game copy.
  void Put(Damage damage, const std::string& relative) const {
    const fs::path file = dir_ / "game" / relative;
    fs::remove_all(file);
    switch (damage) {
      case Damage::kFifo: ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); break;
      case Damage::kFolder: fs::create_directory(file); break;
      case Damage::kDevice: fs::create_symlink("/dev/zero", file); break;
      case Damage::kHuge:
        testsupport::WriteFile(file, "");
        fs::resize_file(file, std::uint64_t{1} << 31);  // above every kind's limit, no disk used
        break;
    }
  }
};

TEST_F(OutsideFilesRunTest, EveryRunFileAndTheFirstScriptAreRefusedAtOnce) {
  // A good chaos run naming a damaged replay, a good bot run with a damaged plan.
  dir_.Write("game/c.chaos", "VUX-chaos 1\nstart scenario s1\nmax-ticks 5\ncommands cmds.replay\n");
  dir_.Write("game/p.bot", "VUX-bot 1\nbot wait\nstart scenario s1\nmax-ticks 5\n");
  struct Case {
    const char* damaged;  // below the game copy
    const char* run;      // the headless file run, or a script ("script:")
    int exit;
    const char* line;     // the start of the line naming the damaged file
  };
  const Case cases[] = {
      {"x.replay", "x.replay", 5, "vux-sim: FAILED cannot read the replay file "},
      {"x.bot", "x.bot", 5, "vux-sim: FAILED cannot read the bot run file "},
      {"p.plan", "p.bot", 5, "vux-sim: FAILED bot plan "},
      {"x.chaos", "x.chaos", 5, "vux-sim: FAILED chaos run "},
      {"cmds.replay", "c.chaos", 5, "vux-sim: FAILED commands "},
      {"first.txt", "script:first.txt", 4, "autotest: cannot open script "},
  };
  for (const Case& c : cases) {
    for (const Damage damage : kDamages) {
      Put(damage, c.damaged);
      const std::string run = c.run;
      const bool script = run.rfind("script:", 0) == 0;
      const int code = script ? Headless(run.substr(7), kTimeout) : Play(run, kTimeout);
      const std::string what = std::string(c.damaged) + " as a " + Name(damage);
      EXPECT_EQ(code, c.exit) << what << "\n" << Out();
      const std::string said = script ? Log() : Out();
      const std::size_t at = said.rfind(c.line);  // the log keeps the earlier runs' lines
      ASSERT_NE(at, std::string::npos) << what << "\n" << said;
      const std::string line = said.substr(at, said.find('\n', at) - at);
      EXPECT_NE(line.find(c.damaged), std::string::npos) << what << ": " << line;
      EXPECT_NE(line.find(Reason(damage)), std::string::npos) << what << ": " << line;
    }
    fs::remove_all(dir_ / "game" / c.damaged);
  }
}

TEST_F(OutsideFilesRunTest, ADamagedSaveLoadedByAScriptLeavesTheGameAsItWas) {
  std::string script = "boot-gameplay scenario 1\nawait world-loaded\nworld-hash\n";
  for (const Damage damage : kDamages) {
    const std::string name = std::string("bad-") + std::to_string(static_cast<int>(damage)) + ".vux.save";
    Put(damage, name);
    script += "load-vux-save " + name + "\nworld-hash expect-same\n";
  }
  dir_.Write("game/s/load.txt", script + "quit\n");
  const int code = Headless("s/load.txt", kTimeout);
  EXPECT_EQ(code, 6) << Out();  // the refused loads are failed checks, and the script reached quit
  const std::string log = Log();
  for (const Damage damage : kDamages) {
    const std::string name = std::string("bad-") + std::to_string(static_cast<int>(damage)) + ".vux.save";
    const std::size_t at = log.find("autotest: FAILED load-vux-save " + name);
    ASSERT_NE(at, std::string::npos) << Name(damage) << "\n" << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(Reason(damage)), std::string::npos) << Name(damage) << ": " << line;
  }
  EXPECT_EQ(log.find("FAILED world-hash"), std::string::npos) << log;
}

// Under a file-size limit (ulimit -f) a save that does not fit fails as a
// write failure: the game goes on to the end of its script rather than being
// killed by SIGXFSZ, the previous save stays and no temporary file is left.
TEST_F(OutsideFilesRunTest, AFileSizeLimitFailsTheSaveAndKeepsThePreviousOne) {
  dir_.Write("game/keep.vux.save", "previous");
  dir_.Write("game/s/save.txt", "boot-gameplay scenario 1\nawait world-loaded\nsave-vux keep.vux.save\nquit\n");
  // 256 blocks (128 or 256 KiB by the shell's unit): the log fits, the resort's save does not.
  const int code = Run("s/save.txt", std::string("VUX_HEADLESS=1 ") + kTimeout +
                                         " sh -c \"ulimit -f 256 && exec \\\"\\$@\\\"\" sh");
  EXPECT_EQ(code, 6) << Out();  // the failed save is a failed check; 153 would be the signal
  EXPECT_EQ(testsupport::ReadFile(dir_ / "game" / "keep.vux.save"), "previous");
  for (const auto& entry : fs::directory_iterator(dir_ / "game"))
    EXPECT_EQ(entry.path().filename().string().rfind("keep.vux.save.tmp", 0), std::string::npos) << entry.path();
  EXPECT_NE(Log().find("autotest: FAILED save-vux keep.vux.save: "), std::string::npos) << Log();
}

}  // namespace
}  // namespace vux::game::testing
