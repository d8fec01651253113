/*
 * Lets tests run buildings against a fixed catalog with no real clock, text files or message
 * queue. The BuildingWorld constructor resets the shared Day() record, fills it with a new catalog
 * and installs service hooks and message probes that read or write that record. A test then steers
 * the code by changing Day() and checks what was posted there, directly or through Of(). The
 * record is shared by the whole process, so a second BuildingWorld would wipe the state of the
 * first.
 */
#pragma once
// A small catalog of buildings (bar, stage, hire hut, shop without
// commodities), a text table of a few keys, a day clock the tests set, and
// every posted message caught in order.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/world_params.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects_testsupport/objects_fixtures.h"

namespace vux::object_test {

// The -1 marker keeps a post made at once apart from a delayed post whose delay is 0.
struct Posted {
  messages::Message message;
  float delay = -1.0f;  // -1: posted at once
};

// The world_params service hands out a raw pointer into params, so assigning a new catalog
// invalidates pointers taken from the old one.
struct BuildingClock {
  float day_time = 10.0f;
  std::int32_t game_day = 0;
  std::vector<Posted> posted;
  // The text lookup returns a pointer into these strings. Adding other keys leaves it valid;
  // changing or erasing its own entry does not.
  std::map<std::string, std::u16string> texts;
  std::unique_ptr<tables::WorldParams> params;
};
inline BuildingClock& Day() {
  static BuildingClock clock;
  return clock;
}

inline std::unique_ptr<tables::WorldParams> BuildingCatalog() {
  auto p = std::make_unique<tables::WorldParams>();
  const char* families[] = {"ALCOHOL", "AMUSEMNT", "WATERFUN", "SOUVENIR", "MEALS"};
  for (int i = 0; i < 5; ++i) p->commodity_families.push_back({i, families[i], families[i]});
  p->commodities = {{0, "BEER", "beer", 0}, {1, "LIVEVENT", "show", 1}, {2, "LILOS", "lilos", 2},
                    {3, "BURGER", "burger", 4}};
  // The second entry runs from 20 to 4, so its end is smaller than its start. The default clock of
  // 10.0 lies inside DAY (9 to 18) and outside NIGHT.
  p->opening_hours = {{0, "ALLHOURS", 8.0f, 8.0f}, {1, "NIGHT", 20.0f, 4.0f}, {2, "DAY", 9.0f, 18.0f}};
  p->events = {{0, "CATWALK", true, 5.0f, 1.0f, 0.4f, 0.6f}, {1, "CABARET", true, 3.0f, 0.5f, 0.7f, 0.2f},
               {2, "POETRY", false, 1.0f, 0.1f, 0.1f, 0.1f}};
  tables::BeerDef lager;
  lager.key = "LAGER";
  lager.base_cost = 0.5f;
  lager.strength_cost = 1.0f;
  lager.price = 2.5f;
  lager.available = true;
  tables::BeerDef stout = lager;
  stout.id = 1;
  stout.key = "STOUT";
  stout.price = 3.0f;
  stout.base_cost = 1.0f;
  p->beers = {lager, stout};
  // The id is the list size before the push, so a building's id equals its index. Slots are pairs
  // of commodity id and price, with the cost at half the price: BAR's {3, 4.0f} gives burgers at
  // 4.0 costing 2.0. Intensity grows by slot, 0.2 for the first and 0.4 for the second.
  auto add = [&](const char* key, int behavior, std::vector<std::pair<int, float>> slots, int hours) {
    tables::BuildingDef d;
    d.id = static_cast<std::int32_t>(p->buildings.size());
    d.key = key;
    d.menu = "BarMenu";
    d.width = 2;
    d.height = 2;
    d.behavior = behavior;
    d.opening_hours = hours;
    d.max_queue = 3;
    d.commodity_slot_count = static_cast<std::int32_t>(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
      d.slot_commodities[i] = slots[i].first;
      d.slot_prices[i] = slots[i].second;
      d.slot_costs[i] = slots[i].second / 2;
      d.slot_intensities[i] = {0.2f * static_cast<float>(i + 1), 0.1f};
    }
    p->buildings.push_back(std::move(d));
  };
  add("BAR", 22, {{3, 4.0f}, {0, 1.0f}}, 2);
  add("STAGE", 11, {{1, 0.0f}}, 0);
  add("HIREHUT", 21, {{2, 2.0f}}, 0);
  add("SHOP", 28, {}, 1);
  // Addresses SHOP and BAR by position, so the order of the calls above must not change.
  p->buildings[3].menu = "NONE";
  p->buildings[0].walk_points = {{10.0f, 20.0f}, {30.0f, 40.0f}};
  p->buildings[0].walk_point_count = 2;
  return p;
}

// SmallWorld with the catalog, the day clock and the message catcher.
class BuildingWorld : public SmallWorld {
 public:
  explicit BuildingWorld(std::uint32_t fill = kLandWord) : SmallWorld(fill) {
    Day().day_time = 10.0f;
    Day().game_day = 0;
    Day().posted.clear();
    Day().texts.clear();
    Day().params = BuildingCatalog();
    game::GetContext().object_manager = manager;
    // Starts from the services already installed, so just the four set below are replaced.
    object::ObjectServices s = object::Services();
    s.day_time = [] { return Day().day_time; };
    s.game_day = [] { return Day().game_day; };
    s.world_params = []() -> const tables::WorldParams* { return Day().params.get(); };
    s.lookup_text = [](const char* key) -> const char16_t* {
      auto it = Day().texts.find(key);
      return it == Day().texts.end() ? nullptr : it->second.c_str();
    };
    object::SetObjectServices(s);
    // The handler argument is ignored, so posts through different handlers land in the same list.
    messages::message_facade::g_postProbe = [](messages::Handler*, const messages::Message& m) {
      Day().posted.push_back({m, -1.0f});
      return true;
    };
    messages::message_facade::g_postDelayedProbe = [](messages::Handler*, const messages::Message& m, float d) {
      Day().posted.push_back({m, d});
      return true;
    };
    // Has to be read before the registration on the next line, or the destructor would put back
    // the wrong factory.
    previous_factory_ = object::GetObjectFactory(object::kBuilding);
    object::RegisterBuildingFactory();
  }
  ~BuildingWorld() {
    messages::message_facade::g_postProbe = nullptr;
    messages::message_facade::g_postDelayedProbe = nullptr;
    object::SetObjectFactory(object::kBuilding, previous_factory_);
    game::GetContext().object_manager = nullptr;
  }

  object::Building* Build(const char* key, float x = 100.0f, float y = 100.0f) {
    auto* b = static_cast<object::Building*>(Create(key, object::kBuilding));
    const float xyz[3] = {x, y, 0.0f};
    b->SetPosition(xyz);
    return b;
  }
  // A working building as its start-up leaves it: with its queue.
  object::Building* Working(object::Building* b) {
    // The serve point and queue direction are read now, so position the building first.
    b->queue = object::BuildingQueueConstruct(nullptr, static_cast<std::uint32_t>(b->def->max_queue), b->serve_point[0],
                                              b->serve_point[1], b->queue_direction[0], b->queue_direction[1],
                                              static_cast<std::int32_t>(b->id));
    return b;
  }
  std::vector<Posted> Of(int type) const {
    std::vector<Posted> out;
    for (const Posted& p : Day().posted)
      if (p.message.type == type) out.push_back(p);
    return out;
  }

 private:
  object::ObjectFactory previous_factory_ = nullptr;
};

}  // namespace vux::object_test
