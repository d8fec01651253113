#pragma once
// The game's one way to give up. Every subsystem may call FatalError; how the
// process ends depends on the run: a headless run reports to the harness.
namespace vux::game {

// Logs "FatalError: <message>" (cut to 511 characters) and ends the process
// through exit(), so the exit handlers run:
//  - headless run: prints "vux-sim: FAILED fatal-error <message>\n" to standard
//    output, logs the same line and exits with 5;
//  - otherwise: prints the "FatalError: <message>" line to standard error too
//    (ReportFatalLine), logs "game exit: code 1 (C++ FatalError)" and exits
//    with 1.
// With a trap installed, logs "trapped FatalError - <message>" and calls the
// trap first; a trap that returns lets the process end as above.
[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs the printf-style line and prints it to standard error, its line breaks
// turned into blanks: every line that reports why the game ends goes through
// here, so that the terminal shows it whenever it happens.
void ReportFatalLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs (or, with null, removes) the trap. Tests use it to catch fatal
// errors; set once before the game runs.
void SetFatalErrorTrap(void (*trap)(const char* message));

// Whether fatal errors end the process the headless way. The start-up
// configuration sets it; false until then.
void SetFatalErrorHeadless(bool headless);
bool FatalErrorHeadless();

// Stands where other systems show an error box: converts the text to the
// 8-bit code page (cut to 511 bytes), reports "ShowErrorAndExit: <text>"
// (ReportFatalLine), logs "game exit: code 1 (C++ ShowErrorAndExit)" and exits
// with 1. The window argument is ignored.
[[noreturn]] void ShowErrorAndExit(void* window, const char16_t* text);

// Logs "<caption>: <text>" and returns; window and flag are ignored.
void ShowNotice(void* window, const char* text, const char* caption, bool flag);

// For states the program does not handle: logs "RaiseAccessViolation: state
// not handled" through the emergency writer and aborts at once.
[[noreturn]] void RaiseAccessViolation();

}  // namespace vux::game
