/*
 * Runs ConvertOldSaves on a real temporary directory, with a small shell script in place of the
 * converter program. A test writes old slots and perhaps a new script, calls Convert, then checks
 * three things against each other: the returned lists, the report lines gathered through the
 * callback, and the files left on disk. A successful slot goes through a partial file to its new
 * save, and then the old file moves to legacy. The failure tests stop that path at different steps
 * and expect the old slot in place with no new or partial file beside it.
 */
#include "host/old_saves.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vux::testsupport::ReadFile;
using vux::testsupport::TempDir;

// A save directory, a pack directory and a converter script that writes the
// old file's text (or does what the test asks) to its output.
class OldSavesTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "saves");
    fs::create_directories(dir_ / "pack");
    // The script's first argument must be the word save, the second is the old file and the fourth
    // the file to write. Each call appends the second to calls.txt, which records the order and
    // the exact paths.
    Converter("[ \"$1\" = save ] || exit 9\necho \"$2\" >> '" + (dir_ / "calls.txt").string() +
              "'\ncat \"$2\" > \"$4\"\n");
  }
  // Replaces the script for the conversions that follow. Without the execute permission it could
  // not be started.
  void Converter(const std::string& body) const {
    dir_.Write("vux-convert", "#!/bin/sh\n" + body);
    fs::permissions(dir_ / "vux-convert", fs::perms::owner_all);
  }
  void Old(const std::string& name, const std::string& text = "old") const { dir_.Write("saves/" + name, text); }
  // Clears lines_ first, so a test that converts several times sees just the last run's report.
  vux::launcher::OldSaveResult Convert(int timeout_ms = 20000) {
    lines_.clear();
    return vux::launcher::ConvertOldSaves(dir_ / "saves", dir_ / "pack", dir_ / "vux-convert",
                                          [this](const std::string& line) { lines_.push_back(line); }, timeout_ms);
  }
  // symlink_status does not follow links, so a link whose target is gone still counts as existing.
  bool Exists(const std::string& relative) const { return fs::exists(fs::symlink_status(dir_ / relative)); }

  TempDir dir_;
  std::vector<std::string> lines_;
};

TEST_F(OldSavesTest, ConvertsInSlotOrderAndMovesOldFilesToLegacy) {
  Old("save10.dat", "ten");
  Old("save9.dat", "nine");
  Old("save010.dat", "zero-ten");
  Old("SAVE3.DAT", "three");
  Old("save.dat");
  Old("save4.dat.bak");
  const auto result = Convert();
  // The order is by slot number, 3, 9, 10, 10, not by text, which would put save10 before save9.
  // The two slots numbered 10 come with save010 first. save.dat has no number and save4.dat.bak
  // has another ending, so neither is a slot.
  EXPECT_EQ(result.converted, (std::vector<std::string>{"SAVE3.DAT", "save9.dat", "save010.dat", "save10.dat"}));
  EXPECT_TRUE(result.failed.empty());
  EXPECT_EQ(lines_.front(), "SAVE3.DAT -> save3.vux.save, the old file in legacy/SAVE3.DAT");
  // The leading zero is kept in the new name, so save010 and save10 do not write to the same file.
  EXPECT_EQ(ReadFile(dir_ / "saves/save010.vux.save"), "zero-ten");
  EXPECT_EQ(ReadFile(dir_ / "saves/legacy/save9.dat"), "nine");
  EXPECT_FALSE(Exists("saves/save10.dat"));
  EXPECT_TRUE(Exists("saves/save.dat"));
  // The converter got absolute paths.
  EXPECT_EQ(ReadFile(dir_ / "calls.txt").rfind((dir_ / "saves/SAVE3.DAT").string() + "\n", 0), 0u);
}

TEST_F(OldSavesTest, LegacyNamesNeverOverwriteAndConvertedSlotsAreSkipped) {
  Old("save2.dat", "new two");
  Old("legacy/save2.dat", "first");
  Old("legacy/save2.2.dat", "second");
  Old("save5.dat");
  // This counts as the converted save of slot 5 despite its upper case, so save5.dat is left alone
  // without a report line.
  Old("SAVE5.VUX.SAVE", "already");
  Old("save4.vux.save.partial", "left over");
  Old("save.partial", "short");
  const auto result = Convert();
  EXPECT_EQ(result.converted, (std::vector<std::string>{"save2.dat"}));
  // legacy/save2.dat and legacy/save2.2.dat are taken, so the next free number gives save2.3.dat.
  EXPECT_EQ(lines_, (std::vector<std::string>{"save2.dat -> save2.vux.save, the old file in legacy/save2.3.dat"}));
  EXPECT_EQ(ReadFile(dir_ / "saves/legacy/save2.3.dat"), "new two");
  EXPECT_EQ(ReadFile(dir_ / "saves/legacy/save2.dat"), "first");
  EXPECT_TRUE(Exists("saves/save5.dat"));
  // The leftover is removed although there is no save4.dat to convert; save.partial does not have
  // the form of a slot's partial file and stays.
  EXPECT_FALSE(Exists("saves/save4.vux.save.partial"));
  EXPECT_TRUE(Exists("saves/save.partial"));
}

