// Opening and closing a building (player, hours, power, breakdown), its power
// figure, wear by lightning and the start-up when construction ends.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "building_internal.h"
#include "building_work.h"
#include "game/context.h"
#include "objects/manager.h"
#include "objects/staff.h"
#include "world/construction.h"
#include "world/feedback.h"
#include "world/map.h"
#include "world/repair.h"
#include "world/world.h"

namespace vux::object {
namespace {

using namespace building_detail;

test::CallCounter g_update_open("objects.building-update-open-state");
test::CallCounter g_open("objects.building-open");
test::CallCounter g_close("objects.building-close");
test::CallCounter g_power("objects.building-get-power-output");
test::CallCounter g_shed("objects.building-shed-power");
test::CallCounter g_broken("objects.building-set-broken");
test::CallCounter g_lightning("objects.building-apply-lightning-damage");
test::CallCounter g_startup("objects.building-on-exit-state");
test::CallCounter g_startup_state("objects.building-exit-state-startup");
test::CallCounter g_startup_area("objects.building-exit-state-swimming-area");
test::CallCounter g_startup_reselected("objects.building-exit-state-reselected");
test::CallCounter g_startup_finished("objects.building-exit-state-finished");
test::CallCounter g_startup_shed("objects.building-exit-state-shed");
test::CallCounter g_startup_stage("objects.building-exit-state-stage");
test::CallCounter g_startup_inspection("objects.building-exit-state-inspection");

BuildingLinks g_links;

}  // namespace

namespace building_detail {

void ShowSeaFlag(Building& b) {
  const map::Grid* g = game::GetContext().map_grid;
  if (g == nullptr || b.influence_area < 0 || static_cast<std::size_t>(b.influence_area) >= g->sea_areas.size())
    return;
  if (g_links.flag_animation)
    g_links.flag_animation(static_cast<std::int32_t>(b.id), g->IsAreaOpen(1, b.influence_area) ? 0 : 1, -1);
}

// "%s" takes the building's display name; anything else is copied as written.
std::u16string FillName(const char16_t* text, const std::u16string& name) {
  // The loop stops at 255 characters, but a name put in near the end can overshoot, hence the
  // second cut: 250 characters plus a 20-character name make 270 and come back as 255. Only the
  // first "%s" is filled; null text gives an empty string.
  std::u16string out;
  bool filled = false;
  for (const char16_t* c = text; c != nullptr && *c != 0 && out.size() < 255; ++c) {
    if (!filled && c[0] == u'%' && c[1] == u's') {
      out += name;
      filled = true;
      ++c;
      continue;
    }
    out += *c;
  }
  if (out.size() > 255) out.resize(255);
  return out;
}

}  // namespace building_detail

void SetBuildingLinks(const BuildingLinks& links) { g_links = links; }
const BuildingLinks& GetBuildingLinks() { return g_links; }

// Equal hours mean open all day. When open is later than close the span runs past midnight: with
// 20 to 4, t = 22 passes the first test, t = 3 the second, and t = 12 neither. The bound matters
// only when t equals close.
bool WithinOpeningHours(float t, float open, float close, CloseBound bound) {
  if (open == close) return true;
  if (open < close) return bound == CloseBound::kAtClose ? (t >= open && t <= close) : (t >= open && t < close);
  return t >= open || (bound == CloseBound::kBeforeClose ? t < close : t <= close);
}

double PowerFactor(std::int32_t repair_state) {
  static constexpr double kFactors[4] = {1.0, 0.75, 0.5, 0.25};
  return repair_state >= 0 && repair_state < 4 ? kFactors[repair_state] : 1.0;
}

namespace building_detail {

world::World* CurrentWorld() { return game::GetContext().world; }
std::int32_t GameDay() { return Services().game_day ? Services().game_day() : 0; }
bool WorldStartingUp() { return Services().world_startup != nullptr && Services().world_startup(); }

// Returns bit flags, 1 for a running build job and 2 for a demolition; 0 also stands for having no
// world or construction system.
std::int32_t BuildJobState(const Building& b) {
  const world::World* w = CurrentWorld();
  if (w == nullptr || w->construction == nullptr) return 0;
  const auto id = static_cast<std::int32_t>(b.id);
  return (construction::runtime::IsBuilding(w->construction, id) ? 1 : 0) |
         (construction::runtime::IsDemolishing(w->construction, id) ? 2 : 0);
}

std::int32_t BuilderNumberOf(const Base* o) {
  const auto* builder = o != nullptr && o->type == kBuilder ? dynamic_cast<const Builder*>(o) : nullptr;
  return builder != nullptr ? builder->number : -1;
}

// Ids of one type are gathered from both lists before the first Post for that type, so no list is
// being walked while messages go out. Types follow the order of kTypes, which puts guests last.
void SendClosingNotice(Building& b) {
  const Manager* m = game::GetContext().object_manager;
  if (m == nullptr) return;
  static constexpr int kTypes[] = {kServiceStaff, kLifeguard, kMechanic, kRep, kBuilder, kCleaner, kSecurityGuard,
                                   kGuest};
  const auto self = static_cast<std::int32_t>(b.id);
  for (int type : kTypes) {
    std::vector<std::int32_t> ids;
    for (const auto* list : {&m->active_guests, &m->active_others})
      for (const Base* o : *list)
        if (o != nullptr && o->type == type) ids.push_back(static_cast<std::int32_t>(o->id));
    for (std::int32_t id : ids) Post(self, id, 45, 0, 0);
  }
}

void CloseForPower(Building& b) {
  b.closed_for_power = true;
  b.open_status = 1;
  BuildingHideStaffAndEvents(&b);
  BuildingQueueClearForClosing(b.queue);
  SendClosingNotice(b);
}

void RecordFault(Building& b) {
  b.last_fault_day_time = DayTime();
  b.last_fault_day = GameDay();
  ++b.faults;
}

void QueueRepairJob(Building& b, std::int32_t type) {
  world::World* w = CurrentWorld();
  if (w != nullptr && w->repair != nullptr) repair::repair_facade::AddJob(w->repair, static_cast<std::int32_t>(b.id), type);
}

void AddFeedback(Building& b, const char* key) {
  world::World* w = CurrentWorld();
  if (w == nullptr || w->feedback == nullptr) return;
  const std::string name_key = "BUILDING_NAME_" + b.def->key;
  const std::u16string text = FillName(Text(key), Text(name_key.c_str()));
  feedback::Feedback(w->feedback).AddText(text.c_str(), static_cast<int>(b.id), 4);
}

// Repair state 3 is what stops BuildingUpdateOpenState from reopening the building.
// called_for_repair keeps another breakdown from queueing a second job while the first call is
// still marked.
void Break(Building& b) {
  RecordFault(b);
  b.repair_state = 3;
  b.was_broken = true;
  b.open_status = 1;
  BuildingQueueClearForBreakdown(b.queue);
  BuildingHideStaffAndEvents(&b);
  AddFeedback(b, "FEEDBACK_BUILDING_BROKEN");
  if (!b.called_for_repair) {
    QueueRepairJob(b, 2);
    b.called_for_repair = true;
  }
}

}  // namespace building_detail

// Here the closing hour itself counts as within hours and the time isn't rounded, unlike in
// BuildingUpdateOpenState. A building without an hours table gives false.
bool BuildingIsUserOrPowerClosedDuringHours(const Building* b) {
  static test::CallCounter calls("objects.building-is-user-or-power-closed-during-hours");
  calls.Count();
  if (b == nullptr || !(b->user_closed || b->closed_for_power)) return false;
  const tables::OpeningHoursDef* h = HoursOf(*b);
  return h != nullptr && WithinOpeningHours(DayTime(), h->open, h->close, CloseBound::kAtClose);
}

void BuildingUpdateOpenState(Building* b) {
  g_update_open.Count();
  world::World* w = CurrentWorld();
  if (b->closed_for_power) {
    // Needs strictly more power than demand plus this building's own figure: demand 90 and power
    // 10 stay closed at 100 and are released at 101. Releasing only clears the flag; the return
    // below leaves open_status to a later call, which goes by the hours.
    if (w != nullptr && static_cast<double>(w->power_demand) + b->def->power < static_cast<double>(w->current_power)) {
      b->closed_for_power = false;
      world::UpdateBuildingTotals(*w);
    }
    return;
  }
  if (b->user_closed || b->repair_state == 3) return;
  const tables::OpeningHoursDef* h = HoursOf(*b);
  // Rounding down makes whole hours decide: with hours 9 to 17, 16.9 becomes 16 and is open, while
  // 17.0 is closed because the bound excludes the closing hour.
  const float hour = std::floor(DayTime());
  // Opening is repeated at each call within hours, but the closing branch needs open_status 0, so
  // the queue is cleared and notices are sent once per closing.
  if (h == nullptr || WithinOpeningHours(hour, h->open, h->close, CloseBound::kBeforeClose)) {
    b->open_status = 0;
    BuildingShowStaffAndEvents(b);
  } else if (b->open_status == 0) {
    b->open_status = 1;
    BuildingQueueClearForClosing(b->queue);
    BuildingHideStaffAndEvents(b);
    SendClosingNotice(*b);
  }
}

void BuildingOpen(Building* b) {
  g_open.Count();
  b->open_status = 0;
  b->user_closed = false;
  BuildingShowStaffAndEvents(b);
}

// user_closed is what makes the closure last, since BuildingUpdateOpenState leaves such a building
// alone.
void BuildingClose(Building* b) {
  g_close.Count();
  b->open_status = 1;
  BuildingQueueClearForClosing(b->queue);
  b->user_closed = true;
  SendClosingNotice(*b);
  BuildingHideStaffAndEvents(b);
}

// A def power of zero or more is returned as it stands, open or closed. A negative one marks a
// supplier, which gives nothing while closed and otherwise its figure as a positive number scaled
// by wear: -50 in repair state 1 gives 50 * 0.75 = 37.5, cut to 37.
std::int32_t BuildingGetPowerOutput(Building* b) {
  g_power.Count();
  const std::int32_t p = b->def->power;
  if (p >= 0) return p;
  if (b->open_status != 0) return 0;
  const double supply = -static_cast<double>(p);
  if (b->repair_state > 3) return static_cast<std::int32_t>(supply);
  return static_cast<std::int32_t>(supply * PowerFactor(b->repair_state));
}

void BuildingShedPower(Building* b) {
  g_shed.Count();
  CloseForPower(*b);
}

// Unlike Break, this leaves open_status, was_broken, the queue and the staff as they are, and
// queues the repair job even if one was already called for.
void BuildingSetBroken(Building* b) {
  g_broken.Count();
  b->repair_state = 3;
  RecordFault(*b);
  QueueRepairJob(*b, 2);
  b->called_for_repair = true;
}

// Each strike adds one step of wear, and from state 2 the next one goes through Break, so a sound
// building fails on the third: 0, 1, 2, then 3. Buildings whose state isn't 0 and those already
// broken are spared.
void BuildingApplyLightningDamage(Building* b) {
  g_lightning.Count();
  if (b == nullptr || b->state != 0 || b->repair_state == 3) return;
  if (b->repair_state < 2) {
    ++b->repair_state;
    return;
  }
  Break(*b);
}

void StartUpBuilding(Building* b) {
  g_startup.Count();
  if (b->state != 1) return;
  g_startup_state.Count();
  world::World* w = CurrentWorld();
  map::Grid* g = game::GetContext().map_grid;
  if (b->def->behavior == 5 && g != nullptr && !g->beach_areas.empty()) {
    g_startup_area.Count();
    // The area must be stored before ShowSeaFlag, which reads influence_area to find out whether
    // the area is open.
    b->influence_area = static_cast<std::int32_t>(g->GetBeachAreaOfPoint(b->position[0], b->position[1], b->position[2]));
    ShowSeaFlag(*b);
  }
  BuildingSpawnInitialStaff(b);
  BuildingSpawnVehicles(b);
  BuildingSpawnTables(b);
  const auto self = static_cast<std::int32_t>(b->id);
  if (b->select_level == 1) {
    g_startup_reselected.Count();
    if (g_links.close_dialogs_of) g_links.close_dialogs_of(self);
    b->OnSelect(1, 0);
  }
  const bool starting = WorldStartingUp();
  if (starting && w != nullptr && w->construction != nullptr) {
    g_startup_finished.Count();
    construction::runtime::FinishBuild(w->construction, self);
  }
  // The old queue goes without a message to anyone in it. The clamp below matters because a
  // max_queue of -1 cast to unsigned would become a capacity of 4294967295.
  BuildingQueueDelete(b->queue);
  b->queue = BuildingQueueConstruct(nullptr, static_cast<std::uint32_t>(std::max(b->def->max_queue, 0)),
                                    b->serve_point[0], b->serve_point[1], b->queue_direction[0],
                                    b->queue_direction[1], self);
  // Comes after the queue is rebuilt because CloseForPower works on b->queue. When use exceeds
  // supply, a building with power of zero or less keeps running, as does behavior 6 while
  // current_power is below max_power; the others start closed.
  if (w != nullptr && w->power_use > w->current_power) {
    const bool keeps_power = (b->def->behavior == 6 && w->current_power < w->max_power) || b->def->power <= 0;
    if (keeps_power) {
      b->closed_for_power = false;
    } else {
      g_startup_shed.Count();
      CloseForPower(*b);
    }
  }
  if (b->def->behavior == 11 && b->events == nullptr) {
    g_startup_stage.Count();
    b->events = CreateBuildingEvents(nullptr, self);
  }
  // During world start-up a building isn't marked as built by the user and gets no job of type 0;
  // one finished later gets that job if its failure_percent isn't zero.
  if (!starting) {
    b->built_by_user = true;
    if (b->def->failure_percent != 0) {
      g_startup_inspection.Count();
      QueueRepairJob(*b, 0);
    }
  }
}

bool BuildingOnExitState(Building* b) {
  StartUpBuilding(b);
  return true;
}

bool Building::OnExitState() { return BuildingOnExitState(this); }

// ---- the automation drivers' setters ----

void SetBuildingVisitsSinceCleaned(Building& b, int visits) {
  b.visits_since_cleaned = visits;
  b.called_cleaning = 0;
}

void SetBuildingAge(Building& b, int age) { b.age = age; }

void SetBuildingCommodityPrices(Building& b, float price) { std::fill(b.commodity_price, b.commodity_price + 5, price); }

bool PollBuildingClosedFlag(Building& b) {
  if (b.influence_area == -1 || b.def->animation_count <= 0) return false;
  if (g_links.flag_animation) g_links.flag_animation(static_cast<std::int32_t>(b.id), 1, 3);
  Post(static_cast<std::int32_t>(b.id), static_cast<std::int32_t>(b.id), 47, 0, 0);
  return true;
}

void CompleteBuildingStartup(Building& b) {
  // StartUpBuilding returns at once unless the state is 1, so that state is set first and left
  // only afterwards.
  b.SetState(1);
  StartUpBuilding(&b);
  b.SetState(0);
}

void ArmBuildingFailure(Building& b, int now_hours, int interval) {
  // Backdating by 100 puts the last failure in the past: at hour 500 it becomes 400. An interval
  // of 0 stops after this and keeps the repair schedule as it was.
  b.last_fail_time = now_hours - 100;
  if (interval == 0) return;
  b.repair_interval = b.user_repair_interval = interval;
  b.last_repair_call = now_hours - 100;
}

void ResetBuildingWear(Building& b) {
  b.repair_state = 0;
  b.was_broken = false;
  // Without this reset the next Break would take a repair as already called for and queue no job.
  b.called_for_repair = false;
  b.open_status = 0;
}

}  // namespace vux::object
