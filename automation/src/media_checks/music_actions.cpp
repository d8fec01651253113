// "music-actions": a fixed list of MP3-panel actions on fixture playlists in
// the game's music player, each described by a signature of the playlist,
// the player's flags, the list and the saved playlist; a run either records
// the signatures or compares them with the recorded ones.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/playlist.h"
#include "automation/determinism.h"
#include "automation/families.h"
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

// Drives the live music player through a fixed series of cases and turns its state after each one
// into a line of text. Setup builds a fixture playlist and selection, Actions performs one
// operation on it, and Sign appends the result to the Run. RunMusicActions moves the real playlist
// aside first and puts it back afterwards. Report then either stores the lines in this static
// vector or compares them with it by position, so a compare needs an earlier record in the same
// process.
std::vector<std::string>& Recorded() {
  static std::vector<std::string> recorded;
  return recorded;
}

// Carries the player and the growing results through the cases. A signature's place in the vector
// is its identity for Report, so adding or moving a case shifts those after it.
struct Run {
  audio::MusicPlayer& player;
  std::vector<std::string> signatures;
};

// Rebuilds the playlist and list from nothing: with 3 tracks the night marks are 0, 1, 0 and the
// lengths 1000, 2000, 3000. The default repeat of -1 matches no index, so no track repeats. The
// mode, the night and all-tracks flags and the seen selection are not set here; cases that depend
// on them set them themselves.
void Setup(Run& run, int tracks, int current, const std::vector<int>& rows, int repeat = -1) {
  audio::Playlist& playlist = run.player.GetPlaylist();
  playlist.tracks.clear();
  for (int i = 0; i < tracks; ++i) {
    auto track = std::make_unique<audio::PlaylistTrack>();
    track->file = "fixture-" + std::to_string(i) + ".mp3";
    track->directory = audio::kMusicFolderDirectory;
    track->night = i % 2;
    track->length_ms = (i + 1) * 1000;
    track->repeat = i == repeat;
    playlist.tracks.push_back(std::move(track));
  }
  playlist.current = current;
  run.player.RebuildList(true);
  ui::GuiListBoxData* list = run.player.ListBox();
  if (list == nullptr) return;
  list->selection_cursor = 0;
  // Rows {1, 4, 6} pass 1, 0, 0 as the last argument: the first row starts the selection and the
  // others join it. An empty vector makes no call and leaves the selection as the rebuild left it.
  for (std::size_t i = 0; i < rows.size(); ++i) listbox::SelectRow(list, static_cast<unsigned>(rows[i]), i == 0 ? 1 : 0);
  // A list longer than its page is scrolled off the top, so the signature also shows what an
  // action does to the scroll position.
  if (list->page_rows < tracks) listbox::SetScrollTop(list, 3);
}

// Writes the state as text without changing it. A missing list gives zeros, and the sixth number
// tells it from an empty list. A missing saved playlist and an empty one both leave nothing after
// "saved:".
void Sign(Run& run, const std::string& label) {
  const audio::Playlist& playlist = run.player.GetPlaylist();
  std::string s = label + ":";
  for (const auto& track : playlist.tracks) s += track->file + (track->repeat ? "R" : "") + ";";
  const ui::GuiListBoxData* list = run.player.ListBox();
  for (const int value :
       {playlist.current, playlist.mode, run.player.RescanPending() ? 1 : 0, run.player.AllTracks() ? 1 : 0,
        run.player.PanelVisible() ? 1 : 0, list != nullptr ? 1 : 0, run.player.SeenSelection(),
        list != nullptr && list->multi_select ? 1 : 0, list != nullptr ? list->selection_cursor : 0,
        list != nullptr ? list->top_row : 0, list != nullptr ? list->row_count : 0})
    s += std::to_string(value) + ",";
  s += "sel:";
  if (list != nullptr)
    for (const std::int32_t row : list->selection) s += std::to_string(row) + ",";
  s += "saved:";
  if (const audio::SavedPlaylist* saved = run.player.SavedList())
    for (const audio::SavedTrack& track : saved->tracks) s += track.file + ";";
  run.signatures.push_back(std::move(s));
}

struct RowsCase {
  int tracks;
  int current;
  std::vector<int> rows;
};

struct CommandCase {
  int command;
  int tracks;
  int current;
  std::vector<int> rows;
};

