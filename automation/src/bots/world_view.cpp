// The bots' picture of the world and the live questions.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "automation/bot.h"
#include "automation/bot_run.h"
#include "automation/game_links.h"
#include "base/ascii.h"
#include "content/world_params.h"
#include "game/context.h"
#include "gui/placement.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "objects/providers.h"
#include "render/map_view.h"
#include "world/map.h"
#include "world/world.h"

namespace vux::test {
namespace {

// These limits cut what the view copies: of a longer catalog, slot list or objective list only the
// leading entries are taken.
constexpr std::size_t kMostScenery = 94;
constexpr std::size_t kMostBeers = 5;
constexpr std::size_t kMostEvents = 20;
constexpr std::size_t kMostSlots = 5;
constexpr std::uint64_t kMostObjectives = 4;
constexpr int kPathsCategory = static_cast<int>(tables::SceneryCategory::kPaths);
constexpr int kRatingCeiling = 95;
constexpr int kFullRating = 100;
// Cleaners, builders, mechanics, reps, lifeguards, security guards.
constexpr std::array<int, 6> kStaffTypes = {11, 10, 8, 9, 7, 12};
constexpr int kGuestType = 3;

void CopyScalars(const world::World& world, bot::WorldView& view) {
  view.day = world.game_day;
  view.hour = world.day_time;
  // Without a player the cash reads 0, so this field alone does not tell a missing player from one
  // with no money.
  view.cash = world.player != nullptr ? world.player->cash : 0.0f;
  view.income = world.income_today;
  view.max_power = world.max_power;
  view.current_power = world.current_power;
  view.power_demand = world.power_demand;
  view.scenic = world.scenic_value;
  view.safety = world.average_safety;
  view.guests = world.guests;
  view.beauty = world.average_beauty;
  view.drunk = world.drunk_count;
  view.paused = world.paused != 0;
  view.speed_level = world.speed_level;
  // Without a grid the three map fields keep whatever defaults WorldView gives them.
  if (world.map_grid != nullptr) {
    view.map_width = static_cast<std::int32_t>(world.map_grid->width);
    view.map_height = static_cast<std::int32_t>(world.map_grid->height);
    view.beach_areas = static_cast<std::int32_t>(world.map_grid->beach_areas.size());
  }
  // A count from a save: kept within the four statuses the world holds.
  view.objective_count = static_cast<std::int32_t>(std::min(world.texts.objective_count, kMostObjectives));
  // The limit of four above bounds i, so both arrays are touched at indexes 0 to 3 at the highest.
  for (std::int32_t i = 0; i < view.objective_count; ++i) view.objectives[static_cast<std::size_t>(i)] = world.objective_status[static_cast<std::size_t>(i)];
}

// Counts guests by gender and turns their mean happiness into a whole rating. An empty list
// returns early, which leaves the view's defaults in place and keeps the divisor below from being
// zero.
void CountGuests(const object::Manager& manager, bot::WorldView& view) {
  if (manager.active_guests.empty()) return;
  double sum = 0;
  for (const object::Base* base : manager.active_guests) {
    // The type tag is tested before the cast, so dynamic_cast runs only on entries that claim to
    // be guests. An entry failing either test is skipped.
    const auto* guest = base != nullptr && base->type == kGuestType ? dynamic_cast<const object::Guest*>(base) : nullptr;
    if (guest == nullptr) continue;
    sum += guest->happiness;
    // A guest without a definition still adds to the happiness sum but to neither gender count, so
    // the two counts can total less than the number of guests.
    if (guest->def != nullptr) ++(guest->def->gender == 1 ? view.female_guests : view.male_guests);
  }
  const double mean = sum / static_cast<double>(manager.active_guests.size()) * 100.0;
  // Casting a double that does not fit an int32 is undefined behaviour, hence this test first. The
  // bounds lie one past the limits because the cast truncates toward zero: 2147483647.5 still
  // becomes 2147483647. NaN, infinities and values out of range give 0.
  const bool fits = std::isfinite(mean) && mean > std::numeric_limits<std::int32_t>::min() - 1.0 &&
                    mean < std::numeric_limits<std::int32_t>::max() + 1.0;
  const std::int32_t rating = fits ? static_cast<std::int32_t>(mean) : 0;
  // Ratings from 0 to 95 pass unchanged and the rest become 100. A mean happiness of 0.5 gives 50,
  // while 0.98 lands above 95 and is reported as 100.
  view.rating = rating >= 0 && rating <= kRatingCeiling ? rating : kFullRating;
}

bot::WorldView::Object CaptureBuilding(const world::World& world, object::Building& building) {
  bot::WorldView::Object out;
  out.id = static_cast<std::int32_t>(building.id);
  // The definition's key is preferred, with the building's own name as the fallback. CaptureTypes
  // compares this key with the catalog keys to count buildings per type.
  out.key = building.def != nullptr ? building.def->key : std::string(building.name);
  std::uint32_t column = 0;
  std::uint32_t row = 0;
  // The map view's conversion wins when there is one and the grid's serves otherwise. With
  // neither, the tile stays 0, 0, which looks the same as a building on that corner tile.
  if (world.map_view != nullptr) {
    world.map_view->WorldToTile(building.position, &column, &row);
  } else if (world.map_grid != nullptr) {
    const map::Tile tile = world.map_grid->WorldPointToTile(building.position[0], building.position[1]);
    column = tile.column;
    row = tile.row;
  }
  out.x = static_cast<std::int32_t>(column);
  out.y = static_cast<std::int32_t>(row);
  out.building = object::building_api::HasBuildJob(&building);
  out.demolishing = object::building_api::HasDemolishJob(&building);
  out.user_built = building.built_by_user;
  out.repair_state = building.repair_state;
  out.influence_area = building.influence_area;
  out.guests = building.guests;
  out.closed = building.open_status != 0;
  // The clamp turns a negative slot count into 0 and stops at 5, which bounds the index into
  // commodity_price_factor. A building without a definition reports no slots.
  const std::size_t slots =
      building.def != nullptr ? static_cast<std::size_t>(std::clamp(building.def->commodity_slot_count, 0, static_cast<int>(kMostSlots))) : 0;
  for (std::size_t slot = 0; slot < slots; ++slot) {
    out.slot_factors.push_back(building.commodity_price_factor[slot]);
    out.reference_prices.push_back(static_cast<float>(object::SlotReferencePrice(building, static_cast<int>(slot))));
  }
  double intensity = 0;
  object::building_api::GetAverageMaleIntensity(&building, intensity);
  out.male_intensity = static_cast<float>(intensity);
  object::building_api::GetAverageFemaleIntensity(&building, intensity);
  out.female_intensity = static_cast<float>(intensity);
  return out;
}

// Describes each available building type and counts its instances. view.buildings must be filled
// before this runs, because the counts come from that list and would otherwise all be 0.
void CaptureTypes(const world::World& world, const tables::WorldParams& params, bot::WorldView& view) {
  // The count is clamped to the size of the id array, and a negative one lists nothing.
  const int listed = std::clamp(world.available_building_count, 0, world::kMaxAvailableBuildings);
  for (int i = 0; i < listed; ++i) {
    const std::int32_t id = world.available_buildings[static_cast<std::size_t>(i)];
    // Ids come from a save: one outside the catalog names no type.
    if (id < 0 || static_cast<std::size_t>(id) >= params.buildings.size()) continue;
    const tables::BuildingDef& def = params.buildings[static_cast<std::size_t>(id)];
    bot::BuildingType type;
    type.key = def.key;
    type.category = def.category;
    type.cost = def.build_cost;
    type.width = def.width;
    type.height = def.height;
    type.build_on = static_cast<std::uint32_t>(def.build_on);
    type.power = def.power;
    type.max_instances = def.max_instances;
    type.requires_key = def.prerequisite;
    type.allowed = world.BuildingAllowed(id);
    type.locked = world.BuildingLockedByTree(id);
    type.max_staff = def.staff_max;
    for (const bot::WorldView::Object& object : view.buildings) {
      if (object.key != type.key) continue;
      ++type.count;
      // count takes in every matching building, finished only those with neither job running. Of
      // three matches, one being built and one being demolished, count is 3 and finished is 1.
      if (!object.building && !object.demolishing) ++type.finished;
    }
    view.types.push_back(std::move(type));
  }
}

void CaptureCatalogKeys(const tables::WorldParams& params, bot::WorldView& view) {
  // The limit applies before paths are split off, so paths and other scenery share the same 94
  // entries.
  const std::size_t scenery = std::min({static_cast<std::size_t>(params.scenery_count), params.scenery.size(), kMostScenery});
  for (std::size_t i = 0; i < scenery; ++i) {
    const tables::SceneryDef& def = params.scenery[i];
    (def.category == kPathsCategory ? view.paths : view.scenery).push_back(def.key);
  }
  for (std::size_t i = 0; i < std::min(params.beers.size(), kMostBeers); ++i) view.beers.push_back(params.beers[i].key);
  for (std::size_t i = 0; i < std::min(params.events.size(), kMostEvents); ++i) view.events.push_back(params.events[i].key);
}

void CaptureStaff(object::Manager& manager, bot::WorldView& view) {
  // The order must match kStaffTypes: one index ties a type number to its counter here and to its
  // id list in view.staff. Reordering one alone would file staff under the wrong profession.
  std::array<std::int32_t*, 6> counters = {&view.cleaners, &view.builders, &view.mechanics,
                                           &view.reps,     &view.lifeguards, &view.security_guards};
  for (std::size_t i = 0; i < kStaffTypes.size(); ++i) {
    *counters[i] = static_cast<std::int32_t>(object::object_manager::CountByClass(&manager, kStaffTypes[i]));
  }
  for (const object::Base* base : manager.active_others) {
    if (base == nullptr) continue;
    const auto found = std::find(kStaffTypes.begin(), kStaffTypes.end(), base->type);
    // The position of the type in kStaffTypes picks the list. Type 8 sits at index 2, so a
    // mechanic's id goes into view.staff[2].
    if (found != kStaffTypes.end()) view.staff[static_cast<std::size_t>(found - kStaffTypes.begin())].push_back(static_cast<std::int32_t>(base->id));
  }
}

// The first definition whose key equals `key` without ASCII case.
template <typename Def>
const Def* FindNoCase(const std::vector<Def>& defs, std::string_view key) {
  // The result points into the vector itself, so it holds only while the vector is neither changed
  // nor destroyed.
  for (const Def& def : defs) {
    if (ascii::EqualsNoCase(def.key, key)) return &def;
  }
  return nullptr;
}

bool InsideGrid(const map::Grid& grid, int x, int y) {
  // The upper bounds are exclusive: a width of 64 accepts columns 0 to 63. The sign tests come
  // first because the cast would turn -1 into 4294967295.
  return x >= 0 && y >= 0 && static_cast<std::uint32_t>(x) < grid.width && static_cast<std::uint32_t>(y) < grid.height;
}

// Answers from the running game rather than from a captured view. It keeps no state and looks the
// world up on each call, so an answer can differ from what an older WorldView suggests.
class Live final : public bot::Queries {
 public:
  bool CanPlaceBuilding(std::string_view key, int x, int y, int dir) const override {
    world::World* world = game::GetWorld();
    if (world == nullptr || world->map_grid == nullptr || world->world_params == nullptr) return false;
    const tables::BuildingDef* def = FindNoCase(world->world_params->buildings, key);
    // Everything BuildingFits is handed has been checked here: a known definition with a
    // footprint, a direction from 0 to 3 and a tile inside the grid. Anything else is answered
    // with false.
    if (def == nullptr || def->footprint == nullptr || dir < 0 || dir > 3 || !InsideGrid(*world->map_grid, x, y)) return false;
    return gui::BuildingFits(*world, *def, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), dir);
  }
  bool CanPlaceScenery(std::string_view key, int x, int y, int dir) const override {
    world::World* world = game::GetWorld();
    if (world == nullptr || world->map_grid == nullptr || world->world_params == nullptr) return false;
    const tables::SceneryDef* def = FindNoCase(world->world_params->scenery, key);
    // Scenery takes eight directions where buildings take four. Keys of the paths category are
    // refused even though they sit in the same catalog.
    if (def == nullptr || def->category == kPathsCategory || dir < 0 || dir > 7 || !InsideGrid(*world->map_grid, x, y)) return false;
    return gui::SceneryFits(*world, *def, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), dir);
  }
  int BeachAreaOf(int x, int y) const override {
    // The grid comes from the game context here, not from the world as in the two placement
    // questions. A missing grid or a tile outside it also gives -1.
    const map::Grid* grid = game::GetContext().map_grid;
    // Without beach areas the grid's search has nothing to find.
    if (grid == nullptr || !InsideGrid(*grid, x, y) || grid->beach_areas.empty()) return -1;
    const map::WorldPoint point = grid->TileToWorldPoint(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 1);
    return static_cast<int>(grid->GetBeachAreaOfPoint(point.x, point.y, point.z));
  }
};

}  // namespace

