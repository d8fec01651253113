// The building's life: entering construction, work and demolition, the
// per-tick update (wear, inspections, cleaning calls, sounds, the wait for an
// empty building before demolition) and the named values scripts set.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "building_internal.h"
#include "building_work.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "objects/manager.h"
#include "objects/scenery.h"
#include "objects/table.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/map.h"
#include "world/placement.h"
#include "world/world.h"

namespace vux::object {
namespace {

using namespace building_detail;

test::CallCounter g_enter("objects.building-on-enter-state");
test::CallCounter g_enter_working("objects.building-enter-state-working");
test::CallCounter g_enter_hut("objects.building-enter-state-beach-hut");
test::CallCounter g_enter_pool("objects.building-enter-state-pool");
test::CallCounter g_enter_startup("objects.building-enter-state-startup");
test::CallCounter g_enter_no_builders("objects.building-enter-state-no-builders");
test::CallCounter g_enter_demolish("objects.building-enter-state-demolish");
test::CallCounter g_enter_demolished("objects.building-enter-state-demolished");
test::CallCounter g_enter_area("objects.building-enter-state-area-opened");
test::CallCounter g_update("objects.building-update");
test::CallCounter g_update_working("objects.building-update-working");
test::CallCounter g_wear_active("objects.building-update-wear-active");
test::CallCounter g_inspection("objects.building-update-inspection");
test::CallCounter g_rolled("objects.building-update-rolled");
test::CallCounter g_wear_step("objects.building-update-wear-step");
test::CallCounter g_break("objects.building-update-break");
test::CallCounter g_cleaning("objects.building-update-cleaning");
test::CallCounter g_flies("objects.building-update-flies");
test::CallCounter g_hire_idle("objects.building-update-hire-idle");
test::CallCounter g_update_startup("objects.building-update-startup");
test::CallCounter g_demolish_wait("objects.building-update-demolish-wait");
test::CallCounter g_demolish_start("objects.building-update-demolish-start");
test::CallCounter g_set_variable("objects.building-set-variable");

// The division is done in float and then widened, so the factor keeps float rounding. A draw of
// 32767 scales to about 1.0.
constexpr double kRandScale = static_cast<double>(1.0f / 32767.0f);

// Null without a current world, and also when the world has no construction manager.
construction::Manager* Construction() {
  world::World* w = CurrentWorld();
  return w != nullptr ? w->construction : nullptr;
}

// A tile counts when bit 0x2 is set and bits 0x10 and 0x8000 are clear, both on the tile itself
// and on its eight neighbours. Flags of 0x0006 pass, because masking leaves 2; flags of 0x0012
// fail, because masking leaves 0x12. The order of directions affects just how early a bad tile is
// rejected, not the answer.
bool BeachTile(const map::Grid& g, std::uint32_t x, std::uint32_t y) {
  static constexpr int kOrder[8] = {0, 2, 4, 6, 1, 3, 5, 7};
  if ((g.CellAt(x, y).flags & 0x8012u) != 2u) return false;
  for (int d : kOrder) {
    const map::Tile n = g.GetNeighbour(x, y, d);
    if ((g.CellAt(n.column, n.row).flags & 0x8012u) != 2u) return false;
  }
  return true;
}

// Makes ten passes, each drawing random tiles near the building until one passes BeachTile, so at
// most ten loungers are requested. A pass that finds no tile gives up after 101 draws, which
// bounds the work where there is little or no beach.
void PlaceLoungers(Building& b) {
  g_enter_hut.Count();
  const map::Grid* g = game::GetContext().map_grid;
  if (g == nullptr || g->width == 0 || g->height == 0 || g->cells.empty()) return;
  int tile[2];
  b.GetTilePosition(tile);
  for (int pass = 0; pass < 10; ++pass) {
    for (int attempt = 0; attempt <= 100; ++attempt) {
      // Scales the draw to a 20-tile span, which the lines below shift by -10 to centre it on the
      // building. A draw of 0 gives an offset of -10, and a draw of 16384 gives 10, so an offset
      // of 0.
      const int dx = static_cast<int>(game::Rand() * kRandScale * 20.0);
      const int dy = static_cast<int>(game::Rand() * kRandScale * 20.0);
      const auto x = static_cast<std::uint32_t>(tile[0] + dx - 10);
      const auto y = static_cast<std::uint32_t>(tile[1] + dy - 10);
      if (!BeachTile(*g, x, y)) continue;
      // Hits on attempts 0 to 99 post a command; a hit on the last draw just ends the pass.
      if (attempt < 100) {
        world::PlacementPayload payload;
        // The key holds two names in a row, the second starting at byte 32. strncpy fills the rest
        // of its 31 bytes with zeros, so both short names end properly.
        std::strncpy(payload.key, "Lounger", 31);
        std::strncpy(payload.key + 32, "Lounger", 31);
        payload.w0 = x;
        payload.w1 = y;
        payload.w3 = world::IntWord(static_cast<std::int32_t>(b.id));
        messages::Message m;
        m.sender = m.receiver = -2;
        m.data = kScenery;
        world::PostPlaceCommand(m, &payload);
      }
      break;
    }
  }
}

// Runs the extras for behaviors 3 and 4, then starts the building's sound. The flag is set even
// when no sound link is installed, so Update does not keep retrying; if open_status is 1, Update
// stops the sound again on its next pass.
void EnterWorking(Building& b) {
  g_enter_working.Count();
  if (b.def->behavior == 3) PlaceLoungers(b);
  if (b.def->behavior == 4) {
    g_enter_pool.Count();
    if (const map::Grid* g = game::GetContext().map_grid) {
      int tile[2];
      b.GetTilePosition(tile);
      // Masking the rotation keeps it in 0 to 3, so 5 is treated as 1 and -1 as 3.
      const auto xy = g->GetFootprintOffsetPoint(static_cast<std::uint32_t>(tile[0]), static_cast<std::uint32_t>(tile[1]),
                                                 b.def->width, b.def->height, -208.0f, -496.0f,
                                                 static_cast<unsigned>(b.rotation & 3));
      b.ball_position[0] = xy.first, b.ball_position[1] = xy.second, b.ball_position[2] = 0.0f;
    }
  }
  if (GetBuildingLinks().start_building_sound) GetBuildingLinks().start_building_sound(static_cast<std::int32_t>(b.id));
  b.sound_playing = true;
}

// Prepares the animation data, then hands the building to the construction manager. Without the
// animation link the three offsets keep their earlier values.
void EnterConstruction(Building& b) {
  g_enter_startup.Count();
  const BuildingLinks& l = GetBuildingLinks();
  const auto self = static_cast<std::int32_t>(b.id);
  if (l.animation_index) {
    b.shadow_offset = l.animation_index(self, "shadow");
    b.pick_offset = l.animation_index(self, "pick");
    b.light_map_offset = l.animation_index(self, "lightmap");
  }
  if (l.turn_animations) l.turn_animations(self, b.rotation);
  // While the world is starting up the open state is refreshed instead and no warning about
  // missing builders is raised.
  if (WorldStartingUp()) {
    BuildingUpdateOpenState(&b);
  } else if (construction::runtime::CountUsableBuilders(Construction()) == 0) {
    g_enter_no_builders.Count();
    AddFeedback(b, "FEEDBACK_NO_BUILDERS");
  }
  b.anim_time = Services().game_time ? Services().game_time() : 0.0f;
  if (Construction() != nullptr) construction::runtime::StartBuild(Construction(), self);
}

// The construction manager is told first, whatever happens to the area. The rest reopens the beach
// and sea of the building's influence area, unless more than one behavior 5 building shares that
// area.
void EnterDemolished(Building& b) {
  g_enter_demolished.Count();
  if (Construction() != nullptr) construction::runtime::FinishDemolish(Construction(), static_cast<std::int32_t>(b.id));
  map::Grid* g = game::GetContext().map_grid;
  const Manager* m = game::GetContext().object_manager;
  if (b.influence_area == -1 || g == nullptr || m == nullptr) return;
  int posts = 0;
  // The list can still contain the building being demolished, so a count of one does not block the
  // opening. A count of two means that another such building remains, and the area is left as it
  // is.
  for (const Base* o : m->active_buildings) {
    const auto* other = dynamic_cast<const Building*>(o);
    if (other != nullptr && other->def->behavior == 5 && other->influence_area == b.influence_area) ++posts;
  }
  const auto area = static_cast<std::size_t>(b.influence_area);
  // Area -1 has already been turned away, and this rejects other negative values. The index must
  // fit both lists, because both the beach and the sea are opened below.
  if (posts > 1 || b.influence_area < 0 || area >= g->beach_areas.size() || area >= g->sea_areas.size()) return;
  g_enter_area.Count();
  g->SetAreaOpen(0, b.influence_area);
  g->SetAreaOpen(1, b.influence_area);
}

// Whole game hours since day 0: day 3 at 14.7 gives 3 * 24 + 14 = 86.
std::int32_t NowHours() { return GameDay() * 24 + static_cast<std::int32_t>(std::floor(DayTime())); }

// Queues an inspection once the interval has passed both since the last call and since the last
// repair. An interval of 0 turns inspections off, and called_for_inspection prevents a second call
// while it is set.
void Inspect(Building& b, std::int32_t now) {
  if (b.repair_interval == 0 || b.called_for_inspection) return;
  // The unsigned difference means that a last call later than now wraps to a huge value and passes
  // this test instead of blocking it.
  if (static_cast<std::uint32_t>(now - b.last_repair_call) < static_cast<std::uint32_t>(b.repair_interval)) return;
  // Built in 64 bits so that a large day number cannot overflow. A repair on day 2 at 6.5 gives
  // hour 54; at hour 86 that is 32 hours ago, enough for an interval of 24.
  const std::int64_t repaired = static_cast<std::int64_t>(b.last_repair_day) * 24 +
                                static_cast<std::int64_t>(b.last_repair_day_time);
  if (now - repaired < b.repair_interval) return;
  g_inspection.Count();
  // The interval in force is replaced by the user's setting here, so the next wait uses the user's
  // value.
  b.repair_interval = b.user_repair_interval;
  QueueRepairJob(b, 0);
  b.last_repair_call = now;
  b.called_for_inspection = true;
}

// Gives wear one chance per failure_average_time hours. The timer restarts before the roll, so a
// lucky roll also buys a full wait.
void RollWear(Building& b, std::int32_t now) {
  if (static_cast<double>(static_cast<std::uint32_t>(now - b.last_fail_time)) < b.def->failure_average_time) return;
  b.last_fail_time = now;
  g_rolled.Count();
  // The chance grows with age and is capped at 90 percent. A base of 10 with 2 per year of age
  // gives 20 at age 5, and then remainders 0 to 19 cause wear.
  const std::uint32_t chance = std::min<std::uint32_t>(
      static_cast<std::uint32_t>(b.def->failure_percent + b.def->failure_age * b.age), 90u);
  if (game::Rand() % 100 >= static_cast<int>(chance)) return;
  // States 0 and 1 move one step worse, and state 2 goes through Break instead of a plain
  // increment. A building already in state 3 is left alone.
  if (b.repair_state == 0 || b.repair_state == 1) {
    g_wear_step.Count();
    ++b.repair_state;
  } else if (b.repair_state == 2) {
    g_break.Count();
    Break(b);
  }
}

// Asks for cleaning once 26 visits have built up, provided there is no earlier call, no build job
// and no cleaner's claim. The flag is set even when the world has no cleaning manager, so the
// message is not posted again on the next tick.
void CallCleaner(Building& b) {
  if (b.called_cleaning || b.visits_since_cleaned < 26 || BuildJobState(b) != 0 || b.IsCleanerClaimed()) return;
  g_cleaning.Count();
  const auto self = static_cast<std::int32_t>(b.id);
  Post(self, self, 84, 0, 0);
  world::World* w = CurrentWorld();
  if (w != nullptr && w->cleaning != nullptr) cleaning::cleaning_facade::AddJob(w->cleaning, self);
  b.called_cleaning = 1;
}

// Runs on each working tick, so the sound links are asked again and again for loops that may
// already be playing.
void PlayLoops(Building& b) {
  const BuildingLinks& l = GetBuildingLinks();
  const auto self = static_cast<std::int32_t>(b.id);
  const int behavior = b.def->behavior;
  if (behavior == 18) {
    // The flies start at 21 visits, before CallCleaner acts at 26, so from 21 to 25 visits they
    // are heard without a cleaner having been called for.
    if (b.visits_since_cleaned >= 21) {
      g_flies.Count();
      if (l.start_loop) l.start_loop(kFliesSound, self, 0.6f, true);
    } else if (l.stop_loop) {
      l.stop_loop(self);
    }
  } else if (b.sound_playing && l.start_building_sound) {
    l.start_building_sound(self);
  }
  if (behavior != 19 && behavior != 20) return;
  // One vehicle not in use is enough for the idle sound. With no vehicles the loop never runs and
  // the sound is stopped. The clamp keeps a bad count inside the array.
  bool idle = false;
  for (int i = 0; i < std::clamp(b.vehicle_count, 0, kMaxVehicles); ++i) idle = idle || !b.vehicle_in_use[i];
  if (b.open_status != 1 && idle) {
    g_hire_idle.Count();
    if (l.start_loop) l.start_loop(kJetskiIdleSound, self, 0.6f, true);
  } else if (l.stop_loop) {
    l.stop_loop(self);
  }
}

// The tick for states 0 and 4. PlayLoops comes after the open state has been refreshed, because it
// reads open_status.
void UpdateWorking(Building& b) {
  g_update_working.Count();
  if (b.select_level == 1 && GetBuildingLinks().close_dialogs_of)
    GetBuildingLinks().close_dialogs_of(static_cast<std::int32_t>(b.id));
  b.profit_today = b.income_today - b.cost_today;
  const world::World* w = CurrentWorld();
  // This gate covers inspections as well as wear: a building type with a failure_percent of 0
  // never gets an inspection from here.
  if (w != nullptr && w->breakdowns_allowed && b.def->failure_percent != 0) {
    g_wear_active.Count();
    // Read once so that both steps work from the same hour.
    const std::int32_t now = NowHours();
    Inspect(b, now);
    RollWear(b, now);
  }
  if (b.events != nullptr) b.events->Update();
  BuildingUpdateOpenState(&b);
  if (b.def->behavior == 18) CallCleaner(b);
  PlayLoops(b);
}

// An object that is missing or is not furniture counts as free; otherwise a stale table id would
// hold up demolition for good.
bool ChairsFree(const Base* o) {
  const auto* t = dynamic_cast<const Furniture*>(o);
  if (t == nullptr) return true;
  for (const Chair& c : t->chairs)
    if (c.occupier != -1) return false;
  return true;
}

// True when no vehicle, chair or lounger is in use and no guests are counted. UpdateDemolition
// waits for this before it starts to remove things.
bool Empty(const Building& b) {
  for (int i = 0; i < std::clamp(b.vehicle_count, 0, kMaxVehicles); ++i)
    if (b.vehicle_in_use[i]) return false;
  for (int i = 0; i < std::clamp(b.table_count, 0, kMaxTables); ++i)
    if (!ChairsFree(ObjectById(b.tables[i]))) return false;
  for (int i = 0; i < std::clamp(b.lounger_count, 0, kMaxLoungers); ++i) {
    const Base* l = ObjectById(b.loungers[i]);
    if (l != nullptr && l->state != 0) return false;
  }
  return b.current_capacity <= 0 && b.guests == 0;
}

// Sets a flag and does not delete anything here; ids that no longer resolve are ignored.
void MarkForDeath(std::int32_t id) {
  if (Base* o = ObjectById(id)) o->waiting_for_death = 1;
}

// Marks the vehicles, tables, loungers and service staff, then reports the job as started. That
// last step makes UpdateDemolition return early from then on.
void StartDemolition(Building& b) {
  g_demolish_start.Count();
  // Counts down to zero, so the list is empty afterwards. The inner test skips positions beyond
  // the array when the count is too large.
  for (; b.vehicle_count > 0; --b.vehicle_count)
    if (b.vehicle_count <= kMaxVehicles) MarkForDeath(b.vehicles[b.vehicle_count - 1]);
  for (; b.table_count > 0; --b.table_count)
    if (b.table_count <= kMaxTables) MarkForDeath(b.tables[b.table_count - 1]);
  const auto self = static_cast<std::int32_t>(b.id);
  for (int i = 0; i < std::clamp(b.lounger_count, 0, kMaxLoungers); ++i) {
    Post(self, b.loungers[i], 3, 0, 3);
    MarkForDeath(b.loungers[i]);
  }
  b.lounger_count = 0;
  // Staff entries of other types are left untouched.
  for (int i = 0; i < StaffCount(b); ++i)
    if (Base* o = ObjectById(b.staff[i]); o != nullptr && o->type == kServiceStaff) o->waiting_for_death = 1;
  for (int i = 0; i < std::clamp(b.non_serve_staff_count, 0, kMaxStaff); ++i)
    if (Base* o = ObjectById(b.non_serve_staff[i]); o != nullptr && o->type == kServiceStaff) o->waiting_for_death = 1;
  construction::runtime::SetStarted(Construction(), self, true);
}

// Repeats on each tick of state 2 until demolition has started. Meanwhile it cancels a running
// event and sets open_status back to 1, so the building stays closed while it empties.
void UpdateDemolition(Building& b) {
  const auto self = static_cast<std::int32_t>(b.id);
  if (Construction() != nullptr && construction::runtime::IsStarted(Construction(), self)) return;
  if (b.events != nullptr && b.events->active) b.events->CancelCurrent();
  b.open_status = 1;
  if (Construction() != nullptr) construction::runtime::TickHoarding(Construction(), self);
  if (!Empty(b)) {
    g_demolish_wait.Count();
    return;
  }
  StartDemolition(b);
}

// Copies the bytes, so the pointer need not be aligned for T, but it must cover sizeof(T) bytes.
// Null gives zero.
template <typename T>
T ValueOf(const void* value) {
  T out{};
  if (value != nullptr) std::memcpy(&out, value, sizeof out);
  return out;
}

// "COMMOD_PRICE_" and a decimal slot number; -1 when it is not 0 to 4.
int PriceSlotOf(const char* digits) {
  // Checks the first two characters: "3" is accepted, and "x" and "3x" are refused.
  if (digits[0] < '0' || digits[0] > '9' || (digits[1] != 0 && (digits[1] < '0' || digits[1] > '9'))) return -1;
  int slot = 0;
  for (const char* c = digits; *c >= '0' && *c <= '9'; ++c) {
    slot = slot * 10 + (*c - '0');
    // Leaving early keeps a long run of digits from overflowing the int.
    if (slot > kCommoditySlots) return -1;
  }
  return slot < kCommoditySlots ? slot : -1;
}

}  // namespace

// State 4 has no entry work although Update treats it like state 0; unknown states are accepted
// too.
bool Building::OnEnterState(unsigned s) {
  g_enter.Count();
  switch (s) {
    case 0: EnterWorking(*this); break;
    case 1: EnterConstruction(*this); break;
    case 2:
      g_enter_demolish.Count();
      built_by_user = false;
      if (Construction() != nullptr) construction::runtime::StartDemolish(Construction(), static_cast<std::int32_t>(id));
      break;
    case 3: EnterDemolished(*this); break;
    default: break;
  }
  return true;
}

bool Building::Update() {
  g_update.Count();
  if (!Prop::Update()) game::FatalError("Update of building \"%s\" failed", name);
  switch (state) {
    case 0: case 4: UpdateWorking(*this); break;
    case 1:
      g_update_startup.Count();
      if (Construction() != nullptr) construction::runtime::TickHoarding(Construction(), static_cast<std::int32_t>(id));
      break;
    case 2: UpdateDemolition(*this); break;
    default: break;
  }
  const BuildingLinks& l = GetBuildingLinks();
  const auto self = static_cast<std::int32_t>(id);
  // Brings the sound in line with open_status after the state's own update, so a change made
  // during this tick is heard at once. Values other than 0 and 1 leave the sound as it is.
  if (sound_playing && open_status == 1) {
    if (l.stop_building_sound) l.stop_building_sound(self);
    sound_playing = false;
  } else if (!sound_playing && open_status == 0) {
    if (l.start_building_sound) l.start_building_sound(self);
    sound_playing = true;
  }
  return true;
}

// Closes the building, clears its queue and hides its staff before it sends itself the message.
// UpdateDemolition then waits for the remaining guests to go.
void Building::BeginDemolish() {
  open_status = 1;
  BuildingQueueClearForClosing(queue);
  BuildingHideStaffAndEvents(this);
  const auto self = static_cast<std::int32_t>(id);
  Send({self, self, 3, 0, 2});
}

// An unknown or null key is a fatal error, but a known key that does not apply, such as a beer
// price without a beer slot, is quietly ignored. The repair interval key ignores case; the others
// must match exactly.
void Building::SetVariable(const char* key, const void* value) {
  g_set_variable.Count();
  const char* k = key != nullptr ? key : "";
  const int beer_slot = building_api::BeerSlot(*this);
  if (ascii::EqualsNoCase(k, "BUILDING_REPAIRINTERVAL")) {
    const auto v = ValueOf<std::int32_t>(value);
    // A 0 is raised to 1, since Inspect reads 0 as switched off. Both fields are set so that the
    // new interval applies now and not after the next inspection.
    user_repair_interval = repair_interval = static_cast<std::uint32_t>(v) <= 1u ? 1 : v;
  } else if (std::strncmp(k, "COMMOD_PRICE_", 13) == 0) {
    const int slot = PriceSlotOf(k + 13);
    if (slot >= 0) commodity_price[slot] = ValueOf<float>(value);
  } else if (std::strcmp(k, "BEER_STRENGTH") == 0) {
    if (beer_slot >= 0) building_api::SetBeerStrength(this, ValueOf<float>(value));
  } else if (std::strcmp(k, "BUILDING_BEERPRICE") == 0) {
    if (beer_slot >= 0) commodity_price[beer_slot] = ValueOf<float>(value);
  } else if (std::strcmp(k, "BI_BUILDING_OPEN") == 0) {
    // The value has the opposite sense to the key: nonzero closes the building and 0 opens it,
    // matching what the text side reports for this key.
    if (ValueOf<std::int32_t>(value) != 0) BuildingClose(this); else BuildingOpen(this);
  } else if (std::strncmp(k, "EVENT", 5) == 0 && k[5] >= '0' && k[5] <= '2' && std::strncmp(k + 6, "_PRICE", 6) == 0) {
    const int slot = k[5] - '0';
    // The price of an active event slot cannot be changed.
    if (events != nullptr && !events->IsSlotActive(slot)) events->slots[slot].price = ValueOf<float>(value);
  } else if (std::strcmp(k, "STAFF_BEACH_OPEN") == 0) {
    SetBeachOpenMode(ValueOf<std::int32_t>(value) == 0 ? 1 : 0);
  } else {
    game::FatalError("A script set unrecognized building variable \"%s\"", k);
  }
}

}  // namespace vux::object
