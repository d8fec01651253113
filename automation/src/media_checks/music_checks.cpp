// The "music-*" command family and probes: the music stream of the one Sound
// driven and read directly, and a private test playlist (with a test player
// for the day/night switch) on fixture tracks of the selected pack's music.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/playlist.h"
#include "audio/sound.h"
#include "automation/families.h"
#include "automation/game_links.h"
#include "base/log.h"
#include "content/media_pack.h"
#include "gui/manager.h"
#include "gui/music_player.h"
#include "harness/arguments.h"
#include "harness/game_access.h"

namespace vux::test {
namespace {

using audio::Sound;

struct FixtureTrack {
  const char* file;
  int night;
};
// Rows 0-1 make the day playlist, rows 2-3 the night playlist.
constexpr FixtureTrack kFixtureTracks[] = {{"day1.mp3", 0}, {"day2.mp3", 0}, {"day1.mp3", 0}, {"night1.mp3", 1}};

// The test player owns the test playlist; it is made again (zeroed) for the
// night playlist and kept until exit.
std::unique_ptr<audio::MusicPlayer>& TestPlayer() {
  static std::unique_ptr<audio::MusicPlayer> player;
  return player;
}
double g_pause_mark = 0;

audio::Playlist* TestPlaylist() { return TestPlayer() ? &TestPlayer()->GetPlaylist() : nullptr; }

int TestIndex() { return TestPlaylist() != nullptr ? TestPlaylist()->current : 0; }

audio::MusicPlayer& EnsurePlayer(Sound& sound) {
  if (!TestPlayer()) TestPlayer() = std::make_unique<audio::MusicPlayer>(nullptr, &sound, audio::MusicPlayerHost{});
  // The playlist borrows the Sound: a later Sound (a lifecycle check makes
  // its own) must not leave it pointing at a freed one.
  TestPlayer()->GetPlaylist().sound = &sound;
  return *TestPlayer();
}

// Replaces the test playlist by the day (rows 0-1, all tracks) or night
// playlist (rows 2-3, day filter, with a fresh test player) and plays it.
bool ResetPlaylist(Sound& sound, bool night) {
  sound.CloseStream();
  if (night) TestPlayer().reset();
  audio::Playlist& playlist = EnsurePlayer(sound).GetPlaylist();
  playlist.Construct(&sound);
  for (int row = night ? 2 : 0; row < (night ? 4 : 2); ++row) {
    auto track = std::make_unique<audio::PlaylistTrack>();
    track->file = kFixtureTracks[row].file;
    track->directory = media_pack::kDefaultMusicDirectory;
    track->night = kFixtureTracks[row].night;
    playlist.tracks.push_back(std::move(track));
  }
  playlist.active = true;
  playlist.mode = night ? 0 : 2;
  return playlist.PlayCurrent(0);
}

void Report(const Sound& sound) {
  const audio::MusicStreamStats stats = audio::GetMusicStats();
  log::Write(
      "autotest: music open=%d active=%d paused=%d seconds=%.6f duration=%.6f queued=%d volume=%d stored=%.6f "
      "gain=%.6f eof=%d failed=%d decoded=%llu energy=%.9f pause-delta=%.6f index=%d",
      stats.open ? 1 : 0, sound.IsStreamActive() ? 1 : 0, sound.IsStreamStopped() ? 1 : 0, stats.position,
      stats.length, stats.queued, stats.volume, static_cast<double>(sound.music_volume),
      static_cast<double>(stats.gain), stats.ended ? 1 : 0, stats.failed ? 1 : 0,
      static_cast<unsigned long long>(stats.frames_decoded), stats.level_sum, std::fabs(stats.position - g_pause_mark),
      TestIndex());
}

void SeekEnd() {
  const double end = std::max(audio::GetMusicStats().length - 0.2, 0.0);
  log::Write("autotest: %s music-seek-end", audio::SeekMusicForTest(end) ? "PASS" : "FAILED");
}

void Night(Sound& sound, const std::vector<std::string>& args) {
  audio::MusicPlayer& player = EnsurePlayer(sound);
  // This player always follows the time of day, so the mode argument has no
  // field to go to; the manual flag is the player's all-tracks flag.
  if (args.size() >= 3) player.SetAllTracksFlag(IntegerText(args[1]));
  player.SetNight(IntegerText(args[0]));
  const audio::Playlist& playlist = player.GetPlaylist();
  log::Write("autotest: music-night filter=%d index=%d last=%d", playlist.mode, playlist.current,
             player.OtherTimeIndex());
}

// The commands with their argument counts; false for a name or count not listed.
bool Execute(Sound& s, const std::string& name, const std::vector<std::string>& args) {
  const std::size_t n = args.size();
  if (name == "music-play" && n == 1) {
    log::Write("autotest: music-play success=%d", s.PlayStream(args[0].c_str()) ? 1 : 0);
  } else if (name == "music-pause") {
    s.PauseStream();
    g_pause_mark = audio::GetMusicStats().position;
  } else if (name == "music-report") {
    Report(s);
  } else if (name == "music-volume" && n == 1) {
    s.SetMusicVolume(static_cast<float>(std::strtod(args[0].c_str(), nullptr)));
  } else if (name == "music-resume") {
    s.ResumeStream();
  } else if (name == "music-close") {
    s.CloseStream();
  } else if (name == "music-mute") {
    s.Mute();
  } else if (name == "music-unmute") {
    s.Unmute();
  } else if (name == "music-seek-end") {
    SeekEnd();
  } else if (name == "music-playlist") {
    log::Write("autotest: music-playlist success=%d", ResetPlaylist(s, false) ? 1 : 0);
  } else if (name == "music-night-playlist") {
    log::Write("autotest: music-night-playlist success=%d", ResetPlaylist(s, true) ? 1 : 0);
  } else if (name == "music-night" && n >= 1) {
    Night(s, args);
  } else if (name == "music-playlist-tick") {
    EnsurePlayer(s).GetPlaylist().Update();
  } else if (name == "music-disabled" && n == 1) {
    s.enabled = IntegerText(args[0]) == 0;
  } else {
    return false;
  }
  return true;
}

bool PanelOpen() {
  const GameLinks& links = Links();
  if (links.gui_manager == nullptr || game_access::GamePointer() == nullptr) return false;
  const ui::GuiManager* gui = links.gui_manager();
  return gui != nullptr && gui->IsDialogOpen("MP3Panel");
}

}  // namespace

bool ExecuteMusicCommand(const std::string& name, const std::vector<std::string>& args) {
  if (name.rfind("music-", 0) != 0) return false;
  if (name == "music-actions" && args.size() == 1) {
    RunMusicActions(args[0] == "compare");
    return true;
  }
  Sound* sound = audio::CurrentSound();
  if (sound == nullptr) {
    log::Write("autotest: FAILED music: Sound not constructed");
    return true;
  }
  return Execute(*sound, name, args);
}

bool ReadMusicProbe(const std::string& name, double& value) {
  if (name.rfind("music-", 0) != 0) return false;
  if (name == "music-index") {
    value = TestIndex();
    return true;
  }
  if (name == "music-panel-open") {
    value = PanelOpen() ? 1 : 0;
    return true;
  }
  const audio::MusicStreamStats stats = audio::GetMusicStats();
  if (name == "music-seconds") {
    value = stats.position;
  } else if (name == "music-active") {
    value = stats.playing ? 1 : 0;
  } else if (name == "music-paused") {
    value = stats.paused ? 1 : 0;
  } else if (name == "music-energy") {
    value = stats.level_sum;
  } else if (name == "music-eof") {
    value = stats.ended ? 1 : 0;
  } else {
    return false;
  }
  return true;
}

}  // namespace vux::test
