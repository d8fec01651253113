// Runs the Zandrovia program itself and checks its exit codes, output and log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "content_testsupport/fixture_pack.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vux::testsupport::ReadFile;
using vux::testsupport::TempDir;

// What one run left behind: its exit status and everything it printed on either stream.
struct Outcome {
  // WEXITSTATUS yields 0 to 255, so -1 cannot be mistaken for an exit code; it marks a shell that
  // did not end by a normal exit.
  int code = -1;
  std::string out;
  std::string err;
};

// Each test gets its own fixture object and so its own scratch directory; logs and packs of one
// test never reach another. Within a test, several `Start` calls share the directory and what
// earlier runs left in it.
class ProgramTest : public testing::Test {
 protected:
  // Runs `program` with the arguments (shell words) from the scratch
  // directory, with no VUX_ variable but those in `environment` (the
  // instance lock is the account's, one per game directory).
  Outcome Start(const std::string& arguments, const std::string& environment = "",
            const std::string& program = ZANDROVIA_PROGRAM) const {
    // The `cd` comes first, so relative names such as `game` resolve in the scratch directory and
    // `program` has to be an absolute path. `environment` follows the `-u` options, so a test can
    // set VUX_PACK again. Paths stand in single quotes, but `arguments` is left to the shell to
    // split, which lets a test quote a word itself.
    const std::string command = "cd '" + dir_.path().string() +
                                "' && env -u VUX_PACK -u VUX_SCRIPT -u VUX_HEADLESS -u VUX_KEEP_SAVES -u VUX_HIDDEN "
                                "-u XDG_RUNTIME_DIR HOME='" + dir_.path().string() + "' " +
                                environment + " '" + program + "' " + arguments + " >out.txt 2>err.txt";
    Outcome run;
    // Blocks until the program has ended, so both output files are complete when read. The next
    // `Start` overwrites them, which is why the text is copied into the Outcome.
    const int status = std::system(command.c_str());
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(dir_ / "out.txt");
    run.err = ReadFile(dir_ / "err.txt");
    return run;
  }
  // `game` is relative to the scratch directory; a test that lets the program choose its directory
  // passes that one instead.
  std::string Log(const std::string& game = "game") const { return ReadFile(dir_ / game / "zandrovia.log"); }
  void MakeGame() const {
    const vux::testsupport::FixturePack pack(dir_ / "game");
    vux::testsupport::WriteStandardPack(pack);
    vux::testsupport::WriteGameCreationAssets(pack);
  }
  // A copy of the program with a converter script beside it.
  std::string ProgramWithConverter(const std::string& script) const {
    // The program is copied because the converter is looked for beside it. `copy_file` throws when
    // the target exists, so a test may call this only once.
    fs::create_directories(dir_ / "bin");
    fs::copy_file(ZANDROVIA_PROGRAM, dir_ / "bin" / "Zandrovia");
    dir_.Write("bin/vux-convert", "#!/bin/sh\n" + script);
    // Without the execute permission the script could not be started as a program.
    fs::permissions(dir_ / "bin" / "vux-convert", fs::perms::owner_all);
    return (dir_ / "bin" / "Zandrovia").string();
  }

  TempDir dir_;
};

TEST_F(ProgramTest, CommandLineErrorsPrintUsageAndEndWith1) {
  // An unknown option, two options without their value, and an unknown option after a valid one.
  // No game directory is made, so the arguments alone must cause the failure.
  for (const char* arguments : {"--bogus", "--game-dir", "--max-fps", "--no-entry -x"}) {
    const Outcome run = Start(arguments);
    EXPECT_EQ(run.code, 1) << arguments;
    // `rfind` with position 0 matches only at the very start, so this is a prefix check and the
    // rest of the usage text may change freely.
    EXPECT_EQ(run.err.rfind("Usage: Zandrovia [--game-dir <dir>] [--no-wait]", 0), 0u) << run.err;
  }
  const Outcome both = Start("--script a --headless b");
  EXPECT_EQ(both.code, 1);
  // Compared whole: this error comes without the usage text.
  EXPECT_EQ(both.err, "error: --script and --headless exclude each other\n");
}

