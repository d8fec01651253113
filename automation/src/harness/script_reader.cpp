// The script reader, the script list, the harness's start-up and the reset
// between two scripts of a list.
#include <array>
#include <string>
#include <string_view>
#include <system_error>

#include "automation/assertions.h"
#include "automation/determinism.h"
#include "automation/families.h"
#include "automation/flow.h"
#include "automation/game_links.h"
#include "automation/golden.h"
#include "automation/harness.h"
#include "automation/replay.h"
#include "automation/world_hash.h"
#include "base/call_counter.h"
#include "base/codepage.h"
#include "base/log.h"
#include "base/os.h"
#include "gui/drivers.h"
#include "game_access.h"
#include "script_state.h"

namespace vux::test {
namespace {

namespace fs = std::filesystem;

// Turns script text into a queue of commands, chooses the script or script list to run at
// start-up, and moves from one script of a list to the next. Text passes through Tokens and
// ReadLine into a ParsedScript, which LoadScriptFile appends to the ScriptState shared through
// Script(). InitAutotest hooks RunScriptFrame into the game update once that state is filled. A
// headless run refuses commands by name, prefix or first argument, and a single refusal empties
// the queue. Because loading appends, the old run must be cleared before the next script is read.
constexpr std::array<std::string_view, 22> kHeadlessRefusedNames = {
    "move",          "down",              "up",           "click",       "move-client",     "click-client",
    "relative-motion", "input-focus",     "close-window", "fatal-error", "show-error-exit", "shot",
    "expect-shot",   "res",               "object-select", "cursor-contract", "keyboard-contract",
    "input-object-contract", "graphics-modules", "mp3-scan", "id3-read", "sound-bank-contract"};
// Matched as prefixes, so a new command of one of these families is refused headless without being
// listed. "gui-click" is caught here too, before ReadLine would expand it.
constexpr std::array<std::string_view, 9> kHeadlessRefusedPrefixes = {
    "gui-", "sdl-", "music-", "sample-", "samples-", "spatial-", "window-", "display-", "posted-"};

// '\r' counts as blank, so a file with CRLF line ends leaves no stray character on the last token.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Splits at runs of blanks. There is no quoting, so an argument cannot contain a blank.
std::vector<std::string> Tokens(std::string_view line) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    // Trailing blanks leave start equal to i. Skipping that case keeps empty tokens out, which
    // ParseScript relies on when it reads the first character of the first token.
    if (i > start) tokens.emplace_back(line.substr(start, i - start));
  }
  return tokens;
}

