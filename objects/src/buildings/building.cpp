/*
 * Builds a building from its definition in the gameplay data, frees what it owns, switches the
 * beach and sea areas it governs, and answers the small queries in building_api. The constructor
 * copies intensities, prices and costs per commodity slot into the building, so later changes of
 * beer or strength touch that copy and not the shared definition. HasState, GetOverlayOffset and
 * IsSelectable forward to building_api functions, which count their calls. The map grid and object
 * manager are fetched from the game context at each use, and either may be absent.
 */
#include "objects/building.h"

#include <cmath>
#include <cstring>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "building_internal.h"
#include "building_sprite.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "objects/manager.h"
#include "world/map.h"

namespace vux::object {
namespace {

using namespace building_detail;

test::CallCounter g_construct("objects.building-construct");
test::CallCounter g_destroy("objects.building-destroy");
test::CallCounter g_top("objects.building-set-top-world-position");
test::CallCounter g_entrance("objects.building-set-entrance-point");
test::CallCounter g_serve("objects.building-set-serve-point");
test::CallCounter g_queue_dir("objects.building-set-queue-direction-from-rotation");
test::CallCounter g_get_serve("objects.building-get-serve-position");
test::CallCounter g_tail("objects.building-get-queue-tail-position");
test::CallCounter g_has_state("objects.building-has-state");
test::CallCounter g_is_open("objects.building-is-open");
test::CallCounter g_selectable("objects.building-is-selectable");
test::CallCounter g_build_job("objects.building-has-build-job");
test::CallCounter g_demolish_job("objects.building-has-demolish-job");
test::CallCounter g_male("objects.building-get-average-male-intensity");
test::CallCounter g_female("objects.building-get-average-female-intensity");
test::CallCounter g_overlay("objects.building-get-overlay-y-offset");
test::CallCounter g_thought_id("objects.building-get-thought-object-id");
test::CallCounter g_walk("objects.building-get-walk-point");
// Besides GetProviderScore, CountProviderScores raises this counter too, by a whole batch at once.
test::CallCounter g_score("objects.building-get-provider-score");
test::CallCounter g_beer_type("objects.building-set-beer-type");
test::CallCounter g_beer_strength("objects.building-set-beer-strength");

// Ignores case and takes the first match. The result points into the gameplay data's own table, so
// it must not outlive that table. Null means either no such key or no gameplay data.
const tables::BuildingDef* LookUpDef(const char* key) {
  const tables::WorldParams* p = Params();
  if (p != nullptr) {
    for (const tables::BuildingDef& d : p->buildings)
      if (ascii::EqualsNoCase(d.key, key)) return &d;
  }
  return nullptr;
}

// Does not come back for an unknown key, which is why the constructor can use def without testing
// it.
const tables::BuildingDef* FindDef(const char* key) {
  if (const tables::BuildingDef* def = LookUpDef(key)) return def;
  game::FatalError("Unrecognized building type \"%s\" in the gameplay data", key);
}

// Decided by the commodity's family, whereas BeerSlot goes by the commodity's name. A building
// that sells alcohol but no beer is therefore given a beer, while PriceBeerSlot finds no slot and
// leaves its prices alone.
bool SellsAlcohol(const Building& b) {
  for (int s = 0; s < CommoditySlotCount(b); ++s) {
    const tables::CommodityDef* c = CommodityOfSlot(b, s);
    const tables::CommodityFamilyDef* f = c ? FamilyOf(*c) : nullptr;
    if (f != nullptr && ascii::EqualsNoCase(f->key, "ALCOHOL")) return true;
  }
  return false;
}

// Takes the definition's default if available, else the first available beer in table order, else
// -1. With default 2 unavailable and beers 1 and 3 available, the answer is 1.
std::int32_t ChooseBeer(const Building& b) {
  const tables::WorldParams* p = Params();
  const tables::BeerDef* preferred = BeerAt(b.def->default_beer);
  if (preferred != nullptr && preferred->available) return b.def->default_beer;
  for (std::size_t i = 0; p != nullptr && i < p->beers.size(); ++i)
    if (p->beers[i].available) return static_cast<std::int32_t>(i);
  return -1;
}

// The cost grows with strength: base cost 1.0, strength cost 0.5 and strength 2 give 2.0. The
// selling price is replaced only when set_price is true, so a mere change of strength keeps the
// price in force.
void PriceBeerSlot(Building& b, bool set_price) {
  const int slot = building_api::BeerSlot(b);
  const tables::BeerDef* beer = BeerAt(b.beer);
  if (slot < 0 || beer == nullptr) return;
  b.commodity_cost[slot] = static_cast<float>(static_cast<double>(beer->base_cost) +
                                              static_cast<double>(beer->strength_cost) * b.beer_strength);
  if (set_price) b.commodity_price[slot] = beer->price;
}

// Column 0 is male and 1 female. Slots holding 10, 20 and 60 average 30; a building without slots
// answers 0 instead of dividing by zero.
double AverageIntensity(const Building* b, int sex) {
  const int n = CommoditySlotCount(*b);
  if (n == 0) return 0.0;
  double sum = 0.0;
  for (int s = 0; s < n; ++s) sum += b->commodity_intensity[s][sex];
  return sum / n;
}

map::Grid* Grid() { return game::GetContext().map_grid; }

// One area index serves both beach and sea, so it must fit both lists.
bool AreaIndexOk(const map::Grid& g, std::int32_t area) {
  return area >= 0 && static_cast<std::size_t>(area) < g.beach_areas.size() &&
         static_cast<std::size_t>(area) < g.sea_areas.size();
}

}  // namespace

// Hours since the start of day 0: day 3 at 14.5 gives 3 * 24 + 14 = 86. Without a day service the
// day counts as 0.
std::int32_t GameHourCount() {
  const std::int32_t day = Services().game_day ? Services().game_day() : 0;
  return day * 24 + static_cast<std::int32_t>(std::floor(DayTime()));
}

Building::Building(const char* key) : Prop(key) {
  g_construct.Count();
  def = FindDef(key);
  // One to eight. This draw and the two for the lights below come from the game's shared
  // generator, so adding, removing or reordering them changes every later draw.
  repair_interval = 1 + game::Rand() % 8;
  // Both start at the present hour, not 0, so a building placed late in a game does not look as if
  // its last repair call were days ago.
  last_repair_call = last_fail_time = GameHourCount();
  queue_direction[0] = -12.0f;
  queue_direction[1] = 12.0f;
  if (def->behavior == 21) lilos = boards = snorkels = 20;
  for (int s = 0; s < CommoditySlotCount(*this); ++s) {
    const auto i = static_cast<std::size_t>(s);
    // The definition's low and high values land in columns 0 and 1, which the intensity queries
    // read as male and female.
    commodity_intensity[s][0] = def->slot_intensities[i].low;
    commodity_intensity[s][1] = def->slot_intensities[i].high;
    commodity_price[s] = def->slot_prices[i];
    commodity_cost[s] = def->slot_costs[i];
    commodity_price_factor[s] = 1.0f;
  }
  // Must follow the slot loop, because pricing the beer overwrites the cost and price just copied
  // for that slot.
  if (SellsAlcohol(*this)) {
    beer = ChooseBeer(*this);
    PriceBeerSlot(*this, true);
  }
  // The facing game code reads; the view draws the building by itself.
  sprite = std::make_unique<BuildingSprite>(*this);
  // Clamped to the points that exist, since GetWalkPoint checks its index against this count
  // alone: a negative count becomes 0, and a count of 6 with 4 points becomes 4.
  walk_point_count = def->walk_point_count < 0 ? 0u : static_cast<std::uint32_t>(def->walk_point_count);
  if (walk_point_count > def->walk_points.size()) walk_point_count = static_cast<std::uint32_t>(def->walk_points.size());
  // Each building gets its own switching times, from 19.5 to 20.5 in the evening and 5.5 to 6.5 in
  // the morning, for draws between 0 and 32767.
  lights_on = 19.5f + static_cast<float>(game::Rand()) / 32767.0f;
  lights_off = 5.5f + static_cast<float>(game::Rand()) / 32767.0f;
}

Building::~Building() {
  g_destroy.Count();
  BuildingQueueDelete(queue);
  DestroyBuildingEvents(events);
}

bool Building::HasState(unsigned s) { return building_api::HasState(this, s); }

int Building::GetOverlayOffset() {
  int out = 0;
  building_api::GetOverlayYOffset(this, out);
  return out;
}

bool Building::IsSelectable() { return building_api::IsSelectable(this); }

// A pending build job is tested before a demolish job, and either one replaces the definition's
// own dialog and lowers select_level from 2 to 1.
void Building::OnSelect(unsigned open_dialog, unsigned centre_camera) {
  const ObjectServices& s = Services();
  if (open_dialog != 0) {
    const char* dialog = def->menu.c_str();
    select_level = 2;
    if (building_api::HasBuildJob(this)) {
      dialog = "ConstructBuilding";
      select_level = 1;
    } else if (building_api::HasDemolishJob(this)) {
      dialog = "DemolishBuilding";
      select_level = 1;
    }
    if (s.show_dialog) s.show_dialog(dialog, static_cast<std::int32_t>(id));
  }
  if (centre_camera != 0) {
    if (s.stop_following) s.stop_following();
    if (s.centre_camera) s.centre_camera(position);
  }
}

// Mode 0 opens beach and sea, 1 opens the beach but closes the sea, 2 closes both. The areas are
// switched before any message goes out, so a receiver that looks at the grid finds the new state.
void Building::SetBeachOpenMode(int mode) {
  map::Grid* g = Grid();
  if (g != nullptr && mode >= 0 && mode <= 2) {
    if (mode == 2) g->SetAreaClosed(0, influence_area); else g->SetAreaOpen(0, influence_area);
    if (mode == 0) g->SetAreaOpen(1, influence_area); else g->SetAreaClosed(1, influence_area);
  }
  Manager* m = game::GetContext().object_manager;
  if (m == nullptr) return;
  const auto self = static_cast<std::int32_t>(id);
  // Walks a copy, as a receiver may change the manager's list while handling its message, which
  // would invalidate the loop's iterators. The buildings below are copied for the same reason.
  const std::vector<Base*> guests = m->active_guests;
  for (const Base* guest : guests) {
    messages::Message msg{self, static_cast<std::int32_t>(guest->id), 75, mode == 0 ? 1 : 0, influence_area};
    Send(msg);
  }
  const std::vector<Base*> buildings = m->active_buildings;
  for (const Base* other : buildings) Send({self, static_cast<std::int32_t>(other->id), 47, 0, 0});
}

// The inverse of SetBeachOpenMode. A closed beach with an open sea fits no mode, so every mode
// then answers false.
bool Building::IsBeachOpenMode(int mode) const {
  const map::Grid* g = Grid();
  if (g == nullptr || !AreaIndexOk(*g, influence_area)) return false;
  const bool beach = g->IsAreaOpen(0, influence_area);
  const bool sea = g->IsAreaOpen(1, influence_area);
  switch (mode) {
    case 0: return beach && sea;
    case 1: return beach && !sea;
    case 2: return !beach && !sea;
    default: return false;
  }
}

namespace building_api {

// Called at the end of each ProviderScoreOf with the score it is about to return; null when nobody
// listens.
void (*g_providerScoreObserver)(const Building*, int, int, float) = nullptr;

void SetTopWorldPosition(Building* b, float x, float y, float z) {
  g_top.Count();
  b->top_world_pos[0] = x, b->top_world_pos[1] = y, b->top_world_pos[2] = z;
}
// Also raises the entrance flag, so the coordinates alone need not tell whether a point was set.
void SetEntrancePoint(Building* b, float x, float y, float z) {
  g_entrance.Count();
  b->entrance_point[0] = x, b->entrance_point[1] = y, b->entrance_point[2] = z;
  b->entrance = true;
}
void SetServePoint(Building* b, float x, float y, float z) {
  g_serve.Count();
  b->serve_point[0] = x, b->serve_point[1] = y, b->serve_point[2] = z;
}
// Each rotation turns the step by a quarter: (16, 16), (16, -16), (-16, -16), (-16, 16). Any other
// value keeps the present direction, at first the constructor's (-12, 12).
void SetQueueDirectionFromRotation(Building* b, int rotation) {
  g_queue_dir.Count();
  static constexpr float kSteps[4][2] = {{16, 16}, {16, -16}, {-16, -16}, {-16, 16}};
  if (rotation < 0 || rotation > 3) return;
  b->queue_direction[0] = kSteps[rotation][0];
  b->queue_direction[1] = kSteps[rotation][1];
}
void GetServePosition(const Building* b, float out[3]) {
  g_get_serve.Count();
  std::memcpy(out, b->serve_point, sizeof b->serve_point);
}
// Without a queue the tail is the serve point with its own height; with one, the height is forced
// to 0.
void GetQueueTailPosition(const Building* b, float out[3]) {
  g_tail.Count();
  if (b->queue == nullptr) {
    std::memcpy(out, b->serve_point, sizeof b->serve_point);
    return;
  }
  BuildingQueueGetTailPoint(b->queue, out);
  out[2] = 0.0f;
}
bool HasState(const Building*, unsigned state) {
  g_has_state.Count();
  return state < 5;
}
bool IsOpen(const Building* b) {
  g_is_open.Count();
  return b->open_status == 0;
}
bool IsSelectable(const Building* b) {
  g_selectable.Count();
  return !ascii::EqualsNoCase(b->def->menu, "none");
}
// The service's last argument picks the kind of job: false for building, true for demolition.
bool HasBuildJob(const Building* b) {
  g_build_job.Count();
  return Services().has_job != nullptr && Services().has_job(static_cast<std::int32_t>(b->id), false);
}
bool HasDemolishJob(const Building* b) {
  g_demolish_job.Count();
  return Services().has_job != nullptr && Services().has_job(static_cast<std::int32_t>(b->id), true);
}
void GetAverageMaleIntensity(const Building* b, double& out) {
  g_male.Count();
  out = AverageIntensity(b, 0);
}
void GetAverageFemaleIntensity(const Building* b, double& out) {
  g_female.Count();
  out = AverageIntensity(b, 1);
}
// Half the anchor height, cut towards zero: 45 gives 22. Without a sprite or a current animation
// it is 0.
void GetOverlayYOffset(const Building* b, int& out) {
  g_overlay.Count();
  ObjectSprite::Animation a;
  out = b->sprite != nullptr && b->sprite->CurrentAnimation(a) ? a.anchor_y / 2 : 0;
}
std::int32_t GetThoughtObjectId(const Building* b, int index) {
  g_thought_id.Count();
  if (index < 0 || static_cast<std::size_t>(index) >= b->thoughts.size()) return 0;
  return b->thoughts[static_cast<std::size_t>(index)].object;
}
// The definition gives the point for the unrotated footprint and the grid turns it. Only the low
// two bits of the rotation count, so 5 acts as 1. On false, out is left untouched.
bool GetWalkPoint(const Building* b, float out[2], int index) {
  g_walk.Count();
  const map::Grid* g = Grid();
  if (g == nullptr || index < 0 || static_cast<std::uint32_t>(index) >= b->walk_point_count) return false;
  const tables::FloatPoint& p = b->def->walk_points[static_cast<std::size_t>(index)];
  int tile[2];
  b->GetTilePosition(tile);
  const auto rotation = static_cast<unsigned>(b->rotation & 3);
  const auto xy = g->GetFootprintOffsetPoint(static_cast<std::uint32_t>(tile[0]), static_cast<std::uint32_t>(tile[1]),
                                             b->def->width, b->def->height, p.x, p.y, rotation);
  out[0] = xy.first;
  out[1] = xy.second;
  return true;
}
void GetProviderScore(const Building* b, int slot, int sex, float& out) {
  g_score.Count();
  const CommodityKind kind = b->events != nullptr ? KindOfSlot(*b, slot) : kPlainCommodity;
  out = ProviderScoreOf(*b, slot, sex, kind);
}
int BeerSlot(const Building& b) {
  for (int s = 0; s < CommoditySlotCount(b); ++s) {
    const tables::CommodityDef* c = CommodityOfSlot(b, s);
    if (c != nullptr && ascii::EqualsNoCase(c->name, "beer")) return s;
  }
  return -1;
}
// Choosing the current beer again changes nothing, so it does not reset the price; a different
// beer brings its own price.
void SetBeerType(Building* b, int beer) {
  g_beer_type.Count();
  if (beer == b->beer || BeerAt(beer) == nullptr) return;
  b->beer = beer;
  PriceBeerSlot(*b, true);
}
void SetBeerStrength(Building* b, float strength) {
  g_beer_strength.Count();
  b->beer_strength = strength;
  PriceBeerSlot(*b, false);
}

}  // namespace building_api

namespace building_detail {

// During a live event the event's intensity replaces the slot's and the slot number is not looked
// at. Otherwise a slot out of range scores 0.
float ProviderScoreOf(const Building& b, int slot, int sex, CommodityKind kind) {
  const bool female = sex != 0;
  float out = 0.0f;
  if (b.events != nullptr && kind == kLiveEvent) {
    const BuildingEventSlot& now = b.events->Current();
    out = female ? now.female_intensity : now.male_intensity;
  } else if (slot >= 0 && slot < kCommoditySlots) {
    out = b.commodity_intensity[slot][female ? 1 : 0];
  }
  if (building_api::g_providerScoreObserver) building_api::g_providerScoreObserver(&b, slot, sex, out);
  return out;
}

void CountProviderScores(std::uint64_t calls) { g_score.calls.fetch_add(calls, std::memory_order_relaxed); }

}  // namespace building_detail

// Lets a caller test a key first; the factory below constructs at once, and an unknown key there
// ends the game.
bool HasBuildingDef(const char* key) { return LookUpDef(key) != nullptr; }

void RegisterBuildingFactory() {
  SetObjectFactory(kBuilding, [](const char* name) -> std::unique_ptr<Base> { return std::make_unique<Building>(name); });
}

}  // namespace vux::object
