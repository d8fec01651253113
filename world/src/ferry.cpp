/*
 * Keeps the ferry timetable and turns each due boat into an arrival with a number of guests per
 * type. Timetabled boats are ordered by time of day and walked by a cursor that ResetCursor puts
 * back to the start for a new day; performance boats wait in a list of their own and go first.
 * Departing guests feed happiness averages and counts, which shape the next performance boat and
 * are cleared whenever a boat is filled. The time queries read the timetable without moving the
 * cursor.
 */
#include "world/ferry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/call_counter.h"
#include "base/log.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/rand.h"
#include "world/world.h"
#include "world/world_links.h"
#include "world/world_params.h"

namespace vux::ferry {
namespace {

test::CallCounter g_add("ferry.manager-add-boat-event");
test::CallCounter g_pop("ferry.manager-pop-due-boat");
test::CallCounter g_reset("ferry.manager-reset-cursor");
test::CallCounter g_next("ferry.manager-get-next-boat-time");
test::CallCounter g_today("ferry.manager-get-boat-time-today");
test::CallCounter g_leaving("ferry.manager-record-guest-leaving");
test::CallCounter g_construct("ferry.manager-construct");
test::CallCounter g_destruct("ferry.manager-destruct");

// random / 32767 as the game forms it: the single-precision 1/32767, widened.
constexpr double kRandFraction = 32769.0 / 1073741824.0;
constexpr float kRatingScale = 0.01f;

Clock WorldClock() {
  const world::World* w = game::GetContext().world;
  return w ? Clock{w->game_day, w->day_time} : Clock{};
}

// Capped at kMaxGuestTypes because the result bounds loops over the fixed arrays of the manager
// and the arrival.
int GuestTypeCount() {
  const tables::WorldParams* params = world::world_params::Current();
  if (params == nullptr) return 0;
  return static_cast<int>(std::min<std::size_t>(params->guest_types.size(), kMaxGuestTypes));
}

int GenderOf(int guest_type) {
  const tables::WorldParams* params = world::world_params::Current();
  return params && guest_type >= 0 && static_cast<std::size_t>(guest_type) < params->guest_types.size()
             ? params->guest_types[static_cast<std::size_t>(guest_type)].gender
             : 0;
}

std::int32_t Clamp32(std::int64_t v, std::int64_t low, std::int64_t high) {
  return static_cast<std::int32_t>(std::clamp(v, low, high));
}

// Adds `count` guests of a type without passing the boat's capacity.
void AddGuests(Arrival& a, int type, std::int64_t count, bool replace) {
  // The room is measured against the running total: with 3 places left, a request for 5 adds 3,
  // and a negative one adds nothing. A type outside the array still counts in the total.
  const std::int64_t room = kMaxBoatGuests - a.total;
  const std::int32_t n = Clamp32(count, 0, room);
  if (type >= 0 && type < kMaxGuestTypes) {
    a.per_type[type] = replace ? n : a.per_type[type] + n;
  }
  a.total += n;
}

void FillRandomTypes(Arrival& a, std::int64_t guests, int n) {
  if (n <= 0) return;
  // The guest count is limited before the loop, since each guest costs one random draw.
  const std::int32_t count = Clamp32(guests, 0, kMaxBoatGuests);
  for (std::int32_t i = 0; i < count; ++i) AddGuests(a, game::Rand() % n, 1, false);
}

void FillListed(Arrival& a, const Boat& boat) {
  const tables::WorldParams* params = world::world_params::Current();
  for (int i = 0; i < kBoatEntries; ++i) {
    const char* key = boat.guest_keywords[i];
    // The field may lack a terminator, so its length is searched within the field only. An empty
    // entry is skipped.
    if (strnlen(key, sizeof boat.guest_keywords[i]) == 0) continue;
    char bounded[64];
    std::memcpy(bounded, key, sizeof bounded);
    // Forces an end on the copy, so the lookup can treat it as an ordinary string.
    bounded[63] = '\0';
    const std::int32_t type = world::world_params::GetGuestId(params, bounded);
    std::int64_t count = boat.guest_counts[i];
    if (boat.guest_random[i] != 0) {
      const std::int64_t bound = boat.guest_counts[i];
      // A bound of 4 gives 0 to 3 guests. Zero is handled apart because the modulo would divide by
      // it.
      count = bound == 0 ? 0 : game::Rand() % bound;
    }
    // A later entry of the same type replaces the count; the total keeps both.
    AddGuests(a, type, count, true);
  }
}

// Average intensities of every building, per gender.
void BuildingIntensities(double& male, double& female) {
  male = female = 0.0;
  world::World* w = game::GetContext().world;
  const auto& links = world::GetObjectLinks();
  // Without objects or links both sums stay 0, and FillPerformance then assigns every guest to the
  // second gender.
  if (w == nullptr || w->object_manager == nullptr || !links.count || !links.id_at || !links.building_intensity) return;
  object::Manager& manager = *w->object_manager;
  const std::uint32_t n = links.count(manager, world::kBuildingList);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::int32_t id = links.id_at(manager, world::kBuildingList, i);
    if (id < 0) continue;
    male += links.building_intensity(manager, id, 0);
    female += links.building_intensity(manager, id, 1);
  }
}

double GenderHappiness(Manager& m, int gender, int n, std::int32_t wanted) {
  double sum = 0.0;
  for (int t = 0; t < n; ++t) {
    if (GenderOf(t) == gender) sum += m.average_happiness[t];
  }
  // No happiness on record for this gender, as after a fill with no departures since. Random
  // weights are drawn and written into the manager, because FillPerformance divides these same
  // values by the returned sum. No numbers are drawn when nobody of this gender is wanted.
  if (sum <= 0.000001 && wanted != 0) {
    sum = 0.0;
    for (int t = 0; t < n; ++t) {
      if (GenderOf(t) != gender) continue;
      m.average_happiness[t] = static_cast<float>(game::Rand() * kRandFraction);
      sum += m.average_happiness[t];
    }
  }
  return sum;
}

// Sizes the boat by the resort's rating, splits it between the genders by building intensity, then
// among each gender's types by their average happiness. It has to run before Fill clears the
// averages and counts.
void FillPerformance(Manager& m, Arrival& a, const Boat& boat, int n) {
  a.kind = 1;
  // Added in 64 bits so that two large counts cannot overflow before the limit applies.
  m.last_performance_departures = Clamp32(static_cast<std::int64_t>(m.happy) + m.unhappy, 0,
                                          std::numeric_limits<std::int32_t>::max());
  const world::World* w = game::GetContext().world;
  const int rating = w ? w->ResortRating() : 0;
  // The single-precision 0.01 lies slightly below 0.01, so a rating of 60 with 20 guests gives
  // just under 12 and is cut to 11.
  const double wanted = static_cast<double>(rating) * static_cast<double>(kRatingScale) * boat.guests;
  // The limits keep the conversion within the 64-bit range, and a non-finite value becomes 0. A
  // result of 0 then turns into two guests, so a resort rated 0 still gets visitors.
  std::int64_t g = std::isfinite(wanted) ? static_cast<std::int64_t>(std::clamp(wanted, -1e18, 1e18)) : 0;
  if (g == 0) g = 2;
  g = std::clamp<std::int64_t>(g, 0, kMaxBoatGuests);
  double male = 0.0, female = 0.0;
  BuildingIntensities(male, female);
  const double both = male + female;
  std::int64_t men = 0;
  if (both > 0.0 && std::isfinite(both) && male >= 0.0) {
    // Intensities of 3 and 1 with 8 guests give 6 men and 2 women.
    men = static_cast<std::int64_t>(std::clamp(male / both * static_cast<double>(g), 0.0, static_cast<double>(g)));
  }
  const std::int64_t women = g - men;
  // A braced list is evaluated left to right, so gender 0 takes its random draws before gender 1.
  // Swapping them changes the sequence.
  const double sums[2] = {GenderHappiness(m, 0, n, static_cast<std::int32_t>(men)),
                          GenderHappiness(m, 1, n, static_cast<std::int32_t>(women))};
  const std::int64_t shares[2] = {men, women};
  for (int t = 0; t < n; ++t) {
    const int gender = GenderOf(t) == 1 ? 1 : 0;
    if (!(sums[gender] > 0.0)) continue;  // a non-positive sum gives that gender nobody
    const double share = m.average_happiness[t] / sums[gender] * static_cast<double>(shares[gender]);
    const double bounded = std::isfinite(share) ? std::clamp(share, 0.0, static_cast<double>(kMaxBoatGuests)) : 0.0;
    // Shares are rounded down: 5 men over two types of equal average give 2 each, so the boat can
    // carry fewer than planned.
    AddGuests(a, t, static_cast<std::int64_t>(bounded), false);
  }
  m.last_performance_size = a.total;
}

void Fill(Manager& m, Arrival& a, const Boat& boat) {
  a = Arrival{};
  const int n = GuestTypeCount();
  switch (boat.guest_info) {
    case 0: {
      // The draw gives 0 to guests - 1, and 0 is raised to 1. For 4 guests the draws 0 to 3 become
      // 1, 1, 2 and 3.
      std::int64_t guests = boat.guests == 0 ? 0 : game::Rand() % static_cast<std::int64_t>(boat.guests);
      if (guests == 0 || guests == 1) guests = 1;
      FillRandomTypes(a, guests, n);
      break;
    }
    case 1: FillRandomTypes(a, boat.guests, n); break;
    case 2: FillListed(a, boat); break;
    case 3: FillPerformance(m, a, boat, n); break;
    default: break;
  }
  // Cleared after each kind of boat, so a performance boat only reflects departures since the last
  // boat of any kind.
  m.happy = 0;
  m.unhappy = 0;
  for (int t = 0; t < n; ++t) m.average_happiness[t] = 0.0f;
}

// Flag 1 sails every day, 0 only on its day, and 2 from its day onwards. Flag 3 never gets here
// because AddBoatEvent puts those boats in the performance list.
bool SailsToday(const Boat& boat, std::int32_t today) {
  switch (boat.time_flags) {
    case 1: return true;
    case 0: return boat.day == today;
    case 2: return boat.day <= today;
    default: return false;
  }
}

}  // namespace

