#pragma once
// The running World for the command tests: catalog entries, buildings and
// staff found by key and type, free tiles to place on, and WorldHash, the
// one number the refusals must leave as it was; CommandTest, the demo resort
// with them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "commands/world_snapshot.h"
#include "content/world_params.h"
#include "demo_game_fixture.h"
#include "game/context.h"
#include "game/rand.h"
#include "gui/placement.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/staff.h"
#include "objects/world_snapshot.h"
#include "world/cleaning.h"
#include "world/map.h"
#include "world/messages.h"
#include "world/repair.h"
#include "testsupport/log_capture.h"
#include "world/world.h"

namespace vux::game::testing {

namespace hash_detail {

inline void Mix(std::uint64_t& hash, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) hash = (hash ^ ((value >> (8 * i)) & 0xFF)) * 1099511628211ull;
}
inline void Mix(std::uint64_t& hash, float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  Mix(hash, static_cast<std::uint64_t>(bits));
}
inline void Mix(std::uint64_t& hash, std::int32_t value) { Mix(hash, static_cast<std::uint64_t>(static_cast<std::uint32_t>(value))); }
inline void Mix(std::uint64_t& hash, bool value) { Mix(hash, static_cast<std::uint64_t>(value)); }
inline void Mix(std::uint64_t& hash, std::uint8_t value) { Mix(hash, static_cast<std::uint64_t>(value)); }
inline void Mix(std::uint64_t& hash, std::uint32_t value) { Mix(hash, static_cast<std::uint64_t>(value)); }

inline void MixBuilding(std::uint64_t& h, const object::Building& b) {
  Mix(h, b.open_status), Mix(h, b.user_closed), Mix(h, b.beer), Mix(h, b.beer_strength);
  Mix(h, b.user_repair_interval), Mix(h, b.repair_interval), Mix(h, b.male_staff), Mix(h, b.female_staff);
  Mix(h, b.urgent_cleaning), Mix(h, b.urgent_repairing);
  for (const std::int32_t member : b.staff) Mix(h, member);
  for (const float price : b.commodity_price) Mix(h, price);
  if (b.events != nullptr) {
    Mix(h, b.events->active), Mix(h, b.events->current);
    for (const object::BuildingEventSlot& slot : b.events->slots) Mix(h, slot.event), Mix(h, slot.price);
  }
}

inline void MixStaff(std::uint64_t& h, const object::Staff& s) {
  Mix(h, s.home), Mix(h, s.wage), Mix(h, s.start_time), Mix(h, s.end_time), Mix(h, s.sacked);
  Mix(h, s.directed), Mix(h, s.goto_object), Mix(h, s.direct_pos[0]), Mix(h, s.direct_pos[1]);
  Mix(h, s.target_happiness), Mix(h, s.happiness_rate);
  if (const auto* c = dynamic_cast<const object::Cleaner*>(&s))
    Mix(h, c->clean_toilets), Mix(h, c->clean_bins), Mix(h, c->clean_litter);
  if (const auto* m = dynamic_cast<const object::Mechanic*>(&s)) Mix(h, m->switches);
  if (const auto* r = dynamic_cast<const object::Rep*>(&s)) Mix(h, r->time_with_guests);
  if (const auto* g = dynamic_cast<const object::SecurityGuard*>(&s)) Mix(h, g->tolerance), Mix(h, g->tolerance_level);
}

}  // namespace hash_detail

