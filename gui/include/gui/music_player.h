#pragma once
// The logic behind the MP3 panel: owns the playlist, shows it in the panel's
// list box "PlayList", runs the panel's sixteen commands, switches day and
// night music with the world's clock and keeps the eight track buttons
// enabled to match the playlist and the selection.
//
// The list box is borrowed from the loaded layout: OnLayoutChanged must be
// called before the manager's widgets go (a new layout), after which the
// player shows nothing until the panel opens again (RebuildList then only
// writes the playlist into the settings). Selected rows outside the playlist
// (a selection older than a rescan) are ignored, and a row selected twice
// counts once. Main thread only.
#include <cstdint>
#include <vector>

#include "audio/playlist.h"

namespace vux::ui {
class GuiManager;
class GuiListBoxData;
}  // namespace vux::ui

namespace vux::audio {

struct MusicPlayerHost {
  // The settings' saved playlist (null: none kept).
  SavedPlaylist* saved = nullptr;
  void (*save_settings)() = nullptr;
  // The settings' saved playlist back to the default list.
  void (*reset_saved_playlist)() = nullptr;
  // The settings' playlist-mode flag (1 follows the time of day).
  void (*set_playlist_mode_flag)(int flag) = nullptr;
  // Fills the playlist (the saved list; with `rescan` also the music folder).
  void (*scan)(Playlist& playlist, SavedPlaylist* saved, bool rescan) = nullptr;
};

class MusicPlayer {
 public:
  MusicPlayer(ui::GuiManager* manager, Sound* sound, const MusicPlayerHost& host);
  ~MusicPlayer();
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // Numbers above 15 (and below 0) are ignored.
  void Command(int command);
  void Update();
  void SetNight(int night);
  void OnPanelVisibilityChanged(int visible);
  void OnLayoutChanged();
  void RebuildList(bool clear_selection);
  void DeleteSelected();
  void ShuffleSelected();
  void ToggleRepeatSelected();
  void EnableTrackButtons();

  Playlist& GetPlaylist() { return playlist_; }
  ui::GuiListBoxData* ListBox() const { return list_; }
  bool AllTracks() const { return all_tracks_ != 0; }
  // The all-tracks (manual) flag set directly, without the buttons or a
  // rebuild; for the harness's own player.
  void SetAllTracksFlag(int all) { all_tracks_ = all; }
  // The index to return to when the time of day flips back (-1 none).
  int OtherTimeIndex() const { return other_time_; }
  // The settings' saved playlist the player writes (null: none kept).
  const SavedPlaylist* SavedList() const { return host_.saved; }
  // The flags that otherwise only the player's own commands change, for the
  // harness's recorded action checks.
  int NightFlag() const { return night_; }
  void SetNightFlag(int night) { night_ = night; }
  bool RescanPending() const { return rescan_pending_; }
  void SetRescanPending(bool pending) { rescan_pending_ = pending; }
  int SeenSelection() const { return seen_selection_; }
  void SetSeenSelection(int count) { seen_selection_ = count; }
  bool PanelVisible() const { return visible_; }

 private:
  std::vector<int> Selection() const;  // rows inside the playlist, selection order
  void RefreshKeepingView();
  void SelectAlone(int row);
  void SetTrackButtons(const char* const* names, int count, bool enabled);
  void RunTrackCommand(int command);
  void MoveSelected(bool up);
  void Play();
  void SetAllTracks(int all);
  void ResetToDefault(bool rescan);

  ui::GuiManager* manager_;
  MusicPlayerHost host_;
  Playlist playlist_;
  ui::GuiListBoxData* list_ = nullptr;
  int seen_selection_ = 0;
  bool visible_ = false;
  int all_tracks_ = 0;
  int night_ = 0;
  bool rescan_pending_ = false;
  int other_time_ = -1;
};

// The music player of the installed GUI manager; null without one.
MusicPlayer* GetMusicPlayer();

}  // namespace vux::audio