namespace ferry_facade {

Manager* Create() {
  g_construct.Count();
  return new Manager();
}

void Destroy(Manager* manager) {
  g_destruct.Count();
  delete manager;
}

void AddBoatEvent(Manager* manager, const Boat* boat) {
  g_add.Count();
  if (manager == nullptr || boat == nullptr) return;
  if (boat->time_flags == 3) {
    const Clock clock = WorldClock();
    Boat copy = *boat;
    // Stamped with the current clock, so the boat counts as due right away. New ones join the end
    // and leave in the order they came.
    copy.time = clock.day_time;
    copy.day = clock.game_day;
    manager->performances.push_back(copy);
    return;
  }
  auto& list = manager->timetable;
  std::size_t at = 0;
  while (at < list.size() && list[at].time < boat->time) ++at;
  // A boat before the cursor's keeps the cursor on the same boat.
  if (manager->cursor_set && at <= manager->cursor && manager->cursor < list.size()) ++manager->cursor;
  // The search stops at the first boat not earlier than the new one, so among equal times the
  // newest comes first: adding 10 to 8, 10, 12 puts it at index 1.
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), *boat);
  // A boat at the front takes the cursor, and the walk restarts from it. The first boat of an
  // empty timetable also sets the cursor this way.
  if (at == 0) {
    manager->cursor = 0;
    manager->cursor_set = true;
  }
}

