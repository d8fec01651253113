// The fixture families in headless runs of the harness installation (the
// demo with the keys the families name): CI's script of every family passes
// and gives the same lines and final checkpoint twice, and the object
// factory's contracts reach every definition they name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert_testsupport/fixture_harness_resort.h"
#include "harness_run_fixture.h"

namespace vux::game::testing {
namespace {

// Runs harness scripts without a window on an installation imported once for the whole suite, and
// judges them by exit code, log and written files. Each test writes its script below game/s,
// starts the program with Headless, then reads the log through Lines or Count. Both read the log
// file anew on each call, so a test that runs the program twice removes the log in between. Lines
// leaves out timed lines, which is what lets two runs be compared directly.
class HarnessInstallationTest : public HarnessRunTest {
 protected:
  // GoogleTest calls this once before the first test of the suite. The import goes into the shared
  // directory, and a failed import runs the suite's teardown at once.
  static void SetUpTestSuite() {
    imported_ = new vux::testsupport::TempDir;
    if (!ImportInstallation(vux::testsupport::HarnessResortInstall(), imported_->path() / "game")) TearDownTestSuite();
  }
  // The log's harness lines without the ones that carry wall-clock times.
  std::vector<std::string> Lines() const {
    const std::string log = Log();
    std::vector<std::string> lines;
    // The search goes on from at + 1, so the same match is not found again.
    for (std::size_t at = log.find("] autotest: "); at != std::string::npos; at = log.find("] autotest: ", at + 1)) {
      // The + 2 skips the bracket and the space, so a line starts with "autotest: ". If the last
      // line has no newline, the length becomes huge and substr stops at the end of the log.
      const std::string line = log.substr(at + 2, log.find('\n', at) - at - 2);
      // The test is on plain text, so any line with a word starting with "ms" is dropped too. An
      // expectation on such a line must search Log() instead.
      if (line.find(" ms") == std::string::npos && line.find("ms=") == std::string::npos) lines.push_back(line);
    }
    return lines;
  }
  // Counts lines equal to the whole text, not lines that start with it, and gives 0 if there is
  // none.
  int Count(const std::string& line) const {
    int n = 0;
    for (const std::string& l : Lines()) n += l == line ? 1 : 0;
    return n;
  }
};

TEST_F(HarnessInstallationTest, EveryFamilyPassesTwiceAlike) {
  std::string script = vux::testsupport::ReadFile(VUX_HARNESS_FIXTURES_SCRIPT);
  // Without this check a script lacking the quit line would make the replace below throw, as its
  // position would be npos.
  ASSERT_NE(script.find("\nquit\n"), std::string::npos);
  // The six characters replaced are quit with the newline on either side. The hash has to be asked
  // for before quit, so that the last checkpoint shows the world after all families have run.
  script.replace(script.find("\nquit\n"), 6, "\nworld-hash\nquit\n");
  dir_.Write("game/s/fixtures.txt", script);
  std::vector<std::string> first;
  std::string checkpoint;
  // Each run writes its checkpoints to a directory of its own, so the second cannot overwrite the
  // files of the first.
  for (const char* out : {"a", "b"}) {
    std::filesystem::remove(dir_.path() / "game" / "zandrovia.log");
    ASSERT_EQ(Headless("s/fixtures.txt", std::string("VUX_WORLD_HASH_DIR=") + out), 0) << Out() << Log();
    const std::vector<std::string> lines = Lines();
    // A line of each family that only its own success gives.
    for (const char* line :
         {"autotest: set-hour hour=6.5 dayLength=600", "autotest: spawn-staff ServiceStaff id=", "autotest: feedback-report ci ",
          "autotest: PASS startup-power FASTFOOD ", "autotest: repair-report ci ",
          "autotest: PASS guest-queue-probe", "autotest: PASS weather-modifiers", "autotest: PASS provider",
          "autotest: PASS provider-score", "autotest: PASS desire-model", "autotest: PASS opinion-model",
          "autotest: PASS queue-opinion", "autotest: PASS repeat-action", "autotest: lounger-stale-seat setup lounger=",
          "autotest: scripts-dump objects=7 ", "autotest: worldparams-dump buildings=", "autotest: managers-state "}) {
      // Only the start of a line is compared, because ids and measured values may follow.
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(line); }))
          << line;
    }
    // This one is looked up in the raw log, so the filter in Lines has no say in it.
    EXPECT_NE(Log().find("] autotest: spawn-building BAR2 id="), std::string::npos);
    // The final checkpoint, named by the last world-hash line.
    const std::string log = Log();
    // The search runs from the end, since the script may write checkpoints earlier. The name
    // starts after the five characters of "file=" and runs to the end of the line.
    const std::size_t file = log.rfind("file=checkpoint-");
    ASSERT_NE(file, std::string::npos) << log;
    const std::string name = log.substr(file + 5, log.find('\n', file) - file - 5);
    const std::string end = vux::testsupport::ReadFile(dir_.path() / "game" / out / name);
    ASSERT_FALSE(end.empty());
    // The first run sets the reference. The second must give the same lines in the same order and
    // the same checkpoint byte for byte.
    if (first.empty()) {
      first = lines;
      checkpoint = end;
    } else {
      EXPECT_EQ(lines, first);
      EXPECT_EQ(end, checkpoint);
    }
  }
}

