/*
 * Reads the start-up settings from two ini files and the pack into one Values record, and writes
 * back only what differs between two such records. Load passes a fallback for each key, checks the
 * scale's range and lets the language selection settle which language is reported. Save splits the
 * work: SaveDisplay handles the keys of zandrovia.ini, SaveLanguage the one choice kept in
 * Mirtavale.ini. The default text is laid down by CreateDefaultFile before the first changed
 * display key is written.
 */
#include "host/start_settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "base/codepage.h"
#include "base/ini.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "base/text_format.h"
#include "content/text_table.h"

namespace vux::game::start_settings {
namespace {

namespace fs = std::filesystem;

// The values here equal the fallbacks used when reading: 1 in Flag, "1" for Scale and 60 for
// MaxFps in Load. Change a default in both places, or a fresh file and a missing key will mean
// different things.
constexpr std::string_view kDefaultText =
    "; Zandrovia settings (read at start-up)\r\n"
    "\r\n"
    "[Display]\r\n"
    "; 1 = window 800x600 (movable, alt-tab friendly), 0 = borderless fullscreen on the monitor\r\n"
    "; Alt+Enter switches between the two and stores the choice here\r\n"
    "Windowed=1\r\n"
    "; 1 = in gameplay keep the mouse in the active game window, so the screen edge scrolls the map;\r\n"
    "; Alt+Tab or the options (Esc) let it go, 0 = the mouse leaves the window freely\r\n"
    "ConfineMouse=1\r\n"
    "; window size multiplier (1..4, decimals allowed), capped at the monitor size\r\n"
    "Scale=1\r\n"
    "; frame rate cap, 0 = unlimited (render as fast as possible)\r\n"
    "MaxFps=60\r\n"
    "\r\n"
    "[Intro]\r\n"
    "; 1 = play the Qavlo intro movie (in the game window when Windowed=1), 0 = skip it\r\n"
    "PlayMovie=1\r\n"
    "\r\n"
    "[Launcher]\r\n"
    "; 1 = show the settings window before the game starts, 0 = start the game at once\r\n"
    "; (Zandrovia --settings shows the window once more)\r\n"
    "ShowSettings=1\r\n";

// LanguageName repeats this array's length as a literal 6, so a name added here stays unreachable
// until that bound is raised too.
constexpr const char* kLanguageNames[] = {"English", "French", "Italian", "German", "Spanish", "Polish"};

// Any number but 0 counts as on, so Windowed=2 loads as 1. Reducing it to 0 or 1 also lets
// SaveDisplay compare flags directly.
std::uint8_t Flag(const fs::path& file, std::string_view section, std::string_view key) {
  return ini::ReadInt(file, section, key, 1) != 0 ? 1 : 0;
}

// The result holds language indexes in ascending order and is empty when the pack has no text
// file. The error_code overload makes a path that cannot be examined count as absent instead of
// throwing.
std::vector<std::int32_t> AvailableLanguages(const fs::path& pack_dir) {
  std::vector<std::int32_t> languages;
  for (unsigned index = 0; index < text_load::kLanguageCount; ++index) {
    const fs::path file = pack_path::Resolve(pack_dir, text_load::PackPath(text_load::LanguageCode(index)));
    std::error_code error;
    if (fs::is_regular_file(file, error)) languages.push_back(static_cast<std::int32_t>(index));
  }
  return languages;
}

// An exact text match: "1.0" does not pass, and neither does the fallback "default".
bool IsVersionOne(const fs::path& options_file) {
  return ini::ReadString(options_file, "Mirta Vale Options", "Version", "default", 128) == "1";
}

// The stored number counts only beside a Version of 1. Since atoi stops at the first non-digit,
// "2x" gives 2 and "abc" gives 0; a number outside 0..kLanguageCount-1 also ends as 0.
int WantedLanguage(const fs::path& options_file) {
  if (!IsVersionOne(options_file)) return 0;
  const std::string text = ini::ReadString(options_file, "Language", "Language", "default", 128);
  const int language = text == "default" ? 0 : std::atoi(text.c_str());
  return language >= 0 && language < static_cast<int>(text_load::kLanguageCount) ? language : 0;
}

// Returns the variable handed to Select rather than `wanted`, so a language settled on there is
// what Load reports. The notice and error texts are dropped; a failed selection shows only as
// language 0.
int ServedLanguage(const fs::path& pack_dir, int wanted) {
  text_load::LanguageSelection selection;
  unsigned language = static_cast<unsigned>(wanted);
  std::string notice;
  std::string error;
  if (!selection.Select(pack_dir, language, notice, error, text_load::PackLanguage(pack_dir))) return 0;
  return static_cast<int>(language);
}

// Touches no file when none of the six display fields changed, and reports that as success.
bool SaveDisplay(const fs::path& file, const Values& was, const Values& now) {
  const bool display_changed = was.windowed != now.windowed || was.scale != now.scale ||
                               was.confine_mouse != now.confine_mouse || was.max_fps != now.max_fps ||
                               was.play_movie != now.play_movie || was.show_settings != now.show_settings;
  if (!display_changed) return true;
  // Comes before the key writes so that they land in the commented template. A failure is
  // remembered in ok, but the keys are still tried.
  bool ok = CreateDefaultFile(file);
  auto flag = [](std::uint8_t value) { return value ? "1" : "0"; };
  // The write stands left of `&& ok` on purpose: the other way round, one earlier failure would
  // skip all later writes.
  if (was.windowed != now.windowed) ok = ini::WriteString(file, "Display", "Windowed", flag(now.windowed)) && ok;
  if (was.confine_mouse != now.confine_mouse)
    ok = ini::WriteString(file, "Display", "ConfineMouse", flag(now.confine_mouse)) && ok;
  if (was.scale != now.scale) {
    char text[64];
    // %g drops trailing zeros: 1.25 is stored as "1.25" and 2.0 as "2".
    std::snprintf(text, sizeof text, "%g", now.scale);
    ok = ini::WriteString(file, "Display", "Scale", text) && ok;
  }
  if (was.max_fps != now.max_fps)
    ok = ini::WriteString(file, "Display", "MaxFps", std::to_string(now.max_fps)) && ok;
  if (was.play_movie != now.play_movie) ok = ini::WriteString(file, "Intro", "PlayMovie", flag(now.play_movie)) && ok;
  if (was.show_settings != now.show_settings)
    ok = ini::WriteString(file, "Launcher", "ShowSettings", flag(now.show_settings)) && ok;
  return ok;
}

bool SaveLanguage(const fs::path& options_file, const Values& was, const Values& now) {
  if (was.language == now.language) return true;
  bool ok = true;
  // WantedLanguage ignores the language number unless Version is 1, so the version is put right
  // along with it.
  if (!IsVersionOne(options_file)) ok = ini::WriteString(options_file, "Mirta Vale Options", "Version", "1");
  return ini::WriteString(options_file, "Language", "Language", std::to_string(now.language)) && ok;
}

}  // namespace

std::string_view DefaultText() { return kDefaultText; }

// Returns true when something already stands at the path and leaves it alone. symlink_status does
// not follow links, so even a link with no target counts as present and is not replaced.
bool CreateDefaultFile(const fs::path& file) {
  std::error_code error;
  const fs::file_type type = fs::symlink_status(file, error).type();
  if (type == fs::file_type::none) return false;  // its state cannot be told
  if (type != fs::file_type::not_found) return true;
  std::string write_error;
  return os::WriteFileAtomically(file, kDefaultText, write_error);
}

// Accepts only text that is a number from start to end, within 1 to 4 inclusive; `scale` keeps its
// old value on failure.
bool ParseScale(std::string_view text, double& scale) {
  const std::u16string wide = code_page::Utf8ToUtf16(text);
  const char16_t* end = nullptr;
  const double number = wide_format::ParseDouble(wide.c_str(), &end);
  // The first test catches empty text, where start and end coincide and the second test alone
  // would pass. The second rejects leftovers such as the x in "2x".
  if (end == wide.c_str() || end != wide.c_str() + wide.size()) return false;
  // NaN compares false with both limits and would slip through the range test without isfinite.
  if (!std::isfinite(number) || number < 1.0 || number > 4.0) return false;
  scale = number;
  return true;
}

Values Load(const fs::path& game_dir, const fs::path& pack_dir) {
  Values values;
  const fs::path file = game_dir / "zandrovia.ini";
  values.windowed = Flag(file, "Display", "Windowed");
  values.confine_mouse = Flag(file, "Display", "ConfineMouse");
  // "9" or "big" ends as 1; ParseScale writes nothing on failure, so the fallback must be assigned
  // here.
  if (!ParseScale(ini::ReadString(file, "Display", "Scale", "1", 64), values.scale)) values.scale = 1;
  values.max_fps = ini::ReadInt(file, "Display", "MaxFps", 60);
  values.play_movie = Flag(file, "Intro", "PlayMovie");
  values.show_settings = Flag(file, "Launcher", "ShowSettings");
  values.available_languages = AvailableLanguages(pack_dir);
  // What the player asked for goes through the pack's selection, so this can differ from the
  // number in the file.
  values.language = ServedLanguage(pack_dir, WantedLanguage(game_dir / "Mirtavale.ini"));
  return values;
}

bool Save(const fs::path& game_dir, const Values& old_values, const Values& new_values) {
  // Both halves run before their results are joined, so a failed display write does not cost the
  // player the language choice.
  const bool display = SaveDisplay(game_dir / "zandrovia.ini", old_values, new_values);
  const bool language = SaveLanguage(game_dir / "Mirtavale.ini", old_values, new_values);
  return display && language;
}

// An index of 6 or more reads as English; a negative int converted to unsigned becomes huge and
// lands there too.
const char* LanguageName(unsigned index) { return index < 6 ? kLanguageNames[index] : kLanguageNames[0]; }

}  // namespace vux::game::start_settings
