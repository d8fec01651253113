/*
 * Holds an ordered list of tracks and plays the current one through Sound. Update is meant to be
 * polled: when an active stream has run out it steps on, and Step picks the next track from the
 * repeat flag, the mode and Fits. The index in current can outlive a removal, so the playing paths
 * clamp it before use. The functions at the end fill the list from saved settings and the music
 * folder, then write the result back.
 */
#include "audio/playlist.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/sound.h"
#include "base/call_counter.h"
#include "base/mp3.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "content/media_pack.h"
#include "game/rand.h"
#include "ui/media_files.h"

namespace vux::audio {
namespace {

test::CallCounter g_playback("ui.playlist-playback");
test::CallCounter g_state("ui.playlist-state");
test::CallCounter g_id3("ui.playlist-id3");
test::CallCounter g_actions("ui.music-player-actions");

std::string TrackPath(const PlaylistTrack& track) {
  return media_pack::TrackPath(pack_path::Selected(), track.directory.c_str(), track.file.c_str());
}

// The directory without its trailing separators, for readers that add "/".
std::string Bare(std::string directory) {
  while (!directory.empty() && (directory.back() == '/' || directory.back() == '\\')) directory.pop_back();
  return directory;
}

// Any int the generator gives becomes 0..count - 1.
std::int32_t Remainder(int random, std::int32_t count) {
  const std::int32_t index = random % count;
  return index < 0 ? index + count : index;
}

}  // namespace

// Without a readable tag, artist and title stay as they were, and a track with no title is shown
// by its file name.
void PlaylistTrack::ReadId3Tag() {
  g_id3.Count();
  const std::string folder = media_pack::TrackDirectory(pack_path::Selected(), directory.c_str(), file.c_str());
  id3::Id3v1Text tag{};
  if (!id3::ReadTag(folder, file, tag)) return;
  // Tag fields have a fixed width and may fill it without a closing zero, so the length is bounded
  // by the field.
  artist = std::string(tag.artist, strnlen(tag.artist, sizeof tag.artist));
  title = std::string(tag.title, strnlen(tag.title, sizeof tag.title));
}

void Playlist::Construct(Sound* sound_object) {
  sound = sound_object;
  tracks.clear();
  current = 0;
  active = false;
  mode = 2;
  last_play_failed = false;
}

void Playlist::Destruct() { tracks.clear(); }

// Appends a track if its file can be used. A length of -1 asks for a scan of the file, which must
// then prove to be valid Layer 3; any other length is stored as given. A missing tag does not make
// the call fail.
bool Playlist::AddTrack(const char* directory, const char* file, int night, int length_ms) {
  g_playback.Count();
  if (!directory || !file) return false;
  PlaylistTrack track;
  track.directory = directory;
  track.file = file;
  const std::string path = TrackPath(track);
  std::string error;
  if (path.empty() || !os::CheckRegularFile(os::ResolvePath(path), os::kStreamLimit, error)) {
    // A missing file from the default music directory is also passed to media_files before the
    // track is refused.
    if (track.directory == media_pack::kDefaultMusicDirectory && !path.empty()) {
      ui::media_files::RequireWindowedFile(path);
    }
    return false;
  }
  if (length_ms == -1) {
    mp3::Mp3Info info;
    mp3::Init(info);
    const std::string folder = media_pack::TrackDirectory(pack_path::Selected(), directory, file);
    if (!mp3::ScanFile(info, Bare(folder), track.file) || !mp3::IsValidLayer3(info)) return false;
    length_ms = info.lengthMs;
  }
  track.night = night;
  track.length_ms = length_ms;
  tracks.push_back(std::make_unique<PlaylistTrack>(std::move(track)));
  tracks.back()->ReadId3Tag();
  return true;
}

void Playlist::ClampCurrent() { current = std::clamp(current, 0, std::max(GetCount() - 1, 0)); }

// With resume set, a stopped stream simply continues, whichever track current now names. Otherwise
// the current track starts from its beginning.
bool Playlist::PlayCurrent(int resume) {
  g_playback.Count();
  if (tracks.empty() || !sound) return false;
  // Removal or clearing may have left the index past the end.
  ClampCurrent();
  if (resume && sound->IsStreamStopped()) {
    sound->ResumeStream();
    return true;
  }
  const bool played = sound->PlayStream(TrackPath(*tracks[static_cast<std::size_t>(current)]).c_str());
  // A failed start leaves the list inactive, so Update does not run on through further tracks that
  // may fail too.
  active = played;
  last_play_failed = !played;
  return played;
}

bool Playlist::PlayClamped() {
  ClampCurrent();
  return PlayCurrent(0);
}

// Moves one place forward or back and around the ends: of three tracks, +1 from index 2 gives 0
// and -1 from index 0 gives 2. A track set to repeat is started again in either direction.
void Playlist::Step(int step) {
  if (tracks.empty()) return;
  ClampCurrent();
  if (tracks[static_cast<std::size_t>(current)]->repeat) {
    PlayClamped();
    return;
  }
  const std::int32_t count = GetCount();
  const std::int32_t start = current;
  auto wrap = [count](std::int32_t index) { return index >= count ? 0 : index < 0 ? count - 1 : index; };
  std::int32_t next = wrap(current + step);
  current = next;
  // Mode 2 takes the neighbour without asking Fits and plays it even if the list was inactive. The
  // other modes search, and start the track they find only if the list was active.
  if (mode == 2) {
    PlayClamped();
    return;
  }
  while (!Fits(*tracks[static_cast<std::size_t>(next)])) {
    // The starting track is tested last, so one full lap ends the search. From index 1 of three
    // going forward the order is 2, 0, 1; if none fits, playback stops.
    if (next == start) {
      if (sound) sound->CloseStream();
      active = false;
      return;
    }
    next = wrap(next + step);
    current = next;
  }
  if (active) PlayClamped();
}

void Playlist::AdvanceTrack() {
  g_playback.Count();
  Step(1);
}

void Playlist::PreviousTrack() {
  g_playback.Count();
  Step(-1);
}

// Returns true when it has stepped on, whether or not the next track could be started.
bool Playlist::Update() {
  g_playback.Count();
  if (!active || IsStreamActive()) return false;
  Step(1);
  return true;
}

bool Playlist::IsStreamActive() const {
  g_playback.Count();
  return sound && sound->IsStreamActive();
}

void Playlist::StopStream() {
  g_playback.Count();
  if (sound) sound->CloseStream();
  // Without this, Update would take the closed stream for a finished track and start the next one.
  active = false;
}

void Playlist::TogglePause() {
  g_playback.Count();
  if (!sound) return;
  if (sound->IsStreamStopped()) {
    sound->ResumeStream();
  } else {
    sound->PauseStream();
  }
}

void Playlist::RestartTimeOfDay() {
  g_actions.Count();
  current = 0;
  if (tracks.empty()) return;
  if (mode == 0 || mode == 1) {
    const auto it = std::find_if(tracks.begin(), tracks.end(), [this](const auto& track) { return Fits(*track); });
    // When no track fits, the index stays at 0 and whatever is playing goes on.
    if (it == tracks.end()) return;
    current = static_cast<std::int32_t>(it - tracks.begin());
  }
  PlayCurrent(0);
}

// The shared bounds check: a bad index gives null, which the getters turn into null, 0 or false
// and the setters into no action.
const PlaylistTrack* Playlist::At(int index) const {
  g_state.Count();
  return index >= 0 && index < GetCount() ? tracks[static_cast<std::size_t>(index)].get() : nullptr;
}

// The pointer belongs to the track and lasts until the track is removed or its text changes.
// Reordering swaps owning pointers, not tracks, so it does not disturb it.
const char* Playlist::GetDisplayTitle(int index) const {
  const PlaylistTrack* track = At(index);
  if (!track) return nullptr;
  return track->title ? track->title->c_str() : track->file.c_str();
}

const char* Playlist::GetArtist(int index) const {
  const PlaylistTrack* track = At(index);
  return track && track->artist ? track->artist->c_str() : nullptr;
}

std::int32_t Playlist::GetNightFlag(int index) const {
  const PlaylistTrack* track = At(index);
  return track ? track->night : 0;
}

std::int32_t Playlist::GetLengthMs(int index) const {
  const PlaylistTrack* track = At(index);
  return track ? track->length_ms : 0;
}

bool Playlist::IsRepeat(int index) const {
  const PlaylistTrack* track = At(index);
  return track && track->repeat;
}

void Playlist::SetCurrentIndex(int index) {
  g_state.Count();
  // The lower bound is applied last, so an empty list, where the upper bound is -1, still gives 0.
  current = std::max(std::min(index, GetCount() - 1), 0);
}

void Playlist::SetNightFlag(int index, int value) {
  if (At(index)) tracks[static_cast<std::size_t>(index)]->night = value;
}

void Playlist::SetRepeat(int index, bool value) {
  if (!At(index)) return;
  // Switching repeat on clears it everywhere else first, so one track at most is left repeating.
  // Switching it off touches this track alone.
  if (value) {
    for (auto& track : tracks) track->repeat = false;
  }
  tracks[static_cast<std::size_t>(index)]->repeat = value;
}

void Playlist::Shuffle() {
  g_state.Count();
  for (std::int32_t k = 1; k < GetCount(); ++k) {
    // Each track is swapped with one at or before its own place, itself included, so k = 1 draws
    // from 0..1 and k = 2 from 0..2. The index in current is not changed.
    const std::int32_t j = Remainder(game::Rand(), k + 1);
    std::swap(tracks[static_cast<std::size_t>(k)], tracks[static_cast<std::size_t>(j)]);
  }
}

// Marking moves nothing, so a caller can mark several tracks by index before RemoveMarked takes
// them out together.
void Playlist::MarkForDelete(int index) {
  if (At(index)) tracks[static_cast<std::size_t>(index)]->marked = true;
}

void Playlist::RemoveMarked() {
  g_state.Count();
  std::erase_if(tracks, [](const auto& track) { return track->marked; });
}

void Playlist::MoveUp(int index) {
  g_state.Count();
  if (index <= 0 || index >= GetCount()) return;
  std::swap(tracks[static_cast<std::size_t>(index - 1)], tracks[static_cast<std::size_t>(index)]);
  // The index follows the track, not the place. With current at 3, moving up index 3 makes it 2,
  // while moving up index 4 pushes the current track down to 4.
  if (current == index) {
    current = index - 1;
  } else if (current == index - 1) {
    current = index;
  }
}

void Playlist::MoveDown(int index) {
  g_state.Count();
  // The last track cannot move down, and in an empty list the bound is -1, which refuses every
  // index.
  if (index < 0 || index >= GetCount() - 1) return;
  std::swap(tracks[static_cast<std::size_t>(index)], tracks[static_cast<std::size_t>(index + 1)]);
  if (current == index) {
    current = index + 1;
  } else if (current == index + 1) {
    current = index;
  }
}

// Both strings must match exactly, including case and separators.
bool Playlist::Contains(const char* directory, const char* file) const {
  g_state.Count();
  if (!directory || !file) return false;
  return std::any_of(tracks.begin(), tracks.end(),
                     [&](const auto& track) { return track->directory == directory && track->file == file; });
}

void Playlist::Clear() {
  g_state.Count();
  tracks.clear();
}

// Compares the night flag with the mode directly, without Fits. A list flagged 0 and 1 in mode 1
// answers true both here and in HasOtherMode; an empty list answers false to both.
bool Playlist::HasMode() const {
  g_state.Count();
  return std::any_of(tracks.begin(), tracks.end(), [this](const auto& track) { return track->night == mode; });
}

bool Playlist::HasOtherMode() const {
  g_state.Count();
  return std::any_of(tracks.begin(), tracks.end(), [this](const auto& track) { return track->night != mode; });
}

}  // namespace vux::audio

