#pragma once
// The playlist of the in-game music player: MP3 tracks played one after
// another through the sound object's music facade, each a day or a night
// track, restricted by the mode to day tracks (0), night tracks (1) or all
// (2). Its content lives in the player's settings (SavedPlaylist) and is
// completed from the "music" folder of the game directory. Paths are
// relative to the current directory, which is the game directory.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vux::audio {

struct Sound;

// The directory under which tracks of the game's "music" folder are listed.
inline constexpr const char* kMusicFolderDirectory = "music\\";

struct PlaylistTrack {
  std::string file;
  // "packs/base/music/" (the pack's own music, mod layer first) or a
  // directory relative to the game directory such as "music\".
  std::string directory;
  std::optional<std::string> artist;
  std::optional<std::string> title;
  std::int32_t night = 0;  // 0 day, 1 night
  bool repeat = false;
  bool marked = false;
  std::int32_t length_ms = 0;

  // Title and artist from the file's ID3 tag, when it has one.
  void ReadId3Tag();
};

struct Playlist {
  Sound* sound = nullptr;  // borrowed
  std::vector<std::unique_ptr<PlaylistTrack>> tracks;
  std::int32_t current = 0;
  bool active = false;
  std::int32_t mode = 2;
  bool last_play_failed = false;

  void Construct(Sound* sound_object);
  void Destruct();
  // Appends the track when its file opens (and, for a length of -1, is a
  // valid MPEG layer III file, whose length is then measured). A missing
  // pack track in a windowed run ends the game (RequireWindowedFile).
  bool AddTrack(const char* directory, const char* file, int night, int length_ms);
  // The current index is first limited to the tracks; with `resume` a paused
  // track resumes. False without tracks or when the play fails.
  bool PlayCurrent(int resume);
  void AdvanceTrack();
  void PreviousTrack();
  // True when it stepped on because the music ended.
  bool Update();
  bool IsStreamActive() const;
  void StopStream();
  void TogglePause();
  void RestartTimeOfDay();

  std::int32_t GetCount() const { return static_cast<std::int32_t>(tracks.size()); }
  // Out-of-range indices give null, 0 or false.
  const char* GetDisplayTitle(int index) const;
  const char* GetArtist(int index) const;
  std::int32_t GetNightFlag(int index) const;
  std::int32_t GetLengthMs(int index) const;
  bool IsRepeat(int index) const;
  void SetCurrentIndex(int index);
  void SetNightFlag(int index, int value);
  void SetRepeat(int index, bool value);
  void Shuffle();
  void MarkForDelete(int index);
  void RemoveMarked();
  void MoveUp(int index);
  void MoveDown(int index);
  bool Contains(const char* directory, const char* file) const;
  void Clear();
  bool HasMode() const;
  bool HasOtherMode() const;

 private:
  bool Fits(const PlaylistTrack& track) const { return mode == 2 || track.night == mode; }
  const PlaylistTrack* At(int index) const;
  void ClampCurrent();
  void Step(int step);
  bool PlayClamped();
};

// The playlist as the settings store keeps it.
struct SavedTrack {
  std::string file;
  std::string directory;
  std::int32_t night = 0;
  std::int32_t length_ms = 0;
};
struct SavedPlaylist {
  bool present = false;
  std::vector<SavedTrack> tracks;
};

}  // namespace vux::audio

namespace vux::platform {

// Adds the saved tracks (lengths as saved) and, with `rescan`, every ".mp3"
// of the "music\" folder not yet listed under that directory (a day track,
// measured); then writes the playlist back into `saved`.
void ScanMusicFolder(audio::Playlist& playlist, audio::SavedPlaylist& saved, bool rescan);
// The saved playlist becomes one entry per track, in order.
void SyncPlaylistToSettings(const audio::Playlist& playlist, audio::SavedPlaylist& saved);

}  // namespace vux::platform
