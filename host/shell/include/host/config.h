#pragma once
// The start-up configuration: what the host needs before any game object
// exists, read once from "zandrovia.ini" in the game directory and overridden
// by "VUX_" environment variables (lowest first: defaults, the file, the
// script and headless modes, the variables).
#include <cstdint>
#include <string>
#include <string_view>

namespace vux::config {

struct StartupConfig {
  bool windowed = true;        // false: borderless fullscreen
  bool confine_mouse = true;
  bool play_movie = true;
  std::int32_t max_fps = 60;   // 0 or less: unlimited
  double scale = 1.0;          // 1 to 4
  bool headless = false;       // "VUX_HEADLESS" set and not empty
  bool script_mode = false;    // the headless run executes a harness script
  std::u16string replay_path;  // the replay of a headless run that is not a script
};

// Reads the configuration for the game directory (UTF-16, with or without a
// trailing separator):
//  - creates "zandrovia.ini" with its default text when missing and logs
//    "config: created default zandrovia.ini";
//  - [Display] Windowed, ConfineMouse, MaxFps, Scale; [Intro] PlayMovie;
//  - "VUX_SCRIPT" set (even empty): MaxFps 0, no movie, and the log line
//    "config: script mode, MaxFps=0 PlayMovie=0 unless overridden";
//  - "VUX_HEADLESS" set and not empty: headless, "config: headless mode
//    (script|replay), MaxFps=0 PlayMovie=0";
//  - "VUX_SCALE" replaces the file's scale text; a scale that is not a whole
//    decimal number from 1 to 4 logs "config: invalid Scale, using 1";
//  - "VUX_WINDOWED", "VUX_MAXFPS", "VUX_PLAYMOVIE", "VUX_CONFINEMOUSE" when set
//    (their decimal prefix, 0 without one);
//  - logs "config: Windowed=%d ConfineMouse=%d Scale=%g MaxFps=%d PlayMovie=%d".
// Also tells fatal errors whether the run is headless. Never fails.
void Load(std::u16string_view game_directory);
// The record; the defaults before Load.
const StartupConfig* Get();
// Changes the window mode and, when Load ran and "VUX_SCRIPT" is unset, stores
// [Display] Windowed in the file ("config: could not store Windowed" on failure).
void SetWindowed(bool windowed);

}  // namespace vux::config