namespace vux::platform {
namespace {
test::CallCounter g_scan("ui.playlist-scan");
test::CallCounter g_sync("ui.playlist-sync");
}  // namespace

// Saved tracks are added first, so they keep their order, flags and lengths, and the folder scan
// adds only files not yet listed. A saved track that AddTrack refuses is gone from the settings
// after the final sync.
void ScanMusicFolder(audio::Playlist& playlist, audio::SavedPlaylist& saved, bool rescan) {
  g_scan.Count();
  if (saved.present) {
    for (const audio::SavedTrack& track : saved.tracks) {
      playlist.AddTrack(track.directory.c_str(), track.file.c_str(), track.night, track.length_ms);
    }
  }
  if (rescan) {
    for (const os::DirEntry& entry : os::ListDirectory(audio::kMusicFolderDirectory)) {
      if (entry.name == "." || entry.name == ".." || !os::MatchesPattern(entry.name, "", ".mp3")) continue;
      if (playlist.Contains(audio::kMusicFolderDirectory, entry.name.c_str())) continue;
      // A newly found file gets night flag 0, and -1 has its length measured.
      playlist.AddTrack(audio::kMusicFolderDirectory, entry.name.c_str(), 0, -1);
    }
  }
  SyncPlaylistToSettings(playlist, saved);
}

void SyncPlaylistToSettings(const audio::Playlist& playlist, audio::SavedPlaylist& saved) {
  g_sync.Count();
  // Set even for an empty list, so an emptied playlist is saved as such.
  saved.present = true;
  saved.tracks.clear();
  for (const auto& track : playlist.tracks) {
    // The file comes before the directory here, the reverse of AddTrack. Repeat flags, marks and
    // tag text are not saved.
    saved.tracks.push_back(audio::SavedTrack{track->file, track->directory, track->night, track->length_ms});
  }
}

}  // namespace vux::platform