bool PopDueBoat(Manager* manager, Arrival* arrival) {
  g_pop.Count();
  if (manager == nullptr || arrival == nullptr) return false;
  Manager& m = *manager;
  // A timetable walked to its end yields no more boats, waiting performance boats included, until
  // the cursor moves back.
  if (m.cursor_set && m.cursor >= m.timetable.size()) return false;
  const bool performance = !m.performances.empty();
  if (!performance && (m.timetable.empty() || !m.cursor_set)) return false;
  const Boat boat = performance ? m.performances.front() : m.timetable[m.cursor];
  const Clock clock = WorldClock();
  // The timetable runs by time of day, so if this boat is not due, the ones behind it are not
  // either.
  if (clock.day_time < boat.time) return false;
  // A boat whose day has not come is passed over for today. The call still returns false, so a
  // boat behind it is looked at only on the next call.
  if (!performance && (boat.time_flags == 0 || boat.time_flags == 2) && clock.game_day < boat.day) {
    ++m.cursor;
    return false;
  }
  Fill(m, *arrival, boat);
  if (performance) {
    m.performances.erase(m.performances.begin());
  } else if (boat.time_flags == 0) {
    // Erasing moves the next boat into the cursor's place, so the cursor stays. Recurring boats
    // remain in the list and the cursor steps over them.
    m.timetable.erase(m.timetable.begin() + static_cast<std::ptrdiff_t>(m.cursor));
  } else {
    ++m.cursor;
  }
  return true;
}

