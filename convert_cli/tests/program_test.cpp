// Runs the real vux-convert program and checks its exit codes and output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "base/sha256.h"
#include "convert_testsupport/fixture_exe.h"
#include "convert_testsupport/fixture_install.h"
#include "convert_testsupport/fixture_maps.h"
#include "convert_testsupport/fixture_old_save.h"
#include "testsupport/temp_dir.h"

namespace vux::cli {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Builds small installations, cabinets and save slots in a temporary directory, runs the converter
// there through the shell and compares exit code, standard output and standard error with the
// expected text. RunProgram is the common path: it quotes the arguments, captures both streams in
// files and returns them as a Result. Across these tests exit code 0 means success, 1 a reported
// failure and 2 a usage error. Within a test, runs often share one directory, so the order of the
// steps matters: a later run sees what an earlier one left.
struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

// Wraps an argument in single quotes, inside which the shell expands nothing. A single quote
// cannot appear there, so it closes the string, adds an escaped quote and opens the string again:
// it's becomes 'it'\''s'. An empty argument becomes '' and still reaches the program.
std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Reads in binary mode, so line endings compare exactly. A file that cannot be opened gives an
// empty string, not an error.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `program` (by default the converter) in `dir` with `args`.
Result RunProgram(const TempDir& dir, const std::vector<std::string>& args,
                  const std::string& program = VUX_CONVERT_PROGRAM) {
  // The directory change happens in the child shell, so relative paths in args resolve inside dir
  // while the test process keeps its own working directory. If cd fails, && keeps the program from
  // running.
  std::string command = "cd " + Quote(dir.path().string()) + " && " + Quote(program);
  for (const std::string& arg : args) command += " " + Quote(arg);
  command += " >" + Quote((dir / ".stdout").string()) + " 2>" + Quote((dir / ".stderr").string());
  const int status = std::system(command.c_str());
  Result result;
  // An end that is not a normal exit becomes -1, which matches none of the exit codes the tests
  // expect.
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = Slurp(dir / ".stdout");
  result.err = Slurp(dir / ".stderr");
  // The capture files are removed so that dir holds just what the program wrote; the demo's usage
  // test relies on this when it expects an empty directory.
  fs::remove(dir / ".stdout");
  fs::remove(dir / ".stderr");
  return result;
}

// Takes the reference text from a run without arguments, so the usage tests need no copy of it.
// The test below pins its size and shape.
std::string UsageText() {
  TempDir dir;
  return RunProgram(dir, {}).err;
}

TEST(ProgramTest, NoArgumentsPrintsTheUsageText) {
  TempDir dir;
  Result r = RunProgram(dir, {});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  // The exact length catches an accidental edit anywhere in the text. When the usage text changes
  // on purpose, this number, and perhaps the line count, must change with it.
  EXPECT_EQ(r.err.size(), 4822u);
  EXPECT_TRUE(r.err.starts_with("usage: vux-convert footprints <installation>\n"));
  // The search starts at 1 to skip the heading at position 0, so a second heading anywhere would
  // fail.
  EXPECT_EQ(r.err.find("usage: ", 1), std::string::npos);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 55);
}

TEST(ProgramTest, UsageErrorsExitWithTwoBeforeAnythingIsOpened) {
  const std::string usage = UsageText();
  // The cases cover missing and surplus arguments, options a command does not take, options
  // without a value, and wrong letter case in a command name. For --jobs they refuse zero in any
  // spelling, a sign, and the five-digit 12345.
  const std::vector<std::vector<std::string>> cases = {
      {"fonts"},
      {"fonts", "inst"},
      {"fonts", "inst", "out", "--jobs", "4"},
      {"maps", "inst", "out", "--jobs"},
      {"maps", "inst", "out", "--jobs", "0"},
      {"maps", "inst", "out", "--jobs", "0000"},
      {"maps", "inst", "out", "--jobs", "-1"},
      {"maps", "inst", "out", "--jobs", "+4"},
      {"maps", "inst", "out", "--jobs", "12345"},
      {"maps", "inst", "out", "--filter", "a"},
      {"texts", "inst", "out", "--language", "fr"},
      // "media" and "resources" refuse "--schemas" even when the directory is unusable.
      {"media", "inst", "out", "--schemas", "no-such-dir"},
      {"resources", "inst", "out", "--schemas", "no-such-dir"},
      {"save-info", "s.dat", "x"},
      {"save-info"},
      {"save", "s.dat", "pack", "out.json", "--schema", "dir"},
      {"save", "s.dat", "pack", "out.json", "--schemas"},
      {"cabinet", "extract", "data1.hdr", "G"},
      {"cabinet", "list", "data1.hdr", "x"},
      {"cabinet", "remove", "data1.hdr"},
      {"identify"},
      {"import", "inst", "pack", "--schemas", "dir"},
      {"import", "inst", "pack", "--jobs", "0"},
      {"pack", "inst", "pack", "--jobs", "2"},
      {"pack", "inst", "pack", "--language"},
      {"Fonts", "inst", "out"},
      {"unknown"},
  };
  // The directory stays empty: inst does not exist. A command that opened its folders before
  // checking its arguments would report the missing installation and exit with 1, not 2.
  TempDir dir;
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    Result r = RunProgram(dir, args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    // The whole usage text must appear and nothing else, so an extra explanatory line would fail
    // too.
    EXPECT_EQ(r.err, usage);
  }
  // Neither the output folder nor the spool beside it may appear for a refused command line.
  EXPECT_FALSE(fs::exists(dir / "out"));
  EXPECT_FALSE(fs::exists(dir / "out.spool"));
}

