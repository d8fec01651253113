// Fuzzes the game variables with arbitrary names and values, as GUI scripts
// pass them: a name outside the tables must end in the trapped fatal error,
// every other read writes at most 12 units, and no index a name carries may
// reach outside the progress table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "game/context.h"
#include "game/fatal_error.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/settings_store.h"

namespace {

struct Trapped : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void Trap(const char* message) { throw Trapped(message); }

void SetUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  vux::game::SetFatalErrorTrap(Trap);
  vux::game::CreateGameRecord();
  vux::game::GetContext().game->settings.Reset(new vux::game::Settings, [](vux::game::Settings* s) { delete s; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetUpOnce();
  if (size < 5) return 0;
  const bool write = (data[0] & 1) != 0;
  int value = 0;
  std::memcpy(&value, data + 1, sizeof value);
  const std::string name(reinterpret_cast<const char*>(data + 5), size - 5);
  vux::game::Game& game = *vux::game::GetContext().game;
  const auto before = game.progress;
  char16_t out[13];
  out[12] = u'#';
  try {
    if (write) {
      vux::game::game_api::SetVariable(name.c_str(), &value);
    } else {
      vux::game::game_api::GetVariable(name.c_str(), out);
    }
  } catch (const Trapped&) {
  }
  if (out[12] != u'#') std::abort();
  if (game.progress != before) std::abort();
  return 0;
}
