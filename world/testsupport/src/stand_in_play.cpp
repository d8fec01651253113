/*
 * Fills a world with fake objects, plays a simple stream of boat arrivals and departures over it,
 * and reduces the resulting state to one 64-bit number. Populating writes objects and counters
 * directly, while arriving guests go through posted place commands. Both arrivals and departures
 * draw from the shared game::Rand sequence, so adding, dropping or reordering a draw changes
 * everything that follows and therefore the digest.
 */
#include <cstring>
#include <type_traits>

#include "game/rand.h"
#include "world/feedback.h"
#include "world/ferry.h"
#include "world/placement.h"
#include "world_testsupport/fake_objects.h"

namespace vux::testsupport {
namespace {

constexpr int kLeavingByBoat = 41;

struct Fnv {
  std::uint64_t h = 1469598103934665603ull;
  // Each byte is mixed into the running value before the multiply, so the result depends on the
  // order of the input as well as its content.
  void Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <typename T>
  void Add(const T& v) {
    // Raw object bytes are hashed, so a type such as std::string must be refused: its bytes would
    // include a pointer, not the text.
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&v, sizeof v);
  }
};

void PlaceGuest(world::World& w, int type) {
  world::PlacementPayload p;
  std::snprintf(p.key, sizeof p.key, "%s", w.world_params->guest_types[static_cast<std::size_t>(type)].key.c_str());
  // Separate statements fix which draw feeds which word; a remainder of 250 here gives 350.
  p.w0 = world::FloatWord(static_cast<float>(100 + game::Rand() % 3000));
  p.w1 = world::FloatWord(static_cast<float>(100 + game::Rand() % 7000));
  messages::Message m;
  m.sender = -2;
  m.receiver = -2;
  m.data = 3;
  world::PostPlaceCommand(m, &p);
}

}  // namespace

void PopulateStandIns(world::World& w, int buildings, int guests, int others) {
  FakeObjects& f = Fakes(w);
  for (int i = 0; i < buildings; ++i) {
    FakeObject& b = f.Add(2, w.world_params->buildings[static_cast<std::size_t>(i % 2)].key);
    b.def = i % 2;
    // The differing cycles vary the pairs: i = 7 gives 0.75 here and 0.4 below.
    b.intensity[0] = 0.25f * static_cast<float>(i % 4);
    b.intensity[1] = 0.2f * static_cast<float>(i % 5);
  }
  for (int i = 0; i < guests; ++i) {
    const int type = i % 2;
    FakeObject& g = f.Add(3, w.world_params->guest_types[static_cast<std::size_t>(type)].key);
    g.guest_type = type;
    g.happiness = static_cast<float>(i % 100) / 100.0f;
  }
  // Every third object is type 1 and the rest fall in 6 to 9; i = 5 gives type 7. These do not
  // touch the world counters.
  for (int i = 0; i < others; ++i) f.Add(i % 3 == 0 ? 1 : 6 + i % 4, "standin" + std::to_string(i % 50));
  w.guests += guests;
  w.buildings += buildings;
}

void RunArrivalsAndDepartures(world::World& w) {
  ferry::Arrival arrival;
  while (ferry::ferry_facade::PopDueBoat(w.ferry, &arrival)) {
    for (int type = 0; type < ferry::kMaxGuestTypes; ++type) {
      // Types beyond the world's guest list are skipped, which keeps PlaceGuest's index in range.
      for (int n = 0; n < arrival.per_type[type] && type < static_cast<int>(w.world_params->guest_types.size()); ++n) {
        PlaceGuest(w, type);
        ++w.total_guest_arrivals[static_cast<std::size_t>(type % 2)];
      }
    }
  }
  FakeObjects& f = Fakes(w);
  const auto& guests = f.lists[world::kGuestList];
  // An empty list returns before drawing; otherwise about one call in 64 goes on to pick a guest.
  if (guests.empty() || game::Rand() % 64 != 0) return;
  FakeObject* g = f.Find(guests[static_cast<std::size_t>(game::Rand()) % guests.size()]);
  g->state = kLeavingByBoat;
  g->unhappy = game::Rand() % 3 == 0;
  // The guest is only marked here; it stays in the list and w.guests is unchanged.
  g->dying = true;
}

std::uint64_t WorldDigest(world::World& w) {
  Fnv d;
  d.Add(w.game_time);
  d.Add(w.game_day);
  d.Add(w.day_time);
  d.Add(w.previous_day_time);
  d.Add(w.next_staff_feedback_time);
  d.Add(w.power_use);
  d.Add(w.max_power);
  d.Add(w.current_power);
  d.Add(w.power_demand);
  d.Add(w.guests);
  d.Add(w.litter);
  d.Add(w.buildings);
  d.Add(w.scenic_value);
  d.Add(w.total_guest_arrivals);
  d.Add(w.total_guest_departures);
  d.Add(w.total_unhappy_departures);
  d.Add(w.average_profit);
  d.Add(w.average_income);
  d.Add(w.profit_history);
  d.Add(w.income_history);
  if (w.player) d.Add(w.player->cash);
  if (w.ferry) {
    d.Add(w.ferry->average_happiness);
    d.Add(w.ferry->happy);
    d.Add(w.ferry->unhappy);
    d.Add(w.ferry->cursor);
    // Only the entry count is hashed, so edits within the timetable that keep its size do not
    // show.
    d.Add(w.ferry->timetable.size());
    d.Add(w.ferry->last_performance_size);
  }
  if (w.feedback) {
    for (const auto& e : w.feedback->pending) d.Bytes(e.key.data(), e.key.size());
    for (const auto& e : w.feedback->history) {
      d.Bytes(e.key.data(), e.key.size());
      d.Add(e.hour);
      d.Add(e.day);
    }
  }
  for (const auto& [id, o] : Fakes(w).objects) {
    d.Add(id);
    d.Add(o.type);
    d.Add(o.state);
    d.Add(o.position);
    d.Add(o.updates);
    d.Add(o.received.size());
    d.Add(o.shed);
  }
  return d.h;
}

}  // namespace vux::testsupport