bool RefusedName(std::string_view name) {
  for (std::string_view refused : kHeadlessRefusedNames) {
    if (name == refused) return true;
  }
  for (std::string_view prefix : kHeadlessRefusedPrefixes) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

// "map-blocks" must match whole, "map-hash" only as a prefix. ReadLine passes just the first
// argument, so the same word further along a line is not refused.
bool RefusedArgument(std::string_view argument) { return argument == "map-blocks" || argument.starts_with("map-hash"); }

std::string LineTag(std::size_t line) { return " (line " + std::to_string(line) + ")"; }

// The five commands of a click: move, wait, press, wait, release.
void AppendClick(std::string move, std::vector<std::string> where, bool right, std::vector<ScriptCommand>& out) {
  const std::string button = right ? "1" : "0";
  out.push_back({std::move(move), std::move(where)});
  out.push_back({"wait", {"50", "3"}});
  out.push_back({"down", {button}});
  out.push_back({"wait", {"100", "6"}});
  out.push_back({"up", {button}});
}

// Needs at least one token. The refusal checks come first, so a headless click without coordinates
// is reported as refused and not as a fault.
void ReadLine(std::vector<std::string> tokens, std::size_t line, bool headless, ParsedScript& out) {
  std::string name = std::move(tokens.front());
  std::vector<std::string> args(std::make_move_iterator(tokens.begin() + 1), std::make_move_iterator(tokens.end()));
  if (headless && RefusedName(name)) {
    out.refused.push_back("`" + name + "`" + LineTag(line));
    return;
  }
  if (headless && !args.empty() && RefusedArgument(args.front())) {
    out.refused.push_back("`" + name + " " + args.front() + "`" + LineTag(line));
    return;
  }
  if (name == "click" || name == "click-client") {
    // A fault drops only this line; the other commands of the script stay, whereas a refusal drops
    // them all.
    if (args.size() < 2) {
      out.faults.push_back("autotest: FAILED " + name + " needs x and y" + LineTag(line));
      return;
    }
    // Any third word other than "right" gives a left click, and further words are ignored.
    const bool right = args.size() >= 3 && args[2] == "right";
    AppendClick(name == "click" ? "move" : "move-client", {args[0], args[1]}, right, out.commands);
    return;
  }
  if (name == "gui-click") {
    // The number of target words is not fixed here, so "right" is looked for at the end and
    // removed before the rest goes to gui-move. "gui-click a b right" becomes gui-move with a and
    // b, then down and up with button 1.
    const bool right = !args.empty() && args.back() == "right";
    if (right) args.pop_back();
    AppendClick("gui-move", std::move(args), right, out.commands);
    return;
  }
  out.commands.push_back({std::move(name), std::move(args)});
}

// The string of a path for log lines.
std::string PathText(const fs::path& path) { return path.string(); }

void CreateFolder(const std::u16string& directory) {
  // The error is dropped on purpose of the call: a folder that cannot be created does not stop the
  // start-up.
  std::error_code ignored;
  fs::create_directory(os::PathFromUtf16(directory), ignored);
}

// The whole file when it opens and holds at most kMaxScriptBytes; `why` is
// what the refusal adds to the "cannot open" line.
bool ReadBounded(const fs::path& path, std::string& text, std::string& why) {
  // Checking the size first turns away a large file before any of it is read. If the size cannot
  // be had, as for an absent file, the read below decides.
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (!error && size > kMaxScriptBytes) {
    why = " (larger than " + std::to_string(kMaxScriptBytes) + " bytes)";
    return false;
  }
  std::string refused;
  if (os::ReadRegularFile(path, kMaxScriptBytes, text, refused)) return true;
  // A file that is there but no regular file, or grew past the limit, says
  // so; an absent one keeps the plain "cannot open" line.
  for (const char* reason : {" (not a regular file)", " (larger than "}) {
    // Keeps the text from the last match to the end, closing words included. Without a match `why`
    // stays as the caller passed it.
    const std::size_t at = refused.rfind(reason);
    if (at != std::string::npos) why = refused.substr(at);
  }
  return false;
}

bool ReadScriptListFile(const fs::path& list, std::vector<fs::path>& scripts, std::string& why) {
  std::string text;
  if (!ReadBounded(list, text, why)) return false;
  std::error_code error;
  // Entries are resolved against the list's own folder. Making the path absolute first gives a
  // bare file name a parent folder; if that fails, the path is used as given.
  const fs::path absolute = fs::absolute(list, error);
  scripts = ParseScriptList(text, (error ? list : absolute).parent_path());
  return true;
}

// On success state.scripts holds at least one entry, which the front() calls in InitAutotest and
// InitNeighbours need. The extension is compared exactly, so "a.LIST" is taken as a single script.
bool ChooseScripts(const std::string& value) {
  ScriptState& state = Script();
  const fs::path path(value);
  if (path.extension() != ".list") {
    state.scripts = {path};
    return true;
  }
  if (!game_access::Headless()) {
    log::Write("autotest: a script list runs only headless (--headless %s)", value.c_str());
    return false;
  }
  std::string why;
  if (!ReadScriptListFile(path, state.scripts, why)) {
    log::Write("autotest: cannot open script list %s%s", value.c_str(), why.c_str());
    return false;
  }
  if (state.scripts.empty()) {
    log::Write("autotest: script list %s names no script", value.c_str());
    return false;
  }
  return true;
}

// Needs the script list and capture_dir to be set already, since both are passed on here.
void InitNeighbours(const std::u16string& game_directory) {
  ScriptState& state = Script();
  InitGolden(game_directory, state.capture_dir);
  InitWorldHash(game_directory);
  InitReplay(game_directory);
  ResetReplay(state.scripts.front());
  InitWorldParamsDump(game_directory);
  InitGuiDump(game_directory);
  InitWorldDump(game_directory);
}

// Stops at the first failure, so the traces after it are not registered.
bool InstallTraces() {
  return InitDeterminism() && RegisterBuildingEventTrace() && RegisterGuestDesireTrace() &&
         RegisterCommodityProviderTrace() && RegisterGuiImageBarFrame();
}

void ResetNeighbours(const fs::path& script) {
  ResetAssertions();
  ResetDeterminism();
  ResetFlow();
  ResetWorldHash();
  ResetReplay(script);
  ResetBinarySerial();
  ResetBreakdowns();
  ResetBuildingEvents();
  gui::EndModeDriverAims();
  if (Links().reset_loop_totals != nullptr) Links().reset_loop_totals();
  ResetCallCounters();
}

}  // namespace

ScriptState& Script() {
  static ScriptState state;
  return state;
}

// Has to run before the next LoadScriptFile: old commands would otherwise run again and old
// refusals would count against the new script. `index` is left to the caller.
void ClearScriptRun(ScriptState& state) {
  state.commands.clear();
  state.cursor = 0;
  state.wait_start_ms = 0;
  state.wait_ms = 0;
  state.wait_until_frame = 0;
  state.pending_shot.clear();
  state.skip_next_update = false;
  state.close_requested = false;
  state.completed = false;
  state.refused.clear();
  state.read_faults.clear();
}

