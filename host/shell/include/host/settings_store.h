#pragma once
// The player's options, kept in Mirtavale's own options file "Mirtavale.ini"
// in the game directory: language, volumes, the 3D sound provider, the music
// playlist, remembered dialog positions, resolution, scrolling and effect
// switches, the cursor choice. One store per Game.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vux::game {

struct Settings {
  struct PlaylistTrack {
    std::string track;      // file name
    std::string directory;
    std::int32_t night = 0; // 0 day track, 1 night track
    std::int32_t length_ms = -1;
  };
  struct DialogPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t dialog_id = 0;
  };

  std::uint8_t loaded = 0;  // [Mirta Vale Options] Version was "1"
  std::string ini_path;
  float music_volume = 0.5f;
  float effects_volume = 0.75f;
  std::string provider_3d = "DirectSound3D Software Emulation";
  std::uint8_t playlist_mode = 1;
  std::vector<PlaylistTrack> tracks;  // the 12 default tracks until the file says otherwise
  std::uint8_t has_playlist = 1;
  std::vector<DialogPosition> dialog_positions;
  std::int32_t res_width = 800;
  std::int32_t res_height = 600;
  std::uint8_t nudge_scroll = 1;
  std::uint8_t sea_effects = 1;
  std::uint8_t light_effects = 1;
  std::uint8_t keyline = 0;
  std::uint8_t system_cursor = 1;
  std::int32_t language = 0;         // the player's choice
  std::int32_t language_in_use = 0;  // what the pack can serve; GUI layouts follow it
};

}  // namespace vux::game

namespace vux::game::settings_store {

// Most playlist tracks a file can ask for; a larger PlayListCount reads this many.
inline constexpr int kMaxPlaylistTracks = 256;
// Highest dialog id whose position is read.
inline constexpr int kMaxDialogId = 65535;

// A new store with the defaults, read from "Mirtavale.ini" in the current
// directory. The caller owns it (release with Destroy).
Settings* Create();
void Destroy(Settings* settings);
// The defaults for `ini_path`, then the file's values (a missing or unreadable
// file keeps every default).
void Load(Settings& settings, const std::filesystem::path& ini_path);
// The same from the file's text. Only a file whose [Mirta Vale Options]
// Version is "1" is read; numbers read as atoi/atof read them; a PlayListCount
// replaces the playlist with at most kMaxPlaylistTracks tracks; DialogCount
// positions are taken from the lowest ids that have a DialogXPos; a valid
// DialogScreen "WxH" makes the positions move with the screen centre at first use.
void ReadText(Settings& settings, std::string_view text);

// The store of the current Game; a Game with a store must exist.
Settings* Current();
bool Exists();

// Writes every option into the file in one atomic replacement (logs
// "Settings: save <path> Language.Language=<n>"); in a scripted or headless
// run ("VUX_SCRIPT" or "VUX_HEADLESS" set) logs "Settings: skip persistent
// save in scripted host" and writes nothing. False when the file could not
// be replaced (the old file is then untouched).
bool Save(Settings& settings);
// The text Save writes.
std::string SaveText(Settings& settings);

void ClearDialogPositions(Settings& settings);
void StoreDialogPosition(Settings& settings, int x, int y, int dialog_id);
bool FindDialogPosition(Settings& settings, int dialog_id, int* x, int* y);
// The 12 default tracks (day1..day6, then night1..night6); has_playlist unchanged.
void ResetPlaylist(Settings& settings);

}  // namespace vux::game::settings_store
