/*
 * Settles the start settings in layers and keeps the result for the rest of the program. Load
 * begins with the struct's defaults, reads zandrovia.ini over them, lets script and headless mode
 * change some values, and applies single environment variables last, so those win. The finished
 * record replaces g_config in one move, and Get hands out a pointer to it. SetWindowed is the one
 * later change, and it goes back to the file that Load remembered.
 */
#include "host/config.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/codepage.h"
#include "base/ini.h"
#include "base/log.h"
#include "base/os.h"
#include "game/fatal_error.h"
#include "host/start_settings.h"

namespace vux::config {
namespace {

namespace fs = std::filesystem;

StartupConfig g_config;
fs::path g_file;

// The decimal prefix of the text; 0 without one (an empty value counts as set).
int IntegerValue(const std::string& text) { return std::atoi(text.c_str()); }

// Each field's present value is passed as the fallback for its key.
void ReadFile(const fs::path& file, StartupConfig& config) {
  config.windowed = ini::ReadInt(file, "Display", "Windowed", config.windowed) != 0;
  config.confine_mouse = ini::ReadInt(file, "Display", "ConfineMouse", config.confine_mouse) != 0;
  config.max_fps = ini::ReadInt(file, "Display", "MaxFps", config.max_fps);
  config.play_movie = ini::ReadInt(file, "Intro", "PlayMovie", config.play_movie) != 0;
}

void ApplyRunModes(StartupConfig& config) {
  // VUX_SCRIPT counts by being set, even to nothing, while VUX_HEADLESS must hold text. Without a
  // script, that text is the replay path.
  const bool script = os::GetEnv("VUX_SCRIPT").has_value();
  if (script) {
    config.max_fps = 0;
    config.play_movie = false;
    log::Write("config: script mode, MaxFps=0 PlayMovie=0 unless overridden");
  }
  const std::optional<std::string> headless = os::GetEnv("VUX_HEADLESS");
  if (headless && !headless->empty()) {
    config.headless = true;
    config.script_mode = script;
    if (!script) config.replay_path = code_page::Utf8ToUtf16(*headless);
    config.max_fps = 0;
    config.play_movie = false;
    log::Write("config: headless mode (%s), MaxFps=0 PlayMovie=0", script ? "script" : "replay");
  }
}

void ReadScale(const fs::path& file, StartupConfig& config) {
  std::string text = ini::ReadString(file, "Display", "Scale", "1", 64);
  // An override of 64 characters or more is replaced by empty text before parsing.
  if (const std::optional<std::string> scale = os::GetEnv("VUX_SCALE")) text = scale->size() >= 64 ? "" : *scale;
  config.scale = 1;
  if (!game::start_settings::ParseScale(text, config.scale)) log::Write("config: invalid Scale, using 1");
}

// Runs after ApplyRunModes, so VUX_MAXFPS=60 beats the 0 that script or headless mode has set.
void ApplyOverrides(StartupConfig& config) {
  if (const auto value = os::GetEnv("VUX_WINDOWED")) config.windowed = IntegerValue(*value) != 0;
  if (const auto value = os::GetEnv("VUX_MAXFPS")) config.max_fps = IntegerValue(*value);
  if (const auto value = os::GetEnv("VUX_PLAYMOVIE")) config.play_movie = IntegerValue(*value) != 0;
  if (const auto value = os::GetEnv("VUX_CONFINEMOUSE")) config.confine_mouse = IntegerValue(*value) != 0;
}

}  // namespace

void Load(std::u16string_view game_directory) {
  StartupConfig config;
  const fs::path file = os::PathFromUtf16(game_directory) / "zandrovia.ini";
  g_file = file;
  std::error_code error;
  // The link itself is examined, not its target: a dangling link counts as present and no default
  // file is created.
  const bool missing = fs::symlink_status(file, error).type() == fs::file_type::not_found;
  if (missing && game::start_settings::CreateDefaultFile(file)) log::Write("config: created default zandrovia.ini");
  ReadFile(file, config);
  ApplyRunModes(config);
  ReadScale(file, config);
  ApplyOverrides(config);
  log::Write("config: Windowed=%d ConfineMouse=%d Scale=%g MaxFps=%d PlayMovie=%d", config.windowed ? 1 : 0,
             config.confine_mouse ? 1 : 0, config.scale, config.max_fps, config.play_movie ? 1 : 0);
  g_config = std::move(config);
  game::SetFatalErrorHeadless(g_config.headless);
}

const StartupConfig* Get() { return &g_config; }

void SetWindowed(bool windowed) {
  g_config.windowed = windowed;
  // Before Load has run, or in script mode, the change stays in memory and the file is left alone.
  if (g_file.empty() || os::GetEnv("VUX_SCRIPT")) return;
  if (!ini::WriteString(g_file, "Display", "Windowed", windowed ? "1" : "0"))
    log::Write("config: could not store Windowed");
}

}  // namespace vux::config
