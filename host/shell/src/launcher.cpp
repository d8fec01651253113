/*
 * Turns the command line into a game start. Main offers each argument to ParseGameOption and then
 * to ParseMainFlag, settles the game directory, and either enters the host directly or may show
 * the settings window before launching. On the launching path options such as the script or the
 * frame limit travel as environment variables, so SetGameEnvironment has to run before Launch.
 */
#include "host/launcher.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/ascii.h"
#include "base/os.h"

#ifndef VUX_DEVELOPMENT_GAME_DIR
// A build may define its own path; this relative one is resolved against the working directory.
#define VUX_DEVELOPMENT_GAME_DIR "userdata"
#endif

namespace vux::launcher {
namespace {

namespace fs = std::filesystem;

// Filled through SetSettingsWindow; the window is skipped unless both of its functions are set.
SettingsWindow g_settings_window;

struct MainFlags {
  bool standalone_host = false;
  bool entry = true;
  bool force_settings = false;
  bool no_settings = false;
};

bool ParseMainFlag(const char* argument, MainFlags& flags) {
  // The view makes the comparisons below test the text and not the pointer.
  const std::string_view text = argument;
  if (text == "--no-entry") flags.entry = false;
  else if (text == "--settings") flags.force_settings = true;
  else if (text == "--no-settings") flags.no_settings = true;
  else if (text == "--standalone-host") flags.standalone_host = true;
  else return false;
  return true;
}

void PrintUsage() {
  std::fprintf(stderr,
               "Usage: Zandrovia %s [--no-entry]\n  default game dir: this program's directory when it holds the "
               "game's Data, else its userdata/ directory\n  (a release archive), else %s\n",
               kSharedUsage, VUX_DEVELOPMENT_GAME_DIR);
}

bool IsSetAndNotEmpty(const char* name) {
  const auto value = os::GetEnv(name);
  return value && !value->empty();
}

// Hidden, scripted, headless and --no-entry runs never open the window, as they would wait for a
// user. --no-settings is tested first and so beats --settings.
bool SettingsWindowWanted(const GameOptions& options, const MainFlags& flags) {
  if (flags.no_settings || options.hidden || !flags.entry) return false;
  if (!options.script.empty() || !options.headless.empty()) return false;
  // The same modes can be inherited from the environment without any option on the command line.
  if (IsSetAndNotEmpty("VUX_HIDDEN") || IsSetAndNotEmpty("VUX_SCRIPT") || IsSetAndNotEmpty("VUX_HEADLESS")) return false;
  return g_settings_window.should_show != nullptr && g_settings_window.run != nullptr &&
         g_settings_window.should_show(options.game_directory, flags.force_settings);
}

bool IsDirectory(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

void Export(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

}  // namespace

// Expects index at the option and leaves it on the last argument used, so the caller's own
// increment moves on: "--max-fps 60" at 1 and 2 leaves index at 2. An unknown option, or one
// lacking its value, returns false with index unchanged.
bool ParseGameOption(int argc, char** argv, int& index, GameOptions& options) {
  const std::string_view argument = argv[index];
  const bool has_value = index + 1 < argc;
  auto value = [&]() -> std::string { return argv[++index]; };
  // Script and headless paths are made absolute here because Launch later changes the working
  // directory. A bare "--" takes all remaining arguments, each quoted and led by a space.
  if (argument == "--game-dir" && has_value) options.game_directory = value();
  else if (argument == "--no-wait") options.wait = false;
  else if (argument == "--hidden") options.hidden = true;
  else if (argument == "--keep-saves") options.keep_saves = true;
  else if (argument == "--script" && has_value) options.script = AbsolutePath(value());
  else if (argument == "--headless" && has_value) options.headless = AbsolutePath(value());
  else if (argument == "--max-fps" && has_value) options.max_fps = value();
  else if (argument == "--movie") options.play_movie = "1";
  else if (argument == "--") {
    while (index + 1 < argc) options.game_arguments += " " + QuoteArgument(argv[++index]);
  } else {
    return false;
  }
  return true;
}

// Follows the Windows quoting rules. Plain text is returned as it is; empty text becomes a pair of
// quotes so that the argument is not lost.
std::string QuoteArgument(const std::string& text) {
  if (!text.empty() && text.find_first_of(" \t\"") == std::string::npos) return text;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote: one backslash and a quote become three
    // backslashes and the quote, while one before a letter stays single.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  // Doubled so that a trailing backslash does not escape the closing quote.
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

std::string AbsolutePath(const std::string& text) {
  std::error_code error;
  const fs::path absolute = fs::absolute(text, error);
  return error ? text : absolute.string();
}

// Exports only what was chosen; a variable inherited from the parent process otherwise keeps its
// value.
void SetGameEnvironment(const GameOptions& options) {
  if (options.hidden) Export("VUX_HIDDEN", "1");
  if (options.keep_saves) Export("VUX_KEEP_SAVES", "1");
  if (!options.script.empty()) Export("VUX_SCRIPT", options.script);
  if (!options.headless.empty()) {
    Export("VUX_HEADLESS", options.headless);
    // A file that is no replay also serves as the script: "run.txt" sets both variables, "run.bot"
    // only VUX_HEADLESS.
    if (!IsReplayFile(options.headless)) Export("VUX_SCRIPT", options.headless);
  }
  if (!options.max_fps.empty()) Export("VUX_MAXFPS", options.max_fps);
  if (!options.play_movie.empty()) Export("VUX_PLAYMOVIE", "1");
}

bool IsReplayFile(const std::string& path) {
  return ascii::EndsWithNoCase(path, ".replay") || ascii::EndsWithNoCase(path, ".bot") ||
         ascii::EndsWithNoCase(path, ".chaos");
}

void SetSettingsWindow(const SettingsWindow& window) { g_settings_window = window; }

// Data beside the program wins over userdata; the built-in path is the last resort, also when the
// program's own directory is unknown.
std::string DefaultGameDirectory() {
  const fs::path program = standalone::ProgramDirectory();
  if (program.empty()) return VUX_DEVELOPMENT_GAME_DIR;
  const std::string base = program.string() + "/";
  if (IsDirectory(program / "Data")) return base;
  if (IsDirectory(program / "userdata")) return base + "userdata";
  return VUX_DEVELOPMENT_GAME_DIR;
}

int Main(int argc, char** argv) {
  GameOptions options;
  MainFlags flags;
  for (int index = 1; index < argc; ++index) {
    // A refused argument leaves index alone, so ParseMainFlag sees the same text.
    if (ParseGameOption(argc, argv, index, options) || ParseMainFlag(argv[index], flags)) continue;
    PrintUsage();
    return 1;
  }
  if (!options.script.empty() && !options.headless.empty()) {
    std::fprintf(stderr, "error: --script and --headless exclude each other\n");
    return 1;
  }
  if (options.game_directory.empty()) options.game_directory = DefaultGameDirectory();
  // Returns before SetGameEnvironment, so the host works with the environment it inherited.
  if (flags.standalone_host) return standalone::HostMain(options.game_directory, options.game_arguments, flags.entry);
  // A true result from the window ends the program with 0; false goes on to the launch.
  if (SettingsWindowWanted(options, flags) && g_settings_window.run(options.game_directory)) return 0;
  SetGameEnvironment(options);
  return standalone::Launch(options.game_directory, options.game_arguments, options.wait, flags.entry);
}

}  // namespace vux::launcher
