/*
 * Checks how the options file is read into Settings and written back. Most cases go through Read,
 * which begins with defaults and applies one piece of INI text, so any value that differs from a
 * default must come from that text. Nothing in the text counts unless its version is 1. Saving
 * needs an earlier Load, which tells the settings their file, and it is skipped under a script or
 * in headless mode.
 */
#include "host/settings_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testsupport/temp_dir.h"

namespace {

using vux::game::Settings;
namespace store = vux::game::settings_store;
using vux::testsupport::ReadFile;
using vux::testsupport::TempDir;

// Loading from a path that doesn't exist sets the defaults, so ReadText starts from a known state
// and no real file plays a part.
Settings Read(const std::string& text) {
  Settings settings;
  store::Load(settings, "/nonexistent/Mirtavale.ini");
  store::ReadText(settings, text);
  return settings;
}

const std::string kVersion = "[Mirta Vale Options]\nVersion=1\n";

TEST(SettingsStore, DefaultsAndIgnoredFiles) {
  const Settings defaults = Read("");
  EXPECT_EQ(defaults.loaded, 0);
  EXPECT_EQ(defaults.tracks.size(), 12u);
  EXPECT_EQ(defaults.tracks[6].track, "night1.mp3");
  EXPECT_EQ(defaults.tracks[6].length_ms, 572570);
  EXPECT_EQ(defaults.tracks[0].directory, "packs/base/music/");
  // With any version but 1 the valid keys below it are dropped too: the language stays 0 and the
  // width 800.
  const Settings version2 = Read("[Mirta Vale Options]\nVersion=2\n[Language]\nLanguage=4\n[Video]\nResWidth=1024\n");
  EXPECT_EQ(version2.loaded, 0);
  EXPECT_EQ(version2.language, 0);
  EXPECT_EQ(version2.res_width, 800);
  const Settings loaded = Read(kVersion + "[Language]\nLanguage=4\n[Sound]\nMusicVol=0.25\n3DProvider=Open\n"
                                          "[Video]\nResWidth=1024\nKeyline=5\n[Mouse]\nSystemCursor=0\n");
  EXPECT_EQ(loaded.loaded, 1);
  EXPECT_EQ(loaded.language_in_use, 4);
  EXPECT_EQ(loaded.music_volume, 0.25f);
  EXPECT_EQ(loaded.provider_3d, "Open");
  EXPECT_EQ(loaded.res_width, 1024);
  // Keyline=5 is stored as 1, because flags keep only on or off.
  EXPECT_EQ(loaded.keyline, 1);
  EXPECT_EQ(loaded.system_cursor, 0);
}

TEST(SettingsStore, PlaylistIsReplacedAndCapped) {
  // A count of 0 is a playlist of its own: it empties the twelve default tracks instead of keeping
  // them.
  const Settings empty = Read(kVersion + "[Sound]\nPlayListCount=0\n");
  EXPECT_TRUE(empty.tracks.empty());
  EXPECT_EQ(empty.has_playlist, 1);
  const Settings two = Read(kVersion + "[Sound]\nPlayListCount=2\nPlayListTrack0=a.mp3\nPlayListDirectory0=m/\n"
                                       "PlayListAttribute0=1\nPlayListTime0=300\n");
  ASSERT_EQ(two.tracks.size(), 2u);
  EXPECT_EQ(two.tracks[0].track, "a.mp3");
  EXPECT_EQ(two.tracks[0].night, 1);
  EXPECT_EQ(two.tracks[0].length_ms, 300);
  // The count asks for two tracks but only track 0 has keys, so track 1 is filled with a
  // placeholder name and the length -1.
  EXPECT_EQ(two.tracks[1].track, "default");
  EXPECT_EQ(two.tracks[1].length_ms, -1);
  // The count still fits in an int, so it is the cap and not a failed number that limits the list.
  EXPECT_EQ(Read(kVersion + "[Sound]\nPlayListCount=2000000000\n").tracks.size(),
            static_cast<std::size_t>(store::kMaxPlaylistTracks));
}

TEST(SettingsStore, DialogPositionsByIdAndRecentring) {
  // Positions are keyed by dialog id, not by 0 to count - 1. They were saved for 800x600 and the
  // screen is now 1024x768, so each moves by half the difference: (1024 - 800) / 2 = 112 across
  // and (768 - 600) / 2 = 84 down. The new size comes later in the text than the positions, so the
  // shift can't be made while the dialog keys are being read.
  Settings settings = Read(kVersion + "[Dialog]\nDialogCount=2\nDialogXPos3=10\nDialogYPos3=20\nDialogXPos7=30\n"
                                      "DialogYPos7=40\nDialogXPos9=1\nDialogScreen=800x600\n[Video]\nResWidth=1024\n"
                                      "ResHeight=768\n");
  ASSERT_EQ(settings.dialog_positions.size(), 2u);
  int x = 0;
  int y = 0;
  ASSERT_TRUE(store::FindDialogPosition(settings, 7, &x, &y));
  EXPECT_EQ(x, 30 + 112);
  EXPECT_EQ(y, 40 + 84);
  ASSERT_TRUE(store::FindDialogPosition(settings, 3, &x, &y));
  EXPECT_EQ(x, 10 + 112);  // moved once only
  // Id 9 has an X but no Y and must not be found.
  EXPECT_FALSE(store::FindDialogPosition(settings, 9, &x, &y));
  // The arguments are x, y and id. Id 3 is overwritten and id 12 added, which makes three with id
  // 7.
  store::StoreDialogPosition(settings, 5, 6, 3);
  store::StoreDialogPosition(settings, 1, 2, 12);
  EXPECT_EQ(settings.dialog_positions.size(), 3u);
  ASSERT_TRUE(store::FindDialogPosition(settings, 3, &x, &y));
  EXPECT_EQ(x, 5);
  store::ClearDialogPositions(settings);
  EXPECT_FALSE(store::FindDialogPosition(settings, 3, &x, &y));
}

TEST(SettingsStore, SaveReplacesTheFileOnceAndReadsBack) {
  TempDir dir;
  // Either variable, if inherited from the environment, would turn Save into a no-op.
  unsetenv("VUX_SCRIPT");
  unsetenv("VUX_HEADLESS");
  dir.Write("Mirtavale.ini", "; the player's old comment\n[Other]\nKey=1\n");
  Settings settings;
  store::Load(settings, dir / "Mirtavale.ini");
  settings.language = 3;
  // Differs from language on purpose: the file must receive the chosen 3, not the 0 in use.
  settings.language_in_use = 0;
  settings.effects_volume = 0.5f;
  settings.tracks.resize(1);
  store::StoreDialogPosition(settings, 11, 22, 12);
  ASSERT_TRUE(store::Save(settings));
  const std::string text = ReadFile(dir / "Mirtavale.ini");
  // A search from the back limited to position 0 matches only at the very start, so this also
  // proves that the old comment and the [Other] section are gone.
  EXPECT_EQ(text.rfind("[Mirta Vale Options]\r\nVersion=1\r\n[Language]\r\nLanguage=3\r\n[Sound]\r\n"
                       "MusicVol=0.500000\r\nEffectsVol=0.500000\r\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("PlayListTrack0=day1.mp3\r\nPlayListDirectory0=packs/base/music/\r\nPlayListAttribute0=0\r\n"
                      "PlayListTime0=232520\r\n[Dialog]\r\nDialogCount=1\r\nDialogXPos12=11\r\nDialogYPos12=22\r\n"
                      "DialogScreen=800x600\r\n"),
            std::string::npos)
      << text;
  Settings again;
  store::Load(again, dir / "Mirtavale.ini");
  EXPECT_EQ(again.language, 3);
  EXPECT_EQ(again.tracks.size(), 1u);
  EXPECT_EQ(again.dialog_positions.size(), 1u);

  // A scripted or headless run never touches the player's file, even when set empty.
  for (const char* variable : {"VUX_SCRIPT", "VUX_HEADLESS"}) {
    SCOPED_TRACE(variable);
    setenv(variable, "", 1);
    // Changed so that a write, if one happened, would alter the file; Save still reports success.
    settings.language = 5;
    EXPECT_TRUE(store::Save(settings));
    unsetenv(variable);
    EXPECT_EQ(ReadFile(dir / "Mirtavale.ini"), text);
  }
}

// The on/off options: any number but 0 is on, 0 is off, absent keeps the default.
TEST(SettingsStore, FlagsReadFromTheirKeys) {
  using Flag = std::uint8_t Settings::*;
  // Member pointers let one loop test each flag through the section and key it is read from.
  const struct {
    const char* section;
    const char* key;
    Flag flag;
  } flags[] = {
      {"Video", "NudgeScroll", &Settings::nudge_scroll}, {"Video", "SeaEffects", &Settings::sea_effects},
      {"Video", "LightEffects", &Settings::light_effects}, {"Video", "Keyline", &Settings::keyline},
      {"Mouse", "SystemCursor", &Settings::system_cursor},
  };
  const Settings defaults = Read(kVersion);
  for (const auto& f : flags) {
    SCOPED_TRACE(f.key);
    const std::string head = kVersion + "[" + f.section + "]\n" + f.key + "=";
    EXPECT_EQ(Read(head + "0\n").*f.flag, 0);
    EXPECT_EQ(Read(head + "7\n").*f.flag, 1);
    // The section is present but holds a different key, so the flag must keep its default.
    EXPECT_EQ(Read(kVersion + "[" + f.section + "]\nOther=0\n").*f.flag, defaults.*f.flag);
  }
}

}  // namespace