#ifdef VUX_CONVERT_DEMO_PROGRAM
// The demo writes into the directory it is given, so an option is never
// taken for one.
TEST(ProgramTest, TheDemoTakesNoOptionForItsDirectory) {
  const std::string usage =
      "usage: vux-convert-demo <directory>\n       vux-convert-demo --harness <directory>\n"
      "       vux-convert-demo --exe-digest\n";
  // Pairs the arguments with the exit code. Code 0 marks a request for help, and the code also
  // decides on which stream the usage text is expected.
  const struct {
    std::vector<std::string> args;
    int code;
  } kCases[] = {
      {{"--help"}, 0}, {{"-h"}, 0}, {{}, 2}, {{"-x"}, 2}, {{"--jobs=2"}, 2}, {{""}, 2}, {{"a", "b"}, 2},
      {{"--exe-digest", "x"}, 2}, {{"--harness"}, 2}, {{"--harness", ""}, 2}, {{"--harness", "-x"}, 2},
      {{"--harness", "a", "b"}, 2}, {{"a", "--harness"}, 2},
  };
  TempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Result r = RunProgram(dir, c.args, VUX_CONVERT_DEMO_PROGRAM);
    EXPECT_EQ(r.code, c.code);
    // Help that was asked for goes to standard output; the same text after a mistake goes to
    // standard error. The other stream must be empty in both cases.
    EXPECT_EQ(c.code == 0 ? r.out : r.err, usage);
    EXPECT_EQ(c.code == 0 ? r.err : r.out, "");
  }
  // Checked once after all cases, since they share the directory: no argument, such as -x or
  // --jobs=2, may have been taken for a folder name and created.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The game's default playlist names the original soundtrack; the demo's
// options name its own tracks, each one in the written pack. A player's own
// options file is kept.
TEST(ProgramTest, TheDemoListsItsOwnMusicInTheGamesOptions) {
  TempDir dir;
  Result r = RunProgram(dir, {"game"}, VUX_CONVERT_DEMO_PROGRAM);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string options = testsupport::ReadFile(dir / "game/Mirtavale.ini");
  EXPECT_TRUE(options.starts_with("[Mirta Vale Options]\r\nVersion=1\r\n[Sound]\r\nPlayListCount=3\r\n")) << options;
  // The leading = and the line end after the name make the match cover the whole value, so a track
  // whose name merely contains this one does not count. The second check ties the entry to a file
  // in the pack.
  for (const char* track : {"track01.mp3", "beach_party.mp3", "night6.mp3"}) {
    EXPECT_NE(options.find(std::string("=") + track + "\r\nPlayListDirectory"), std::string::npos) << track;
    EXPECT_TRUE(fs::is_regular_file(dir / "game/packs/base/music" / track)) << track;
  }
  // The replacement has no playlist, so the second run would visibly change the file if it wrote
  // its own options again.
  testsupport::WriteFile(dir / "game/Mirtavale.ini", "[Mirta Vale Options]\r\nVersion=1\r\n");
  r = RunProgram(dir, {"game"}, VUX_CONVERT_DEMO_PROGRAM);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(testsupport::ReadFile(dir / "game/Mirtavale.ini"), "[Mirta Vale Options]\r\nVersion=1\r\n");
}

