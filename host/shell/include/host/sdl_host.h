#pragma once
// The SDL window host of the game program: the frame loop behind RunGame,
// the settings window, and the start-up steps of hidden mode, input and the
// frame limiter.
namespace vux::game { class Game; }

namespace vux::host {

// Installs the window host, the settings window, the link from the platform
// to the start-up configuration and the three start-up steps.
void InstallSdlHost();

// The windowed game (RunGame's window host): the window, the two creation
// phases with the intro movie between them, then pump, update and render until
// a quit is requested. Returns the quit's exit code. Without the game's
// creation hooks prints "error: this build has no game window yet" and
// returns 1.
int RunWindowedGame();

// Called after each frame of the windowed game's loop; answering false ends
// the loop as a quit with code 0 would. Null: none.
void SetFrameObserver(bool (*observer)(game::Game* game));

}  // namespace vux::host
