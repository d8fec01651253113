/*
 * Ends the process on an unrecoverable error, after formatting the message into a bounded buffer
 * and sending it to the log and to standard output or standard error. An installed trap runs
 * first; if it returns, the headless flag picks the ending: exit code 5 with a result line on
 * standard output, or exit code 1 with the line on standard error. Notices are only logged, and
 * the access violation path aborts, which skips the exit handlers that the other endings run.
 */
#include "game/fatal_error.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/codepage.h"
#include "base/log.h"

namespace vux::game {
namespace {

void (*g_trap)(const char*) = nullptr;
std::atomic<bool> g_headless{false};

// A failure must never look like success to whoever started the game, so the
// interactive ending uses 1, not 0.
constexpr int kInteractiveFailureCode = 1;
constexpr int kHeadlessFailureCode = 5;

// The terminal gets the line on one line, whatever line breaks the message
// holds for the log.
void PrintToTerminal(const char* line) {
  std::string text;
  for (const char* c = line; *c != '\0'; ++c) {
    // A "\r\n" pair counts as one break: "A\r\nB" prints as "A B", while "A\n\nB" keeps two
    // spaces.
    const bool line_break = *c == '\r' || *c == '\n';
    if (!line_break) {
      text += *c;
    } else if (!(*c == '\n' && c != line && c[-1] == '\r')) {
      text += ' ';
    }
  }
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

[[noreturn]] void EndInteractive(const char* who) {
  log::Write("game exit: code %d (C++ %s)", kInteractiveFailureCode, who);
  std::exit(kInteractiveFailureCode);
}

}  // namespace

void SetFatalErrorTrap(void (*trap)(const char* message)) { g_trap = trap; }

void ReportFatalLine(const char* format, ...) {
  char line[log::kMessageBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  log::Write("%s", line);
  PrintToTerminal(line);
}

void SetFatalErrorHeadless(bool headless) { g_headless.store(headless); }
bool FatalErrorHeadless() { return g_headless.load(); }

void FatalError(const char* format, ...) {
  char message[512];
  va_list args;
  va_start(args, format);
  // Text beyond 511 bytes is cut; the result stays terminated.
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // A trap that throws or jumps away keeps the process alive; one that returns falls through to
  // the exit below.
  if (g_trap != nullptr) {
    log::Write("trapped FatalError - %s", message);
    g_trap(message);
  }
  if (g_headless.load()) {
    // The harness reads the one line on standard output.
    log::Write("FatalError: %s", message);
    std::printf("vux-sim: FAILED fatal-error %s\n", message);
    std::fflush(stdout);
    log::Write("vux-sim: FAILED fatal-error %s", message);
    std::exit(kHeadlessFailureCode);
  }
  ReportFatalLine("FatalError: %s", message);
  EndInteractive("FatalError");
}

void ShowErrorAndExit(void*, const char16_t* text) {
  // Zero-filled, so that a null text reports an empty message instead of uninitialised bytes.
  char narrow[512] = {};
  if (text != nullptr) code_page::Narrow(text, narrow, sizeof narrow);
  ReportFatalLine("ShowErrorAndExit: %s", narrow);
  EndInteractive("ShowErrorAndExit");
}

void ShowNotice(void*, const char* text, const char* caption, bool) {
  log::Write("%s: %s", caption ? caption : "", text ? text : "");
}

void RaiseAccessViolation() {
  log::EmergencyWrite("RaiseAccessViolation: state not handled");
  std::abort();
}

}  // namespace vux::game
