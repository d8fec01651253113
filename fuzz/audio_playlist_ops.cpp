// Playlist operations in any order with any indices and any generator value:
// the current index stays usable, getters answer for every index, and the
// tracks are only ever reordered or removed by the operations that may.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "audio/playlist.h"
#include "game/rand.h"

namespace {

// Treats the input as one stream of bytes that drives a playlist. The file-level cursor is shared
// by the starting track count, the operation numbers, their arguments and the generator hook, so a
// random draw inside an operation shifts what later operations read. Each run resets the cursor,
// fills the list, installs the hook and loops until the bytes run out. Then it takes the hook back
// and destructs the list.
const std::uint8_t* g_data = nullptr;
std::size_t g_size = 0;
std::size_t g_at = 0;

// Past the end this gives 0 and leaves the cursor alone, so an operation cut short still gets
// arguments.
std::uint8_t Next() { return g_at < g_size ? g_data[g_at++] : 0; }

int NextInt() {
  // Built unsigned, high byte first, so the shifts cannot overflow: 00 00 01 02 gives 258, FF FF
  // FF FF gives -1.
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | Next();
  return static_cast<int>(value);
}

int FuzzRand() { return NextInt(); }

int NextIndex() {
  const std::uint8_t kind = Next();
  // Kinds below 200 land on -2 to 9, around the ends of a list of at most 8 tracks: 0 gives -2,
  // 199 gives 5.
  if (kind < 200) return kind % 12 - 2;
  return NextInt();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  g_data = data;
  g_size = size;
  g_at = 0;
  vux::audio::Playlist playlist;
  playlist.Construct(nullptr);  // no sound: plays fail, everything else runs
  const int initial = Next() % 9;
  for (int i = 0; i < initial; ++i) {
    auto track = std::make_unique<vux::audio::PlaylistTrack>();
    track->file = "t" + std::to_string(i) + ".mp3";
    track->directory = "music\\";
    track->night = i % 2;
    playlist.tracks.push_back(std::move(track));
  }
  vux::game::SetGameRand(FuzzRand);
  while (g_at < g_size) {
    const int count = playlist.GetCount();
    // Drawn even for operations that ignore it, so each round uses at least one byte and the loop
    // ends.
    const int index = NextIndex();
    switch (Next() % 22) {
      case 0: playlist.AdvanceTrack(); break;
      case 1: playlist.PreviousTrack(); break;
      case 2: playlist.PlayCurrent(Next() & 1); break;
      case 3: playlist.Update(); break;
      case 4: playlist.SetCurrentIndex(index);
        if (count > 0 && (playlist.current < 0 || playlist.current >= count)) std::abort();
        break;
      case 5: playlist.SetNightFlag(index, Next() % 3); break;
      case 6: playlist.SetRepeat(index, Next() & 1); break;
      case 7: playlist.Shuffle();
        if (playlist.GetCount() != count) std::abort();
        break;
      case 8: playlist.MarkForDelete(index); break;
      case 9: playlist.RemoveMarked(); break;
      case 10: playlist.MoveUp(index); break;
      case 11: playlist.MoveDown(index); break;
      case 12: playlist.Clear(); break;
      case 13: playlist.mode = Next() % 3; break;
      case 14: playlist.RestartTimeOfDay(); break;
      case 15: playlist.current = index; break;  // as a removal may leave it
      case 16: playlist.StopStream(); break;
      case 17: playlist.TogglePause(); break;
      case 18: playlist.active = Next() & 1; break;
      default: {
        const char* title = playlist.GetDisplayTitle(index);
        playlist.GetArtist(index);
        const bool in_range = index >= 0 && index < count;
        if ((title != nullptr) != in_range) std::abort();
        if (!in_range && (playlist.GetNightFlag(index) != 0 || playlist.GetLengthMs(index) != 0 ||
                          playlist.IsRepeat(index))) {
          std::abort();
        }
        playlist.HasMode();
        playlist.HasOtherMode();
        playlist.Contains("music\\", "t1.mp3");
        break;
      }
    }
    if (playlist.GetCount() > count) std::abort();
  }
  // The hook reads the input, which is valid only during this call, so it must not stay installed.
  vux::game::SetGameRand(nullptr);
  playlist.Destruct();
  return 0;
}
