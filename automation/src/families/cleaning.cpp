// The cleaning family: "cleaning-fixture" queues a mixed set of normal and
// urgent cleaning jobs in the live world, "cleaning-report" logs the cleaning
// manager's state. Litter and bins are known by their object names; the
// toilets are the buildings the cleaning manager itself takes for toilet jobs.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "automation/families.h"
#include "base/ascii.h"
#include "base/log.h"
#include "family_support.h"
#include "game/context.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/object_queries.h"
#include "world/cleaning.h"
#include "world/world.h"

namespace vux::test {
namespace {

// Candidates by class: 0 litter, 1 bins, 2 toilets.
using Classes = std::array<std::vector<std::int32_t>, 3>;

// The name decides first, so a building named "bin" counts as a bin whatever its job kind.
// JobKindOf is asked only about objects from the building list. A result of -1 means the object is
// no candidate.
int ClassOf(const object::Base& object, bool from_building_list) {
  if (ascii::EqualsNoCase(object.name, "litter")) return 0;
  if (ascii::EqualsNoCase(object.name, "bin")) return 1;
  if (from_building_list && cleaning::JobKindOf(static_cast<std::int32_t>(object.id)) == cleaning::kToilet) return 2;
  return -1;
}

// Within each class, ids from the building list come before those from the other list, each in
// list order. Fixture takes ids from the front, so this order decides which objects get jobs.
Classes CollectCandidates(const object::Manager& manager) {
  Classes classes;
  for (const object::Base* object : manager.active_buildings) {
    if (object == nullptr) continue;
    const int cls = ClassOf(*object, true);
    if (cls >= 0) classes[static_cast<std::size_t>(cls)].push_back(static_cast<std::int32_t>(object->id));
  }
  for (const object::Base* object : manager.active_others) {
    if (object == nullptr || object->type != object::kScenery) continue;
    const int cls = ClassOf(*object, false);
    if (cls >= 0) classes[static_cast<std::size_t>(cls)].push_back(static_cast<std::int32_t>(object->id));
  }
  return classes;
}

void Fixture(cleaning::Manager& jobs, const object::Manager& objects, const std::vector<std::string>& args) {
  // The limit applies to each class on its own, not to the total. A negative number lifts it, and
  // 0 queues nothing.
  int limit = 6;
  if (!args.empty() && !families::WholeNumber(args[0], limit)) {
    log::Write("autotest: FAILED cleaning-fixture: wrong arguments");
    return;
  }
  const Classes classes = CollectCandidates(objects);
  int queued = 0;
  // Bins go first, then litter, then toilets. The index restarts for each class, so three
  // candidates within the limit are enough for a class to receive all three job patterns.
  for (const std::size_t cls : {std::size_t{1}, std::size_t{0}, std::size_t{2}}) {
    const std::vector<std::int32_t>& ids = classes[cls];
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (limit >= 0 && i >= static_cast<std::size_t>(limit)) break;
      // The remainder picks the pattern: a normal job alone, normal then urgent, or urgent then
      // normal. The last two submit the same id twice, so both orders are exercised. Six
      // candidates make ten calls.
      switch (i % 3) {
        case 0:
          cleaning::cleaning_facade::AddJob(&jobs, ids[i]);
          break;
        case 1:
          cleaning::cleaning_facade::AddJob(&jobs, ids[i]);
          cleaning::cleaning_facade::AddUrgentJob(&jobs, ids[i]);
          break;
        default:
          cleaning::cleaning_facade::AddUrgentJob(&jobs, ids[i]);
          cleaning::cleaning_facade::AddJob(&jobs, ids[i]);
          break;
      }
      // Counts objects rather than calls, while the pending value logged below is the length of
      // the manager's whole job list, including jobs that were there before.
      ++queued;
    }
  }
  log::Write("autotest: cleaning-fixture queued=%d pending=%d", queued, static_cast<int>(jobs.jobs.size()));
}

void Report(const cleaning::Manager& jobs, object::Manager& objects, const std::vector<std::string>& args) {
  // The candidates are collected afresh, so the counts follow the live world and not what an
  // earlier fixture saw.
  const Classes classes = CollectCandidates(objects);
  const std::string label = args.empty() ? "-" : args[0];
  log::Write(
      "autotest: cleaning-report %s cleaners=%d litter=%d bins=%d toilets=%d pending=%d active=%d active_count=%d",
      label.c_str(), static_cast<int>(object::object_manager::CountByClass(&objects, object::kCleaner)),
      static_cast<int>(classes[0].size()), static_cast<int>(classes[1].size()), static_cast<int>(classes[2].size()),
      static_cast<int>(jobs.jobs.size()), static_cast<int>(jobs.active_jobs.size()), jobs.active_count);
}

}  // namespace

bool ExecuteCleaningCommand(const std::string& name, const std::vector<std::string>& args) {
  if (name != "cleaning-fixture" && name != "cleaning-report") return false;
  world::World* world = game::GetWorld();
  object::Manager* objects = game::GetObjectManager();
  // Both handlers take references, so each pointer must be checked before it is dereferenced
  // below. The command still counts as handled, and the failure is only logged.
  if (world == nullptr || world->cleaning == nullptr || objects == nullptr) {
    log::Write("autotest: FAILED %s: no world", name.c_str());
    return true;
  }
  if (name == "cleaning-fixture") {
    Fixture(*world->cleaning, *objects, args);
  } else {
    Report(*world->cleaning, *objects, args);
  }
  return true;
}

}  // namespace vux::test
