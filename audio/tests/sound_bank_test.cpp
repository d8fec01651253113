/*
 * Lists .wav files from a mod folder and a pack folder, hands out their bytes and checks when
 * those bytes are dropped again. Entries are found at Open and read on Get; a Get that succeeds
 * adds a user, Release takes one away, and Update ages what nobody uses. The last test goes
 * through the configured directories and the fatal error trap.
 */
#include "audio/sound_bank.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/os.h"
#include "game/fatal_error.h"
#include "testsupport/temp_dir.h"

namespace vux::audio {
namespace {

namespace fs = std::filesystem;

class SoundBankTest : public ::testing::Test {
 protected:
  fs::path Mod() const { return dir_ / "mod" / "sounds"; }
  fs::path Pack() const { return dir_ / "packs" / "base" / "sounds"; }
  bool OpenBoth() {
    // Order decides: the earlier directory wins when both have the same name.
    const fs::path both[] = {Mod(), Pack()};
    return bank_.Open(both);
  }
  testsupport::TempDir dir_;
  SoundBank bank_;
};

TEST_F(SoundBankTest, ListsWavFilesOnceWithTheModLayerWinning) {
  dir_.Write("mod/sounds/CLICK.wav", "mod");
  // The same name without case, but five bytes against three, so the size shows which layer was
  // listed.
  dir_.Write("packs/base/sounds/click.WAV", "pack!");
  dir_.Write("packs/base/sounds/Wind.Wav", "wind");
  dir_.Write("packs/base/sounds/long.wave", "x");
  dir_.Write("packs/base/sounds/notes.txt", "x");
  fs::create_directories(Pack() / "folder.wav");
  ASSERT_TRUE(OpenBoth());
  EXPECT_EQ(bank_.Count(), 2);
  const SoundBankEntry* click = bank_.Find("Click.wav");
  ASSERT_NE(click, nullptr);
  // The name is kept in upper case, the path as spelled on disk.
  EXPECT_EQ(click->name, "CLICK.WAV");
  EXPECT_EQ(click->size, 3);
  EXPECT_EQ(click->path, Mod() / "CLICK.wav");
  EXPECT_NE(bank_.Find("wind.wav"), nullptr);
  EXPECT_EQ(bank_.Find("long.wave"), nullptr);
  EXPECT_EQ(bank_.Find("click"), nullptr);
}

TEST_F(SoundBankTest, KeepsBytesFiveSecondsAfterTheLastReleaseAndRereads) {
  dir_.Write("packs/base/sounds/a.wav", "first");
  ASSERT_TRUE(OpenBoth());  // no mod folder: not an error
  std::uint32_t size = 0;
  ASSERT_NE(bank_.Get("A.WAV", size), nullptr);
  // Two users share one copy: the bytes are counted once, and it takes two releases before ageing
  // starts.
  ASSERT_NE(bank_.Get("a.wav", size), nullptr);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(bank_.CachedBytes(), 5);
  bank_.Release("a.wav");
  bank_.Update(10);  // still used: never ages
  bank_.Release("a.wav");
  bank_.Update(4.9f);
  EXPECT_EQ(bank_.CachedBytes(), 5);
  bank_.Update(0.2f);
  EXPECT_EQ(bank_.CachedBytes(), 0);
  // The new content has the old length, so just the bytes can show that the file was read again.
  dir_.Write("packs/base/sounds/a.wav", "FIRST");
  const std::uint8_t* again = bank_.Get("a.wav", size);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again), size), "FIRST");
  EXPECT_EQ(bank_.Get("missing.wav", size), nullptr);
  EXPECT_EQ(size, 0u);
}

TEST_F(SoundBankTest, TheIdleTimeRestartsWhenTheLastUserReleases) {
  dir_.Write("packs/base/sounds/a.wav", "first");
  ASSERT_TRUE(OpenBoth());
  std::uint32_t size = 0;
  ASSERT_NE(bank_.Get("a.wav", size), nullptr);
  bank_.Release("a.wav");
  bank_.Update(4.0f);  // four idle seconds
  ASSERT_NE(bank_.Get("a.wav", size), nullptr);
  bank_.Release("a.wav");
  // Had the first four seconds been kept, 4.0 + 4.9 = 8.9 would be past the limit of five.
  bank_.Update(4.9f);  // counted from the second release, not from the first
  EXPECT_EQ(bank_.CachedBytes(), 5);
  bank_.Update(0.2f);
  EXPECT_EQ(bank_.CachedBytes(), 0);
}

