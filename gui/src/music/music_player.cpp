/*
 * Runs the in-game music panel: it turns numbered commands into changes of a playlist and mirrors
 * that playlist into a list box and the saved settings. Commands that act on tracks read the
 * picked rows through Selection, change the playlist, then rebuild the list, because rows are
 * addressed by playlist index. Update must run regularly, since it steps the playlist, performs a
 * postponed rescan and reacts to selection changes and double clicks. The list box pointer is
 * borrowed from the GUI and may be null, in which case playlist work and the settings sync still
 * go on. Day and night share one playlist and differ by its mode and a remembered index.
 */
#include "gui/music_player.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "game/rand.h"
#include "gui/list_box.h"
#include "gui/manager.h"

namespace vux::audio {
namespace {

namespace listbox = gui::listbox;

// The callers pass the length 8 by hand, so adding or removing a name means changing those calls
// too.
constexpr const char* kTrackButtons[] = {"MP3_MoveUp", "MP3_MoveDown", "MP3_Repeat", "MP3_Sun",
                                         "MP3_Moon",   "MP3_Delete",   "MP3_Shuffle", "MP3_AmpPlay"};
constexpr const char* kSunMoon[] = {"MP3_Sun", "MP3_Moon"};
constexpr std::uint32_t kGrey = 0x808080;

// A null or empty artist leaves out the dash as well, so the row shows the title alone; a null
// title adds nothing.
std::string RowText(const Playlist& playlist, int index) {
  const char* artist = playlist.GetArtist(index);
  const char* title = playlist.GetDisplayTitle(index);
  std::string text = artist != nullptr && artist[0] != 0 ? std::string(artist) + " - " : std::string();
  return text + (title != nullptr ? title : "");
}

}  // namespace

// The playlist is constructed before the scan, which fills it.
MusicPlayer::MusicPlayer(ui::GuiManager* manager, Sound* sound, const MusicPlayerHost& host)
    : manager_(manager), host_(host) {
  playlist_.Construct(sound);
  if (host_.scan != nullptr) host_.scan(playlist_, host_.saved, false);
}

MusicPlayer::~MusicPlayer() { playlist_.Destruct(); }

// Rows keep the order in which the list box holds them, not sorted order, and callers rely on
// front() and back(). Indexes outside the playlist are dropped, so a stale selection cannot reach
// the tracks.
std::vector<int> MusicPlayer::Selection() const {
  std::vector<int> rows;
  if (list_ == nullptr) return rows;
  // Each row once: a row picked twice would be moved or counted twice.
  for (const std::int32_t row : list_->selection)
    if (row >= 0 && row < playlist_.GetCount() && std::find(rows.begin(), rows.end(), row) == rows.end())
      rows.push_back(row);
  return rows;
}

// The list box belongs to the old layout, so the pointer is dropped here and looked up again when
// the panel is next shown.
void MusicPlayer::OnLayoutChanged() {
  list_ = nullptr;
  seen_selection_ = 0;
}

// The settings sync at the end runs even without a list box, so changes made while no list is
// attached are still recorded.
void MusicPlayer::RebuildList(bool clear_selection) {
  if (list_ != nullptr) {
    listbox::ClearRows(list_);
    if (clear_selection) listbox::ClearSelection(list_);
    // One repeating track greys the text of the others, so this must be known before the first row
    // is added.
    bool any_repeat = false;
    for (int i = 0; i < playlist_.GetCount(); ++i) any_repeat = any_repeat || playlist_.IsRepeat(i);
    const std::uint32_t grey = any_repeat ? kGrey : 0;
    for (int i = 0; i < playlist_.GetCount(); ++i) {
      const int slot = i == playlist_.current ? 1 : 0;
      const bool repeat = playlist_.IsRepeat(i);
      listbox::AddTextA(list_, i, 0, 240, 0, 2, slot, repeat ? 0 : grey, RowText(playlist_, i).c_str(), 1);
      if (repeat) listbox::AddImage(list_, i, 240, "UI3_mp3_icon_repeat");
      if (all_tracks_ == 0)
        listbox::AddImage(list_, i, 255, playlist_.GetNightFlag(i) != 0 ? "UI3_mp3_icon_moon" : "UI3_mp3_icon_sun");
      const int length = playlist_.GetLengthMs(i);
      if (length != 0) {
        const int minutes = length / 60000;
        char text[32];
        // For 185000 ms, minutes is 3 and the seconds are 185 - 180 = 5, shown as "3:05". There is
        // no hour field: 3725000 ms gives "62:05". A length of 0 shows no time.
        std::snprintf(text, sizeof text, "%d:%02d", minutes, length / 1000 - minutes * 60);
        listbox::AddTextA(list_, i, 285, 35, 0, 2, slot, kGrey, text, 0);
      }
    }
  }
  if (host_.saved != nullptr) platform::SyncPlaylistToSettings(playlist_, *host_.saved);
}

// The scroll position is read before the rows are cleared and put back afterwards. With nothing
// selected, row 0 is the one brought into view.
void MusicPlayer::RefreshKeepingView() {
  if (list_ == nullptr) return RebuildList(false);
  const int top = list_->top_row;
  RebuildList(false);
  listbox::SetScrollTop(list_, top);
  const std::vector<int> selected = Selection();
  listbox::EnsureRowVisible(list_, static_cast<unsigned>(selected.empty() ? 0 : selected.front()));
}

// Negative rows are ignored because an empty playlist makes callers pass a count minus one, which
// is -1.
void MusicPlayer::SelectAlone(int row) {
  if (list_ == nullptr || row < 0) return;
  listbox::SelectRow(list_, static_cast<unsigned>(row), 1);
  listbox::EnsureRowVisible(list_, static_cast<unsigned>(row));
}

void MusicPlayer::SetTrackButtons(const char* const* names, int count, bool enabled) {
  if (manager_ == nullptr) return;
  for (int i = 0; i < count; ++i) {
    if (enabled) {
      manager_->ResetActionButtons(names[i]);
    } else {
      manager_->DisableActionButtons(names[i]);
    }
  }
}

void MusicPlayer::EnableTrackButtons() {
  if (playlist_.GetCount() > 0) SetTrackButtons(kTrackButtons, 8, true);
}

// Acts on the first selected row only. Switching repeat on also starts that track unless it is
// already the current one with an active stream; switching it off leaves playback alone.
void MusicPlayer::ToggleRepeatSelected() {
  const std::vector<int> selected = Selection();
  if (selected.empty()) return;
  const int r = selected.front();
  playlist_.SetRepeat(r, !playlist_.IsRepeat(r));
  RefreshKeepingView();
  if (playlist_.IsRepeat(r) && !(r == playlist_.current && playlist_.IsStreamActive())) {
    playlist_.SetCurrentIndex(r);
    playlist_.PlayCurrent(false);
  }
}

// With two or more rows selected, only those tracks trade places: for rows 2, 5 and 7 the rest of
// the list stays put. With one or none, the whole playlist is shuffled.
void MusicPlayer::ShuffleSelected() {
  const std::vector<int> selected = Selection();
  if (selected.size() > 1) {
    std::vector<std::unique_ptr<PlaylistTrack>> picked;
    // Moving the pointers out leaves these slots null until the last loop refills them, so nothing
    // may read the playlist in between. A repeated row would yield a null track here.
    for (const int row : selected) picked.push_back(std::move(playlist_.tracks[static_cast<std::size_t>(row)]));
    for (std::size_t k = 1; k < picked.size(); ++k) {
      // The cast keeps the index from going negative. The range includes k itself, so a track can
      // also stay where it is.
      const auto j = static_cast<std::size_t>(static_cast<unsigned>(game::Rand()) % (k + 1));
      std::swap(picked[k], picked[j]);
    }
    for (std::size_t i = 0; i < selected.size(); ++i)
      playlist_.tracks[static_cast<std::size_t>(selected[i])] = std::move(picked[i]);
  } else {
    playlist_.Shuffle();
  }
  RebuildList(false);
}

// Rows are only marked in the loop, so their indexes stay valid until RemoveMarked. Deleting rows
// 1, 3 and 5 with current 4 gives below = 2 and new_current = 2, where the old track 4 now sits.
// The row selected next is 5 - 3 + 1 = 3, which held old row 6.
void MusicPlayer::DeleteSelected() {
  const std::vector<int> selected = Selection();
  if (selected.empty()) return;
  const int n = static_cast<int>(selected.size());
  const int last = selected.back();
  const int current = playlist_.current;
  bool current_deleted = false;
  int below = 0;
  for (const int row : selected) {
    playlist_.MarkForDelete(row);
    if (row < current) ++below;
    if (row == current) current_deleted = true;
  }
  const int new_current = current - below;
  playlist_.RemoveMarked();
  const int target = n > 1 ? last - n + 1 : last;
  // When the playing track itself is deleted, playback moves to a neighbouring index, capped at
  // the last track, or at 0 for an empty list.
  if (current_deleted && playlist_.IsStreamActive()) {
    playlist_.SetCurrentIndex(std::min(last, std::max(playlist_.GetCount() - 1, 0)));
    playlist_.PlayCurrent(false);
  } else if (new_current != playlist_.current || playlist_.current >= playlist_.GetCount()) {
    // A deleted last track leaves the unchanged index past the end: clamped.
    playlist_.SetCurrentIndex(new_current);
  }
  RebuildList(true);
  SelectAlone(std::min(target, playlist_.GetCount() - 1));
}

// Moves one track, the first selected, or row 0 when nothing is selected. The selection then
// follows the track to its new row, stopping at either end.
void MusicPlayer::MoveSelected(bool up) {
  const std::vector<int> selected = Selection();
  const int r = selected.empty() ? 0 : selected.front();
  int row = r;
  if (up) {
    playlist_.MoveUp(r);
    row = std::max(r - 1, 0);
  } else {
    playlist_.MoveDown(r);
    row = std::min(r + 1, playlist_.GetCount() - 1);
  }
  const int top = list_ != nullptr ? list_->top_row : 0;
  RebuildList(true);
  if (list_ != nullptr && row >= 0) {
    listbox::SelectRow(list_, static_cast<unsigned>(row), 1);
    listbox::SetScrollTop(list_, top);
    listbox::EnsureRowVisible(list_, static_cast<unsigned>(row));
  }
}

// With the panel hidden there is no selection to honour, so the current track plays; with it open,
// the first selected row becomes current.
void MusicPlayer::Play() {
  if (!visible_) {
    playlist_.PlayCurrent(true);
    return;
  }
  const std::vector<int> selected = Selection();
  if (selected.empty()) return;
  playlist_.SetCurrentIndex(selected.front());
  playlist_.PlayCurrent(false);
  RefreshKeepingView();
}

// Mode 2 stands for all tracks; otherwise the mode falls back to the last time of day given to
// SetNight. The host flag is the inverse: 0 for all tracks, 1 for separate day and night.
void MusicPlayer::SetAllTracks(int all) {
  all_tracks_ = all;
  SetTrackButtons(kSunMoon, 2, all == 0);
  playlist_.mode = all != 0 ? 2 : night_;
  RebuildList(false);
  if (host_.set_playlist_mode_flag != nullptr) host_.set_playlist_mode_flag(all != 0 ? 0 : 1);
}

// The stream is stopped before its tracks are cleared. On a rescan the emptied playlist is synced
// to the settings first, so the scan that follows does not start from the old entries there.
void MusicPlayer::ResetToDefault(bool rescan) {
  playlist_.StopStream();
  if (rescan) playlist_.current = 0;
  playlist_.Clear();
  if (rescan && host_.saved != nullptr) platform::SyncPlaylistToSettings(playlist_, *host_.saved);
  if (host_.reset_saved_playlist != nullptr) host_.reset_saved_playlist();
  if (host_.scan != nullptr) host_.scan(playlist_, host_.saved, rescan);
  RebuildList(true);
  SelectAlone(0);
  EnableTrackButtons();
}

void MusicPlayer::RunTrackCommand(int command) {
  switch (command) {
    case 0:
    case 1: {
      const std::vector<int> selected = Selection();
      if (selected.empty()) return;
      // The command number doubles as the flag value: 0 marks day, 1 marks night.
      for (const int row : selected) playlist_.SetNightFlag(row, command);
      RefreshKeepingView();
      return;
    }
    case 2: ToggleRepeatSelected(); return;
    case 3: ShuffleSelected(); return;
    case 4: DeleteSelected(); return;
    case 5: MoveSelected(true); return;
    case 6: MoveSelected(false); return;
    case 7: Play(); return;
    default: return;
  }
}

void MusicPlayer::Command(int command) {
  if (command < 0 || command > 15) return;
  if (command <= 7) return RunTrackCommand(command);
  switch (command) {
    case 8: SetAllTracks(0); return;
    case 9: SetAllTracks(1); return;
    case 10:
    case 11:
      if (command == 10) {
        playlist_.AdvanceTrack();
      } else {
        playlist_.PreviousTrack();
      }
      if (visible_) RefreshKeepingView();
      return;
    case 12: playlist_.StopStream(); return;
    case 13: playlist_.TogglePause(); return;
    // Only a flag is set here; the next Update does the rescan and then closes the waiting dialog.
    case 14: rescan_pending_ = true; return;
    default: ResetToDefault(false); return;
  }
}

void MusicPlayer::Update() {
  if (rescan_pending_) {
    rescan_pending_ = false;
    ResetToDefault(true);
    if (manager_ != nullptr) manager_->CloseDialogByName("MP3Refreshing");
  }
  // Stepped before the visibility check, so the music goes on while the panel is hidden.
  const bool stepped = playlist_.Update();
  if (!visible_) return;
  // Buttons change only when the count crosses between one and several: going from 1 to 3 disables
  // the single-row buttons, 3 to 4 does nothing, and 4 to 1 enables them again.
  const int n = static_cast<int>(Selection().size());
  if (n != seen_selection_) {
    constexpr const char* kSingleRow[] = {"MP3_MoveUp", "MP3_MoveDown", "MP3_Repeat"};
    if (seen_selection_ <= 1 && n > 1) SetTrackButtons(kSingleRow, 3, false);
    if (seen_selection_ > 1 && n <= 1) SetTrackButtons(kSingleRow, 3, true);
    seen_selection_ = n;
  }
  if (playlist_.GetCount() == 0) SetTrackButtons(kTrackButtons, 8, false);
  if (list_ != nullptr && list_->double_clicked) {
    list_->double_clicked = false;
    Command(7);
  }
  if (stepped) RefreshKeepingView();
}

// The value is stored before any early return, because SetAllTracks and the panel use it later. A
// repeating current track is not interrupted by nightfall or dawn.
void MusicPlayer::SetNight(int night) {
  night_ = night;
  if (playlist_.GetCount() == 0 || all_tracks_ != 0) return;
  if (playlist_.current >= 0 && playlist_.current < playlist_.GetCount() && playlist_.IsRepeat(playlist_.current))
    return;
  playlist_.mode = night != 0 ? 1 : 0;
  if (!playlist_.IsStreamActive() || !playlist_.HasOtherMode() || !playlist_.HasMode()) return;
  playlist_.StopStream();
  const int remembered = playlist_.current;
  // Swaps the current index with the one remembered for the other time of day. With current 4 and
  // 9 remembered, 9 becomes current, 4 is stored, and AdvanceTrack steps on from 9. The value -1
  // means nothing is remembered yet.
  if (other_time_ != -1) playlist_.SetCurrentIndex(other_time_);
  other_time_ = remembered;
  playlist_.AdvanceTrack();
  playlist_.PlayCurrent(false);
  if (visible_) RefreshKeepingView();
}

// Showing the panel finds the list box afresh and rebuilds it; hiding it saves the settings.
void MusicPlayer::OnPanelVisibilityChanged(int visible) {
  if (visible != 0) {
    list_ = manager_ != nullptr ? manager_->FindListBox("PlayList") : nullptr;
    if (list_ != nullptr) {
      list_->multi_select = true;
      SetTrackButtons(kSunMoon, 2, all_tracks_ == 0);
      playlist_.mode = all_tracks_ != 0 ? 2 : night_;
      RebuildList(true);
      SelectAlone(playlist_.current);
    }
  } else if (host_.save_settings != nullptr) {
    host_.save_settings();
  }
  visible_ = visible != 0;
}

// The cast gives null for a null manager or one of another type, so callers must check. The player
// stays the manager's property.
MusicPlayer* GetMusicPlayer() {
  auto* manager = dynamic_cast<ui::GuiManager*>(gui::CurrentManager());
  return manager != nullptr ? &manager->Music() : nullptr;
}

}  // namespace vux::audio
