/*
 * Drives a playlist against real files in a temporary game directory and a working sound object,
 * with the audio device held so that a track ends when a test drains it. A log tap collects the
 * music lines, and the tests read the started file back from them. The fixture builds samples,
 * sound and playlist in that order and takes the playlist down before the sound. The tests cover
 * stepping, repeat, index limits, shuffling, folder scans and failed additions.
 */
#include "audio/playlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "audio_testsupport/fixtures.h"
#include "base/log.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "platform/audio_stream.h"
#include "testsupport/temp_dir.h"

namespace vux::audio {
namespace {

namespace as = platform::audio_stream;
namespace fs = std::filesystem;

std::vector<std::string>* g_lines = nullptr;
void Tap(const char* message) {
  if (g_lines && std::strncmp(message, "music: ", 7) == 0) g_lines->push_back(message);
}

// Appends an ID3v1 tag, the fixed 128 bytes at the end of an MP3: the marker at 0, the title at 3
// and the artist at 33. Both fields hold 30 bytes, so a longer title would run into the artist.
std::vector<std::uint8_t> WithTag(std::vector<std::uint8_t> mp3, const char* title, const char* artist) {
  std::vector<std::uint8_t> tag(128, 0);
  std::memcpy(tag.data(), "TAG", 3);
  std::memcpy(tag.data() + 3, title, std::strlen(title));
  std::memcpy(tag.data() + 33, artist, std::strlen(artist));
  mp3.insert(mp3.end(), tag.begin(), tag.end());
  return mp3;
}

// A game directory as the current directory, with tracks in "music" and a
// sound object playing them; the device is held.
class PlaylistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_directory_ = fs::current_path();
    fs::current_path(dir_.path());
    dir_.Write("packs/base/sounds/click.wav", audio_testsupport::Pcm16(1, 48000, {1, 2}));
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) {
      dir_.Write(std::string("music/") + name, audio_testsupport::SilentMp3(20));
    }
    ConfigureSamples(dir_.path().u16string() + u"/");
    as::SetDeviceHeld(true);
    sound_.Construct(1);
    ASSERT_TRUE(sound_.enabled);
    g_lines = &lines_;
    log::SetTap(Tap);
    playlist_.Construct(&sound_);
  }
  void TearDown() override {
    playlist_.Destruct();
    log::SetTap(nullptr);
    g_lines = nullptr;
    sound_.Destruct();
    as::SetDeviceHeld(false);
    fs::current_path(old_directory_);
  }
  // Day (0) and night (1) tracks a, b, c, d in order.
  void AddTracks(std::initializer_list<int> nights) {
    const char* names[] = {"a.mp3", "b.mp3", "c.mp3", "d.mp3"};
    int i = 0;
    // Flags go to a, b, c, d by position, so four is the most this takes. A failed ASSERT leaves
    // this helper but not the calling test.
    for (int night : nights) ASSERT_TRUE(playlist_.AddTrack(kMusicFolderDirectory, names[i++], night, 480));
  }
  // The file of the last play, "" when none.
  std::string LastPlayed() const {
    // Searches from the newest line back. In "music: music\c.mp3 via" the separator is at 18, so
    // the 11 characters from position 7 on are the file; 7 is the length of the prefix the tap
    // requires.
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
      const std::size_t via = it->find(" via ");
      if (via != std::string::npos) return it->substr(it->size() > 7 ? 7 : 0, via - 7);
    }
    return "";
  }
  void DrainMusic() {
    ASSERT_TRUE(SeekMusicForTest(1000));
    std::vector<std::int16_t> out(960 * 8);
    for (int i = 0; i < 10; ++i) as::MixPeriod(out.data(), static_cast<std::int32_t>(out.size() * 2));
  }
  testsupport::TempDir dir_;
  fs::path old_directory_;
  std::vector<std::string> lines_;
  Sound sound_;
  Playlist playlist_;
};

TEST_F(PlaylistTest, SteppingSkipsTracksOfTheOtherKindAndPlaysOnlyWhenActive) {
  AddTracks({0, 1, 0});
  // Night mode with c, a day track, current: the step wraps from 2 past day track a at 0 and stops
  // at 1.
  playlist_.mode = 1;
  playlist_.current = 2;
  playlist_.AdvanceTrack();  // inactive: only moves
  EXPECT_EQ(playlist_.current, 1);
  EXPECT_EQ(LastPlayed(), "");
  playlist_.current = 2;
  ASSERT_TRUE(playlist_.PlayCurrent(0));
  EXPECT_TRUE(playlist_.active);
  EXPECT_EQ(LastPlayed(), "music\\c.mp3");
  playlist_.AdvanceTrack();
  EXPECT_EQ(playlist_.current, 1);
  EXPECT_EQ(LastPlayed(), "music\\b.mp3");
  playlist_.AdvanceTrack();  // the lone night track is found again
  EXPECT_EQ(playlist_.current, 1);
  EXPECT_TRUE(sound_.IsStreamActive());

  playlist_.mode = 0;
  // With b a night track already, these two leave day mode without a match, so the search has to
  // end after one round and stop the stream.
  playlist_.SetNightFlag(0, 1);
  playlist_.SetNightFlag(2, 1);
  playlist_.AdvanceTrack();  // no day track: the music stops
  EXPECT_FALSE(playlist_.active);
  EXPECT_FALSE(sound_.IsStreamActive());
  EXPECT_EQ(sound_.music, nullptr);
}