// The state a command may change, as one number: the world hash (every
// record of the World, its services and objects, and the generator's draws),
// and besides it what the hash leaves to other places: the World's flags,
// the records of buildings and staff that the commands set, every object's
// flags, the repair and cleaning jobs, the map's cells and areas and the
// messages still queued in the handler.
inline std::uint64_t WorldHash() {
  using namespace hash_detail;
  const world::World& world = *GetContext().world;
  std::uint64_t h = 14695981039346656037ull;
  const WorldSnapshot snapshot = world_snapshot::CaptureWorld(world, RandCalls());
  for (const char c : WorldSnapshot::HashOf(snapshot.Text())) Mix(h, static_cast<std::uint8_t>(c));
  Mix(h, world.paused), Mix(h, world.forced_paused), Mix(h, world.speed_level), Mix(h, world.speed);
  for (const auto* list : {&world.object_manager->active_buildings, &world.object_manager->active_guests,
                           &world.object_manager->active_others}) {
    for (const object::Base* o : *list) {
      Mix(h, o->debug_break), Mix(h, o->waiting_for_death), Mix(h, o->visible);
      if (const auto* b = dynamic_cast<const object::Building*>(o)) MixBuilding(h, *b);
      if (const auto* s = dynamic_cast<const object::Staff*>(o)) MixStaff(h, *s);
    }
  }
  for (const auto* jobs : {&world.repair->building_jobs, &world.repair->scenery_jobs})
    for (const repair::WaitingJob& job : *jobs) Mix(h, job.object), Mix(h, job.calls), Mix(h, job.urgent);
  for (const cleaning::WaitingJob& job : world.cleaning->jobs) Mix(h, job.object), Mix(h, job.calls), Mix(h, job.urgent);
  const map::Grid& grid = *world.map_grid;
  for (const map::GridCell& cell : grid.cells) Mix(h, cell.flags);
  for (const auto* areas : {&grid.beach_areas, &grid.sea_areas})
    for (const map::Area& area : *areas) Mix(h, area.closed);
  if (const messages::Handler* handler = GetContext().message_handler)
    for (const messages::Message& m : handler->pending) Mix(h, m.sender), Mix(h, m.receiver), Mix(h, m.type), Mix(h, m.data);
  return h;
}

// The first building of the key, in list order.
inline object::Building* FindBuilding(const char* key) {
  for (object::Base* o : GetContext().object_manager->active_buildings) {
    auto* b = dynamic_cast<object::Building*>(o);
    if (b != nullptr && b->def != nullptr && ascii::EqualsNoCase(b->def->key, key)) return b;
  }
  return nullptr;
}
// The first object of the type among guests and the other objects, from `after` on.
inline object::Base* FindOfType(std::uint8_t type, std::size_t after = 0) {
  std::size_t seen = 0;
  for (const auto* list : {&GetContext().object_manager->active_guests, &GetContext().object_manager->active_others})
    for (object::Base* o : *list)
      if (o->type == type && seen++ >= after) return o;
  return nullptr;
}
// The first tile, from the island's middle row outwards, that `fits`.
template <typename Fits>
bool FirstTile(Fits fits, std::int32_t& x, std::int32_t& y) {
  for (std::uint32_t row = 30; row < 100; ++row)
    for (std::uint32_t column = 30; column < 100; ++column)
      if (fits(column, row)) {
        x = static_cast<std::int32_t>(column);
        y = static_cast<std::int32_t>(row);
        return true;
      }
  return false;
}
inline bool FreeTile(const tables::BuildingDef& def, std::int32_t& x, std::int32_t& y) {
  return FirstTile([&](std::uint32_t column, std::uint32_t row) {
    return gui::BuildingFits(*GetContext().world, def, column, row, 0);
  }, x, y);
}
inline tables::BuildingDef& Def(const char* key, int& index) {
  auto& defs = GetContext().world->world_params->buildings;
  for (std::size_t i = 0; i < defs.size(); ++i) {
    if (ascii::EqualsNoCase(defs[i].key, key)) {
      index = static_cast<int>(i);
      return defs[i];
    }
  }
  ADD_FAILURE() << key;
  return defs.front();
}
inline tables::SceneryDef& Scenery(const char* key) {
  auto& defs = GetContext().world->world_params->scenery;
  for (tables::SceneryDef& def : defs)
    if (ascii::EqualsNoCase(def.key, key)) return def;
  ADD_FAILURE() << key;
  return defs.front();
}

class CommandTest : public DemoGameTest {
 protected:
  object::Building* BuildingOf(const char* key) {
    object::Building* found = FindBuilding(key);
    if (found == nullptr) ADD_FAILURE() << "no building " << key;
    return found;
  }
  object::Base* FirstOfType(std::uint8_t type) {
    object::Base* found = FindOfType(type);
    if (found == nullptr) ADD_FAILURE() << "no object of type " << int{type};
    return found;
  }
  // The lines of one "call-drive <counter> <count>", as a script runs it.
  std::vector<std::string> Drive(const std::string& counter, int count) {
    testsupport::LogCapture capture;
    EXPECT_TRUE(test::ExecuteCallCounterCommand("call-drive", {counter, std::to_string(count)}));
    return capture.lines();
  }
  // A member created straight by the object manager, outside any building.
  object::Base* NewObject(const char* key, std::uint8_t type) {
    std::string error;
    object::Base* made = GetContext().object_manager->CreateObject(key, type, error);
    EXPECT_NE(made, nullptr) << error;
    if (made != nullptr) made->SetType(type);
    return made;
  }
};

}  // namespace vux::game::testing
