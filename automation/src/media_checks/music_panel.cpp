// The MP3 panel driver on "ui.music-panel-drive": the game's music player
// shows fixture playlists of 0, 1, 4 and 24 tracks in its list, and each case
// checks rows, cells, selection, scrolling and the settings' saved playlist;
// the player, its list and the panel are put back as they were found.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/playlist.h"
#include "automation/families.h"
#include "base/call_counter.h"
#include "base/log.h"
#include "game/context.h"
#include "gui/actions.h"
#include "gui/list_box.h"
#include "gui/manager.h"
#include "gui/music_player.h"
#include "gui/services.h"

namespace vux::test {
namespace {

namespace listbox = gui::listbox;

// Runs numbered cases against the live music player when the counter's driver is called with a
// case count. RunCase derives a fixture playlist and its settings from the case number, has the
// player rebuild its list twice, and compares the list and saved playlist with values worked out
// from the tracks. DriveMusicPanel opens the panel if needed, holds the real playlist aside during
// the cases and restores it before reporting the totals.
CallCounter g_panel_drive("ui.music-panel-drive");

// Values on both sides of the second and minute marks, plus zero and negatives. RunCase expects no
// length cell for zero, but does expect one for a negative length.
constexpr int kLengths[9] = {0, -1, 999, 1000, 59999, 60000, 61000, 3600001, -61000};

// Text, night mark and length cycle by 6, 3 and 9, so 24 tracks cover each text form and length.
// Track 13, for example, has artist and title, night 1 and length 59999.
std::unique_ptr<audio::PlaylistTrack> FixtureTrack(int i) {
  auto track = std::make_unique<audio::PlaylistTrack>();
  track->file = "fixture-" + std::to_string(i) + ".mp3";
  track->directory = audio::kMusicFolderDirectory;
  static const char* const kLongTitle =
      "A long title for checking the list font ellipsis and clipping at the end of the title column";
  // Some cases leave a field as constructed and others assign an empty string: 2 and 5 differ only
  // in that, for the title.
  switch (i % 6) {
    case 1: track->artist = "Panel artist"; track->title = "Panel title"; break;
    case 2: track->artist = "Panel artist"; break;
    case 3: track->artist = ""; track->title = kLongTitle; break;
    case 4: track->title = "Panel title"; break;
    case 5: track->artist = "Panel artist"; track->title = ""; break;
    default: break;
  }
  track->night = i % 3;
  track->length_ms = kLengths[i % 9];
  return track;
}

ui::GuiManager* Manager() { return dynamic_cast<ui::GuiManager*>(gui::CurrentManager()); }

bool PanelShown(const ui::GuiManager* gui, const audio::MusicPlayer& player) {
  return gui != nullptr && gui->IsDialogOpen("MP3Panel") && player.ListBox() != nullptr;
}

void TogglePanel() {
  if (const gui::GuiActionEntry entry = gui::LookupGuiAction("MP3List")) entry(0);
}

struct CaseTotals {
  int cells = 0;
  int scroll_cases = 0;
  int failures = 0;
};

// One case on the fixture playlist, which the player shows in `list`.
void RunCase(int m, audio::MusicPlayer& player, ui::GuiListBoxData& list, CaseTotals& totals) {
  // The case number encodes the settings. Case 19 gives 4 tracks (19 % 4 = 3), current 0, manual
  // 0, repeat on the last row and a clearing rebuild. The pattern starts over after 96 cases.
  static constexpr int kCounts[4] = {24, 0, 1, 4};
  const int n = kCounts[m % 4];
  audio::Playlist& playlist = player.GetPlaylist();
  playlist.tracks.clear();
  for (int i = 0; i < n; ++i) playlist.tracks.push_back(FixtureTrack(i));
  // With no tracks, n - 1 is also -1, so an empty playlist can get 0 or -1 here but no other
  // index.
  playlist.current = m % 3 == 0 ? -1 : (m % 3 == 1 ? 0 : n - 1);
  const int manual = (m >> 2) & 1;
  player.SetAllTracksFlag(manual);
  const int repeat_kind = (m / 8) % 3;
  // The empty playlist is tested first, so the index used below exists.
  const int repeat = n == 0 || repeat_kind == 0 ? -1 : (repeat_kind == 1 ? 0 : n - 1);
  if (repeat >= 0) playlist.tracks[static_cast<std::size_t>(repeat)]->repeat = true;

  player.RebuildList(true);
  listbox::SelectRow(&list, 0, 1);
  if (n == 24 || n == 4) listbox::SelectRow(&list, static_cast<unsigned>(n - 1), 0);
  int failures = 0;
  const bool scroll_case = list.page_rows < n;
  if (scroll_case) {
    ++totals.scroll_cases;
    // Moves the list off the top, so that the later check for row 0 proves the rebuild reset it.
    listbox::SetScrollTop(&list, 2);
    if (list.top_row != 2) ++failures;
  }
  // Read back instead of assumed, since row 0 is requested even when the list is empty.
  const int selected = static_cast<int>(list.selection.size());
  list.selection_cursor = 1;
  const bool clear = ((m >> 4) & 1) != 0;
  // This second rebuild is the one under test. It must return to the top and keep the cursor at 1
  // either way, while the selection survives only when clear is false.
  player.RebuildList(clear);
  const int expected_selection = clear ? 0 : selected;
  const bool bar = list.scroll_bar != nullptr;
  if (list.row_count != n || list.top_row != 0 || static_cast<int>(list.selection.size()) != expected_selection ||
      list.selection_cursor != 1 || bar != scroll_case)
    ++failures;

  int expected_cells = 0;
  // One cell per track, plus one each for a nonzero length, a repeat mark and manual 0. Case 3 has
  // lengths 0, -1, 999 and 1000 and no repeat: 2 + 3 + 3 + 3 = 11.
  for (const auto& track : playlist.tracks)
    expected_cells += 1 + (track->length_ms != 0 ? 1 : 0) + (track->repeat ? 1 : 0) + (manual == 0 ? 1 : 0);
  const int cells = static_cast<int>(list.cells.size());
  if (cells != expected_cells) ++failures;
  totals.cells += cells;

  const audio::SavedPlaylist* saved = player.SavedList();
  // A missing saved playlist counts as empty, which is right only for the case without tracks.
  const int entries = saved != nullptr ? static_cast<int>(saved->tracks.size()) : 0;
  if (entries != n) ++failures;
  for (int i = 0; i < n && i < entries; ++i) {
    const audio::SavedTrack& entry = saved->tracks[static_cast<std::size_t>(i)];
    const audio::PlaylistTrack& track = *playlist.tracks[static_cast<std::size_t>(i)];
    if (entry.file != track.file || entry.directory != track.directory || entry.night != track.night ||
        entry.length_ms != track.length_ms)
      ++failures;
  }
  if (failures > 0) {
    log::Write(
        "autotest: FAILED music-panel case=%d rows=%d manual=%d repeat=%d clear=%d cells=%d expected-cells=%d "
        "selection=%d expected-selection=%d scroll=%d bar=%d",
        m, n, manual, repeat, clear ? 1 : 0, cells, expected_cells, static_cast<int>(list.selection.size()),
        expected_selection, list.top_row, bar ? 1 : 0);
  }
  totals.failures += failures;
}

// A zero or negative count runs no cases and reports 0 of them, but still opens the panel and
// restores the player.
void DriveMusicPanel(int count) {
  audio::MusicPlayer* player = audio::GetMusicPlayer();
  if (game::GetWorld() == nullptr || player == nullptr) {
    log::Write("autotest: FAILED music-panel requires gameplay and a MusicPlayer");
    return;
  }
  ui::GuiManager* gui = Manager();
  const bool was_visible = PanelShown(gui, *player);
  if (!was_visible) TogglePanel();
  if (!PanelShown(gui, *player)) {
    log::Write("autotest: FAILED music-panel did not open player-visible=%d list=%p dialog-open=%d",
               player->ListBox() != nullptr ? 1 : 0, static_cast<void*>(player->ListBox()),
               gui != nullptr && gui->IsDialogOpen("MP3Panel") ? 1 : 0);
    return;
  }
  // This reference is used through all the cases and the restore, so the player must keep the same
  // list box until the end.
  ui::GuiListBoxData& list = *player->ListBox();
  // The player's own playlist waits aside while the fixture one is shown.
  audio::Playlist real = std::move(player->GetPlaylist());
  const int manual = player->AllTracks() ? 1 : 0;
  const int top = list.top_row;
  const int cursor = list.selection_cursor;
  const std::vector<std::int32_t> rows = list.selection;
  player->GetPlaylist() = audio::Playlist{};
  player->GetPlaylist().Construct(real.sound);

  CaseTotals totals;
  for (int m = 0; m < count; ++m) RunCase(m, *player, list, totals);

  player->GetPlaylist() = std::move(real);
  player->SetAllTracksFlag(manual);
  player->RebuildList(true);
  // Must follow the rebuild, which drops the selection and scrolls to the top.
  list.selection = rows;
  list.selection_cursor = cursor;
  listbox::SetScrollTop(&list, top);
  if (!was_visible) TogglePanel();
  log::Write("autotest: %s music-panel cases=%d cells=%d scroll-cases=%d failures=%d",
             totals.failures == 0 ? "PASS" : "FAILED", count < 0 ? 0 : count, totals.cells, totals.scroll_cases,
             totals.failures);
}

}  // namespace

// The driver is found by the counter's name, so both must use the same one.
void InstallMusicPanelDriver() { SetCallDriver(g_panel_drive.name, DriveMusicPanel); }

}  // namespace vux::test
