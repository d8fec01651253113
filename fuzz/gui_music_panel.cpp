// The MP3 panel's commands with arbitrary selections (rows past the playlist,
// negative, repeated), rescans that shrink or grow the playlist, day and night
// switches, the panel opening and closing and layout changes under it. The
// player is the GUI manager's own; every selected row it acts on must be a
// track, and the current track stays inside the playlist.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/playlist.h"
#include "game/context.h"
#include "gui/list_box.h"
#include "gui/manager.h"
#include "gui/music_player.h"
#include "gui_testsupport/gui_fixtures.h"
#include "gui_testsupport/manager_fixtures.h"
#include "render/renderer.h"
#include "testsupport/fuzz_input.h"

namespace {

// Runs up to 200 steps against the music player of a long-lived GUI manager and traps once the
// current track leaves a non-empty playlist. Harness gives the manager a music host whose scan
// hook is Scan, which makes up g_scan_tracks tracks and reads no files. Steps change that number,
// the selection, the layout or the panel, and the bounds are checked after each one. The playlist
// survives between inputs, so each run begins with its own scan.
void Check(bool ok) {
  if (!ok) __builtin_trap();
}

int g_scan_tracks = 0;
vux::audio::SavedPlaylist g_saved;

// Depends on g_scan_tracks alone: the saved playlist and the flag are ignored, so a null pointer
// is fine. Track 0 gets length 0.
void Scan(vux::audio::Playlist& playlist, vux::audio::SavedPlaylist*, bool) {
  playlist.tracks.clear();
  for (int i = 0; i < g_scan_tracks; ++i) {
    auto track = std::make_unique<vux::audio::PlaylistTrack>();
    track->file = "t" + std::to_string(i) + ".mp3";
    track->night = i % 2;
    track->length_ms = i * 7919;
    playlist.tracks.push_back(std::move(track));
  }
  // With 5 new tracks a current of 12 becomes 0 and 3 stays 3. The cast keeps the comparison
  // signed, so a negative index is left as it is for the check after the step to catch.
  if (playlist.current >= static_cast<int>(playlist.tracks.size())) playlist.current = 0;
}

constexpr const char* kPanel =
    "MainItem {\r\n Button(0,0,10,10,b,T,MP3_MoveUp,None)\r\n Button(0,0,10,10,b,T,MP3_Sun,None)\r\n}\r\n"
    "DialogItem MP3Panel(0,0,400,300,none,1,1) {\r\n"
    "   ListBox(0,0,320,150,320,0,330,150,PlayList,15,10)\r\n"
    "}\r\n";

struct Harness {
  Harness() : texts({"T"}) {
    vux::gui::testing::SetUpRenderer(renderer, 64, 64);
    vux::game::GetContext().renderer = &renderer;
    vux::gui::testing::BindStandIns();
    music.saved = &g_saved;
    music.scan = Scan;
    vux::ui::GuiManagerHost host;
    host.music = &music;
    vux::ui::SetGuiManagerHost(host);
    manager = std::make_unique<vux::ui::GuiManager>();
    Load();
  }
  void Load() { manager->LoadScriptText(kPanel, static_cast<unsigned>(std::string(kPanel).size())); }
  vux::gui::testing::ScratchTexts texts;
  vux::ui::Renderer renderer;
  vux::audio::MusicPlayerHost music;
  std::unique_ptr<vux::ui::GuiManager> manager;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  vux::testsupport::FuzzInput in(data, size);
  vux::ui::GuiManager& gui = *harness.manager;
  vux::audio::MusicPlayer& player = gui.Music();
  g_scan_tracks = in.Take<std::uint8_t>() % 24;
  Scan(player.GetPlaylist(), nullptr, false);
  // Scan keeps an index that is still in range, so one left by the previous input must be cleared
  // here.
  player.GetPlaylist().current = 0;
  for (int step = 0; step < 200 && in.More(); ++step) {
    const auto op = in.Take<std::uint8_t>();
    const auto arg = in.Take<std::uint8_t>();
    switch (op % 9) {
      case 0: player.Command(static_cast<int>(arg % 20) - 2); break;
      case 1:
        if (vux::ui::GuiListBoxData* list = player.ListBox()) {
          list->selection.clear();
          // Rows lie in -39..39 and may repeat; a scan makes at most 23 tracks, so 23 and above
          // are always past its end.
          for (int n = arg % 6; n > 0; --n) list->selection.push_back(in.Take<std::int8_t>() % 40);
        }
        break;
      // Leaves the playlist alone until Scan next runs.
      case 2: g_scan_tracks = arg % 24; break;
      case 3:
        if ((arg & 1) != 0) gui.ShowDialog("MP3Panel", nullptr, false); else gui.CloseDialogByName("MP3Panel");
        player.OnPanelVisibilityChanged(arg & 1);
        break;
      case 4: harness.Load(); break;
      case 5: player.SetNight(arg & 1); break;
      case 6: gui.Update(static_cast<float>(arg) / 64.0f); break;
      case 7: player.RebuildList((arg & 1) != 0); break;
      case 8: gui.DrawSurfaces(); break;
    }
    const int count = player.GetPlaylist().GetCount();
    Check(count == 0 || (player.GetPlaylist().current >= 0 && player.GetPlaylist().current < count));
  }
  player.OnPanelVisibilityChanged(0);
  gui.CloseAllDialogs();
  gui.Update(0.0f);
  return 0;
}