TEST_F(SoundBankTest, UnreadableEntryGivesNullWithoutAUser) {
  dir_.Write("packs/base/sounds/a.wav", "abc");
  ASSERT_TRUE(OpenBoth());
  // The entry is listed by Open and its file then goes missing, so the failure comes at Get. A
  // failed Get adds no user and so needs no Release.
  fs::remove(Pack() / "a.wav");
  std::uint32_t size = 9;
  EXPECT_EQ(bank_.Get("a.wav", size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(bank_.Find("a.wav")->users, 0);
}

TEST_F(SoundBankTest, OpenFailsOnNothingFoundEmptyOrUnsizeableFiles) {
  EXPECT_FALSE(OpenBoth());
  EXPECT_EQ(bank_.Error(), "no .wav file");
  dir_.Write("packs/base/sounds/b.wav", "");
  // One bad file fails the whole call: a.wav has content, yet nothing stays listed. The same bank
  // can be opened again afterwards.
  dir_.Write("packs/base/sounds/a.wav", "abc");
  EXPECT_FALSE(OpenBoth());
  EXPECT_EQ(bank_.Count(), 0);
  EXPECT_EQ(bank_.Error(), (Pack() / "b.wav").string() + ": cannot open (empty)");
  fs::remove(Pack() / "b.wav");
  ASSERT_TRUE(OpenBoth());
  // More bytes than a sample may have: refused, and named.
  dir_.Write("packs/base/sounds/huge.wav", "");
  // The limit is inclusive: one byte more is refused, exactly 67108864 bytes are accepted.
  fs::resize_file(Pack() / "huge.wav", os::kSoundLimit + 1);
  EXPECT_FALSE(OpenBoth());
  EXPECT_EQ(bank_.Error(), (Pack() / "huge.wav").string() + ": cannot open (larger than 67108864 bytes)");
  fs::resize_file(Pack() / "huge.wav", os::kSoundLimit);
  EXPECT_TRUE(OpenBoth());
  EXPECT_EQ(bank_.Find("huge.wav")->size, static_cast<std::int32_t>(os::kSoundLimit));
}

std::string g_fatal;
void Throwing(const char* message) {
  g_fatal = message;
  throw std::runtime_error(message);
}

TEST_F(SoundBankTest, RecordOpensTheConfiguredDirectoriesOrEndsTheGame) {
  ConfigureSamples(dir_.path().u16string() + u"/");
  ASSERT_EQ(SoundDirectories().size(), 2u);
  EXPECT_EQ(fs::path(SoundDirectories()[1]).lexically_normal(), Pack().lexically_normal());
  game::SetFatalErrorTrap(Throwing);
  SoundBankRecord record;
  EXPECT_THROW(record.Construct(), std::runtime_error);
  EXPECT_EQ(g_fatal, "samples: cannot read the converted .wav files in " + PackSoundsDirectory().string() +
                        " (no .wav file)");
  dir_.Write("mod/sounds/only.wav", "abcd");  // the mod layer alone is enough
  // The record can be constructed again after the attempt that threw.
  record.Construct();
  EXPECT_EQ(record.entries, 1);
  unsigned size = 0;
  EXPECT_NE(record.GetSample("ONLY.wav", &size), nullptr);
  EXPECT_EQ(record.cached_bytes, 4);
  EXPECT_TRUE(record.HasSample("only.WAV"));
  record.ReleaseSample("only.wav");
  // Six seconds exceed the five that unused bytes are kept, so the record's own count drops to 0.
  record.Update(6);
  EXPECT_EQ(record.cached_bytes, 0);
  record.Destruct();
  EXPECT_EQ(record.entries, 0);
  EXPECT_FALSE(record.HasSample("only.wav"));
  game::SetFatalErrorTrap(nullptr);
}

}  // namespace
}  // namespace vux::audio