TEST_F(ProgramTest, MissingSelectedPackFailsTheStartUp) {
  // The directory exists but is empty, so the run gets past entering it and fails on the pack.
  // `MissingGameDirectoryEndsWith4` covers the step before, which ends with the same code.
  fs::create_directory(dir_ / "game");
  const Outcome run = Start("--no-entry --game-dir game", "VUX_PACK=nopack");
  // The start-up's own result, 8 in the line below, is not the exit code: the process ends with 4.
  EXPECT_EQ(run.code, 4);
  EXPECT_NE(run.out.find("standalone host: start-up returned 8\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("error: standalone host: no \"init done\""), std::string::npos);
  // The terminal shows why, not only that it failed.
  EXPECT_NE(run.out.find("standalone host: log: ["), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("] FatalError: pack: no pack.json in "), std::string::npos) << run.out;
  const std::string log = Log();
  EXPECT_NE(log.find("FatalError: pack: no pack.json in " + (dir_ / "game/packs/nopack").string() +
                     ". Import the game data again\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("init done"), std::string::npos);
  EXPECT_NE(log.find("process exit\n"), std::string::npos);
}

TEST_F(ProgramTest, CleanStartWithTheFixturePack) {
  MakeGame();
  const Outcome run = Start("--no-entry --game-dir game");
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("standalone host: start-up returned 0\n"), std::string::npos);
  EXPECT_NE(run.out.find("standalone host: ready, game arguments [] (--no-entry)\n"), std::string::npos) << run.out;
  // Pins the size in bytes of the default settings file, so a change to its text needs a new
  // number here.
  EXPECT_EQ(fs::file_size(dir_ / "game" / "zandrovia.ini"), 853u);
  const std::string log = Log();
  // The first two lines: the build's date and time in the compiler's form, and who started where.
  const std::regex started(R"(\] ==== Zandrovia started \(built [A-Z][a-z]{2} [ 123][0-9] [0-9]{4} )"
                           R"([0-2][0-9]:[0-5][0-9]:[0-5][0-9]\) ====\n\[[^\]]*\]\[[^\]]*\] pid [1-9][0-9]*, game directory )");
  // `[ 123]` in the pattern also takes the space that pads a one-digit day, as in "Jan  5". The
  // match keeps iterators into `log`, so the string has to stay unchanged while it is used.
  std::smatch match;
  ASSERT_TRUE(std::regex_search(log, match, started)) << log;
  // The match ends just before the path. The path is compared as plain text, since its dots would
  // be wildcards in the pattern; the extra character is the line's newline.
  EXPECT_EQ(log.substr(static_cast<std::size_t>(match.position(0) + match.length(0)), (dir_ / "game/").string().size() + 1),
            (dir_ / "game/").string() + "\n");
  EXPECT_NE(log.find("config: created default zandrovia.ini\n"), std::string::npos);
  EXPECT_NE(log.find("config: Windowed=1 ConfineMouse=1 Scale=1 MaxFps=60 PlayMovie=1\n"), std::string::npos);
  EXPECT_NE(log.find("] init done\n"), std::string::npos);
  // The build tree's converter lies in convert_cli/, which the game finds;
  // without it the slots wait.
  const fs::path built =
      fs::path(ZANDROVIA_PROGRAM).parent_path().parent_path().parent_path() / "convert_cli" / "vux-convert";
  if (fs::is_regular_file(built)) {
    EXPECT_EQ(run.err.find("missing converter"), std::string::npos) << run.err;
  } else {
    EXPECT_NE(run.err.find("old saves: not converted: missing converter "), std::string::npos) << run.err;
  }

  // An earlier run's "init done" does not count for a failing start.
  const Outcome again = Start("--no-entry --game-dir game", "VUX_PACK=other");
  // The game directory is the one used above, whose log already had "init done" from the good run.
  EXPECT_EQ(again.code, 4);
  EXPECT_EQ(again.out.find("init done"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("FatalError: pack: "), std::string::npos) << again.out;
}

TEST_F(ProgramTest, ALogThatCannotBeCreatedIsReported) {
  MakeGame();
  // Opening a directory for writing fails even for root, whom permission bits would not stop.
  fs::create_directory(dir_ / "game" / "zandrovia.log");  // where the log file should go
  const Outcome run = Start("--no-entry --game-dir game");
  EXPECT_EQ(run.code, 4);
  EXPECT_NE(run.err.find("error: standalone host: cannot create the log " + (dir_ / "game/zandrovia.log").string() +
                         ": Is a directory\n"),
            std::string::npos)
      << run.err;
}

// The subsystems that exist install their start-up steps: the script
// vocabularies are looked for in the pack (missing ones are logged and the
// start-up goes on, as the loaders succeed either way).
TEST_F(ProgramTest, TheSubsystemsStartUpStepsRun) {
  MakeGame();
  const Outcome run = Start("--no-entry --game-dir game");
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  const std::string log = Log();
  // `find` gives the first offset of each message, so comparing offsets checks their order in the
  // log: object vocabulary, world vocabulary, then "init done".
  const std::size_t object = log.find("object script: scripts/object_vocabulary.json not usable (");
  const std::size_t world = log.find("world script parser: vocabulary unavailable (");
  const std::size_t done = log.find("] init done\n");
  EXPECT_NE(object, std::string::npos) << log;
  EXPECT_NE(world, std::string::npos) << log;
  EXPECT_LT(object, world);
  EXPECT_LT(world, done);
}

TEST_F(ProgramTest, ArgumentsAfterDashesReachTheReadyLine) {
  MakeGame();
  // The shell removes the single quotes, so the program receives two arguments, `a` and `b c`. The
  // ready line puts a space before each and double quotes around the one that contains a space.
  const Outcome run = Start("--no-entry --game-dir game --keep-saves -- a 'b c'");
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.out.find("standalone host: ready, game arguments [ a \"b c\"] (--no-entry)\n"), std::string::npos);
  EXPECT_NE(run.err.find("old saves: skipped by --keep-saves\n"), std::string::npos);
}

TEST_F(ProgramTest, HeadlessRunWithoutDriverEndsWith5) {
  MakeGame();
  // The replay has its header line and no steps.
  dir_.Write("run.replay", "VUX-replay 1\n");
  const Outcome run = Start("--game-dir game --headless run.replay");
  EXPECT_EQ(run.code, 5) << run.out << run.err;
  EXPECT_NE(run.err.find("old saves: skipped for scripted/headless test host\n"), std::string::npos);
  const std::string log = Log();
  // A headless run overrides the settings: the plain start above logs MaxFps=60 and PlayMovie=1.
  EXPECT_NE(log.find("config: headless mode (replay), MaxFps=0 PlayMovie=0\n"), std::string::npos);
  EXPECT_NE(log.find("platform-main: C++ WinMain in headless mode (no window)\n"), std::string::npos);
  EXPECT_NE(log.find("resolutions: 640_480 800_600 \n"), std::string::npos) << log;
}

// The game now exists: a headless run creates it (campaign, states, progress,
// directories) and its end saves the campaign progress.
TEST_F(ProgramTest, HeadlessRunCreatesTheGameAndSavesProgress) {
  MakeGame();
  dir_.Write("run.replay", "VUX-replay 1\n");
  const Outcome run = Start("--game-dir game --headless run.replay");
  EXPECT_EQ(run.code, 5) << run.out << run.err;
  EXPECT_EQ(run.out.find("fatal-error"), std::string::npos) << run.out;
  const std::string progress = ReadFile(dir_ / "game" / "progress.json");
  // Only the beginning is compared, which fixes the format name and the first two scenario values.
  EXPECT_EQ(progress.rfind("{\n  \"format\": \"vux.progress\",\n  \"scenarios\": [\n    4,\n    1,", 0), 0u) << progress;
  EXPECT_TRUE(fs::is_directory(dir_ / "game" / "photos"));
  EXPECT_TRUE(fs::is_directory(dir_ / "game" / "savegames"));
  EXPECT_EQ(Log().find("autotest: FAILED"), std::string::npos) << Log();
}

TEST_F(ProgramTest, MissingGameDirectoryEndsWith4) {
  const Outcome run = Start("--no-entry --game-dir nowhere");
  EXPECT_EQ(run.code, 4);
  // The relative argument is reported as a full path with a closing slash, and nothing else is
  // printed.
  EXPECT_EQ(run.err, "error: cannot enter the game directory " + (dir_ / "nowhere").string() + "/\n");
}

TEST_F(ProgramTest, OldSlotIsConvertedByTheConverterBesideTheProgram) {
  MakeGame();
  dir_.Write("game/SaveGames/SAVE3.DAT", "old slot");
  // The script succeeds only when its first argument is `save`, and writes to its fourth. The test
  // thereby also fixes the order of arguments the program passes.
  const std::string program = ProgramWithConverter("[ \"$1\" = save ] && printf '{}' > \"$4\"\n");
  const Outcome run = Start("--no-entry --game-dir game", "", program);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("old saves: SAVE3.DAT -> save3.vux.save, the old file in legacy/SAVE3.DAT\n"),
            std::string::npos)
      << run.err;
  // SAVE3.DAT becomes save3.vux.save in lower case, while the old file keeps its name and content
  // under legacy.
  EXPECT_EQ(ReadFile(dir_ / "game/SaveGames/save3.vux.save"), "{}");
  EXPECT_EQ(ReadFile(dir_ / "game/SaveGames/legacy/SAVE3.DAT"), "old slot");
}

TEST_F(ProgramTest, DefaultGameDirectoryIsBesideTheProgram) {
  const std::string program = ProgramWithConverter("exit 1\n");
  // The order matters: bin/userdata is still there in the second pass, so that pass also shows
  // that `bin` is chosen once it has a pack and a Data directory.
  for (const char* game : {"bin/userdata", "bin"}) {
    const vux::testsupport::FixturePack pack(dir_ / game);
    vux::testsupport::WriteRules(pack);
    vux::testsupport::WriteFeedbackVocabulary(pack);
    pack.WriteManifest();
    if (std::string(game) == "bin") fs::create_directory(dir_ / "bin" / "Data");
    const Outcome run = Start("--no-entry --keep-saves", "", program);
    EXPECT_EQ(run.code, 0) << game << run.err;
    EXPECT_NE(Log(game).find("] init done\n"), std::string::npos) << game;
  }
}

}  // namespace
