// The whole world as one snapshot, in the world hash's order.
#include "objects/world_snapshot.h"

#include "objects/manager.h"
#include "scripting/world_script.h"
#include "world/world.h"
#include "world/world_snapshot.h"

namespace vux::world_snapshot {

// Keep these calls in step with the world hash when a part is added. A null subsystem adds
// nothing, while a missing script is still written as state 0.
void EmitWorld(WorldSnapshot& s, const world::World& w) {
  const unsigned int script_state = w.world_script != nullptr ? w.world_script->current_state : 0;
  EmitWorldFields(s, w, script_state);
  if (w.map_grid != nullptr) EmitGrid(s, *w.map_grid);
  EmitPath(s);
  if (w.object_manager != nullptr) EmitObjects(s, *w.object_manager);
  if (w.player != nullptr) EmitPlayer(s, *w.player);
  if (w.ferry != nullptr) EmitFerry(s, *w.ferry);
  if (w.events != nullptr) EmitEvents(s, *w.events);
  if (w.repair != nullptr) EmitRepair(s, *w.repair);
  if (w.feedback != nullptr) EmitFeedback(s, *w.feedback);
  if (w.message_handler != nullptr) EmitMessages(s, *w.message_handler);
  if (w.cleaning != nullptr) EmitCleaning(s, *w.cleaning);
  if (w.construction != nullptr) EmitConstruction(s, *w.construction);
  if (w.weather != nullptr) EmitWeather(s, *w.weather);
}

WorldSnapshot CaptureWorld(const world::World& w, std::uint64_t rand_calls, std::size_t reserve_hint) {
  WorldSnapshot s;
  // The second figure is eight times the hint: 1000 reserves 1000 and 8000. A hint of 0 reserves
  // nothing ahead.
  if (reserve_hint != 0) s.Reserve(reserve_hint, 8 * reserve_hint);
  CaptureWorldInto(s, w, rand_calls);
  return s;
}

// Clear lets one snapshot be reused without the last capture showing through. The RNG entry is
// added after Normalize, so it stays outside that step.
void CaptureWorldInto(WorldSnapshot& s, const world::World& w, std::uint64_t rand_calls) {
  s.Clear();
  EmitWorld(s, w);
  s.Normalize();
  s.Class("RNG");
  s.AddValue("rand-calls", snapshot_type::kCounter64, rand_calls);
}

}  // namespace vux::world_snapshot
