#pragma once
// The automation harness: a text script named by "VUX_SCRIPT" (or, in a
// headless run, a ".list" of scripts) drives the running game frame by
// frame. InitAutotest reads the first script and installs the dispatcher as
// the wrapper of the game's per-frame update and a present observer; each
// frame the dispatcher runs the commands that are due (built-ins, then the
// command families in their fixed order) and then the game's update. Every
// check logs one "autotest: PASS ..." or "autotest: FAILED ..." line.
//
// Script lines: one command per line, tokens split at blanks (space, tab,
// CR, VT, FF), no quoting; a first token beginning with '#' makes a comment.
// "click x y [right]", "click-client x y [right]" and "gui-click selector...
// [right]" expand to a move, "wait 50 3", "down b", "wait 100 6", "up b". A
// click with fewer than two arguments runs nothing and logs "autotest:
// FAILED <name> needs x and y (line N)" when the script starts. In a headless
// run, lines that need input, frames, the renderer, GUI, audio or window are
// refused, and a script with a refused line runs no command.
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vux::game {
class Game;
}
namespace vux::ui {
struct Renderer;
}

namespace vux::test {

struct ScriptCommand {
  std::string name;
  std::vector<std::string> args;  // unchanged; '$' values are substituted when the command runs
  bool operator==(const ScriptCommand&) const = default;
};

// What one script text reads into.
struct ParsedScript {
  std::vector<ScriptCommand> commands;  // emptied when a line was refused
  // "`name` (line N)" or "`name arg` (line N)" for each refused line.
  std::vector<std::string> refused;
  // The FAILED lines the script logs when it starts (clicks without x and y).
  std::vector<std::string> faults;
};
// Reads script text as a script file is read (lines split at '\n').
ParsedScript ParseScript(std::string_view text, bool headless);
// Reads a ".list" text: one path a line after trimming blanks, '#' lines and
// blank lines skipped; a relative path is taken below `list_directory`.
std::vector<std::filesystem::path> ParseScriptList(std::string_view text, const std::filesystem::path& list_directory);

// Start-up step: installs the music panel's call driver, then, when
// "VUX_SCRIPT" is set and not empty, reads the script (or the list, headless
// only), sets up the capture, golden, hash and replay folders, installs the
// log tap, the present observer, the determinism wrappers and traces, and
// the dispatcher. False when any of that fails (its reason is logged).
bool InitAutotest(const std::u16string& game_directory);

// The current script, or an empty path past the list's end.
const std::filesystem::path& CurrentScript();
std::size_t ScriptCount();
// Clears every per-script state and reads the next script of the list;
// false (nothing changes) at the list's end. An unreadable script is
// reported as refused.
bool StartNextScript();
bool ScriptCloseRequested();
bool ScriptCompleted();
// True once the cursor is past the last command and no command waits.
bool ScriptRanOut();
// Logs "autotest: FAILED headless refuses <entry>: ..." per refused line,
// then the aborted summary and asks the script to close; the entry count.
int ReportRefusedDirectives();

// The dispatcher, as the wrapper of the game's per-frame update.
void RunScriptFrame(game::Game* game);
// The present observer: golden comparison and the pending "shot".
void OnPresentCapture(ui::Renderer* renderer);
// Runs `count` whole frames at a fixed step at once ("step count [dt]").
void RunStepCommand(const ScriptCommand& command);

}  // namespace vux::test