ParsedScript ParseScript(std::string_view text, bool headless) {
  ParsedScript out;
  std::size_t line = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a newline ends at the end of the text; start then lies one past it and
    // the loop stops.
    if (end == std::string_view::npos) end = text.size();
    // Blank and comment lines are counted too, so the number in a message matches the line in the
    // file, starting at 1.
    ++line;
    std::vector<std::string> tokens = Tokens(text.substr(start, end - start));
    start = end + 1;
    // '#' starts a comment only as the first non-blank character; later in a line it is part of an
    // argument.
    if (tokens.empty() || tokens.front().front() == '#') continue;
    ReadLine(std::move(tokens), line, headless, out);
  }
  // A script is run whole or not at all: with one refused line, the commands around it would act
  // on a state the script did not prepare.
  if (!out.refused.empty()) out.commands.clear();
  return out;
}

// Trims blanks only at the ends of a line, so a path may contain spaces, unlike a command
// argument.
std::vector<fs::path> ParseScriptList(std::string_view text, const fs::path& list_directory) {
  std::vector<fs::path> scripts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    const fs::path entry{std::string(line)};
    scripts.push_back(entry.has_root_directory() ? entry : list_directory / entry);
  }
  return scripts;
}

// A failed read leaves the state untouched; a read script is appended to what is there.
bool LoadScriptFile(const fs::path& path) {
  std::string text;
  std::string why;
  if (!ReadBounded(path, text, why)) {
    log::Write("autotest: cannot open script %s%s", PathText(path).c_str(), why.c_str());
    return false;
  }
  ScriptState& state = Script();
  ParsedScript parsed = ParseScript(text, game_access::Headless());
  for (ScriptCommand& command : parsed.commands) state.commands.push_back(std::move(command));
  for (std::string& refused : parsed.refused) state.refused.push_back(std::move(refused));
  for (std::string& fault : parsed.faults) state.read_faults.push_back(std::move(fault));
  // ParseScript has dropped its own commands by now; this also covers commands or refusals that
  // were in the state before the call.
  if (!state.refused.empty()) state.commands.clear();
  log::Write("autotest: %zu commands from %s", state.commands.size(), PathText(path).c_str());
  return true;
}

// True without VUX_SCRIPT means there is nothing to run; false means a requested script could not
// be set up. `game_directory` must end with a separator, since folder names are appended directly.
bool InitAutotest(const std::u16string& game_directory) {
  InstallMusicPanelDriver();
  const std::optional<std::string> value = os::GetEnv("VUX_SCRIPT");
  if (!value || value->empty()) return true;
  ScriptState& state = Script();
  if (!ChooseScripts(*value)) return false;
  state.index = 0;
  if (!LoadScriptFile(state.scripts.front())) return false;
  state.capture_dir = game_directory + u"captures\\";
  CreateFolder(state.capture_dir);
  InitNeighbours(game_directory);
  RegisterAssertions();
  game::SetGameRenderPresentObserver(OnPresentCapture);
  if (!InstallTraces()) return false;
  // Wrapping the update comes last, so an earlier failure leaves the game's own update in place.
  return game::WrapGameUpdate(RunScriptFrame, &state.previous_update);
}

// The static empty path gives the returned reference something lasting to refer to when no script
// is loaded.
const fs::path& CurrentScript() {
  static const fs::path empty;
  const ScriptState& state = Script();
  return state.index < state.scripts.size() ? state.scripts[state.index] : empty;
}

std::size_t ScriptCount() { return Script().scripts.size(); }

bool StartNextScript() {
  ScriptState& state = Script();
  // Adding to index instead of subtracting from size() keeps an empty list from wrapping round.
  if (state.index + 1 >= state.scripts.size()) return false;
  ++state.index;
  ClearScriptRun(state);
  const fs::path& script = state.scripts[state.index];
  ResetNeighbours(script);
  // An unreadable script still counts as started. It is entered as a refusal, so
  // ReportRefusedDirectives logs it as FAILED and asks for the close.
  if (!LoadScriptFile(script)) state.refused.push_back("the unreadable script " + PathText(script));
  return true;
}

bool ScriptCloseRequested() { return Script().close_requested; }
bool ScriptCompleted() { return Script().completed; }

// Returns the number of refusals; with none it logs nothing and leaves close_requested alone.
int ReportRefusedDirectives() {
  ScriptState& state = Script();
  for (const std::string& entry : state.refused) {
    log::Write(
        "autotest: FAILED headless refuses %s: input, frames, renderer state, GUI, audio and window need "
        "the hidden game",
        entry.c_str());
  }
  if (!state.refused.empty()) {
    log::Write("autotest: aborted summary passed=0 failed=%zu", state.refused.size());
    state.close_requested = true;
  }
  return static_cast<int>(state.refused.size());
}

}  // namespace vux::test