// Needed for each new day; otherwise the recurring boats already passed would not come round
// again.
void ResetCursor(Manager* manager) {
  g_reset.Count();
  if (manager == nullptr) return;
  manager->cursor = 0;
  manager->cursor_set = true;
}

// Compares absolute hours, day times 24 plus time of day, but returns the time of day alone, or -1
// for no boat. Performance boats are not considered.
double GetNextBoatTime(Manager* manager, int today_only, unsigned* day) {
  g_next.Count();
  if (manager == nullptr || manager->timetable.empty()) return -1.0;
  const Clock clock = WorldClock();
  const std::int64_t today = clock.game_day;
  // Set early, so a result of -1 still reports today, except for an empty timetable, which leaves
  // the day untouched.
  if (day) *day = static_cast<unsigned>(today);
  const double now = static_cast<double>(today) * 24.0 + clock.day_time;
  const Boat* best = nullptr;
  double best_time = 0.0;
  std::int64_t best_day = 0;
  for (const Boat& boat : manager->timetable) {
    std::int64_t boat_day = boat.day;
    if (boat.time_flags == 1) boat_day = today;
    if (boat.time_flags == 2) boat_day = std::max<std::int64_t>(boat.day, today);
    double time = static_cast<double>(boat_day) * 24.0 + boat.time;
    const bool daily = boat.time_flags == 1 || boat.time_flags == 2;
    // A recurring boat that has gone today is moved to tomorrow. On day 3 at 14:00, now is 86; a
    // daily boat at 9:00 gives 81 and becomes 105, on day 4.
    if (daily && boat_day == today && !(time > now)) {
      ++boat_day;
      time += 24.0;
    }
    // Drops one-time boats in the past, and also one leaving exactly now.
    if (!(time > now)) continue;
    if (best == nullptr || time < best_time) {
      best = &boat;
      best_time = time;
      best_day = boat_day;
    }
  }
  if (best == nullptr) return -1.0;
  // The best boat is the earliest of all, so if it leaves on another day, none is left today.
  if (today_only != 0 && best_day != today) return -1.0;
  if (day) *day = static_cast<unsigned>(best_day);
  return best->time;
}

// Counts from 0 in timetable order over the boats that sail today, gone or not; one-time boats
// already popped are no longer listed.
double GetBoatTimeToday(Manager* manager, int n) {
  g_today.Count();
  if (manager == nullptr || n < 0) return -1.0;
  const std::int32_t today = WorldClock().game_day;
  int seen = 0;
  for (const Boat& boat : manager->timetable) {
    if (!SailsToday(boat, today)) continue;
    if (seen++ == n) return boat.time;
  }
  return -1.0;
}