void Actions(Run& run) {
  audio::MusicPlayer& p = run.player;
  // With track 5 current, the first three cases delete a row before it, a row after it and the
  // current row itself. Later ones take the first row, the last row, the whole list, nothing, and
  // rows of a scrolled list.
  const RowsCase deletes[] = {{10, 5, {2}},       {10, 5, {7}},     {10, 5, {5}},       {10, 5, {1, 4, 6}},
                              {10, 5, {1, 2, 3}}, {10, 0, {0}},     {10, 9, {9}},       {10, 4, {0, 4, 9}},
                              {3, 1, {0, 1, 2}},  {1, 0, {0}},      {10, 5, {}},        {24, 20, {2, 3, 22}}};
  for (const RowsCase& c : deletes) {
    Setup(run, c.tracks, c.current, c.rows);
    p.DeleteSelected();
    Sign(run, "delete");
  }
  // The last set is given in descending order, so the effect of the selection's order shows as
  // well.
  for (const std::vector<int>& rows : std::vector<std::vector<int>>{{}, {3}, {2, 5}, {0, 1, 2, 3, 4}, {1, 4, 7, 9},
                                                                     {9, 4, 1}}) {
    Setup(run, 12, 6, rows);
    p.ShuffleSelected();
    Sign(run, "shuffle");
  }
  Setup(run, 12, 2, {4});
  p.ToggleRepeatSelected();
  Sign(run, "repeat-set");
  // There is no Setup in between: the second toggle must act on the state the first one left.
  p.ToggleRepeatSelected();
  Sign(run, "repeat-clear");
  Setup(run, 12, 2, {2});
  p.ToggleRepeatSelected();
  Sign(run, "repeat-current");
  // Track 3 already repeats while rows 8 and 9 are selected, so the signature shows where the
  // repeat mark ends up.
  Setup(run, 24, 0, {8, 9}, 3);
  p.ToggleRepeatSelected();
  Sign(run, "repeat-move");
  for (const int manual : {0, 0, 1}) {
    Setup(run, 8, 3, {});
    p.SetAllTracksFlag(manual);
    // The night flag follows the number of signatures so far. 22 come before this loop, so the
    // three passes use 0, 1, 0; one more case above would flip them.
    p.SetNightFlag(static_cast<int>(run.signatures.size() % 2));
    p.GetPlaylist().mode = 2;
    if (p.ListBox() != nullptr) p.ListBox()->multi_select = false;
    p.OnPanelVisibilityChanged(1);
    Sign(run, "visible");
  }
  // The last pass above set this flag to 1, and the commands must not inherit it.
  p.SetAllTracksFlag(0);
  const CommandCase commands[] = {{0, 8, 2, {1, 4, 5}}, {1, 8, 2, {0, 2, 6}}, {0, 8, 2, {}},  {1, 8, 2, {3}},
                                  {5, 8, 3, {4}},       {5, 8, 3, {0}},       {6, 8, 3, {4}}, {6, 8, 3, {7}},
                                  {5, 24, 3, {10}},     {6, 24, 3, {10}},     {7, 8, 3, {5}}, {7, 8, 3, {}},
                                  {10, 8, 3, {2}},      {11, 8, 3, {2}},      {11, 8, 0, {}}, {12, 8, 3, {2}},
                                  {13, 8, 3, {2}},      {14, 8, 3, {2}},      {8, 8, 3, {}},  {9, 8, 3, {}},
                                  {99, 8, 3, {2}}};
  for (const CommandCase& c : commands) {
    Setup(run, c.tracks, c.current, c.rows);
    p.SetNightFlag(c.command & 1);
    // The command's low bit sets both the night flag and the mode: 6 runs with 0 and 0, 7 with 1
    // and 1. Command 11 is the exception, with night 1 and mode 2.
    p.GetPlaylist().mode = c.command == 11 ? 2 : (c.command & 1);
    p.Command(c.command);
    Sign(run, "cmd" + std::to_string(c.command));
  }
  struct Restart {
    int tracks;
    int filter;
    bool marks;
  };
  // Modes 0, 1 and 2 meet alternating night marks, then mode 1 meets a playlist with no marks. The
  // last case has no tracks at all while current is still 2.
  for (const Restart& r : {Restart{5, 0, true}, Restart{5, 1, true}, Restart{5, 2, true}, Restart{5, 1, false},
                           Restart{0, 0, true}}) {
    Setup(run, r.tracks, 2, {});
    if (!r.marks)
      for (const auto& track : p.GetPlaylist().tracks) track->night = 0;
    p.GetPlaylist().mode = r.filter;
    p.GetPlaylist().RestartTimeOfDay();
    Sign(run, "restart");
  }
  p.SetSeenSelection(0);
  // Cleared so that a command above cannot leave a rescan for the Update calls below to pick up.
  p.SetRescanPending(false);
  // The seen selection is not reset between these cases, so the repeated {1, 2, 3} shows an Update
  // whose selection is the same as before.
  for (const std::vector<int>& rows : std::vector<std::vector<int>>{{}, {1}, {1, 2, 3}, {1, 2, 3}, {4}, {}}) {
    Setup(run, 8, 3, rows);
    if (rows.empty() && p.ListBox() != nullptr) listbox::ClearSelection(p.ListBox());
    p.Update();
    Sign(run, "update-select");
  }
  Setup(run, 0, 0, {});
  p.SetSeenSelection(2);
  p.Update();
  Sign(run, "update-empty");
  Setup(run, 8, 3, {5});
  if (p.ListBox() != nullptr) p.ListBox()->double_clicked = true;
  p.Update();
  // The click is set by hand for one Update and taken back, so later cases do not see it.
  if (p.ListBox() != nullptr) p.ListBox()->double_clicked = false;
  Sign(run, "update-click");
  // The rescan itself is not run: it puts back the default playlist, and a
  // default track missing from the pack ends a windowed game.
  Setup(run, 8, 3, {2});
  p.SetRescanPending(true);
  Sign(run, "update-rescan");
  p.SetRescanPending(false);
  Setup(run, 8, 3, {});
  p.EnableTrackButtons();
  Sign(run, "enable-buttons");
}

