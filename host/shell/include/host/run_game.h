#pragma once
// Running the game once the start-up is clean: the instance lock, the
// start-up tables, then the headless driver or the window host.
namespace vux::platform {

// The windowed game (frame loop); it comes with the SDL host.
void SetWindowHost(int (*run)());

// Takes the single-instance lock (when another process holds it, logs
// "platform-main: WinMain quits (another instance holds the lock)" and returns
// 0), runs the start-up tables, then the headless game when the configuration
// says headless, else the window host. Without a window host it prints
// "error: this build has no game window yet" and returns 1. The lock is
// released before returning.
int RunGame();

}  // namespace vux::platform