TEST_F(PlaylistTest, RepeatAndTheEndOfATrack) {
  AddTracks({0, 0, 1});
  ASSERT_TRUE(playlist_.PlayCurrent(0));
  DrainMusic();
  EXPECT_TRUE(playlist_.Update());  // ended: steps on
  EXPECT_EQ(LastPlayed(), "music\\b.mp3");
  EXPECT_FALSE(playlist_.Update());  // still playing
  // Repeat holds even against an explicit advance: without it the step from b would skip night
  // track c and go to a.
  playlist_.SetRepeat(1, true);
  playlist_.AdvanceTrack();
  EXPECT_EQ(playlist_.current, 1);
  DrainMusic();
  EXPECT_TRUE(playlist_.Update());
  EXPECT_EQ(playlist_.current, 1);
  EXPECT_EQ(LastPlayed(), "music\\b.mp3");
  // One track at most repeats: giving it to 2 takes it from 1, while clearing it on 0, which does
  // not have it, leaves 2 alone.
  playlist_.SetRepeat(2, true);
  EXPECT_FALSE(playlist_.IsRepeat(1));
  playlist_.SetRepeat(0, false);
  EXPECT_TRUE(playlist_.IsRepeat(2));
  playlist_.SetRepeat(2, false);
  EXPECT_FALSE(playlist_.IsRepeat(2));
  playlist_.TogglePause();
  EXPECT_TRUE(sound_.IsStreamStopped());
  EXPECT_TRUE(playlist_.PlayCurrent(1));  // resumes the paused track
  EXPECT_FALSE(sound_.IsStreamStopped());
  playlist_.StopStream();
  EXPECT_FALSE(playlist_.active);
  EXPECT_FALSE(playlist_.Update());
}

TEST_F(PlaylistTest, IndicesAreLimitedEverywhere) {
  AddTracks({0, 1, 0, 1});
  struct Case {
    int index;
    int current;
  };
  for (const Case c : {Case{-5, 0}, Case{99, 3}, Case{2, 2}}) {
    playlist_.SetCurrentIndex(c.index);
    EXPECT_EQ(playlist_.current, c.current) << c.index;
  }
  playlist_.current = 1;
  playlist_.MoveUp(0);
  playlist_.MoveDown(3);
  EXPECT_STREQ(playlist_.GetDisplayTitle(0), "a.mp3");
  EXPECT_STREQ(playlist_.GetDisplayTitle(3), "d.mp3");
  playlist_.MoveDown(1);  // the current index follows its track
  EXPECT_EQ(playlist_.current, 2);
  EXPECT_STREQ(playlist_.GetDisplayTitle(2), "b.mp3");
  playlist_.MoveUp(2);
  EXPECT_EQ(playlist_.current, 1);

  playlist_.current = 3;
  // Goes from a, b, c, d to a, b; the mark on 7 names no track and is ignored. The removal does
  // not correct the current index, so later calls have to cope with 3.
  playlist_.MarkForDelete(2);
  playlist_.MarkForDelete(3);
  playlist_.MarkForDelete(7);
  playlist_.RemoveMarked();
  ASSERT_EQ(playlist_.GetCount(), 2);
  EXPECT_EQ(playlist_.current, 3);  // names no track now
  playlist_.SetRepeat(3, true);
  ASSERT_TRUE(playlist_.PlayCurrent(0));  // limited first: plays the last track
  EXPECT_EQ(playlist_.current, 1);
  EXPECT_EQ(LastPlayed(), "music\\b.mp3");
  playlist_.current = 5;
  playlist_.AdvanceTrack();
  EXPECT_EQ(playlist_.current, 0);
  // With two tracks left, 2 is the first index past the end. For 1 << 30 a 32-bit byte offset over
  // four-byte entries would wrap to 0 and look valid.
  for (int index : {-1, 2, 1 << 30}) {
    EXPECT_EQ(playlist_.GetDisplayTitle(index), nullptr);
    EXPECT_EQ(playlist_.GetArtist(index), nullptr);
    EXPECT_EQ(playlist_.GetNightFlag(index), 0);
    EXPECT_EQ(playlist_.GetLengthMs(index), 0);
    EXPECT_FALSE(playlist_.IsRepeat(index));
  }
  playlist_.Clear();
  EXPECT_FALSE(playlist_.PlayCurrent(0));
  playlist_.AdvanceTrack();
  EXPECT_FALSE(playlist_.HasMode());
  EXPECT_FALSE(playlist_.HasOtherMode());
}

// A plain remainder keeps the sign: -12345 % 4 is -1, which would index before the first track.
int Negative() { return -12345; }