// Every definition the contracts name is in the catalog, so each contract
// is evaluated, and every one passes.
TEST_F(HarnessInstallationTest, TheFactoryContractsReachEveryDefinition) {
  dir_.Write("game/s/factory.txt", std::string(kBoot) + "await world-loaded\nworld-create-building\nworld-create-props\nquit\n");
  Headless("s/factory.txt");
  // Only failures that point to a missing definition or a failed creation are refused in this
  // loop. A contract that fails for another reason shows up below, where its PASS count falls
  // short.
  for (const std::string& line : Lines()) {
    if (!line.starts_with("autotest: FAILED")) continue;
    EXPECT_FALSE(line.ends_with(" definition") || line.ends_with(" creation")) << line;
    EXPECT_EQ(line.find("no such name"), std::string::npos) << line;
  }
  // The count is how often a contract must pass over both commands. It is compared for equality,
  // so a contract that is passed over or evaluated once too often fails as well.
  const struct {
    const char* contract;
    int count;
  } kPassed[] = {
      {"world-create-building class, definition, world counter", 4},
      {"world-create-building rotated footprint", 4},
      {"world-create-building sprite direction", 4},
      {"world-create-building age and power", 4},
      {"world-create-building serve point and terrain height", 4},
      {"world-create-building queue direction", 4},
      {"world-create-building enabled beer type and strength", 2},
      {"world-create-building initial broken state", 1},
      {"world-create-building explicit price and skipped beer override", 2},
      {"world-create-building global building list sorted by Y", 4},
      {"world-create-building generator negative power", 1},
      {"world-create-building cafe with dependent table definitions", 1},
      {"world-create-building scenario hotel entrance enabled", 1},
      {"world-create-building scenario hotel entrance point and terrain height", 1},
      {"world-create-building scenario hotel exercises entrance branch", 1},
      {"world-create-props scenery class/name", 1},
      {"world-create-props scenery rating accumulated", 1},
      {"world-create-props scenery tile after startup placement", 1},
      {"world-create-props scenery owner override", 1},
      {"world-create-props scenery direction upper clamp", 1},
      {"world-create-props litter 499 accepted without rating", 1},
      {"world-create-props litter 500 rejected before allocation", 1},
      {"world-create-props table owner/rotation/XYZ", 1},
      {"world-create-props vehicle owner and unclamped unload direction", 1},
      {"world-create-props vehicle sprite direction upper clamp", 1},
  };
  for (const auto& c : kPassed) EXPECT_EQ(Count(std::string("autotest: PASS ") + c.contract), c.count) << c.contract;
}

// The forced steps that need places: the partner walk in both states, the
// wharf's queue (the island has no complaints hut), the six ways of
// dropping litter, and three dances on the scenario building, whose own
// sprite gives the floor's facing.
TEST_F(HarnessInstallationTest, ForcingAGuestWalksAPartnerQueuesAtTheWharfAndDropsLitterSixWays) {
  // The force command takes position 0 and one guest, so the calls reported are those of a single
  // forced guest.
  dir_.Write("game/s/places.txt", std::string(kBoot) +
                                      "await world-loaded\nspawn-guests 2\nstep 2\nopinion-helpers-force 0 1\n"
                                      "call-report objects.guest-move-action-person\n"
                                      "call-report objects.guest-huddle-wharf\n"
                                      "call-report objects.guest-huddle-complaints-office\n"
                                      "call-report objects.guest-create-litter\n"
                                      "call-report objects.guest-goto-dance-point\nquit\n");
  ASSERT_EQ(Headless("s/places.txt"), 0) << Log();
  for (const char* line : {"autotest: call-report objects.guest-move-action-person calls=2",
                           "autotest: call-report objects.guest-huddle-wharf calls=3",
                           "autotest: call-report objects.guest-huddle-complaints-office calls=0",
                           "autotest: call-report objects.guest-create-litter calls=6",
                           "autotest: call-report objects.guest-goto-dance-point calls=3"}) {
    // The whole line must match, so calls=2 is not satisfied by calls=20, and each report must
    // appear exactly once.
    EXPECT_EQ(Count(line), 1) << line << "\n" << Log();
  }
}

// CI's stage-event script passes whole on the installation with its old
// save; the same script with one wrong expectation planted ends with 6.
TEST_F(HarnessInstallationTest, TheStageEventScriptPassesAndAPlantedWrongExpectationFails) {
  // The old save has to be in place before the program starts, because the script reads it during
  // the run.
  ASSERT_TRUE(vux::testsupport::WriteHarnessOldSave(dir_.path() / "game"));
  const std::string script = vux::testsupport::ReadFile(VUX_STAGE_EVENTS_SCRIPT);
  dir_.Write("game/s/stage.txt", script);
  ASSERT_EQ(Headless("s/stage.txt"), 0) << Out() << Log();
  for (const std::string& line : Lines()) EXPECT_FALSE(line.starts_with("autotest: FAILED")) << line;
  // The script may reach these checks more than once, so one PASS or more is enough; the loop
  // above already rules out a failure.
  for (const char* line : {"autotest: PASS event save/load state comparison", "autotest: PASS event-await",
                           "autotest: PASS events contract actors-count-type-visibility",
                           "autotest: PASS replay old_save.replay"})
    EXPECT_GE(Count(line), 1) << line << "\n" << Log();
  const std::string planted = "event-expect 1 0 0 0\n";
  // If the script no longer held this line, nothing could be planted and the second half would
  // prove nothing, so the test stops here.
  ASSERT_NE(script.find(planted), std::string::npos);
  std::string wrong = script;
  wrong.replace(wrong.find(planted), planted.size(), "event-expect 1 1 0 0\n");
  dir_.Write("game/s/wrong.txt", wrong);
  // The first run's log goes away, so the count below sees only the run with the planted line.
  std::filesystem::remove(dir_.path() / "game" / "zandrovia.log");
  // One failed expectation must reach the exit code, and exactly one FAILED line shows that the
  // planted change alone caused it.
  EXPECT_EQ(Headless("s/wrong.txt"), 6) << Out() << Log();
  EXPECT_EQ(Count("autotest: FAILED event-expect"), 1) << Log();
}

}  // namespace
}  // namespace vux::game::testing
