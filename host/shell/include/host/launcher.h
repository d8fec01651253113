#pragma once
// The game program's entry: its command line, the choice of the game
// directory, the export of the options as "VUX_" environment variables, and
// the host step that converts old saves, opens the game and runs it.
#include <filesystem>
#include <string>

namespace vux::launcher {

struct GameOptions {
  std::string game_directory;  // "--game-dir", as typed
  std::string game_arguments;  // after "--": each as " " + QuoteArgument(argument)
  bool wait = true;            // cleared by "--no-wait"
  bool hidden = false;
  bool keep_saves = false;
  std::string script;          // "--script", made absolute
  std::string max_fps;         // "--max-fps", as typed
  std::string play_movie;      // "1" after "--movie"
  std::string headless;        // "--headless", made absolute
};

inline constexpr const char* kSharedUsage =
    "[--game-dir <dir>] [--no-wait] [--hidden] [--keep-saves] [--script <file> | --headless <replay|script>] "
    "[--max-fps <n>] [--movie] [-- <game args>]";

// Applies the option at argv[index] when it is one (whole-argument match; an
// option that needs a value must have one), leaves `index` on the last
// argument it consumed and returns true; otherwise false and nothing changes.
bool ParseGameOption(int argc, char** argv, int& index, GameOptions& options);
// The text quoted for a Windows-style command line (backslashes before a
// quote or at the end doubled); plain text without blank, tab or quote unchanged.
std::string QuoteArgument(const std::string& text);
// The working directory joined in front of a relative path; unchanged when
// that cannot be made.
std::string AbsolutePath(const std::string& text);
// Exports VUX_HIDDEN, VUX_KEEP_SAVES, VUX_SCRIPT, VUX_HEADLESS, VUX_MAXFPS and
// VUX_PLAYMOVIE for the options that are set (a headless run of a harness
// script also sets VUX_SCRIPT). Nothing is unset.
void SetGameEnvironment(const GameOptions& options);
// The path ends in .replay, .bot or .chaos (ASCII case ignored).
bool IsReplayFile(const std::string& path);

// The settings window shown before the game; it comes with the window host.
struct SettingsWindow {
  bool (*should_show)(const std::string& game_directory, bool force) = nullptr;
  // True when the user quit instead of playing.
  bool (*run)(const std::string& game_directory) = nullptr;
};
void SetSettingsWindow(const SettingsWindow& window);

// The program's main: exit code 1 with the usage text for a bad argument or
// "error: --script and --headless exclude each other"; otherwise the result
// of Launch (or of HostMain with "--standalone-host").
int Main(int argc, char** argv);

// The directory the game runs in when "--game-dir" is not given: the
// program's own directory when it holds "Data", else its "userdata", else the
// development directory named when the program was built.
std::string DefaultGameDirectory();

}  // namespace vux::launcher

namespace vux::standalone {

// Enters the game directory (exit code 4 with "error: cannot enter the game
// directory <dir>" when it cannot) and returns HostMain.
int Launch(const std::string& game_dir, const std::string& game_args, bool wait, bool entry);

// Converts old saves (lines "old saves: ..." on standard error), opens the game
// (prints "standalone host: start-up returned <n>"), echoes this start-up's log
// lines that hold "FAILED" or "init done" as "standalone host: log: <line>",
// and returns 4 unless the start-up returned 0, logged "init done" and no
// "FAILED". Then prints "standalone host: ready, game arguments [<args>]" (with
// " (--no-entry)" when `entry` is false, which then returns 0) and runs the game.
int HostMain(const std::string& game_dir, const std::string& game_args, bool entry);

// The directory of the running program (canonical), empty when unknown.
std::filesystem::path ProgramDirectory();

}  // namespace vux::standalone