// Every file of the demo installation (the written installation, its pack,
// the icons and options) is the same, byte for byte, from run to run: two
// runs side by side, each making every picture, font and encoded medium
// anew rather than taking them from the build's fixture cache.
TEST(ProgramTest, TheDemoIsTheSameBytesRunToRun) {
  TempDir dir;
  const std::string program = Quote(VUX_CONVERT_DEMO_PROGRAM);
  // If any of the setup steps fails, the shell exits with 1 and the assertion on std::system stops
  // the test before anything is compared.
  std::string command =
      "cd " + Quote(dir.path().string()) + " && export VUX_FIXTURE_CACHE=off && unset VUX_SHARED_DEMO || exit 1;";
  for (const char* run : {"a", "b"}) {
    // Each run goes to the background as a group that saves its own exit code in a file, a.rc or
    // b.rc. A plain wait returns 0 whatever its children did, so the codes would otherwise be
    // lost.
    command += std::string(" { ") + program + " " + run + " >" + run + ".out 2>&1; echo $? >" + run + ".rc; } &";
  }
  command += " wait";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // The .rc and .out files lie beside the folders a and b, not in them, so they take no part in
  // the comparison. The program's output is shown when a run failed.
  for (const char* run : {"a", "b"}) {
    EXPECT_EQ(Slurp(dir / (std::string(run) + ".rc")), "0\n") << Slurp(dir / (std::string(run) + ".out"));
  }
  // Maps the path relative to the run's folder to the file's bytes, so that the same file in a and
  // b has the same key.
  std::map<std::string, std::string> first;
  std::size_t compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir / "a")) {
    if (entry.is_regular_file()) first[fs::relative(entry.path(), dir / "a").generic_string()] = Slurp(entry.path());
  }
  for (const auto& entry : fs::recursive_directory_iterator(dir / "b")) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), dir / "b").generic_string();
    const auto it = first.find(name);
    if (it == first.end()) {
      ADD_FAILURE() << name << " is written by the second run only";
      continue;
    }
    // Compared as a plain truth value, so a difference prints the file name and not the contents
    // of a whole picture or video.
    EXPECT_TRUE(it->second == Slurp(entry.path())) << name << " differs between the runs";
    // Matched files leave the map, so what remains after the loop was written by the first run
    // alone.
    first.erase(it);
    ++compared;
  }
  for (const auto& [name, bytes] : first) ADD_FAILURE() << name << " is written by the first run only";
  // Guards against an empty success: two runs that wrote nothing, or next to nothing, would also
  // be equal.
  EXPECT_GT(compared, 100u);
  // The comparison cannot notice a file that both runs left out, so one video and one music track
  // are checked by name.
  for (const char* media : {"installation/Data/Movies/QavloMovie.mpg", "packs/base/music/night6.mp3"}) {
    EXPECT_TRUE(fs::is_regular_file(dir / "a" / media)) << media;
  }
}
#endif

