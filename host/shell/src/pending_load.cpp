#include "host/pending_load.h"

#include <utility>

#include "host/game.h"

namespace vux::ui {
namespace {

// One per process; main thread only.
std::optional<PendingLoad>& Pending() {
  static std::optional<PendingLoad> pending;
  return pending;
}

}  // namespace

void QueueSaveLoad(PendingLoad load) {
  Pending().reset();  // the replaced steps are destroyed before the new ones arrive
  Pending().emplace(std::move(load));
}

bool LoadPendingFor(const game::Game& game) { return game.pending_load_slot != -1 || Pending().has_value(); }

std::optional<PendingLoad> TakePendingLoad() {
  std::optional<PendingLoad> taken = std::move(Pending());
  Pending().reset();
  return taken;
}

bool HasPendingLoad() { return Pending().has_value(); }

}  // namespace vux::ui
