/*
 * Loads the game's options from INI text into a Settings object and writes them back in the same
 * layout. Load sets defaults first and ReadText then overwrites only what the text holds, so
 * missing keys keep their defaults. Dialog positions belong to the screen size they were saved
 * for. Their shift to the current size is put off until a position is first stored, looked up or
 * saved, and is tracked in globals rather than in Settings. SaveText builds the whole text in
 * memory, and Save puts it on disk.
 */
#include "host/settings_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>

#include "base/ascii.h"
#include "base/ini.h"
#include "base/log.h"
#include "base/os.h"
#include "game/context.h"
#include "host/game.h"

namespace vux::game::settings_store {
namespace {

// The screen that the stored dialog positions were saved for, shared by all
// stores; positions move with the screen centre once per process.
int g_dialog_screen[2] = {0, 0};
// False means that a shift is still owed. ReadDialogs clears it when the text names a usable
// screen; SetDefaults and RecentreOnce set it again.
bool g_positions_fit = true;

// Used by ResetPlaylist when the options bring no playlist of their own. Lengths are in
// milliseconds: 232520 is 3 minutes 52.52 seconds.
constexpr struct {
  const char* track;
  int night;
  int length_ms;
} kDefaultTracks[] = {
    {"day1.mp3", 0, 232520},   {"day2.mp3", 0, 297504},   {"day3.mp3", 0, 249408},
    {"day4.mp3", 0, 213486},   {"day5.mp3", 0, 272002},   {"day6.mp3", 0, 400581},
    {"night1.mp3", 1, 572570}, {"night2.mp3", 1, 378720}, {"night3.mp3", 1, 214167},
    {"night4.mp3", 1, 375394}, {"night5.mp3", 1, 344788}, {"night6.mp3", 1, 458024},
};

// One file's text with the INI reader's rules: "default" when missing, cut to
// the reader's buffer.
class OptionsText {
 public:
  // Keeps a view, not a copy, so the text must outlive this object.
  explicit OptionsText(std::string_view text) : text_(text) {}
  std::string Value(std::string_view section, std::string_view key, std::size_t capacity = 128) const {
    std::string value = ini::Find(text_, section, key).value_or("default");
    // One place of the capacity is left for a terminator, so the usual 128 allows 127 characters.
    if (value.size() > capacity - 1) value.resize(capacity - 1);
    return value;
  }
  std::optional<std::string> Present(std::string_view section, std::string_view key,
                                     std::size_t capacity = 128) const {
    std::string value = Value(section, key, capacity);
    // The word "default" doubles as the mark for a missing key, so a file that spells it out is
    // treated as if the key were absent.
    if (value == "default") return std::nullopt;
    return value;
  }
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

// A missing key leaves the field as it was, while text that is no number, such as "yes", reads as
// 0 and clears it.
void ReadFlag(const OptionsText& file, const char* section, const char* key, std::uint8_t& field) {
  if (auto value = file.Present(section, key)) field = std::atoi(value->c_str()) != 0 ? 1 : 0;
}

void ReadNumber(const OptionsText& file, const char* section, const char* key, std::int32_t& field) {
  if (auto value = file.Present(section, key)) field = std::atoi(value->c_str());
}

void ReadPlaylist(const OptionsText& file, Settings& settings) {
  constexpr std::size_t kSound = 1024;
  const auto count = file.Present("Sound", "PlayListCount", kSound);
  // Without a count the default tracks stay. With one they are replaced, so a count of 0 gives an
  // empty playlist.
  if (!count) return;
  settings.has_playlist = 1;
  settings.tracks.clear();
  // The cap bounds the loop whatever the file claims, and a negative count runs it zero times.
  const int n = std::min(std::atoi(count->c_str()), kMaxPlaylistTracks);
  for (int i = 0; i < n; ++i) {
    const std::string index = std::to_string(i);
    Settings::PlaylistTrack track;
    track.track = file.Value("Sound", "PlayListTrack" + index, kSound);
    track.directory = file.Value("Sound", "PlayListDirectory" + index, kSound);
    track.night = std::atoi(file.Value("Sound", "PlayListAttribute" + index, kSound).c_str());
    const auto time = file.Present("Sound", "PlayListTime" + index, kSound);
    // A length of -1 marks a track whose time the file does not give.
    track.length_ms = time ? std::atoi(time->c_str()) : -1;
    settings.tracks.push_back(std::move(track));
  }
}

// Ids that may have a "DialogXPos<id>" key: every number written right after
// that name anywhere in the text. Looking up only these keeps the walk over
// 65536 ids cheap.
std::set<int> DialogIdCandidates(std::string_view text) {
  static constexpr std::string_view kName = "dialogxpos";
  std::set<int> ids;
  for (std::size_t at = 0; at + kName.size() <= text.size(); ++at) {
    if (!ascii::StartsWithNoCase(text.substr(at), kName)) continue;
    long id = 0;
    std::size_t digit = at + kName.size();
    // Stops once id passes kMaxDialogId, so a long run of digits cannot overflow it.
    for (; digit < text.size() && ascii::IsDigit(text[digit]) && id <= kMaxDialogId; ++digit)
      id = id * 10 + (text[digit] - '0');
    // These are only candidates: "DialogXPos007" yields 7, but the lookup for "DialogXPos7" then
    // finds nothing and skips it. The set also drops duplicates and puts the ids in ascending
    // order.
    if (digit > at + kName.size() && id <= kMaxDialogId) ids.insert(static_cast<int>(id));
  }
  return ids;
}

void ReadDialogs(const OptionsText& file, Settings& settings) {
  if (const auto count = file.Present("Dialog", "DialogCount")) {
    const std::size_t n = static_cast<std::size_t>(std::max(0, std::atoi(count->c_str())));
    for (int id : DialogIdCandidates(file.text())) {
      // DialogCount is an upper limit: with a count of 2 and ids 5, 9 and 12 present, 12 is left
      // out.
      if (settings.dialog_positions.size() >= n) break;
      const std::string index = std::to_string(id);
      const auto x = file.Present("Dialog", "DialogXPos" + index);
      if (!x) continue;
      // A missing Y key reads as "default", which atoi turns into 0.
      settings.dialog_positions.push_back(
          {std::atoi(x->c_str()), std::atoi(file.Value("Dialog", "DialogYPos" + index).c_str()), id});
    }
  }
  const std::string screen = file.Value("Dialog", "DialogScreen");
  int width = 0;
  int height = 0;
  const bool parsed = screen != "default" && std::sscanf(screen.c_str(), "%dx%d", &width, &height) == 2;
  // Without a usable size such as "1024x768" there is no old centre to move from, so the positions
  // are taken as they are.
  g_positions_fit = !parsed || width < 1 || height < 1;
  if (!g_positions_fit) {
    g_dialog_screen[0] = width;
    g_dialog_screen[1] = height;
  }
}

// Moves positions by half the change in screen size, which keeps their distance from the centre.
// Saved for 800x600 and now at 1024x768, dx is 112 and dy is 84, so (100, 50) becomes (212, 134).
void RecentreOnce(Settings& settings) {
  if (g_positions_fit) return;
  // Set before the size check, so the shift is settled by the first call even when the resolution
  // is unknown and nothing moves.
  g_positions_fit = true;
  if (settings.res_width <= 0 || settings.res_height <= 0) return;
  const int dx = (settings.res_width - g_dialog_screen[0]) / 2;
  const int dy = (settings.res_height - g_dialog_screen[1]) / 2;
  for (Settings::DialogPosition& position : settings.dialog_positions) {
    position.x += dx;
    position.y += dy;
  }
}

// ini_path is taken by value, so it survives the reset even if it was copied from the settings
// being replaced.
void SetDefaults(Settings& settings, std::string ini_path) {
  settings = Settings{};
  settings.ini_path = std::move(ini_path);
  ResetPlaylist(settings);
  g_positions_fit = true;
}

std::string Float(float value) {
  // The largest float needs 39 digits before the point; with sign, point and six decimals it still
  // fits in 64 bytes.
  char text[64];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  return text;
}

// A fresh options file, written key by key: each section opens once, as
// the keys come in section order.
class OptionsWriter {
 public:
  void Put(std::string_view section, std::string_view key, std::string_view value) {
    // Only the previous section is remembered, as a view, so section names must outlive the writer
    // and a section's keys must be put together. Going back to an earlier section would open it a
    // second time.
    if (section != section_) {
      text_.append("[").append(section).append("]\r\n");
      section_ = section;
    }
    text_.append(key).append("=").append(value).append("\r\n");
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
  std::string_view section_;
};

}  // namespace

// The caller owns the result and gives it back through Destroy.
Settings* Create() {
  auto* settings = new Settings;
  Load(*settings, std::filesystem::path(os::CurrentDirectory()) / "Mirtavale.ini");
  return settings;
}

void Destroy(Settings* settings) { delete settings; }

void Load(Settings& settings, const std::filesystem::path& ini_path) {
  std::string text;
  std::string error;  // an unreadable file gives the defaults
  // Clearing drops anything read before the failure; ReadText then finds no version and leaves the
  // defaults in place.
  if (!os::ReadRegularFile(ini_path, os::kDocumentLimit, text, error)) text.clear();
  SetDefaults(settings, ini_path.string());
  ReadText(settings, text);
}

void ReadText(Settings& settings, std::string_view text) {
  const OptionsText file(text);
  // With any other version, or none, the whole text is ignored and loaded is not set.
  if (file.Value("Mirta Vale Options", "Version") == "1") {
    ReadNumber(file, "Language", "Language", settings.language);
    if (auto value = file.Present("Sound", "MusicVol", 1024)) settings.music_volume = std::atof(value->c_str());
    if (auto value = file.Present("Sound", "EffectsVol", 1024)) settings.effects_volume = std::atof(value->c_str());
    if (auto value = file.Present("Sound", "3DProvider", 1024)) settings.provider_3d = *value;
    if (auto value = file.Present("Sound", "PlayListMode", 1024))
      settings.playlist_mode = std::atoi(value->c_str()) != 0 ? 1 : 0;
    ReadPlaylist(file, settings);
    // Runs before the resolution is read, which works because it only records the old screen and
    // shifts nothing yet.
    ReadDialogs(file, settings);
    ReadNumber(file, "Video", "ResWidth", settings.res_width);
    ReadNumber(file, "Video", "ResHeight", settings.res_height);
    ReadFlag(file, "Video", "NudgeScroll", settings.nudge_scroll);
    ReadFlag(file, "Video", "SeaEffects", settings.sea_effects);
    ReadFlag(file, "Video", "LightEffects", settings.light_effects);
    ReadFlag(file, "Video", "Keyline", settings.keyline);
    ReadFlag(file, "Mouse", "SystemCursor", settings.system_cursor);
    settings.loaded = 1;
  }
  // Set even when the text was ignored. A later change to language leaves language_in_use alone
  // until the next read.
  settings.language_in_use = settings.language;
}

// Needs a current game, as the pointer is followed unchecked; Exists tells whether both the game
// and its settings are there.
Settings* Current() { return GetContext().game->settings.get(); }

bool Exists() {
  const Game* game = GetContext().game;
  return game != nullptr && game->settings.get() != nullptr;
}

std::string SaveText(Settings& settings) {
  OptionsWriter text;
  text.Put("Mirta Vale Options", "Version", "1");
  text.Put("Language", "Language", std::to_string(settings.language));
  text.Put("Sound", "MusicVol", Float(settings.music_volume));
  text.Put("Sound", "EffectsVol", Float(settings.effects_volume));
  text.Put("Sound", "3DProvider", settings.provider_3d);
  text.Put("Sound", "PlayListMode", std::to_string(settings.playlist_mode));
  text.Put("Sound", "PlayListCount", std::to_string(settings.tracks.size()));
  for (std::size_t i = 0; i < settings.tracks.size(); ++i) {
    const std::string index = std::to_string(i);
    const Settings::PlaylistTrack& track = settings.tracks[i];
    text.Put("Sound", "PlayListTrack" + index, track.track);
    text.Put("Sound", "PlayListDirectory" + index, track.directory);
    text.Put("Sound", "PlayListAttribute" + index, std::to_string(track.night));
    text.Put("Sound", "PlayListTime" + index, std::to_string(track.length_ms));
  }
  // Must come before the positions are written. DialogScreen below records the current resolution,
  // so unshifted positions would be paired with the wrong screen and the next load could not
  // correct them.
  RecentreOnce(settings);
  text.Put("Dialog", "DialogCount", std::to_string(settings.dialog_positions.size()));
  for (const Settings::DialogPosition& position : settings.dialog_positions) {
    const std::string id = std::to_string(position.dialog_id);
    text.Put("Dialog", "DialogXPos" + id, std::to_string(position.x));
    text.Put("Dialog", "DialogYPos" + id, std::to_string(position.y));
  }
  text.Put("Dialog", "DialogScreen", std::to_string(settings.res_width) + "x" + std::to_string(settings.res_height));
  text.Put("Video", "ResWidth", std::to_string(settings.res_width));
  text.Put("Video", "ResHeight", std::to_string(settings.res_height));
  text.Put("Video", "NudgeScroll", std::to_string(settings.nudge_scroll));
  text.Put("Video", "SeaEffects", std::to_string(settings.sea_effects));
  text.Put("Video", "LightEffects", std::to_string(settings.light_effects));
  text.Put("Video", "Keyline", std::to_string(settings.keyline));
  text.Put("Mouse", "SystemCursor", std::to_string(settings.system_cursor));
  return text.Take();
}

bool Save(Settings& settings) {
  // Scripted and headless runs report success but leave the options file untouched.
  if (os::GetEnv("VUX_SCRIPT") || os::GetEnv("VUX_HEADLESS")) {
    log::Write("Settings: skip persistent save in scripted host");
    return true;
  }
  log::Write("Settings: save %s Language.Language=%d", settings.ini_path.c_str(), settings.language);
  std::string error;
  if (os::WriteFileAtomically(settings.ini_path, SaveText(settings), error)) return true;
  log::Write("Settings: %s", error.c_str());
  return false;
}

void ClearDialogPositions(Settings& settings) { settings.dialog_positions.clear(); }

void StoreDialogPosition(Settings& settings, int x, int y, int dialog_id) {
  // The new position is already in current screen coordinates. Settling the owed shift first keeps
  // a later call from moving it as well.
  RecentreOnce(settings);
  for (Settings::DialogPosition& position : settings.dialog_positions) {
    if (position.dialog_id == dialog_id) {
      position.x = x;
      position.y = y;
      return;
    }
  }
  // Reached only when the id has no entry yet, so storing never adds a second one for the same
  // dialog.
  settings.dialog_positions.push_back({x, y, dialog_id});
}

// Settings is not const because a lookup may first shift the stored positions. Either output
// pointer may be null, and both targets stay untouched when the id is not found.
bool FindDialogPosition(Settings& settings, int dialog_id, int* x, int* y) {
  RecentreOnce(settings);
  for (const Settings::DialogPosition& position : settings.dialog_positions) {
    if (position.dialog_id == dialog_id) {
      if (x != nullptr) *x = position.x;
      if (y != nullptr) *y = position.y;
      return true;
    }
  }
  return false;
}

void ResetPlaylist(Settings& settings) {
  settings.tracks.clear();
  for (const auto& track : kDefaultTracks)
    settings.tracks.push_back({track.track, "packs/base/music/", track.night, track.length_ms});
}

}  // namespace vux::game::settings_store