TEST_F(OldSavesTest, FailedConversionsLeaveTheOldSlotAlone) {
  // Death by a signal has no exit code of its own and is reported as 1. Exit code 0 is not enough
  // either: the output must exist and be a file, so the script that makes a folder fails too.
  const struct {
    const char* script;
    const char* why;
  } cases[] = {
      {"exit 3\n", "converter exit code 3"},
      {"kill -9 $$\n", "converter exit code 1"},
      {"exit 0\n", "converter produced no partial file"},
      {"mkdir \"$4\"\n", "converter produced no partial file"},
      {"printf half > \"$4\"; exit 2\n", "converter exit code 2"},
  };
  for (const auto& test : cases) {
    Converter(test.script);
    Old("save1.dat", "one");
    const auto result = Convert();
    EXPECT_EQ(result.failed, (std::vector<std::string>{"save1.dat"})) << test.script;
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], std::string("save1.dat: not converted, left in place: ") + test.why);
    EXPECT_EQ(ReadFile(dir_ / "saves/save1.dat"), "one");
    EXPECT_FALSE(Exists("saves/save1.vux.save"));
    // Covers the half-written file and also the folder made in its place.
    EXPECT_FALSE(Exists("saves/save1.vux.save.partial"));
  }
  fs::remove(dir_ / "vux-convert");
  EXPECT_EQ(Convert().failed.size(), 1u);
  EXPECT_EQ(lines_[0], "save1.dat: not converted, left in place: cannot start converter");
}

TEST_F(OldSavesTest, HangingConverterIsKilledAtTheLimit) {
  // exec makes sleep replace the shell, so killing the converter's process ends the sleep itself.
  // The partial file is written first to show that the timeout removes it.
  Converter("printf partial > \"$4\"\nexec sleep 30\n");
  Old("save6.dat", "six");
  const auto start = std::chrono::steady_clock::now();
  const auto result = Convert(300);
  // The bound of 10 seconds lies well between the 300 ms limit and the 30 seconds of sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(lines_, (std::vector<std::string>{"save6.dat: not converted, left in place: converter timed out"}));
  EXPECT_EQ(ReadFile(dir_ / "saves/save6.dat"), "six");
  EXPECT_FALSE(Exists("saves/save6.vux.save.partial"));
  EXPECT_FALSE(Exists("saves/legacy"));
}

TEST_F(OldSavesTest, FailedInstallStepsAreUndone) {
  // "legacy" is a file: nothing may move.
  Old("save1.dat", "one");
  Old("legacy", "in the way");
  Convert();
  EXPECT_EQ(lines_, (std::vector<std::string>{"save1.dat: not converted, left in place: cannot create the legacy directory"}));
  EXPECT_EQ(ReadFile(dir_ / "saves/save1.dat"), "one");
  EXPECT_FALSE(Exists("saves/save1.vux.save"));
  fs::remove(dir_ / "saves/legacy");

  // "legacy" on another file system: the old file cannot be renamed there,
  // so the converted save is taken back out.
  const fs::path shm = "/dev/shm";
  struct stat here {}, there {};
  // Renaming between file systems fails, which is the failure wanted here, so the test needs two
  // different devices.
  if (stat(dir_.path().c_str(), &here) != 0 || stat(shm.c_str(), &there) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system for the rename test";
  // Lends just its unique directory name, so that runs side by side do not share a folder in
  // /dev/shm.
  TempDir unused;
  const fs::path other = shm / ("vux-legacy-" + unused.path().filename().string());
  fs::create_directory(other);
  // The link passes as an existing legacy directory, so the run gets as far as moving the old
  // file.
  fs::create_directory_symlink(other, dir_ / "saves/legacy");
  Convert();
  fs::remove_all(other);
  EXPECT_EQ(lines_, (std::vector<std::string>{"save1.dat: not converted, left in place: cannot move the old file to legacy/"}));
  EXPECT_EQ(ReadFile(dir_ / "saves/save1.dat"), "one");
  EXPECT_FALSE(Exists("saves/save1.vux.save"));
  EXPECT_FALSE(Exists("saves/save1.vux.save.partial"));
}

TEST(OldSaves, MissingDirectoryGivesNothingAndTheSaveDirectoryIgnoresCase) {
  TempDir dir;
  int lines = 0;
  const auto result = vux::launcher::ConvertOldSaves(dir / "missing", dir / "pack", dir / "conv",
                                                     [&](const std::string&) { ++lines; }, 100);
  EXPECT_TRUE(result.converted.empty() && result.failed.empty());
  EXPECT_EQ(lines, 0);
  // With no such directory yet the lower-case name is the answer; once one exists in another
  // spelling, that spelling is returned.
  EXPECT_EQ(vux::launcher::SaveDirectory(dir.path()), dir / "savegames");
  fs::create_directory(dir / "SaveGames");
  EXPECT_EQ(vux::launcher::SaveDirectory(dir.path()), dir / "SaveGames");
}

}  // namespace