void RecordLeaving(Manager* manager, std::int32_t guest_type, float happiness, bool unhappy) {
  if (manager == nullptr) return;
  if (guest_type >= 0 && guest_type < kMaxGuestTypes) {
    float& average = manager->average_happiness[guest_type];
    // Each departure weighs half: starting from 0, a guest at 0.8 gives 0.4 and a second one gives
    // 0.6. The order of departures therefore matters.
    average = static_cast<float>((static_cast<double>(happiness) + average) * 0.5);
  }
  std::int32_t& count = unhappy ? manager->unhappy : manager->happy;
  // Stops at the maximum instead of overflowing. A guest of unknown type is counted here too,
  // though no average changes.
  if (count < std::numeric_limits<std::int32_t>::max()) ++count;
}

void RecordGuestLeaving(Manager* manager, std::int32_t guest) {
  g_leaving.Count();
  world::World* w = game::GetContext().world;
  const auto& links = world::GetObjectLinks();
  if (manager == nullptr || w == nullptr || w->object_manager == nullptr) return;
  object::Manager& objects = *w->object_manager;
  std::int32_t type = links.guest_type ? links.guest_type(objects, guest) : -1;
  // Falls back to the guest's name when the link gives no type. The other links are optional as
  // well: without them the guest counts as happy, with a happiness of 0.
  if (type < 0 && links.name_of) {
    type = world_params_queries::FindGuestId(w->world_params, links.name_of(objects, guest));
  }
  const float happiness = links.guest_happiness ? links.guest_happiness(objects, guest) : 0.0f;
  const bool unhappy = links.guest_unhappy && links.guest_unhappy(objects, guest);
  RecordLeaving(manager, type, happiness, unhappy);
}

}  // namespace ferry_facade

namespace {

// Synthetic boats over six days; restores the World's clock afterwards.
void DriveFerry(int count) {
  world::World* w = game::GetContext().world;
  if (w == nullptr || world::world_params::Current() == nullptr) {
    log::Write("autotest: FAILED ferry driver needs gameplay");
    return;
  }
  // The loops below write the World's own clock, so both values are kept and put back at the end.
  const std::int32_t saved_day = w->game_day;
  const float saved_time = w->day_time;
  for (int run = 0; run < count; ++run) {
    Manager* m = ferry_facade::Create();
    for (int i = 0; i < 7; ++i) {
      Boat boat;
      boat.guest_info = i % 2;
      boat.guests = 3 + i;
      boat.time = static_cast<float>(6 + 2 * i);
      // Day and flag share the same remainder: one-time boats sail on day 0, and those with flag 2
      // start on day 2, so the first two days pass over them.
      boat.day = i % 3;
      boat.time_flags = i % 3;
      ferry_facade::AddBoatEvent(m, &boat);
    }
    Boat show;
    show.guest_info = 3;
    show.guests = 20;
    show.time_flags = 3;
    ferry_facade::AddBoatEvent(m, &show);
    Boat odd;
    // Comparisons with NaN are false, so this boat is inserted at the front and is never held back
    // by its time.
    odd.time = std::numeric_limits<float>::quiet_NaN();
    ferry_facade::AddBoatEvent(m, &odd);
    for (int day = 0; day < 6; ++day) {
      w->game_day = day;
      ferry_facade::ResetCursor(m);
      for (int hour = 0; hour < 24; ++hour) {
        w->day_time = static_cast<float>(hour);
        Arrival arrival;
        // Takes the boats one after another until a call returns false, as several can be due in
        // the same hour.
        while (ferry_facade::PopDueBoat(m, &arrival)) {
        }
        unsigned next_day = 0;
        ferry_facade::GetNextBoatTime(m, hour % 2, &next_day);
        ferry_facade::GetBoatTimeToday(m, hour % 4);
      }
      // Called directly with a type and happiness, so the run needs no guest objects.
      ferry_facade::RecordLeaving(m, day % kMaxGuestTypes, 0.25f * static_cast<float>(day % 4), day % 2 == 1);
    }
    ferry_facade::Destroy(m);
  }
  w->game_day = saved_day;
  w->day_time = saved_time;
}

}  // namespace

bool RegisterFerryTestDriver() {
  test::SetCallDriver("ferry.manager-pop-due-boat", DriveFerry);
  return true;
}

}  // namespace vux::ferry
