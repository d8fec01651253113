/*
 * Builds the World's parameter table from the selected pack, first the building catalog and then
 * the guest set, and treats a failure in either as fatal. The newest table is also kept in an
 * atomic pointer, set before loading begins, so Current can return one that is still being filled.
 */
#include "world/world_params.h"

#include <atomic>
#include <cstring>
#include <string>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "base/fatal.h"
#include "base/pack_path.h"
#include "content/catalog.h"
#include "content/guest_set.h"
#include "game/fatal_error.h"

namespace vux::world::world_params {
namespace {

test::CallCounter g_construct("world.params-construct");
test::CallCounter g_destruct("world.params-destruct");

std::atomic<tables::WorldParams*> g_current{nullptr};

// Allows lowercase letters, digits, underscore and hyphen: "set_2" passes, while "Set" and "a/b"
// fail.
bool GuestSetKeyValid(const char* key) {
  if (key == nullptr || *key == '\0') return false;
  for (const char* c = key; *c != '\0'; ++c) {
    const bool ok = (*c >= 'a' && *c <= 'z') || ascii::IsDigit(*c) || *c == '_' || *c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

tables::WorldParams* Construct(const char* guest_set) {
  g_construct.Count();
  auto* params = new tables::WorldParams();
  g_current.store(params);
  const std::filesystem::path pack = pack_path::Selected();
  std::string error;
  if (!catalog::LoadPack(pack, *params, error)) {
    game::FatalError("Building catalog: %s. Import the game data again", error.c_str());
  }
  if (!GuestSetKeyValid(guest_set)) game::FatalError("Unrecognized guest list: %s", guest_set ? guest_set : "");
  if (!guest_set::LoadPack(pack, guest_set, *params, error)) {
    game::FatalError("Guest set: %s. Import the game data again", error.c_str());
  }
  return params;
}

void Destroy(tables::WorldParams* params) {
  g_destruct.Count();
  if (params == nullptr) return;
  tables::WorldParams* expected = params;
  // Clears the pointer only if it still names this table. A failed exchange overwrites its first
  // argument, hence the copy that leaves params intact for the delete.
  g_current.compare_exchange_strong(expected, nullptr);
  delete params;
}

tables::WorldParams* Current() { return g_current.load(); }
void SetCurrent(tables::WorldParams* params) { g_current.store(params); }

}  // namespace vux::world::world_params
