#include "game/fatal_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/log.h"

namespace vux::game {
namespace {

void (*g_trap)(const char*) = nullptr;

}  // namespace

void SetFatalErrorTrap(void (*trap)(const char* message)) { g_trap = trap; }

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
  std::exit(1);
}

}  // namespace vux::game
