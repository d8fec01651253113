#pragma once
// The game bootstrap: opens the log in the game directory and initialises, in
// a fixed order, everything that must know the game directory, the selected
// pack or the start-up settings before the first window exists. It ends by
// logging "init done", which the host looks for.
//
// The steps that belong to the World, renderer, GUI, audio, saves, scripts
// and the automation harness are reached through SetInitStep: until a
// subsystem installs its step, the step is skipped and counts as done.
#include <filesystem>
#include <string>
#include <string_view>

namespace vux::host {
inline constexpr const char* kLogFileName = "zandrovia.log";
}  // namespace vux::host

namespace vux {

// Installs the emergency log backend, opens "<game dir>zandrovia.log" for
// appending (an exit handler later logs "process exit" and closes it), logs
// "==== Zandrovia started (built <date> <time>) ====" and "pid <n>, game
// directory <dir>", installs the start-up steps of the subsystems that exist,
// and returns InitGame. `game_directory` is absolute with a trailing separator.
int OpenGame(const std::filesystem::path& game_directory);

// 0 when every step is done; 8 when the pack check fails (logged as
// "FatalError: pack: <why>. Import the game data again", no later step runs);
// 4 when a step that may stop the start-up returned false.
int InitGame(const std::u16string& game_directory);

// A subsystem's start-up step; false stops the start-up when the step may.
using InitStep = bool (*)(const std::u16string& game_directory);

// Installs the function of the named step. The names are those of the
// functions the bootstrap calls in order, such as
// "vux::feedback::LoadFeedbackVocabulary" or "vux::test::InitAutotest".
// False when no step has that name or the step is the bootstrap's own.
bool SetInitStep(std::string_view name, InitStep step);

}  // namespace vux
