// One tick of the World: clock, power, services, objects, feedback, the day
// cycle, messages, deletions, camera and the world script.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "world/feedback.h"
#include "world/feedback_vocabulary.h"
#include "world/ferry.h"
#include "world/placement.h"
#include "world/world_params.h"
#include "world_internal.h"

namespace vux::world {
namespace {

// Moves the World on by one tick. Update runs the steps in a fixed order: the clock first, since
// later steps use its delta and day time, then power totals, services, objects, feedback, the day
// cycle, messages, deletions, input, camera and script. Work on objects and on the host goes
// through tables of function links, and a link that is not set usually means its step is skipped
// or a neutral value is used. The counters declared here record how often the main steps run.
test::CallCounter g_update("world.update");
test::CallCounter g_update_objects("world.update-objects");
test::CallCounter g_process_deleted("world.process-deleted-objects");
test::CallCounter g_deleted("world.process-deleted-objects.deleted");
test::CallCounter g_on_deleting("world.on-object-deleting");
test::CallCounter g_totals("world.update-building-totals");
test::CallCounter g_shed("world.shed-power-load");
test::CallCounter g_day_cycle("world.update-day-cycle");
test::CallCounter g_roll("world.roll-daily-stats");
test::CallCounter g_script_function("world.call-script-function");
test::CallCounter g_missing_staff("world.check-missing-staff-feedback");

constexpr float kMaxTickSeconds = 4.0f;
constexpr int kNewDayMessage = 38;
constexpr int kNewHourMessage = 85;
constexpr int kLeavingByBoat = 41;
constexpr int kCheatCashChord[3] = {29, 42, 46};    // held Ctrl, Shift; pressed C
constexpr int kGuestColourChord[3] = {29, 42, 34};  // held Ctrl, Shift; pressed G
constexpr float kCheatCash = 5000.0f;
// Behaviour kinds that keep their power: hotel, accommodation block,
// mechanic's and builder's homes, complaints hut.
constexpr int kKeepsPower[] = {1, 2, 6, 7, 14};

// Gives null for a missing table, a negative id or an id past the end. UpdateBuildingTotals then
// counts the building as using no power, and Sheddable refuses it.
const tables::BuildingDef* DefOf(const World& w, std::int32_t def_id) {
  if (w.world_params == nullptr || def_id < 0 || static_cast<std::size_t>(def_id) >= w.world_params->buildings.size()) {
    return nullptr;
  }
  return &w.world_params->buildings[static_cast<std::size_t>(def_id)];
}

bool ClosedForPower(World& w, std::int32_t id) {
  const auto& links = GetObjectLinks();
  return links.building_closed_for_power && links.building_closed_for_power(*w.object_manager, id);
}

// A power of at least 1 is required, which rules out producers, whose power is negative, as well
// as buildings that use none. Buildings already closed for power or with a construction job are
// passed over too.
bool Sheddable(World& w, std::int32_t id) {
  const tables::BuildingDef* def = DefOf(w, detail::BuildingDefOf(w, id));
  if (def == nullptr || def->power < 1 || ClosedForPower(w, id) || detail::HasConstructionJob(w, id)) return false;
  for (int kind : kKeepsPower) {
    if (def->behavior == kind) return false;
  }
  return true;
}

void ShedPowerLoad(World& w, const std::vector<std::int32_t>& buildings) {
  g_shed.Count();
  // The list must not be empty, since a remainder by zero is undefined; UpdateBuildingTotals
  // checks that first. There is one draw per call, and an unsuitable building is not replaced by
  // another. With two sheddable buildings among five, about two calls in five have an effect.
  const std::int32_t id = buildings[static_cast<std::size_t>(game::Rand()) % buildings.size()];
  const auto& links = GetObjectLinks();
  if (Sheddable(w, id) && links.building_shed_power) links.building_shed_power(*w.object_manager, id);
}

void RunDeveloperChords(World& w) {
  const auto& host = GetHostLinks();
  if (!host.key_held || !host.key_pressed) return;
  const auto chord = [&](const int (&keys)[3]) {
    // The third key is asked for as pressed rather than held, and the first two must be held at
    // that moment.
    return host.key_held(keys[0]) && host.key_held(keys[1]) && host.key_pressed(keys[2]);
  };
  if (chord(kCheatCashChord) && w.player) w.player->cash += kCheatCash;
  if (chord(kGuestColourChord)) game::GetContext().full_tone_toggle = !game::GetContext().full_tone_toggle;
}

void RunServices(World& w) {
  const auto& host = GetHostLinks();
  const auto& links = GetObjectLinks();
  if (host.update_weather_schedule) host.update_weather_schedule(w);
  if (host.update_events) host.update_events(w);
  if (w.providers && links.rebuild_providers) links.rebuild_providers(*w.providers);
}

// The day and the time of day are recomputed from the total game time, never stepped on their own,
// so they cannot drift apart from it. While paused the delta is zero and the game time stands
// still.
void AdvanceClock(World& w) {
  if (w.paused) {
    w.delta_time = 0.0f;
  } else {
    w.delta_time = detail::FrameDelta() * w.speed;
    // The cap applies after the speed factor, so it limits game seconds and not real ones. A frame
    // of 0.5 s at speed 10 would give 5 and is cut to 4.
    if (w.delta_time > kMaxTickSeconds) w.delta_time = kMaxTickSeconds;
  }
  w.game_time += w.delta_time;
  const DayClock clock = ComputeDay(w.game_time, DayLength());
  w.game_day = clock.day;
  w.day_time = clock.day_time;
}

// Truncation toward zero; outside the int range (and NaN) the lowest int.
int HourOf(float value) {
  // The test is written as a negation so that NaN, which fails every comparison, takes the early
  // return. Converting such a value to int would be undefined. The upper bound is 2 to the 31st
  // because INT_MAX has no exact float form.
  if (!(value >= static_cast<float>(INT_MIN) && value < 2147483648.0f)) return INT_MIN;
  return static_cast<int>(value);
}

// Entries 0 .. 126 move up; the average divides by the day count.
void Roll(std::array<float, kHistoryDays>& history, float& average, float today, std::int32_t game_day) {
  // Runs from the end down so each entry is read before it is overwritten. Running upward would
  // copy entry 0 into the whole array.
  for (int i = kHistoryDays - 1; i > 0; --i) history[static_cast<std::size_t>(i)] = history[static_cast<std::size_t>(i - 1)];
  history[0] = today;
  // Without this exit, day 0 would divide by zero below.
  if (game_day <= 0) {
    average = today;
    return;
  }
  // Keeps the sum inside the array once the game has run longer than the history. On day 3,
  // entries 30, 20 and 10 give 60 / 3 = 20.
  const int kept = game_day < kHistoryDays ? game_day : kHistoryDays;
  double sum = 0.0;
  for (int i = 0; i < kept; ++i) sum += history[static_cast<std::size_t>(i)];
  average = static_cast<float>(sum / game_day);
}

}  // namespace

// All three rolls must come before the resets, as they read today's totals. Income 500 and costs
// 120 store a profit of 380, and only then go to zero. The total of fines is not a daily figure
// and is left alone.
void RollDailyStats(World& w) {
  g_roll.Count();
  Roll(w.profit_history, w.average_profit, w.income_today - w.costs_today, w.game_day);
  Roll(w.cost_history, w.average_cost, w.costs_today, w.game_day);
  Roll(w.income_history, w.average_income, w.income_today, w.game_day);
  w.income_today = w.demolition_income_today = w.fine_income_today = 0.0f;
  w.accommodation_income_today = w.attraction_income_today = w.retail_income_today = 0.0f;
  w.costs_today = w.construction_cost_today = w.scenery_cost_today = 0.0f;
  w.wages_cost_today = w.stock_cost_today = 0.0f;
}

namespace {

// Runs after the clock has moved, so the message carries the new day's number. The arrival and
// departure counts are cleared here, while the money fields are cleared by RollDailyStats once
// they are in the histories.
void StartNewDay(World& w) {
  messages::Message m;
  m.sender = kWorldObject;
  m.receiver = messages::kNobody;
  m.type = kNewDayMessage;
  m.data = w.game_day;
  PostMessageToBuildings(w, m);
  for (int type = 6; type <= 12; ++type) PostMessageToWorldClass(w, m, type);
  PostMessageToWorldClass(w, m, 3);
  ferry::ferry_facade::ResetCursor(w.ferry);
  w.today_unhappy_departures.fill(0);
  w.today_guest_arrivals.fill(0);
  w.today_guest_departures.fill(0);
  RollDailyStats(w);
}

// Returns 0 or 1 and nothing else, because callers use it directly as an index into the departure
// counts. The linked type is preferred, the name is looked up when that is negative, and a guest
// of unknown type counts as 0.
int GuestGender(World& w, std::int32_t guest) {
  const auto& links = GetObjectLinks();
  std::int32_t type = links.guest_type ? links.guest_type(*w.object_manager, guest) : -1;
  if (type < 0) type = world_params_queries::FindGuestId(w.world_params, detail::NameOf(w, guest));
  if (w.world_params == nullptr || type < 0 || static_cast<std::size_t>(type) >= w.world_params->guest_types.size()) {
    return 0;
  }
  return w.world_params->guest_types[static_cast<std::size_t>(type)].gender == 1 ? 1 : 0;
}

// The guest count falls whatever the reason for the deletion, but departures are counted only for
// a guest in the leaving-by-boat state. Without a state link the state reads 0, so no departure is
// recorded. The buildings are told to forget the guest in either case.
void CountGuestLeaving(World& w, std::int32_t guest) {
  const auto& links = GetObjectLinks();
  --w.guests;
  const std::uint32_t state = links.state_of ? links.state_of(*w.object_manager, guest) : 0;
  if (state == kLeavingByBoat) {
    ferry::ferry_facade::RecordGuestLeaving(w.ferry, guest);
    const int g = GuestGender(w, guest);
    ++w.total_guest_departures[static_cast<std::size_t>(g)];
    ++w.today_guest_departures[static_cast<std::size_t>(g)];
    if (links.guest_unhappy && links.guest_unhappy(*w.object_manager, guest)) {
      ++w.total_unhappy_departures[static_cast<std::size_t>(g)];
      ++w.today_unhappy_departures[static_cast<std::size_t>(g)];
    }
  }
  if (links.building_forget_guest) {
    for (std::int32_t building : detail::ListIds(w, kBuildingList)) links.building_forget_guest(*w.object_manager, building, guest);
  }
}

float ScenicValueOf(World& w, std::int32_t id) {
  const auto& links = GetObjectLinks();
  std::int32_t def = links.scenery_def ? links.scenery_def(*w.object_manager, id) : -1;
  if (def < 0) def = world_params_queries::FindSceneryId(w.world_params, detail::NameOf(w, id));
  if (w.world_params == nullptr || def < 0 || static_cast<std::size_t>(def) >= w.world_params->scenery.size()) return 0.0f;
  return w.world_params->scenery[static_cast<std::size_t>(def)].rating;
}

bool IsLitterName(const char* name) {
  const std::string_view text(name);
  // Adding 6 to the index, rather than taking 6 from the size, avoids unsigned wraparound for
  // names shorter than six characters. In "BeachLitter" the match is found at index 5.
  for (std::size_t i = 0; i + 6 <= text.size(); ++i) {
    if (ascii::EqualsNoCase(text.substr(i, 6), "litter")) return true;
  }
  return false;
}

// Must run while the object still exists, since its type, name, state and definition are all
// looked up by id. Litter lowers the litter count, and other objects of type 1 give back their
// scenic value instead.
void OnObjectDeleting(World& w, std::int32_t id) {
  g_on_deleting.Count();
  const auto& host = GetHostLinks();
  if (host.close_dialogs_of) host.close_dialogs_of(id);
  switch (detail::TypeOf(w, id)) {
    case 1:
      if (IsLitterName(detail::NameOf(w, id))) {
        --w.litter;
      } else {
        w.scenic_value -= ScenicValueOf(w, id);
      }
      break;
    case 2: --w.buildings; break;
    case 3: CountGuestLeaving(w, id); break;
    default: break;
  }
  feedback::Feedback(w.feedback).InvalidateObject(id);
}

}  // namespace

void Update(World& w) {
  g_update.Count();
  const auto& host = GetHostLinks();
  ApplyZoomRequest(w);
  if (w.map_view && host.reset_viewport) host.reset_viewport(*w.map_view);
  // Saved before AdvanceClock overwrites the day time, so it holds the value of the tick before.
  // UpdateDayCycle keeps its own copy in previous_day_time, which changes only at the end of that
  // step.
  w.last_day_time = w.day_time;
  AdvanceClock(w);
  UpdateBuildingTotals(w);
  RunServices(w);
  // A pause stops the object updates alone. Messages, deletions, input and the camera still run,
  // so the player can act while the game stands still.
  if (!w.paused) UpdateObjects(w);
  CheckMissingStaffFeedback(w);
  feedback::Feedback(w.feedback).Update();
  UpdateDayCycle(w);
  if (w.message_handler) messages::message_facade::Update(*w.message_handler);
  ProcessDeletedObjects(w);
  UpdateCameraInput(w);
  UpdateHotkeys(w);
  RunDeveloperChords(w);
  if (w.map_view && host.update_camera) host.update_camera(*w.map_view);
  // The script runs after the clock and the objects, so a pause it sets is first felt in the next
  // tick.
  if (w.world_script && host.script_run_on_update) host.script_run_on_update(*w.world_script);
  if (host.full_screen_viewport) host.full_screen_viewport();
}

void UpdateObjects(World& w) {
  g_update_objects.Count();
  const auto& links = GetObjectLinks();
  if (w.object_manager == nullptr || links.update_at == nullptr) return;
  for (int list : {kBuildingList, kOtherList, kGuestList}) {
    // The comparison happens before the decrement, so a count of 3 visits 2, 1, 0, and an empty
    // list stops at once without wrapping the unsigned index.
    for (std::uint32_t i = detail::ListCount(w, list); i-- > 0;) links.update_at(*w.object_manager, list, i);
  }
}

void ProcessDeletedObjects(World& w) {
  g_process_deleted.Count();
  const auto& links = GetObjectLinks();
  if (w.object_manager == nullptr || links.last_waiting_for_death == nullptr || links.id_at == nullptr) return;
  object::Manager& m = *w.object_manager;
  bool any = false;
  for (int list : {kBuildingList, kOtherList, kGuestList}) {
    // From the end down; only a deletion changes the list's length, so it is
    // read again after each, and the walk goes on below the deleted index.
    std::uint32_t count = detail::ListCount(w, list);
    for (std::int64_t i = links.last_waiting_for_death(m, list, count); i >= 0;
         i = links.last_waiting_for_death(m, list, std::min(static_cast<std::uint32_t>(i), count))) {
      // The id is taken before anything is removed, because removal can change what the index
      // refers to.
      const std::int32_t id = links.id_at(m, list, static_cast<std::uint32_t>(i));
      g_deleted.Count();
      OnObjectDeleting(w, id);
      if (links.remove) links.remove(m, id);
      any = true;
      // The next search is bounded by the smaller of the deleted index and this count. Deleting
      // index 3 of 5 leaves 4 objects, and the search goes on below 3.
      count = detail::ListCount(w, list);
    }
  }
  const auto& host = GetHostLinks();
  // Dialogs are refreshed once after all lists are done, not per object, and not at all when
  // nothing was deleted.
  if (any && host.refresh_dialogs) host.refresh_dialogs();
}

// Negative power in a definition marks a producer. Buildings of -100, 30 and 20, the last closed
// for power, give a maximum of 100, a use of 50 and a demand of 30. A producer with a construction
// job adds nothing to the maximum.
void UpdateBuildingTotals(World& w) {
  g_totals.Count();
  float power_use = 0.0f, max_power = 0.0f, current_power = 0.0f, power_demand = 0.0f;
  const std::vector<std::int32_t> buildings = detail::ListIds(w, kBuildingList);
  const auto& links = GetObjectLinks();
  for (std::int32_t id : buildings) {
    const tables::BuildingDef* def = DefOf(w, detail::BuildingDefOf(w, id));
    const float p = def ? static_cast<float>(def->power) : 0.0f;
    if (p < 0.0f) {
      if (!detail::HasConstructionJob(w, id)) max_power += -p;
      if (links.building_power_output) current_power += links.building_power_output(*w.object_manager, id);
    } else {
      power_use += p;
      if (!ClosedForPower(w, id)) power_demand += p;
    }
  }
  w.power_use = power_use;
  w.max_power = max_power;
  w.current_power = current_power;
  w.power_demand = power_demand;
  // Both conditions are needed. Output 60 of 100 with a demand of 80 is short; at 100 of 100 the
  // first condition fails. The second test on the next line covers a resort with no finished
  // producer, where the maximum is practically zero.
  const bool short_of_power = current_power < max_power && power_demand > current_power;
  if (!buildings.empty() && (short_of_power || std::fabs(max_power) < 0x1p-23f)) ShedPowerLoad(w, buildings);
}

void UpdateBuildingTotalsDirect(void* world) {
  if (world != nullptr) UpdateBuildingTotals(*static_cast<World*>(world));
}

void UpdateDayCycle(World& w) {
  g_day_cycle.Count();
  const int prev = HourOf(w.previous_day_time);
  const int now = HourOf(w.day_time);
  // The hour can only fall when the day wraps, as from 23 to 0. The hour message below follows in
  // the same tick, so types 7 to 12 get both, with the new day first.
  if (now < prev) StartNewDay(w);
  // Sends one message per change, not per hour passed: a tick that goes from 5 to 8 posts once.
  if (now != prev) {
    messages::Message m;
    m.sender = kWorldObject;
    m.receiver = messages::kNobody;
    m.type = kNewHourMessage;
    m.data = w.game_day;
    for (int type = 7; type <= 12; ++type) PostMessageToWorldClass(w, m, type);
  }
  const auto& host = GetHostLinks();
  if (host.set_night_music) {
    // Tests for crossing the hour rather than equality, so a step from 18 to 20 still switches the
    // music. The wrap from 23 to 0 matches neither branch, and the night music lasts until 7.
    if (prev < 19 && now >= 19) {
      host.set_night_music(1);
    } else if (prev < 7 && now >= 7) {
      host.set_night_music(0);
    }
  }
  // Has to stay last, since the comparisons above need the old value. Set earlier, no hour would
  // ever seem to change.
  w.previous_day_time = w.day_time;
}

void CheckMissingStaffFeedback(World& w) {
  g_missing_staff.Count();
  // Written as a negation so that a NaN on either side also returns without a check.
  if (!(w.game_time > w.next_staff_feedback_time)) return;
  const auto& rows = feedback::CurrentVocabulary().missing_staff;
  std::vector<const feedback::MissingStaffRow*> missing;
  for (const feedback::MissingStaffRow& row : rows) {
    if (detail::IdsOfType(w, row.object_type).empty()) missing.push_back(&row);
  }
  if (!missing.empty()) {
    const feedback::MissingStaffRow* row = missing[static_cast<std::size_t>(game::Rand()) % missing.size()];
    feedback::Feedback(w.feedback).AddKey(row->key.c_str(), kWorldObject, static_cast<unsigned>(row->type));
  }
  // The wait is three game hours, and it restarts even when no staff is missing. With a day length
  // of 240 the next check comes 30 later.
  w.next_staff_feedback_time = w.game_time + 3.0f * (static_cast<float>(DayLength()) / 24.0f);
}

// Function 0 sets both pause flags, while 1 clears only the plain one and leaves forced_paused as
// it was. Number 7 has no case and ends in the fatal error like any unknown number.
void CallScriptFunction(World& w, int id) {
  g_script_function.Count();
  const auto& host = GetHostLinks();
  switch (id) {
    case 0:
      w.paused = true;
      w.forced_paused = true;
      break;
    case 1: w.paused = false; break;
    case 2:
      if (w.map_view && host.lock_camera) host.lock_camera(*w.map_view, true);
      break;
    case 3:
      if (w.map_view && host.lock_camera) host.lock_camera(*w.map_view, false);
      break;
    case 4: w.breakdowns_allowed = false; break;
    case 5: w.breakdowns_allowed = true; break;
    case 6:
      if (host.scenario_completed) host.scenario_completed();
      break;
    case 8: w.litter_allowed = false; break;
    default: game::FatalError("The world script called an unrecognized function");
  }
}

}  // namespace vux::world