bot::WorldView CaptureWorldView(std::uint32_t tick) {
  bot::WorldView view;
  view.tick = tick;
  world::World* world = game::GetWorld();
  // Before a world exists the view carries only the tick, with its other fields at their defaults.
  if (world == nullptr) return view;
  CopyScalars(*world, view);
  const int outcome = Links().scenario_outcome != nullptr ? Links().scenario_outcome() : 0;
  // Only codes 1 and 2 end the scenario. A link that is not set counts as 0 and so reads as still
  // running.
  view.outcome = outcome == 1 ? bot::Outcome::kWon : outcome == 2 ? bot::Outcome::kLost : bot::Outcome::kRunning;
  if (world->object_manager != nullptr) {
    object::Manager& manager = *world->object_manager;
    CountGuests(manager, view);
    view.buildings.reserve(manager.active_buildings.size());
    for (object::Base* base : manager.active_buildings) {
      auto* building = dynamic_cast<object::Building*>(base);
      // Entries that are not buildings are dropped, so an index into view.buildings need not match
      // one in active_buildings. Later lookups have to go by id.
      if (building != nullptr) view.buildings.push_back(CaptureBuilding(*world, *building));
    }
  }
  if (world->world_params != nullptr) {
    CaptureTypes(*world, *world->world_params, view);
    CaptureCatalogKeys(*world->world_params, view);
  }
  if (world->object_manager != nullptr) CaptureStaff(*world->object_manager, view);
  return view;
}

const bot::Queries& LiveQueries() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const Live live;
  return live;
}

}  // namespace vux::test
