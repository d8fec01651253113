// Fuzzes player commands on the running demo resort: each input is command
// lines in their text form; those that parse are submitted and the game
// plays two frames in its directory (libFuzzer's own paths are relative to
// the directory it started in, so that is the working directory between
// inputs). Nothing may fault or end the game, every command is
// logged once, and every refusal names one of the appliers' reasons. The
// resort lives on from input to input, so commands meet the state that
// earlier ones left.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "commands/command_text.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "gui/manager.h"
#include "host/command_loop.h"
#include "host/game.h"
#include "host_testsupport/demo_resort.h"
#include "testsupport/log_capture.h"

namespace {

const std::set<std::string, std::less<>>& Reasons() {
  static const std::set<std::string, std::less<>> reasons = {
      "no world", "no such object id", "not a building", "building has no dialog", "building is being removed",
      "building is under construction or demolition", "not a staff member", "staff member is being removed",
      "control not allowed for this object", "no such building key", "building has no footprint",
      "building locked by the tree", "building not allowed", "direction outside 0..3", "origin off the map",
      "footprint does not fit", "not enough cash", "no such scenery key", "paths and grass are painted, not placed",
      "direction outside 0..7", "not a path or grass", "tile off the map", "tile cannot take the surface",
      "nothing the dozer can remove", "building dialog has no sell button", "no such commodity slot",
      "show slot outside 0..2", "building has no show schedule", "show in progress", "no such beer key",
      "beer not offered", "no such show key", "show not available", "building has no beach toggle",
      "no such profession", "no home building in this world", "pack has no such staff class", "no home building",
      "no free place in a home building", "staff member has no home", "shift hours outside 0..23",
      "point off the map", "tile cannot take the order", "no such target id", "value outside GUI range",
      "control takes 0..255", "speed level outside 0..2"};
  return reasons;
}

std::filesystem::path g_start;
vux::host::testing::DemoResort* g_resort = nullptr;

// libFuzzer writes the failing input into the working directory.
void Fail(const char* what, const std::string& line) {
  std::fprintf(stderr, "%s: %s\n", what, line.c_str());
  std::error_code ignored;
  std::filesystem::current_path(g_start, ignored);
  std::abort();
}

void EndsTheGame(const char* message) { Fail("the game ended", message); }

// "command: @<tick> applied <text>", "command: @<tick> rejected <text>
// (<reason>)" or "command: dropped <n> pending command(s) at a world
// transition"; `commands` counts the commands they account for.
void CheckLine(const std::string& line, std::size_t& commands) {
  if (line.rfind("command: dropped ", 0) == 0) {
    commands += std::strtoul(line.c_str() + 17, nullptr, 10);
    return;
  }
  if (line.rfind("command: @", 0) != 0) return;
  ++commands;
  if (line.find(" applied ") != std::string::npos) return;
  if (line.find(" rejected ") == std::string::npos || line.back() != ')') Fail("a command line of no result", line);
  const std::size_t open = line.rfind(" (");
  const std::string_view reason = std::string_view(line).substr(open + 2, line.size() - open - 3);
  if (Reasons().find(reason) == Reasons().end()) Fail("an unknown reason", line);
}

}  // namespace

// The resort starts once, before the first input (its start-up takes longer
// than one input may).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_start = std::filesystem::current_path();
  g_resort = new vux::host::testing::DemoResort({.settle_frames = 50});
  if (!g_resort->ready()) std::abort();
  // The hotel's dialog offers the sell button, so that sales can apply.
  const std::string layout =
      "DialogItem Hotels(100,100,300,300,none,30,1) {\r\n Button(0,0,20,20,bar_b,TIP_A,SellButton,None)\r\n}\r\n";
  g_resort->game()->gui_manager.get()->LoadScriptText(layout.c_str(), static_cast<unsigned>(layout.size()));
  vux::game::SetFatalErrorTrap(EndsTheGame);
  // The game is destroyed as the program destroys it, before the process's own teardown.
  std::atexit([] {
    std::filesystem::current_path(g_resort->directory());
    delete g_resort;
  });
  std::filesystem::current_path(g_start);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vux::host::testing::DemoResort& resort = *g_resort;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t submitted = 0;
  for (std::size_t start = 0; start < text.size() && submitted < 64;) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string error;
    if (auto parsed = vux::command::Parse(text.substr(start, end - start), &error)) {
      vux::game::SubmitCommand(std::move(*parsed));
      ++submitted;
    }
    start = end + 1;
  }
  vux::testsupport::LogCapture log;
  std::filesystem::current_path(resort.directory());
  resort.Frame();
  resort.Frame();
  std::filesystem::current_path(g_start);
  std::size_t logged = 0;
  for (const std::string& line : log.lines()) CheckLine(line, logged);
  if (logged != submitted) Fail("commands logged", std::to_string(logged) + " of " + std::to_string(submitted));
  return 0;
}
