#include "game/fatal_error.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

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

[[noreturn]] void EndInteractive(const char* who) {
  log::Write("game exit: code %d (C++ %s)", kInteractiveFailureCode, who);
  std::exit(kInteractiveFailureCode);
}

}  // namespace

void SetFatalErrorTrap(void (*trap)(const char* message)) { g_trap = trap; }

void SetFatalErrorHeadless(bool headless) { g_headless.store(headless); }
bool FatalErrorHeadless() { return g_headless.load(); }

void FatalError(const char* format, ...) {
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (g_trap != nullptr) {
    log::Write("trapped FatalError - %s", message);
    g_trap(message);
  }
  log::Write("FatalError: %s", message);
  if (g_headless.load()) {
    std::printf("vux-sim: FAILED fatal-error %s\n", message);
    std::fflush(stdout);
    log::Write("vux-sim: FAILED fatal-error %s", message);
    std::exit(kHeadlessFailureCode);
  }
  EndInteractive("FatalError");
}

void ShowErrorAndExit(void*, const char16_t* text) {
  char narrow[512] = {};
  if (text != nullptr) code_page::Narrow(text, narrow, sizeof narrow);
  log::Write("ShowErrorAndExit: %s", narrow);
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
