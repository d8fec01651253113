// The World's repair, cleaning and construction slots.
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/repair.h"
#include "world/world_links.h"

namespace vux::construction {

// Each create slot has its destroy slot, and a manager must go back through the one of its own
// service: repair's, for instance, allocates with new and releases with delete. Slots not named
// here keep their values.
void FillHostLinks(world::HostLinks& links) {
  links.create_repair = [] { return repair::repair_facade::Create(); };
  links.destroy_repair = [](repair::Manager* m) { repair::repair_facade::Destroy(m); };
  links.create_cleaning = [] { return cleaning::cleaning_facade::Create(); };
  links.destroy_cleaning = [](cleaning::Manager* m) { cleaning::cleaning_facade::Destroy(m); };
  links.create_construction = [] { return runtime::Create(); };
  links.destroy_construction = [](Manager* m) { runtime::Destroy(m); };
  links.has_construction_job = [](world::World& world, std::int32_t building) {
    // A null result from FindJob means no job.
    return runtime::FindJob(world.construction, building) != nullptr;
  };
}

}  // namespace vux::construction