TEST_F(PlaylistTest, ShuffleKeepsEveryTrackWhateverTheGeneratorGives) {
  AddTracks({0, 1, 0, 1});
  game::SetGameRand(Negative);
  playlist_.Shuffle();
  game::SetGameRand(nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) names.push_back(playlist_.GetDisplayTitle(i));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
  // From a fixed seed the order is fixed: draws 41, 18467, 6334 swap 3 and 2.
  game::SeedGameRand(1);
  playlist_.Clear();
  AddTracks({0, 1, 0, 1});
  // The draws fit a pass over places 1 to 3, each taken modulo the place plus one: 41 % 2 = 1 and
  // 18467 % 3 = 2 swap a place with itself, 6334 % 4 = 2 swaps 3 with 2.
  playlist_.Shuffle();
  std::vector<std::string> order;
  for (int i = 0; i < 4; ++i) order.push_back(playlist_.GetDisplayTitle(i));
  EXPECT_EQ(order, (std::vector<std::string>{"a.mp3", "b.mp3", "d.mp3", "c.mp3"}));
  playlist_.mode = 1;
  EXPECT_TRUE(playlist_.HasMode());
  EXPECT_TRUE(playlist_.HasOtherMode());
}

TEST_F(PlaylistTest, FolderRescanAddsNewMp3FilesOnceAndTheSettingsFollow) {
  dir_.Write("music/X.MP3", WithTag(audio_testsupport::SilentMp3(50), "Waves", "The Band"));
  dir_.Write("music/bad.mp3", std::string(3000, 'x'));
  dir_.Write("music/notes.txt", "x");
  SavedPlaylist saved;
  // One saved track still has its file and one does not; the scan keeps the first with its
  // settings, drops the second and writes the result back into saved.
  saved.present = true;
  saved.tracks = {{"a.mp3", "music\\", 1, 1234}, {"gone.mp3", "music\\", 0, 5}};
  platform::ScanMusicFolder(playlist_, saved, true);
  std::vector<std::string> files;
  for (const auto& track : playlist_.tracks) files.push_back(track->file);
  // Saved tracks come first and new ones follow. X sorts after d, so upper case does not count;
  // bad.mp3 has no MP3 frames and is left out.
  EXPECT_EQ(files, (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3", "X.MP3"}));
  EXPECT_EQ(playlist_.GetLengthMs(0), 1234);  // saved lengths are kept
  EXPECT_EQ(playlist_.GetNightFlag(0), 1);
  EXPECT_EQ(playlist_.GetLengthMs(4), 1200);  // 50 frames of 24 ms, measured
  EXPECT_STREQ(playlist_.GetDisplayTitle(4), "Waves");
  EXPECT_STREQ(playlist_.GetArtist(4), "The Band");
  EXPECT_EQ(playlist_.GetArtist(1), nullptr);
  ASSERT_EQ(saved.tracks.size(), 5u);
  EXPECT_EQ(saved.tracks[4].directory, "music\\");

  Playlist again;
  again.Construct(&sound_);
  platform::ScanMusicFolder(again, saved, true);  // a second rescan finds nothing new
  EXPECT_EQ(again.GetCount(), 5);
  EXPECT_TRUE(again.Contains("music\\", "X.MP3"));
  EXPECT_FALSE(again.Contains("music/", "X.MP3"));
}

std::string g_fatal;
void Throwing(const char* message) {
  g_fatal = message;
  throw std::runtime_error(message);
}

TEST_F(PlaylistTest, MissingPackTrackEndsOnlyAWindowedRun) {
  dir_.Write("packs/base/music/theme.mp3", audio_testsupport::SilentMp3(5));
  EXPECT_TRUE(playlist_.AddTrack("packs/base/music/", "theme.mp3", 0, -1));
  EXPECT_TRUE(playlist_.PlayCurrent(0));
  EXPECT_FALSE(playlist_.AddTrack("music\\", "none.mp3", 0, 10));
  // The file exists, but the name leads out of the music folder, so it is refused like a missing
  // one.
  EXPECT_FALSE(playlist_.AddTrack("music\\", "../packs/base/music/theme.mp3", 0, 10));
  game::SetFatalErrorTrap(Throwing);
  game::SetFatalErrorHeadless(true);
  // In a headless run a missing pack file is just a failed addition, and the trap set above does
  // not throw. Windowed, the same call goes through it.
  EXPECT_FALSE(playlist_.AddTrack("packs/base/music/", "none.mp3", 0, 10));
  game::SetFatalErrorHeadless(false);
  EXPECT_THROW(playlist_.AddTrack("packs/base/music/", "none.mp3", 0, 10), std::runtime_error);
  EXPECT_NE(g_fatal.find("none.mp3: cannot open (No such file or directory)"), std::string::npos) << g_fatal;
  game::SetFatalErrorTrap(nullptr);
  EXPECT_EQ(playlist_.GetCount(), 1);
}

}  // namespace
}  // namespace vux::audio