TEST(ProgramTest, SpritesConvertOnceThenReportTheStamp) {
  TempDir dir;
  testsupport::FixtureInstall install = testsupport::DefaultFixtureInstall();
  install.Write(dir / "inst");
  Result r = RunProgram(dir, {"sprites", "inst", "out", "--jobs", "4"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "6 sprites, 9 animations, 12 unique frames, 21 files written\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(fs::exists(dir / "out/sprites/gull/fly.png"));
  // The second run leaves out --jobs, which shows that the stamp does not depend on the number of
  // jobs.
  r = RunProgram(dir, {"sprites", "inst", "out"});
  EXPECT_EQ(r.out, "sprites up to date (sprites/conversion.stamp)\n");
  // The last filter counts ("b": bar and umbrella), and a filtered run never reports the stamp.
  r = RunProgram(dir, {"sprites", "inst", "out", "--filter", "a", "--filter", "B"});
  // The filter B finds bar and umbrella, so letter case is ignored and the text may stand in the
  // middle of a name. If both filters counted, or the first one did, the numbers would be
  // different.
  EXPECT_EQ(r.out, "2 sprites, 4 animations, 4 unique frames, 8 files written\n");

  // Flipping the lowest bit of the first byte always changes it, whatever its value. The damaged
  // copy goes to a new folder and a new output, so no stamp from the earlier runs can hide the
  // failure.
  install.files["Data/Sprites/MVSprite.dat"][0] ^= 1;
  install.Write(dir / "other");
  r = RunProgram(dir, {"sprites", "other", "fresh"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "error: MVSprite.dat does not start with the stamp and version of MVSprite.hdr (files of different "
            "revisions)\n");
  EXPECT_FALSE(fs::exists(dir / "fresh/sprites"));
}

TEST(ProgramTest, AssetCommandsReportWhatTheyWrote) {
  TempDir dir;
  testsupport::FixtureInstall install = testsupport::DefaultFixtureInstall();
  install.Write(dir / "inst");
  // A second, CD-style source is built from the same installation, so some commands run against
  // both forms.
  testsupport::FixtureCd(install).Write(dir / "cd");
  // Two fields double as switches. An empty file means the command is expected to fail with an
  // error; an empty out beside a named file means the output text is not compared.
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string file;  // one file the command wrote
  };
  // Every fixture scenario carries one entry that no rule reads.
  std::string scenario_report;
  // Builds the expected notes in the order they are printed: s1 to s12, then sandbox1 to
  // sandbox12, 24 lines in all, followed by the line with the count.
  for (const char* kind : {"s", "sandbox"}) {
    for (int n = 1; n <= 12; ++n) scenario_report += kind + std::to_string(n) + ": ignored WORLD_START_CASH\n";
  }
  scenario_report += "25 scenario files written\n";
  // The cases share the folders out and cd-out and run in this order. The failing scripts case
  // comes before the good one, and out/ with a slash must work like out.
  const Case cases[] = {
      {{"texts", "inst", "out"}, "2 text asset files written\n", "out/text/fr.json"},
      {{"scripts", "inst", "out/", "--schemas", "ignored-dir"}, "", ""},  // a bad schema directory fails
      {{"scripts", "inst", "out/"}, "26 script files written\n", "out/scripts/object/cleaner.obs"},
      {{"scenarios", "inst", "out"}, scenario_report, "out/scenarios/sandbox12/scenario.json"},
      {{"scenarios", "cd", "cd-out"}, scenario_report, "cd-out/scenarios/campaign.json"},
      {{"game-parameters", "inst", "out"}, "rules/game_parameters.json written\n", "out/rules/game_parameters.json"},
      {{"guests", "inst", "out"}, "15 guest sets written\n", "out/guests/campaign_01.json"},
      {{"resources", "inst", "out"}, "8 icon and cursor files written\n", "out/icon.ico"},
      {{"fonts", "inst", "out"}, "4 font asset files written\n", "out/fonts/arial.json"},
      {{"images", "inst", "out"}, "13 image asset files written\n", "out/images/haze/3.png"},
      {{"sounds", "inst", "out"}, "3 sound samples and 1 sound script written\n", "out/sounds/sound_script.json"},
      {{"media", "inst", "out"}, "3 music and video files written\n", "out/video/intro.mpg"},
      {{"catalog", "inst", "out"}, "99 catalog files written\n", "out/catalog/index.json"},
      {{"texts", "cd", "cd-out"}, "2 text asset files written\n", "cd-out/text/pl.json"},
      {{"gui-layouts", "cd", "cd-out"}, "", "cd-out/gui/layouts.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Result r = RunProgram(dir, c.args);
    if (c.file.empty()) {
      EXPECT_EQ(r.code, 1);
      EXPECT_TRUE(r.err.starts_with("error: ")) << r.err;
      continue;
    }
    EXPECT_EQ(r.code, 0) << r.err;
    if (!c.out.empty()) {
      EXPECT_EQ(r.out, c.out);
    }
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(dir / c.file));
  }
  // The spool beside the output is gone after every run, CD or not.
  EXPECT_FALSE(fs::exists(dir / "out.spool"));
  EXPECT_FALSE(fs::exists(dir / "cd-out.spool"));
}

// Follows one output folder through three states: empty, complete, and complete but for one file.
TEST(ProgramTest, MapsReportTheFilesWrittenThenThatTheyAreUpToDate) {
  TempDir dir;
  testsupport::DefaultFixtureInstall().Write(dir / "inst");
  Result r = RunProgram(dir, {"maps", "inst", "out", "--jobs", "4"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "8 map files written\n");
  EXPECT_TRUE(fs::exists(dir / "out/maps/island1/color.png"));
  r = RunProgram(dir, {"maps", "inst", "out"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "maps up to date (maps/conversion.stamp)\n");
  // With one picture gone the stamp alone must not count as up to date. The next run reports all 8
  // files again, not just the missing one.
  fs::remove(dir / "out/maps/water/1.png");
  r = RunProgram(dir, {"maps", "inst", "out", "--jobs", "1"});
  EXPECT_EQ(r.out, "8 map files written\n");
}

TEST(ProgramTest, AFailingImportNamesTheStageAndLeavesNoManifest) {
  TempDir dir;
  testsupport::FixtureInstall install = testsupport::DefaultFixtureInstall();
  // Removing one map source makes the import fail in the middle, with some stages already finished
  // and others not yet begun.
  install.files.erase(testsupport::kFixtureMapBizPath);
  install.Write(dir / "inst");
  fs::create_directories(dir / "pack");
  testsupport::WriteFile(dir / "pack/pack.json", "{}\n");  // from an earlier import
  Result r = RunProgram(dir, {"import", "inst", "pack", "--jobs", "2"});
  EXPECT_EQ(r.code, 1);
  // The stage names are printed as the stages begin, so the failing stage is the last line here
  // and also stands in front of the error text.
  EXPECT_EQ(r.out, "gui-tables\ngame-parameters\nscripts\nmaps\n");
  EXPECT_EQ(r.err, "error: maps: missing map source: data/maps/island1.biz\n");
  // What the finished stages wrote stays in place; it is the manifest that must be missing.
  EXPECT_TRUE(fs::exists(dir / "pack/gui/credits.json"));
  // The manifest planted above has to be gone as well. Left there, it would make a half-written
  // pack look like a finished import.
  EXPECT_FALSE(fs::exists(dir / "pack/pack.json"));
  EXPECT_FALSE(fs::exists(dir / "pack.spool"));

  // A language the installation lacks is refused before the first stage, so no stage name is
  // printed and the error carries none.
  r = RunProgram(dir, {"import", "inst", "pack2", "--language", "de"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "error: your copy of the game has no texts in the language \"de\"; choose another language\n");
}

TEST(ProgramTest, AFailingScenarioConversionPrintsNoNotes) {
  TempDir dir;
  testsupport::FixtureInstall install = testsupport::DefaultFixtureInstall();
  // Takes away the last sandbox scenario, so the conversion has already handled others, with notes
  // to report, when it fails.
  install.files.erase("Data/Scenario/SandScenario12/SandScenario12.pis");
  install.Write(dir / "inst");
  Result r = RunProgram(dir, {"scenarios", "inst", "out"});
  EXPECT_EQ(r.code, 1);
  // A successful run prints a note for each scenario. A failing one must hold them back, even
  // though sandbox11 was converted and stays on disk, as the check below shows.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "error: missing scenario SandScenario12\n");
  EXPECT_TRUE(fs::exists(dir / "out/scenarios/sandbox11/scenario.json"));
  EXPECT_FALSE(fs::exists(dir / "out/scenarios/campaign.json"));
  EXPECT_EQ(RunProgram(dir, {"scenarios", "inst", "out", "--jobs", "2"}).code, 2);  // nothing to share out
}

TEST(ProgramTest, PackAndIdentifyReportTheirFailures) {
  TempDir dir;
  testsupport::FixtureInstall install = testsupport::DefaultFixtureInstall();
  install.Write(dir / "inst");
  install.files.erase("Mirtavale.ini");
  // The options file now has the section but no Language key in it, so there is no installed
  // language to fall back on.
  install.Set("Mirtavale.ini", "[Language]\r\n");
  install.Write(dir / "no-language");
  // The folder must exist for the later pack cases, which have to get past the directory check to
  // reach the schema and executable errors.
  fs::create_directories(dir / "pack");
  struct Case {
    std::vector<std::string> args;
    std::string err;  // a prefix
  };
  // Several cases are wrong in two ways and fix which error comes first: a missing language before
  // a missing pack folder, and a missing pack folder before a bad schema folder.
  const Case cases[] = {
      {{"pack", "no-language", "missing-dir"},
       "error: Mirtavale.ini has no valid Language.Language; set it or pass --language <lang>\n"},
      {{"pack", "inst", "missing-dir", "--schemas", "no-such-dir"}, "error: missing-dir: not a directory\n"},
      {{"pack", "inst", "pack", "--schemas", "no-such-dir"}, "error: "},
      {{"pack", "inst", "pack"}, "error: inst/Mirtavale.exe is not a supported"},
      {{"identify", "inst"}, "error: inst/Mirtavale.exe is not a supported"},
      {{"identify", "missing"}, "error: Mirtavale.exe not found under "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Result r = RunProgram(dir, c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    // Compared as a prefix because some messages go on with details, such as the digest of the
    // executable.
    EXPECT_TRUE(r.err.starts_with(c.err)) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "pack/pack.json"));
}

// The first errors a user meets name the path and why it cannot be used.
TEST(ProgramTest, AnUnusableInstallationOrPackFolderIsNamed) {
  TempDir dir;
  testsupport::DefaultFixtureInstall().Write(dir / "inst");
  // A plain file serves both as an installation and as an output folder, and also as the parent of
  // an output folder.
  dir.Write("file", "not a folder");
  // Sets up the reverse nesting, with the installation inside the output folder, which must be
  // refused too.
  fs::create_directories(dir / "outer/copy");
  // File systems in common use limit a name to 255 bytes, so 300 letters make the system itself
  // refuse the folder.
  const std::string long_name(300, 'a');
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      // A run never writes into the copy of the game it reads, nor reads its own output.
      {{"import", "inst", "inst"},
       "error: inst: the output folder is inside the installation folder inst; choose another\n"},
      {{"import", "inst", "inst/pack"},
       "error: inst/pack: the output folder is inside the installation folder inst; choose another\n"},
      {{"import", "outer/copy", "outer"},
       "error: outer/copy: the installation folder is inside the output folder outer; choose another\n"},
      {{"fonts", "inst", "./inst/../inst/out"},
       "error: ./inst/../inst/out: the output folder is inside the installation folder inst; choose another\n"},
      // An output folder that cannot be made is named with the system's reason.
      {{"import", "inst", "file/pack"}, "error: file/pack: cannot create the folder (Not a directory)\n"},
      {{"import", "inst", long_name}, "error: " + long_name + ": cannot create the folder (File name too long)\n"},
      {{"pack", "/nonexistent", "out"},
       "error: /nonexistent: cannot open the installation folder (No such file or directory)\n"},
      {{"import", "/nonexistent", "out"},
       "error: /nonexistent: cannot open the installation folder (No such file or directory)\n"},
      {{"import", "file", "out"}, "error: file: cannot open the installation folder (Not a directory)\n"},
      {{"import", "inst", "file"}, "error: file: is a file, not a folder\n"},
      {{"fonts", "/nonexistent", "out"},
       "error: /nonexistent: cannot open the installation folder (No such file or directory)\n"},
      {{"fonts", "inst", "file"}, "error: file: is a file, not a folder\n"},
  };
  // The messages must repeat the paths as they were typed. For ./inst/../inst/out the nesting is
  // still recognised, yet the text shows the unresolved form.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Result r = RunProgram(dir, c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  // The folder out is named in the cases whose installation cannot be opened, so its absence shows
  // that the installation is checked before the output folder is made.
  EXPECT_FALSE(fs::exists(dir / "out"));
  EXPECT_FALSE(fs::exists(dir / "out.spool"));
  EXPECT_FALSE(fs::exists(dir / "file.spool"));
  // A refused nesting must not leave the folder in the installation either, not even an empty one.
  EXPECT_FALSE(fs::exists(dir / "inst/pack"));
  EXPECT_FALSE(fs::exists(dir / "inst/out"));
}

#ifdef VUX_CONVERT_DEMO_EXES_PROGRAM
// The supported executables are data: a build configured without a file that
// names the demo executable refuses it at the last stage with its digest; one
// configured with the line the demo writer prints imports it completely.
TEST(ProgramTest, TheDemoImportNeedsItsExecutableInTheSupportedFile) {
  TempDir dir;
  testsupport::DefaultFixtureInstall().Write(dir / "inst");
  // Computed from the fixture's own bytes, so the test goes on working when the fixture executable
  // changes.
  const std::string digest = sha256::Hex(testsupport::FixtureExecutable());
  Result printed = RunProgram(dir, {"--exe-digest"}, VUX_CONVERT_DEMO_PROGRAM);
  EXPECT_EQ(printed.code, 0);
  // The demo prints the digest, a space and the build name. The same name comes back from identify
  // further down.
  EXPECT_EQ(printed.out, digest + " digital-2002-10\n");

  Result r = RunProgram(dir, {"import", "inst", "refused", "--jobs", "2"});
  EXPECT_EQ(r.code, 1);
  // The unsupported executable stops the import at the pack stage, after the conversions have run,
  // so pack is the last stage named.
  EXPECT_TRUE(r.out.ends_with("scenarios\npack\n")) << r.out;
  EXPECT_EQ(r.err, "error: pack: inst/Mirtavale.exe is not a supported Mirtavale.exe (sha256 " + digest + ")\n");
  EXPECT_FALSE(fs::exists(dir / "refused/pack.json"));

  // The same installation goes through the other converter build, into a folder of its own, so
  // nothing from the refused run is reused.
  r = RunProgram(dir, {"import", "inst", "pack", "--jobs", "2"}, VUX_CONVERT_DEMO_EXES_PROGRAM);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.out.ends_with("pack\npack written to pack\n")) << r.out;
  EXPECT_TRUE(fs::exists(dir / "pack/pack.json"));
  r = RunProgram(dir, {"identify", "inst"}, VUX_CONVERT_DEMO_EXES_PROGRAM);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("exe  digital-2002-10\ndata ")) << r.out;

  // What killed imports left beside files a rerun finds up to date goes;
  // a temporary file a running import holds would stay (its lock decides).
  const fs::path stale[] = {dir / "pack/maps/props.json.tmp-99999999-1", dir / "pack/sprites/x.json.tmp-99999999-2",
                            dir / "pack/pack.json.tmp-99999999-3"};
  for (const fs::path& file : stale) testsupport::WriteFile(file, "left by a killed import");
  // The pack is already complete, so this shows that leftovers are cleared even when there is
  // little to convert. They lie in two subfolders and at the top level.
  r = RunProgram(dir, {"import", "inst", "pack", "--jobs", "2"}, VUX_CONVERT_DEMO_EXES_PROGRAM);
  EXPECT_EQ(r.code, 0) << r.err;
  for (const fs::path& file : stale) EXPECT_FALSE(fs::exists(file)) << file;
}

// A file-size limit makes a write fail with "File too large" instead of
// killing the run: the import reports it and leaves no temporary file.
TEST(ProgramTest, AFileSizeLimitIsAReportedWriteFailure) {
  TempDir dir;
  testsupport::DefaultFixtureInstall().Write(dir / "inst");
  // RunProgram has no place for a shell limit, so the command is built by hand. The limit is set
  // in the child shell and does not reach the test process; it allows small files through and
  // stops a larger one partway.
  const std::string command = "cd " + Quote(dir.path().string()) + " && ulimit -f 64 && " +
                              Quote(VUX_CONVERT_PROGRAM) + " import inst pack --jobs 1 >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  // By default the system ends a process that exceeds the limit with a signal. The shell may pass
  // this on as a signal or as 128 plus the signal number; the first fails here, the second fails
  // the check for exactly 1.
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = Slurp(dir / "err.txt");
  EXPECT_TRUE(err.starts_with("error: ")) << err;
  EXPECT_NE(err.find(": cannot write (write failed: File too large)"), std::string::npos) << err;
  // The interrupted write must have removed its temporary file. The walk covers the whole pack,
  // because the test does not fix which file reaches the limit first.
  for (const auto& entry : fs::recursive_directory_iterator(dir / "pack")) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}
#endif

TEST(ProgramTest, GuiTablesListOrWrite) {
  TempDir dir;
  // Only the executable is put in the directory: this command needs no installation around it.
  dir.Write("Mirtavale.exe", testsupport::FixtureExecutable());
  Result r = RunProgram(dir, {"gui-tables", "Mirtavale.exe"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("guest filters (")) << r.out;
  // The match runs on into the next line, so it proves that credit rows follow the heading and not
  // just that the heading is there.
  EXPECT_NE(r.out.find("\ncredits (5 rows)\n  font "), std::string::npos);
  // An empty output argument must behave like none at all and list the tables instead of writing
  // to a folder.
  r = RunProgram(dir, {"gui-tables", "Mirtavale.exe", ""});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.starts_with("guest filters ("));
  r = RunProgram(dir, {"gui-tables", "Mirtavale.exe", "out"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "GUI tables written to out/gui\n");
  EXPECT_TRUE(fs::exists(dir / "out/gui/object_browser.json"));
  r = RunProgram(dir, {"gui-tables", "missing.exe"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "error: missing.exe: cannot open (No such file or directory)\n");
  // The file opens without trouble but lacks the MZ mark at the start, so this error comes from
  // the parser and not from reading.
  dir.Write("bad.exe", "not an executable");
  r = RunProgram(dir, {"gui-tables", "bad.exe"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "error: bad.exe: not an MZ executable\n");
}

}  // namespace
}  // namespace vux::cli

namespace vux::cli {
namespace {

// Builds one entry for a fixture cabinet from text. The contents are copied character by character
// into the byte vector, so the size of the entry is the length of the text.
testsupport::CabinetFixtureFile CabFile(std::string dir, std::string name, std::string text, std::string group) {
  testsupport::CabinetFixtureFile file;
  file.directory = std::move(dir);
  file.name = std::move(name);
  file.bytes.assign(text.begin(), text.end());
  file.group = std::move(group);
  return file;
}

TEST(ProgramCabinetTest, ListVerifyAndExtract) {
  TempDir dir;
  std::vector<testsupport::CabinetFixtureFile> files = {CabFile("Data\\Sprites", "MVSprite.hdr", "header", "G"),
                                                        CabFile("Data", "b.bin", "bbbb", "G"),
                                                        CabFile("", "setup.ini", "x", "Setup")};
  // The third file lies next to the cabinet instead of being stored in it. That is why list counts
  // 3 files below while verify checks 2.
  files[2].beside_cabinet = true;
  files[2].compressed = false;
  testsupport::BuildCabinetFixture(files).Write(dir / "cd");

  Result r = RunProgram(dir, {"cabinet", "list", "cd/data1.hdr"});
  EXPECT_EQ(r.code, 0) << r.err;
  char line[200];
  // Rebuilds the expected line in the listing's layout: group padded to 30, size right-aligned in
  // 10, then the name and the remark. The size is 1 because the file holds just x. The line takes
  // 75 characters, well within the buffer.
  std::snprintf(line, sizeof line, "%-30s %10llu %s%s\n", "Setup", 1ull, "setup.ini", "  (next to the cabinet)");
  EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("3 files\n"));

  r = RunProgram(dir, {"cabinet", "verify", "cd/data1.hdr"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "2 files checked, 0 failed\n");

  // Group G holds the first two files. The group itself adds no folder level, so Data/b.bin lands
  // directly under out.
  r = RunProgram(dir, {"cabinet", "extract", "cd/data1.hdr", "G", "out"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "2 files extracted\n");
  EXPECT_EQ(testsupport::ReadFile(dir / "out/Data/b.bin"), "bbbb");

  struct Case {
    std::string group;
    std::string err;
  };
  // Setup is a group the listing shows, but its one file is not stored in the cabinet, so there is
  // nothing to extract and it fails like an unknown name.
  const Case failures[] = {
      {"g", "error: no stored files in group \"g\" (see cabinet list)\n"},  // group names keep their case
      {"Setup", "error: no stored files in group \"Setup\" (see cabinet list)\n"},
  };
  for (const Case& c : failures) {
    r = RunProgram(dir, {"cabinet", "extract", "cd/data1.hdr", c.group, "out2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, c.err);
  }
  // A file where a directory must go: the parent cannot be created.
  dir.Write("blocked/Data", "a file");
  r = RunProgram(dir, {"cabinet", "extract", "cd/data1.hdr", "G", "blocked"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.starts_with("error: cannot create blocked/Data")) << r.err;
  // Both failures named out2 as their target, so neither may have created it.
  EXPECT_FALSE(fs::exists(dir / "out2"));
}

TEST(ProgramCabinetTest, DamageAndUnsafePathsAreReported) {
  TempDir dir;
  std::vector<testsupport::CabinetFixtureFile> files = {CabFile("Data", "a.bin", "aaaa", "G"),
                                                        CabFile("Data", "b.bin", "bbbb", "G")};
  // One of the two files gets a wrong checksum. Verify must still count both, so a single bad file
  // does not end the check early.
  testsupport::BuildCabinetFixture(files, {testsupport::CabinetDamage::kWrongMd5, 1}).Write(dir / "damaged");
  Result r = RunProgram(dir, {"cabinet", "verify", "damaged/data1.hdr"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "2 files checked, 1 failed\n");
  // One damaged file gives exactly one line on standard error, while the summary stays on standard
  // output.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  EXPECT_TRUE(r.err.starts_with("error: "));

  // From out/Data the two steps up lead past out to the test directory, so evil.bin would land
  // beside out. The check for that file below looks in exactly this place.
  files[1] = CabFile("Data\\..\\..", "evil.bin", "x", "G");
  testsupport::BuildCabinetFixture(files).Write(dir / "unsafe");
  r = RunProgram(dir, {"cabinet", "extract", "unsafe/data1.hdr", "G", "out"});
  EXPECT_EQ(r.code, 1);
  // The message shows the path with forward slashes, although the cabinet holds it with
  // backslashes.
  EXPECT_NE(r.err.find("unsafe path in the cabinet: Data/../../evil.bin\n"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "out"));  // not even the safe first file
  EXPECT_FALSE(fs::exists(dir / "evil.bin"));

  r = RunProgram(dir, {"cabinet", "list", "missing/data1.hdr"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.starts_with("error: "));
}

TEST(ProgramSaveTest, OldSaveCommands) {
  TempDir dir;
  dir.Write("empty.dat", "");
  dir.Write("slot.dat", "slot");
  // The subfolder exists so that pack/sub/../x.json is a path the system could really open, and it
  // still ends up inside the pack.
  fs::create_directories(dir / "pack/sub");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The save cases give a slot that is no old save, yet the error speaks of the output path, so
  // that check must come before the slot is looked at. Naming the pack folder itself as output
  // counts as inside it.
  const Case cases[] = {
      {{"save-info", "missing.dat"}, "error: missing.dat: cannot open (No such file or directory)\n"},
      {{"save-info", "empty.dat"}, "error: empty.dat: offset 0: missing Binary Serial Stream\n"},
      {{"save-info", "empty.dat", "--objects"}, "error: empty.dat: offset 0: missing Binary Serial Stream\n"},
      {{"save", "slot.dat", "pack", "pack/out.json"},
       "error: pack/out.json: inside the pack directory pack; write the output outside it\n"},
      {{"save", "slot.dat", "pack/", "pack/sub/../x.json"},
       "error: pack/sub/../x.json: inside the pack directory pack/; write the output outside it\n"},
      {{"save", "slot.dat", "pack", "pack"},
       "error: pack: inside the pack directory pack; write the output outside it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Result r = RunProgram(dir, c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  // A slot that is not an old save: the converter's message, and no output.
  Result r = RunProgram(dir, {"save", "slot.dat", "pack", "out.json"});
  EXPECT_EQ(r.code, 1);
  // The same slot with an acceptable output path gets as far as the conversion, whose message
  // names the slot.
  EXPECT_TRUE(r.err.starts_with("error: slot.dat: ")) << r.err;
  EXPECT_EQ(r.out, "");
  r = RunProgram(dir, {"save", "slot.dat", "pack", "out.json", "--schemas", "no-such-dir"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.starts_with("error: ")) << r.err;
  EXPECT_EQ(r.err.find("slot.dat"), std::string::npos);  // fails before the slot is read
  EXPECT_FALSE(fs::exists(dir / "out.json"));
}

TEST(ProgramSaveTest, ConvertsAndDescribesARealSlot) {
  TempDir dir;
  testsupport::FixturePack pack(dir.path());
  testsupport::WriteOldSavePack(pack);
  dir.Write("slot.dat", testsupport::OldSlotBytes());
  // The program runs inside dir, so the pack's location is given relative to it.
  const std::string pack_dir = fs::relative(pack.dir(), dir.path()).string();
  Result r = RunProgram(dir, {"save", "slot.dat", pack_dir, "out.json"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "out.json written\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::exists(dir / "out.json"));
  // The empty string stands for a run without the flag and is not passed on. Both forms must
  // describe the slot and write nothing to standard error.
  for (const char* flag : {"", "--objects"}) {
    std::vector<std::string> args{"save-info", "slot.dat"};
    if (*flag != '\0') args.push_back(flag);
    r = RunProgram(dir, args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(r.out.empty());
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace vux::cli

namespace vux::cli {
namespace {

TEST(ProgramTest, FootprintsListsTheExecutablesGridsOrSaysWhatIsMissing) {
  TempDir dir;
  testsupport::FixtureInstall install = testsupport::DefaultFixtureInstall();
  install.Write(dir / "inst");
  Result r = RunProgram(dir, {"footprints", "inst"});
  EXPECT_EQ(r.code, 0) << r.err;
  // The line break in front makes sure that the count stands on its own line and has no further
  // digit before 48.
  EXPECT_TRUE(r.out.ends_with("\n48 footprints\n")) << r.out;
  // One line per grid: key padded to 16, address, size.
  EXPECT_NE(r.out.find(" 0x00"), std::string::npos);

  install.files.erase("Mirtavale.exe");
  install.Write(dir / "no-exe");
  // The file is also removed from the disk after writing, so the test holds even if Write puts an
  // executable there itself.
  fs::remove(dir / "no-exe" / "Mirtavale.exe");
  // The trailing slash is there to show that the message repeats the folder exactly as it was
  // given.
  r = RunProgram(dir, {"footprints", "no-exe/"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "error: Mirtavale.exe not found in no-exe/\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace vux::cli
