// The automation harness in the Zandrovia program on the imported demo
// resort: headless script lists (boot, steps, probes, world hashes, record
// and replay, refusals) and a hidden run on SDL's dummy video driver (shots
// and golden screenshots).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness_run_fixture.h"
#include "testsupport/temp_dir.h"

namespace vux::game::testing {
namespace {

namespace fs = std::filesystem;
using vux::testsupport::ReadFile;

// Three scripts run in one program start and share the game folder: hash.txt takes two hashes with
// no step between them, record.txt writes r.replay, and replay.txt plays that recording back. The
// last depends on the one before it, so their order in the list is part of the test.
TEST_F(HarnessRunTest, AHeadlessListBootsHashesRecordsAndReplays) {
  dir_.Write("game/s/hash.txt", std::string(kBoot) +
                                    "await world-loaded\nworld-hash\nworld-hash expect-same\nexpect state 0\n"
                                    "expect-range guests 0 100000\nquit\n");
  // Of the two place-building commands, the second names a key that does not exist. It must still
  // be written to the recording and be counted as rejected, without failing the script.
  dir_.Write("game/s/record.txt", std::string(kBoot) +
                                      "record r.replay every 50\nawait world-loaded\n"
                                      "command place-building key=FASTFOOD x=58 y=40 dir=0\n"
                                      "command place-building key=NO_SUCH x=1 y=1 dir=0\nstep 200\nrecord end\nquit\n");
  dir_.Write("game/s/replay.txt", "replay r.replay\nquit\n");
  // The list holds a comment line and a name with spaces around it on purpose. The summary must
  // still say scripts=3, so the comment counts as no script and the spaces are no part of the file
  // name.
  dir_.Write("game/s/run.list", "# the demo resort\nhash.txt\n  record.txt \nreplay.txt\n");
  ASSERT_EQ(Headless("s/run.list"), 0) << Out() << Log();
  EXPECT_NE(Out().find("vux-sim: PASS\nvux-sim: scripts=3 passed=3 failed=0 aborted=0 ms="), std::string::npos) << Out();
  EXPECT_TRUE(Logged("autotest: PASS state (0)"));
  EXPECT_NE(Log().find("autotest: PASS world-hash expect-same previous="), std::string::npos);
  const std::string first = ReadFile(dir_ / "game" / "world-hashes" / "checkpoint-0.tsv");
  EXPECT_TRUE(fs::exists(dir_ / "game" / "r.replay"));
  // Both commands are counted, one applied and one rejected. The six checkpoints fit "every 50"
  // over 202 ticks: 0, 50, 100, 150 and 200, and one more at the end. A change in how many ticks
  // the boot or the steps take shows here first.
  EXPECT_NE(Log().find("autotest: record ticks=202 commands=2 checkpoints=6 applied=1 rejected=1 file="),
            std::string::npos)
      << Log();
  EXPECT_TRUE(Logged("autotest: PASS replay r.replay"));
  EXPECT_FALSE(Logged("autotest: FAILED"));
}

TEST_F(HarnessRunTest, CheckpointsOfTwoRunsAreIdentical) {
  // With a hash every 500 steps, 3000 steps give 3000 / 500 = 6 checkpoints, and the one at the
  // start makes 7. They are numbered from 0, so the last is checkpoint-6 at step 3000.
  dir_.Write("game/s/every.txt", std::string(kBoot) +
                                     "await world-loaded\nworld-hash every 500\nstep 3000\n"
                                     "expect world-hash-checkpoints 7\nquit\n");
  // Each run writes to its own hash folder, because both use the same game copy and the second
  // would otherwise write over the files it is to be compared with.
  for (const char* out : {"a", "b"}) {
    ASSERT_EQ(Headless("s/every.txt", std::string("VUX_WORLD_HASH_DIR=") + out), 0) << Out() << Log();
  }
  // The last checkpoint's hash, the same in every build (re-pin it when the
  // simulation changes on purpose).
  EXPECT_NE(Log().find("autotest: world-hash schema=3 checkpoint=6 steps=3000 fields="), std::string::npos) << Log();
  // The comparison of the two folders below shows only that this build agrees with itself. The
  // fixed hash also catches a change that alters both runs in the same way.
  EXPECT_NE(Log().find(" hash=fe962ba991d9862d file=checkpoint-6.tsv\n"), std::string::npos) << Log();
  for (int n = 0; n < 7; ++n) {
    const std::string name = "checkpoint-" + std::to_string(n) + ".tsv";
    const std::string a = ReadFile(dir_ / "game" / "a" / name);
    // Two empty texts would compare equal, so a checkpoint that was not written has to stop the
    // test before the comparison.
    ASSERT_FALSE(a.empty()) << name;
    EXPECT_EQ(a.rfind("VUX-world-v3\n", 0), 0u);
    // The row of the random generator must be in the checkpoint. If it were left out, two runs
    // that had drawn a different number of random values could still look the same.
    EXPECT_NE(a.find("\nRNG\trand-calls\t14\t"), std::string::npos);
    EXPECT_EQ(a, ReadFile(dir_ / "game" / "b" / name)) << name;
  }
}

// The script is checked as a whole before its first line runs. Two of its lines need the hidden
// game, gui-dump and the map-hash-lo probe, so refused=2 and no frame is played, although the log
// line ahead of them would be allowed.
TEST_F(HarnessRunTest, HeadlessRefusesWindowLinesAndAborts) {
  dir_.Write("game/s/gui.txt", "log a\ngui-dump\nexpect map-hash-lo 1\nquit\n");
  // The program's exit code tells the kinds of failure apart in these tests: 5 for a run that was
  // refused, aborted or ended by a fatal error, 6 for one that ran on but had a failed line or a
  // mismatch, and 0 for a pass.
  EXPECT_EQ(Headless("s/gui.txt"), 5) << Out();
  EXPECT_NE(Out().find("vux-sim: end frames=0 renders=0 passed=0 failed=2 refused=2 completed=0 ms="), std::string::npos)
      << Out();
  EXPECT_TRUE(Logged("autotest: 0 commands from s/gui.txt"));
  EXPECT_TRUE(
      Logged("autotest: FAILED headless refuses `gui-dump` (line 2): input, frames, renderer state, GUI, "
             "audio and window need the hidden game"));
  EXPECT_TRUE(Logged("autotest: aborted summary passed=0 failed=2"));
  EXPECT_FALSE(Logged("autotest: a "));
  // No s/run.list exists in this test's game copy, so the refusal rests on the name given in
  // VUX_SCRIPT and not on what a list holds. Its code 4 differs from the 5 of a refused script.
  EXPECT_EQ(Run("s/run.list", ""), 4);  // a list runs only headless
  EXPECT_TRUE(Logged("autotest: a script list runs only headless (--headless s/run.list)"));
}

TEST_F(HarnessRunTest, AHiddenRunShotsAndGoldenScreens) {
  dir_.Write("game/s/hidden.txt", "log a b\nseed 0x10\nrand-test\nwait 0 20\nshot menu\nexpect-shot menu\nquit\n");
  // The first run records the golden picture and the second compares with it, in the same game
  // copy. Run clears VUX_UPDATE_GOLDEN from the caller's environment, so the second run cannot
  // turn into another recording.
  ASSERT_EQ(Run("s/hidden.txt", "VUX_HIDDEN=1 VUX_UPDATE_GOLDEN=1"), 0) << Log();
  EXPECT_TRUE(Logged("autotest: seed seed=16"));
  EXPECT_TRUE(Logged("autotest: PASS rand-test values/count/next-CRT rand-calls=5"));
  EXPECT_TRUE(Logged("autotest: shot menu 800x600 saved"));
  EXPECT_TRUE(Logged("autotest: expect-shot menu recorded 800x600 golden/"));
  // The one pass is rand-test. Recording a golden picture is logged but not counted as a passed
  // check.
  EXPECT_TRUE(Logged("autotest: summary passed=1 failed=0"));
  ASSERT_EQ(Run("s/hidden.txt", "VUX_HIDDEN=1"), 0) << Log();
  EXPECT_NE(Log().find("autotest: PASS expect-shot menu max_err=0 mean_err=0.0000 diff_pixels=0"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "game" / "captures" / "menu.png"));
  // An await without a condition aborts the script instead of being skipped, so the log line after
  // it must not run. The exit code is left unchecked here; the log lines carry the result.
  dir_.Write("game/s/await.txt", "await\nlog never\n");
  Run("s/await.txt", "VUX_HIDDEN=1");
  EXPECT_TRUE(Logged("autotest: FAILED await (missing condition)"));
  EXPECT_TRUE(Logged("autotest: aborted summary passed=0 failed=1"));
  EXPECT_FALSE(Logged("autotest: never "));
}

// The world-state fixtures on the demo resort: each line of a script either
// builds its part of the world or says plainly why it did not.
TEST_F(HarnessRunTest, WorldStateFixturesBuildInOneFrameAndRefuseBadShapes) {
  // Accepted and refused lines are mixed in one script, and each refusal must leave the script
  // running, as the later lines expect results of their own. The order matters: the
  // building-setvar and remove-building lines need a building that was spawned before them, and
  // the builder lines need the two spawned builders.
  dir_.Write("game/s/world.txt",
             std::string(kBoot) +
                 "await world-loaded\n"
                 "spawn-building FASTFOOD 60 40\nspawn-building fastfood 62 44 user\n"
                 "spawn-building FASTFOOD 100000 10\nspawn-building FASTFOOD 5 -1\n"
                 "spawn-building " + std::string(64, 'A') + " 5 5\nspawn-building NO_SUCH 5 5\n"
                 "spawn-building FASTFOOD 5 5 usr\n"
                 "building-setvar BUILDING_REPAIRINTERVAL 5\nremove-building\nremove-building\n"
                 "set-hour 24\nset-hour 6.5\nexpect hour 6.5\nset-cash 1234.5\nforce-pause 0\n"
                 "spawn-staff Builder\nspawn-staff Cleaner\nstaff-list Cleaner\nstaff-list cleaner\n"
                 "staff-direct-object Cleaner none\nspawn-builder\nspawn-builder\nremove-builder\nremove-builder 99999\n"
                 "lounger-stale-seat check\nscripts-dump\nworldparams-dump\nquit\n");
  // The code is 6 and not 5, since refused arguments count as failures but do not abort the
  // script.
  EXPECT_EQ(Headless("s/world.txt"), 6) << Out() << Log();
  const std::string log = Log();
  const std::size_t first = log.find("autotest: spawn-building FASTFOOD id=");
  ASSERT_NE(first, std::string::npos) << log;
  // Building names are taken in either case: fastfood builds just as FASTFOOD does. Staff classes
  // are not, as the refusal of "staff-list cleaner" shows.
  EXPECT_NE(log.find("autotest: spawn-building fastfood id="), std::string::npos);
  // Three lines share this refusal text: the x of 100000, the y of -1 and the name of 64 letters.
  // The unknown name NO_SUCH and the misspelt word usr have messages of their own and must not be
  // counted here.
  std::size_t refusals = 0;
  for (std::size_t at = log.find("spawn-building (world, name, coordinates or capacity)"); at != std::string::npos;
       at = log.find("spawn-building (world, name, coordinates or capacity)", at + 1))
    ++refusals;
  EXPECT_EQ(refusals, 3u);
  EXPECT_TRUE(Logged("autotest: FAILED spawn-building no such name NO_SUCH"));
  EXPECT_TRUE(Logged("autotest: FAILED spawn-building invalid arguments"));
  EXPECT_NE(log.find("autotest: building-setvar id="), std::string::npos);
  EXPECT_NE(log.find(" user_repair=5 repair=5 "), std::string::npos);
  EXPECT_NE(log.find("autotest: remove-building id="), std::string::npos);
  // The second remove-building finds nothing, although two buildings were spawned and only one was
  // removed. Without an id the command does not go on to the next building; it reports id=-1.
  EXPECT_TRUE(Logged("autotest: FAILED remove-building id=-1 not found"));
  EXPECT_TRUE(Logged("autotest: FAILED set-hour invalid arguments"));
  EXPECT_TRUE(Logged("autotest: set-hour hour=6.5 dayLength=600"));
  EXPECT_TRUE(Logged("autotest: PASS hour (6.5)"));
  EXPECT_TRUE(Logged("autotest: set-cash cash=1234.5"));
  EXPECT_TRUE(Logged("autotest: force-pause paused=0"));
  // Builder is not a class that spawn-staff accepts; builders come from spawn-builder, which the
  // script uses further down.
  EXPECT_TRUE(Logged("autotest: FAILED spawn-staff no such class Builder or staff definition"));
  EXPECT_NE(log.find("autotest: spawn-staff Cleaner id="), std::string::npos);
  EXPECT_NE(log.find("autotest: staff-list class=Cleaner count="), std::string::npos);
  EXPECT_TRUE(Logged("autotest: FAILED staff-list no such class cleaner"));
  EXPECT_TRUE(Logged("autotest: staff-direct-object class=Cleaner target=2147483632 object=0 state=-1"));
  // The demo's own builder has number 0.
  EXPECT_NE(log.find(" number=1\n"), std::string::npos);
  // Two spawn-builder lines in a row must get different numbers, 1 and then 2, counting on from
  // the demo's own builder.
  EXPECT_NE(log.find(" number=2\n"), std::string::npos);
  EXPECT_NE(log.find("autotest: remove-builder id="), std::string::npos);
  EXPECT_TRUE(Logged("autotest: FAILED remove-builder id=99999 not found"));
  EXPECT_TRUE(Logged("autotest: FAILED lounger-stale-seat check without setup"));
  // Both dumps are JSON that a reader takes as it is.
  const nlohmann::json scripts = nlohmann::json::parse(ReadFile(dir_ / "game" / "scripts-dump.json"));
  EXPECT_FALSE(scripts["world"]["states"].empty());
  EXPECT_NE(log.find("autotest: scripts-dump objects="), std::string::npos);
  const nlohmann::json params = nlohmann::json::parse(ReadFile(dir_ / "game" / "worldparams-dump.json"));
  EXPECT_FALSE(params["buildings"].empty());
  EXPECT_NE(log.find("autotest: worldparams-dump buildings="), std::string::npos);
}

// Guests the World makes (not the ferry) carry their type's look and play
// on: without it their first palette step ended the game.
TEST_F(HarnessRunTest, SpawnedGuestsPlayOn) {
  // A count of 0 is valid and adds nobody, while -1 is refused. The 300 steps afterwards give the
  // five new guests time to go through their palette steps, where a missing look would show.
  dir_.Write("game/s/guests.txt", std::string(kBoot) +
                                      "await world-loaded\nspawn-guests 0\nspawn-guests -1\nspawn-guests 5\n"
                                      "step 300\nexpect-range guests 5 100000\nquit\n");
  // The refused -1 alone makes the code 6, and a failed guest range would give the same code. The
  // PASS line for guests therefore has to be looked for in the log below.
  EXPECT_EQ(Headless("s/guests.txt"), 6) << Out() << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("autotest: spawn-guests added=0 guests="), std::string::npos) << log;
  EXPECT_TRUE(Logged("autotest: FAILED spawn-guests invalid arguments"));
  EXPECT_NE(log.find("autotest: spawn-guests added=5 guests="), std::string::npos) << log;
  EXPECT_EQ(log.find("Fatal"), std::string::npos) << log;
  EXPECT_EQ(log.find("randomise"), std::string::npos) << log;
  EXPECT_NE(log.find("autotest: PASS guests"), std::string::npos) << log;
}

// A fatal error from a script command ends the headless run with 5 and a
// clean exit: the exit's own log lines came after the harness's statics were
// gone (a use after free, then a crash or a spin).
TEST_F(HarnessRunTest, AFatalErrorEndsAHeadlessRunCleanly) {
  // An unknown building name is only a failed line, but an unknown field name in building-setvar
  // is a fatal error. The building has to be spawned first so that the command gets as far as the
  // field.
  dir_.Write("game/s/fatal.txt", std::string(kBoot) +
                                     "await world-loaded\nspawn-building FASTFOOD 60 40\n"
                                     "building-setvar NO_SUCH_FIELD 5\nstep 10\nquit\n");
  // The exact code is what shows a clean exit. A program ended by a signal would give -1 from Run,
  // or 128 plus the signal's number from the shell, and not 5.
  EXPECT_EQ(Headless("s/fatal.txt"), 5) << Out() << Log();
  EXPECT_NE(Out().find("vux-sim: FAILED fatal-error "), std::string::npos) << Out();
}

// The view's fixtures need the hidden game (a headless run refuses them).
TEST_F(HarnessRunTest, ViewFixturesMoveTheCameraAndQueueBlocks) {
  dir_.Write("game/s/view.txt", std::string(kBoot) +
                                    "await world-loaded\nzoom 5\nzoom 1\nworld-darken 1\nworld-darken 0\n"
                                    "queue-blocks 1 2 3\nqueue-blocks 1 2 3 x\nqueue-blocks 0 0 4 4\n"
                                    "camera 500 600\nobject-select Building\nquit\n");
  // A hidden run ends with 0 even though three lines of this script are refused, unlike a headless
  // run, which would end with 6. The log lines below are therefore the real checks.
  ASSERT_EQ(Run("s/view.txt", "VUX_HIDDEN=1"), 0) << Log();
  EXPECT_TRUE(Logged("autotest: FAILED zoom invalid arguments"));
  EXPECT_TRUE(Logged("autotest: zoom requested level=1"));
  EXPECT_TRUE(Logged("autotest: world-darken on=1"));
  // The two faulty queue-blocks lines differ in kind, and each message must appear: "1 2 3" has
  // too few words, while "1 2 3 x" has four of which one is no integer.
  EXPECT_TRUE(Logged("autotest: FAILED queue-blocks invalid arguments"));
  EXPECT_TRUE(Logged("autotest: FAILED queue-blocks needs four integers"));
  EXPECT_TRUE(Logged("autotest: queue-blocks x=0 y=0 w=4 h=4"));
  EXPECT_TRUE(Logged("autotest: camera x=500 y=600 fx=500 fy=600"));
  EXPECT_NE(Log().find("autotest: object-select Building id="), std::string::npos);
}

// The recording shared by the two replay tests below. It holds one command, which is applied, so a
// test can take out or alter one thing and know what must differ. The recording starts before the
// wait for the world, so the replay covers the loading too.
constexpr char kRecord[] =
    "seed 1\nfixed-dt 0.02\nboot-gameplay scenario 1\nrecord r.replay every 50\nawait world-loaded\n"
    "command place-building key=fastfood x=58 y=40 dir=0\nstep 200\nrecord end\nquit\n";

TEST_F(HarnessRunTest, AHeadlessReplayMatchesItsRecordingAndATamperedCopyDoesNot) {
  dir_.Write("game/s/record.txt", kRecord);
  ASSERT_EQ(Headless("s/record.txt"), 0) << Out() << Log();
  const std::string recorded = ReadFile(dir_ / "game" / "r.replay");
  // The copy made below leaves out the lines with this word. If the recording held none, the copy
  // would be identical and would prove nothing.
  ASSERT_NE(recorded.find("place-building"), std::string::npos) << recorded;

  ASSERT_EQ(Play("r.replay"), 0) << Out();
  EXPECT_EQ(Out().find("MISMATCH"), std::string::npos) << Out();
  EXPECT_NE(Out().find(" checkpoints=6 mismatches=0 applied=1 rejected=0 "), std::string::npos) << Out();
  EXPECT_TRUE(Printed("PASS"));

  // The copy keeps each line with its newline and drops those that name place-building. The
  // recorded hashes stay as they were, so the replay builds nothing but is still compared with a
  // world that has the building.
  std::string tampered;
  for (std::size_t at = 0; at < recorded.size();) {
    const std::size_t end = recorded.find('\n', at) + 1;
    const std::string line = recorded.substr(at, end - at);
    if (line.find("place-building") == std::string::npos) tampered += line;
    at = end;
  }
  dir_.Write("game/t.replay", tampered);
  EXPECT_EQ(Play("t.replay"), 6) << Out();
  EXPECT_NE(Out().find(" expected="), std::string::npos);
  // The command came before tick 50, so the checkpoint at 50 is already off. The program must also
  // name the section that differs, here the buildings, and not only the total hash.
  EXPECT_NE(Out().find(" MISMATCH\nvux-sim: @50 sections="), std::string::npos) << Out();
  EXPECT_NE(Out().find("vux-sim: @50 section buildings expected="), std::string::npos) << Out();
  EXPECT_TRUE(Printed("FAILED"));

  std::string old_schema = recorded;
  // "hash-schema 3" is 13 characters long, so exactly that text is replaced and the rest of the
  // recording stays valid. A recording of another schema is refused with 5 before anything is
  // compared; it is not reported as a mismatch, which would give 6.
  old_schema.replace(old_schema.find("hash-schema 3"), 13, "hash-schema 2");
  dir_.Write("game/s.replay", old_schema);
  EXPECT_EQ(Play("s.replay"), 5);
  EXPECT_TRUE(Printed("FAILED hash-schema 2 (this build hashes schema 3)")) << Out();
}

// The harness's own "replay" (not the headless driver's): a checkpoint whose
// hash was altered fails it, unless mismatches are allowed.
TEST_F(HarnessRunTest, TheScriptReplayFailsATamperedCheckpointUnlessMismatchesAreAllowed) {
  dir_.Write("game/s/record.txt", kRecord);
  ASSERT_EQ(Headless("s/record.txt"), 0) << Out() << Log();
  std::string tampered = ReadFile(dir_ / "game" / "r.replay");
  // The text "@100 hash " is 10 characters long, so the character at hash + 10 is the first digit
  // of the hash recorded for tick 100.
  const std::size_t hash = tampered.find("@100 hash ");
  ASSERT_NE(hash, std::string::npos) << tampered;
  char& digit = tampered[hash + 10];
  // The digit is always changed and stays a digit: a 0 becomes 1 and anything else becomes 0, so a
  // hash starting with fe would start with 0e. The file can still be read and only the comparison
  // fails. The reference writes straight into the text.
  digit = digit == '0' ? '1' : '0';
  // The copy lies beside the scripts in s, while the recording was made in the game folder. The
  // script's replay command finds files in both places; the first test replays r.replay from the
  // game folder.
  dir_.Write("game/s/t.replay", tampered);
  dir_.Write("game/s/tampered.txt", "replay t.replay\nquit\n");
  dir_.Write("game/s/allowed.txt", "replay t.replay allow-mismatch\nquit\n");
  dir_.Write("game/s/run.list", "tampered.txt\nallowed.txt\n");
  EXPECT_EQ(Headless("s/run.list"), 6) << Out();
  // Only the recorded hash was altered, not a command, so the world itself runs as recorded. The
  // checkpoints after tick 100 agree again and the count stays at 1.
  EXPECT_TRUE(Logged("autotest: FAILED replay t.replay (1 mismatching checkpoint(s), first at tick 100; 0 ignored "
                     "command(s))"))
      << Log();
  EXPECT_NE(Log().find("autotest: replay mismatch tick=100 expected="), std::string::npos) << Log();
  EXPECT_TRUE(Logged("autotest: PASS replay t.replay")) << Log();
  EXPECT_NE(Out().find("vux-sim: scripts=2 passed=1 failed=1 aborted=0 "), std::string::npos) << Out();
}

TEST_F(HarnessRunTest, AHeadlessReplayEndingAtTickZeroHashesOnceAndDumpsIt) {
  // A replay written by hand with no commands and no ticks. The first and the last checkpoint fall
  // on the same tick, and it must be hashed once, hence checkpoints=1.
  dir_.Write("game/z.replay", "VUX-replay 1\nstart scenario 1\nseed 1\nfixed-dt 0.02\nhash-schema 3\nend 0\n");
  const fs::path dump = dir_.path() / "dump";
  fs::create_directories(dump);
  ASSERT_EQ(Play("z.replay", "VUX_HEADLESS_DUMP='" + dump.string() + "'"), 0) << Out();
  EXPECT_NE(Out().find("vux-sim: end ticks=0 hash="), std::string::npos) << Out();
  EXPECT_NE(Out().find(" checkpoints=1 mismatches=0 applied=0 rejected=0 "), std::string::npos) << Out();
  EXPECT_TRUE(Printed("PASS"));
  std::size_t files = 0;
  // The sum is 1 only if tick-0.tsv is the one file in the folder: any other file adds 100, so a
  // stray second file would give 101.
  for (const auto& entry : fs::directory_iterator(dump)) files += entry.path().filename() == "tick-0.tsv" ? 1 : 100;
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(ReadFile(dump / "tick-0.tsv").rfind("VUX-world-v3\n", 0), 0u);

  // A dump that cannot be written fails the run.
  EXPECT_EQ(Play("z.replay", "VUX_HEADLESS_DUMP='" + (dump / "tick-0.tsv").string() + "'"), 6) << Out();
  // The dump path given here was the file tick-0.tsv from the run before, and no file can be
  // created below a regular file. The replay itself agrees, so the code 6 comes from the dump
  // alone.
  EXPECT_NE(Out().find("vux-sim: FAILED dump "), std::string::npos) << Out();

  dir_.Write("game/bad.replay", "VUX-replay 1\nstart scenario s01\n");
  // A replay file that is refused and one that does not exist both end with 5, so only the printed
  // message tells them apart.
  EXPECT_EQ(Play("bad.replay"), 5);
  EXPECT_NE(Out().find("vux-sim: FAILED replay "), std::string::npos) << Out();
  EXPECT_EQ(Play("missing.replay"), 5);
  EXPECT_NE(Out().find("vux-sim: FAILED cannot read the replay file "), std::string::npos) << Out();
}

TEST_F(HarnessRunTest, AScriptListWithAFailedAndAnAbortedScriptEndsWith5) {
  dir_.Write("game/s/fails.txt", "expect no-such-probe 1\nquit\n");
  dir_.Write("game/s/endless.txt", "log no quit\n");
  dir_.Write("game/s/two.list", "fails.txt\nendless.txt\n");
  // The list goes on after the failed script and reaches the endless one. With one script failed
  // and one aborted, the abort decides the code: 5, where the failed script alone gives 6, as the
  // last line checks. Running out of commands without quit counts as an abort.
  EXPECT_EQ(Headless("s/two.list"), 5) << Out();
  EXPECT_NE(Out().find("vux-sim: FAILED script "), std::string::npos) << Out();
  EXPECT_NE(Out().find("endless.txt ran out of commands without quit\n"), std::string::npos) << Out();
  EXPECT_NE(Out().find("vux-sim: scripts=2 passed=0 failed=1 aborted=1 ms="), std::string::npos) << Out();
  EXPECT_EQ(Headless("s/fails.txt"), 6) << Out();
}

TEST_F(HarnessRunTest, BotRunsPlayTheDemoScenario) {
  // One tick is too short to win, so the outcome is still "running" and the expectation "won"
  // fails with 6. The file itself is in order.
  dir_.Write("game/wait.bot", "VUX-bot 1\nbot wait\nstart scenario s1\nmax-ticks 1\nexpect won\n");
  EXPECT_EQ(Play("wait.bot"), 6) << Out();
  EXPECT_NE(Out().find("vux-sim: @0 set-game-speed level=2\nvux-sim: end ticks=1 outcome=running "), std::string::npos)
      << Out();
  EXPECT_TRUE(Printed("FAILED"));

  // The plan is found by the bot file's base name. The run above passed without one, so a plan is
  // optional, but one that is there and has a bad line stops the run with 5.
  dir_.Write("game/wait.plan", "goals: a\nbad line\n");
  EXPECT_EQ(Play("wait.bot"), 5) << Out();
  EXPECT_NE(Out().find("wait.plan: line 2: expected '<name>: <words>'\n"), std::string::npos) << Out();
  // The extension in capitals must still be taken as a bot file: the message comes from the bot
  // format's own version check and not from the replay reader.
  dir_.Write("game/bad.BOT", "VUX-bot 2\n");
  EXPECT_EQ(Play("bad.BOT"), 5) << Out();
  EXPECT_NE(Out().find("bad.BOT: line 1: unsupported bot format version 2\n"), std::string::npos) << Out();

  // The build-tree bot wins the demo scenario, the same way in every run.
  dir_.Write("game/tree.bot", "VUX-bot 1\nbot build-tree-s1\nstart scenario s1\nmax-ticks 20000\nexpect won\n");
  std::string ends[2];
  for (std::string& end : ends) {
    ASSERT_EQ(Play("tree.bot"), 0) << Out();
    const std::size_t at = Out().find("vux-sim: end ticks=");
    ASSERT_NE(at, std::string::npos) << Out();
    // The end line is cut before " ms=", because the time a run took differs from run to run. What
    // is left, with the tick count and the outcome, must be equal.
    end = Out().substr(at, Out().find(" ms=", at) - at);
    EXPECT_NE(end.find(" outcome=won "), std::string::npos) << end;
    // The island lacks only the security post: placed at the first think.
    EXPECT_NE(Out().find("vux-sim: @0 place-building key=security_post "), std::string::npos) << Out();
  }
  EXPECT_EQ(ends[0], ends[1]);
}

// The media checks in a hidden run: every digest driver at its reference
// count (a digest off its accepted value fails the script), the sample
// and spatial contracts on the dummy audio driver, the music stream and test
// playlists on the pack's tracks, the image and MP3 checks, and on the demo
// island the MP3 panel driver and recorded actions and the loop sounds of its
// six buildings.
TEST_F(HarnessRunTest, AHiddenMediaScriptPassesTheDigestsAndContracts) {
  std::string script;
  for (const char* driver : {"ui.blit-depth32", "ui.blit-depth-lit32", "ui.blit-depth-ramp32", "ui.blit-shadow32",
                             "ui.blit-water-full", "ui.blit-actor-select", "ui.blit-ui32"})
    script += std::string("call-drive ") + driver + " 2000\n";
  // These lines run before any world is booted; the music panel, the recorded actions and the
  // second loop-sounds line follow after the boot. Within each part the order counts:
  // music-actions compare needs the recording made just before it, and spatial-mixed-report must
  // come before music-close to find the music active.
  script +=
      "call-drive ui.blit-selector-verified 10\ncall-drive ui.bitmap-font-construct 5\n"
      "call-drive ui.image-build-half-size-chain 100\ncall-drive ui.image-build-palette16 100\n"
      "call-drive ui.loop-sounds 3\nsamples-contract\nsound-lifecycle-contract\nimage-load Data/Screens/harness.tga\n"
      "image-load Data/Haze/wibble_00.tif\nmp3-scan packs/base/music day1.mp3\n"
      "mp3-scan packs/base/music track01.mp3\nid3-read packs/base/music/ track01.mp3\n"
      "spatial-contract\nspatial-bank-refs vux_missing\nspatial-select 3\nspatial-report\n"
      "music-play packs/base/music/track01.mp3\nmusic-seek-end\nmusic-report\nmusic-playlist\n"
      "music-night-playlist\nmusic-night 1 0 1\nexpect music-index 1\nsample-play waves_loop 2\n"
      "spatial-play arrested001 0 0 0 2 1\nspatial-mixed-report 0 16\nmusic-close\n" +
      std::string(kBoot) +
      "await world-loaded\ncall-drive ui.music-panel-drive 0\ncall-drive ui.music-panel-drive 64\n"
      "music-actions record\nmusic-actions compare\n"
      "call-drive ui.loop-sounds 1\nstep 2\nexpect music-panel-open 0\nquit\n";
  dir_.Write("game/s/media.txt", script);
  ASSERT_EQ(Run("s/media.txt", "VUX_HIDDEN=1"), 0) << Log();
  EXPECT_TRUE(Logged("autotest: blit-digest extra count=2000 hash=2270687160"));
  EXPECT_TRUE(Logged("autotest: blit-digest selector count=10 hash=691210213"));
  EXPECT_TRUE(Logged("autotest: call-drive ui.bitmap-font-construct 5 calls-delta=5"));
  // The calls counted are not the count given: 3 rounds make 15 calls, 5 a round. On the booted
  // island further down, one round makes 17.
  EXPECT_TRUE(Logged("autotest: call-drive ui.loop-sounds 3 calls-delta=15"));
  EXPECT_TRUE(Logged("autotest: PASS samples-contract fade-in-half"));
  EXPECT_TRUE(Logged("autotest: PASS lifecycle-contract fixture-restores-current-sound"));
  EXPECT_NE(Log().find("autotest: image-load Data/Screens/harness.tga loaded=1 width=2 height=2 "), std::string::npos);
  EXPECT_NE(Log().find("autotest: image-load Data/Haze/wibble_00.tif loaded=1 width=3 height=2 "), std::string::npos);
  EXPECT_NE(Log().find("autotest: mp3-scan packs/base/music frames="), std::string::npos);
  EXPECT_TRUE(Logged("autotest: PASS spatial-contract stop-release-owners"));
  // A bank that does not exist is reported with available=0 and refs=-1 and is not a failure, so
  // the script still ends without a FAILED line.
  EXPECT_NE(Log().find("autotest: spatial-bank available=0 refs=-1 size=0 "), std::string::npos);
  EXPECT_NE(Log().find("autotest: spatial provider=1 enabled=1 occupied=0 channel=3 "), std::string::npos);
  EXPECT_TRUE(Logged("autotest: PASS music-seek-end"));
  EXPECT_NE(Log().find("autotest: music open=1 active=1 "), std::string::npos);
  EXPECT_TRUE(Logged("autotest: music-playlist success=1"));
  EXPECT_TRUE(Logged("autotest: music-night-playlist success=1"));
  EXPECT_TRUE(Logged("autotest: music-night filter=1 index=1 last=0"));
  EXPECT_NE(Log().find("autotest: spatial-mixed available=3 shared=1 music-active=1 "), std::string::npos);
  // A count of 0 is a valid call that passes with no cases; the count of 64 does the real work.
  EXPECT_TRUE(Logged("autotest: PASS music-panel cases=0 cells=0 scroll-cases=0 failures=0"));
  EXPECT_NE(Log().find("autotest: PASS music-panel cases=64 cells="), std::string::npos);
  EXPECT_TRUE(Logged("autotest: call-drive ui.loop-sounds 1 calls-delta=17"));
  EXPECT_TRUE(Logged("autotest: PASS music-actions compare cases=62 failures=0"));
  // A hidden run can end with 0 in spite of failed lines, so the summary is checked as well. The
  // fixed number of 90 passes also catches a check that silently stopped running; it has to be
  // changed whenever a check is added or removed.
  EXPECT_TRUE(Logged("autotest: summary passed=90 failed=0"));
  EXPECT_EQ(Log().find("FAILED"), std::string::npos) << Log();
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
  // The hash taken here is checkpoint 0, which the first "expect-same" is compared with and from
  // which DriverScript counts. The 7 restoring drivers with 2 counts each then write checkpoints 1
  // to 14, so the first drawing pair is 15 and 16. Without this line, or with another one added,
  // the noted pairs would be off.
  DriverScript script{std::string(kBoot) + "await world-loaded\nstep 100\nworld-hash\n"};
  // The restoring drivers must come first. Each is compared with the hash just before it, and a
  // driver that changes the world without a new hash after it would make the next "expect-same"
  // fail. The drawing drivers take their own hash beforehand.
  for (const char* driver : restoring) script.Restoring(driver);
  for (const char* driver : drawing) script.Drawing(driver);
  for (const char* driver : others) {
    for (const char* count : {"1", "50"}) script.Other(driver, count);
  }
  for (const char* driver : {"repair.manager-find-plant-to-water", "repair.manager-scan-jobs", "repair.manager-find-job",
                             "repair.manager-remove-job"})
    script.Other(driver, "1000");
  // The steps after the last driver let whatever the other drivers left behind, such as jobs and
  // messages, act on the world before the final hash. Both runs must then still agree.
  script.text += "step 50\nworld-hash\nquit\n";
  // The result is empty if a run failed, so the searches below fail as well and do not pass
  // unnoticed.
  const std::string lines = RunDriverScriptTwice(script);
  for (const char* driver : restoring) {
    for (const char* count : {"1", "50"})
      EXPECT_NE(lines.find(std::string("autotest: call-drive ") + driver + " " + count + " calls-delta="),
                std::string::npos)
          << driver << "\n" << lines;
  }
  EXPECT_NE(lines.find("autotest: call-drive repair.manager-remove-job 1000 calls-delta=1000"), std::string::npos);
}

// The service, managers, provider and weather commands in the program: a
// thunderstorm armed by the managers fixture strikes on the next frame, the
// forced provider cases pass, an inserted weather entry is listed, and two
// runs of the script log the same lines.
TEST_F(HarnessRunTest, ServiceFixtureScriptsRunAlikeTwice) {
  // The managers' fixtures only prepare their events; "step 1" then plays the frame in which they
  // happen, so managers-state has to come after it.
  dir_.Write("game/s/services.txt",
             std::string(kBoot) +
                 "await world-loaded\nprovider-force\nprovider-report\nfeedback-fixture 5\nfeedback-report\n"
                 "startup-power FASTFOOD 60 40 100 50 10\nrepair-fixture\nrepair-report\nmanagers-fixture fence\n"
                 "managers-fixture no-build\nstep 1\nmanagers-state\nweather-insert 3 0.5\n"
                 "weather-state\nstep 500\nprovider-report\nquit\n");
  std::vector<std::string> first;
  for (int run = 0; run < 2; ++run) {
    // The log is removed before each run, so the lines collected below can only come from that
    // run.
    std::filesystem::remove(dir_ / "game" / "zandrovia.log");
    EXPECT_EQ(Headless("s/services.txt"), 0) << Out() << Log();
    const std::string log = Log();
    EXPECT_EQ(log.find("helper mismatch"), std::string::npos) << log;
    EXPECT_NE(log.find("autotest: managers-state active="), std::string::npos) << log;
    EXPECT_NE(log.find(" flash=1 lightmap=1 "), std::string::npos) << log;  // a fence went up in the step
    EXPECT_NE(log.find("autotest: provider-cases empty=2 excluded=2 distant=2 userClosed=2 broken=2 ranking=2 "),
              std::string::npos);
    EXPECT_TRUE(Logged("autotest: PASS provider"));
    EXPECT_NE(log.find("autotest: repair-fixture queued="), std::string::npos);
    // A light-rain entry with its soft-drinks shift.
    EXPECT_TRUE(Logged("autotest: weather-insert kind=3 softdrinks=0.5"));
    EXPECT_NE(log.find(" (kind=3 day="), std::string::npos);
    EXPECT_NE(log.find(" mods [9]=0.5)"), std::string::npos);
    // The harness's own lines, without the times they took.
    std::vector<std::string> lines;
    // Starting at "autotest: " leaves out the time in front of each line. Lines that hold " ms" or
    // "ms=" are dropped whole, as a measured duration would make two equal runs look different.
    for (std::size_t at = log.find("autotest: "); at != std::string::npos; at = log.find("autotest: ", at + 1)) {
      const std::string line = log.substr(at, log.find('\n', at) - at);
      if (line.find(" ms") == std::string::npos && line.find("ms=") == std::string::npos) lines.push_back(line);
    }
    // The first run only sets the standard. The second must give the same lines in the same order
    // and number, since whole vectors are compared.
    if (run == 0) first = lines;
    else EXPECT_EQ(lines, first);
  }
}

}  // namespace
}  // namespace vux::game::testing
