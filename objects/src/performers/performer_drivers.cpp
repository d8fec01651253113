// Self-check driver of the performers' attached sprites: the weight lifters'
// weights are released through the sprite bank and, for an odd count, made
// again from the lifter's own sprite, so a script can churn sprite instances
// on the live stage.
#include "base/call_counter.h"
#include "game/context.h"
#include "objects/object_queries.h"
#include "objects/performers.h"
#include "performers_internal.h"

namespace vux::object {
namespace {

test::CallCounter g_lifecycle("PerformerLifecycleAttachedFixture");

// The count is a flag: odd gives the weights back, even leaves them off.
void DriveLifterWeights(int count) {
  Manager* manager = game::GetContext().object_manager;
  if (manager == nullptr) return;
  const bool give_back = count % 2 != 0;
  for (Base* o : object_manager::GetListByClass(manager, kWeightLifter)) {
    auto* lifter = dynamic_cast<WeightLifter*>(o);
    if (lifter == nullptr) continue;
    lifter->attached.reset();
    if (give_back && lifter->look != nullptr && lifter->look->SpriteName() != nullptr) {
      lifter->attached.reset(show_detail::CreateSprite(lifter->look->SpriteName()));
    }
    g_lifecycle.Count();
  }
}

}  // namespace

bool RegisterPerformerTestDrivers() {
  g_lifecycle.driver = DriveLifterWeights;
  return true;
}

}  // namespace vux::object