ui::GuiManager* Manager() { return dynamic_cast<ui::GuiManager*>(gui::CurrentManager()); }

void TogglePanel() {
  // Without a registered action nothing happens; callers find out by testing PanelShown
  // afterwards.
  if (const gui::GuiActionEntry entry = gui::LookupGuiAction("MP3List")) entry(0);
}

bool PanelShown(const audio::MusicPlayer& player) {
  const ui::GuiManager* gui = Manager();
  return gui != nullptr && gui->IsDialogOpen("MP3Panel") && player.ListBox() != nullptr;
}

void Report(const std::vector<std::string>& signatures, bool compare) {
  std::vector<std::string>& recorded = Recorded();
  int failures = 0;
  if (!compare) {
    recorded = signatures;
  } else {
    // A different count is one failure, and then the common part is compared. A compare with
    // nothing recorded therefore reports one failure and no case lines.
    if (signatures.size() != recorded.size()) ++failures;
    for (std::size_t i = 0; i < signatures.size() && i < recorded.size(); ++i) {
      if (signatures[i] == recorded[i]) continue;
      ++failures;
      log::Write("autotest: FAILED music-actions case %zu\n  recorded %s\n  now      %s", i, recorded[i].c_str(),
                 signatures[i].c_str());
    }
  }
  log::Write("autotest: %s music-actions %s cases=%zu failures=%d", failures == 0 ? "PASS" : "FAILED",
             compare ? "compare" : "record", signatures.size(), failures);
}

}  // namespace

// Needs a world, a player and a panel that opens; otherwise it logs a failure and returns before
// touching the playlist.
void RunMusicActions(bool compare) {
  audio::MusicPlayer* player = audio::GetMusicPlayer();
  if (game::GetWorld() == nullptr || player == nullptr) {
    log::Write("autotest: FAILED music-actions requires gameplay and a MusicPlayer");
    return;
  }
  const bool was_open = PanelShown(*player);
  if (!was_open) TogglePanel();
  if (!PanelShown(*player)) {
    log::Write("autotest: FAILED music-actions: the panel did not open");
    return;
  }
  ui::GuiListBoxData& list = *player->ListBox();
  const std::vector<std::int32_t> rows = list.selection;
  const int top = list.top_row;
  const int cursor = list.selection_cursor;
  const bool manual = player->AllTracks();
  const int night = player->NightFlag();
  const int seen = player->SeenSelection();
  const int filter = player->GetPlaylist().mode;
  // A panel closed earlier in this frame is still listed: the cases start
  // from a player that shows its list either way.
  const bool was_visible = player->PanelVisible();
  if (!was_visible) player->OnPanelVisibilityChanged(1);
  audio::Playlist real = std::move(player->GetPlaylist());
  player->GetPlaylist() = audio::Playlist{};
  // The sound comes from the saved playlist, because the player's own one has just been replaced
  // by an empty one.
  player->GetPlaylist().Construct(real.sound);
  player->SetAllTracksFlag(0);
  player->SetSeenSelection(0);

  Run run{*player, {}};
  // The shuffles draw from a generator of their own: the same signatures in
  // every run, and the game's own sequence untouched.
  RunWithLocalRand(1, [](void* user) { Actions(*static_cast<Run*>(user)); }, &run);

  player->GetPlaylist() = std::move(real);
  player->GetPlaylist().mode = filter;
  player->SetAllTracksFlag(manual ? 1 : 0);
  player->SetNightFlag(night);
  player->SetRescanPending(false);
  // Runs after the playlist and flags are back, so the list is built from the real state.
  player->RebuildList(true);
  player->OnPanelVisibilityChanged(0);
  // Signed with the real playlist in place, so it matches only if the player's own tracks and
  // settings are the same as at the record.
  Sign(run, "hidden");
  player->OnPanelVisibilityChanged(1);

  // The list is asked for again, as the visibility changes may have replaced the one read at the
  // start.
  if (ui::GuiListBoxData* shown = player->ListBox()) {
    shown->selection = rows;
    shown->selection_cursor = cursor;
    listbox::SetScrollTop(shown, top);
  }
  player->SetSeenSelection(seen);
  player->GetPlaylist().mode = filter;
  if (!was_open)
    TogglePanel();
  else if (!was_visible)
    player->OnPanelVisibilityChanged(0);
  Report(run.signatures, compare);
}

}  // namespace vux::test
