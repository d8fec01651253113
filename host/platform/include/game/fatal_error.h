#pragma once
// The game's one way to give up. Every subsystem may call FatalError; the game
// shell decides how the process ends (headless runs report to the harness).
namespace vux::game {

// Logs "FatalError: <message>" (cut to 511 characters) and ends the process.
// With a trap installed, logs "trapped FatalError - <message>" and calls the
// trap first; a trap that returns lets the process end as usual.
[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs (or, with null, removes) the trap. Tests use it to catch fatal
// errors; set once before the game runs.
void SetFatalErrorTrap(void (*trap)(const char* message));

}  // namespace vux::game
