/*
 * Runs a scripted resort from a fixed random seed and reduces its history to one 64-bit hash, so
 * that a change in building behaviour shows up as a different number. RunResort drives the
 * buildings with updates and messages; AddBuilding and AddPosted feed building fields and posted
 * messages into Fnv along the way. The test runs it twice and compares the results with each other
 * and with a stored value. The result depends on the order of hashing and of random draws, so
 * moving either changes it even when the game behaves the same.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/rand.h"
#include "objects_testsupport/building_work_fixtures.h"

namespace vux::object_test {
namespace {

using namespace vux::object;

class Fnv {
 public:
  // Each byte is XORed in before the multiplication, which is the FNV-1a order. The state carries
  // over between calls, so the same values added in another order give another hash.
  void Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001b3ull;
  }
  // Hashes the raw bytes of the value. Pass plain numbers or arrays of them: a pointer would add
  // an address and a padded struct would add undefined bytes, and both can differ between runs.
  // Arrays go in whole, including slots beyond the current count.
  template <typename T>
  void Add(const T& v) {
    Bytes(&v, sizeof v);
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

void AddBuilding(Fnv& h, const Building& b) {
  h.Add(b.id), h.Add(b.state), h.Add(b.open_status), h.Add(b.user_closed), h.Add(b.closed_for_power);
  h.Add(b.staff), h.Add(b.male_staff), h.Add(b.female_staff), h.Add(b.staff_busy);
  h.Add(b.non_serve_staff), h.Add(b.non_serve_staff_count);
  h.Add(b.vehicles), h.Add(b.vehicle_count), h.Add(b.vehicle_in_use);
  h.Add(b.tables), h.Add(b.table_count), h.Add(b.loungers), h.Add(b.lounger_count);
  h.Add(b.lilos), h.Add(b.boards), h.Add(b.snorkels), h.Add(b.current_capacity), h.Add(b.guests);
  h.Add(b.commodity_intensity), h.Add(b.commodity_price), h.Add(b.commodity_price_factor), h.Add(b.commodity_cost);
  h.Add(b.beer), h.Add(b.beer_strength);
  h.Add(b.income_today), h.Add(b.cost_today), h.Add(b.profit_today), h.Add(b.average_profit), h.Add(b.profit_history);
  h.Add(b.age), h.Add(b.faults), h.Add(b.last_fault_day), h.Add(b.last_fault_day_time);
  h.Add(b.repair_state), h.Add(b.was_broken), h.Add(b.repair_interval), h.Add(b.user_repair_interval);
  h.Add(b.last_repair_call), h.Add(b.last_repair_day), h.Add(b.last_repair_day_time), h.Add(b.last_fail_time);
  h.Add(b.called_for_inspection), h.Add(b.called_for_repair), h.Add(b.built_by_user);
  h.Add(b.visits_today), h.Add(b.visits_since_cleaned), h.Add(b.cleaned_today), h.Add(b.sound_playing);
  h.Add(b.called_cleaning), h.Add(b.mechanic_claimed);
  // A missing queue and an empty one add nothing and so hash alike. Each guest is paired with the
  // commodity at the same index.
  if (b.queue != nullptr)
    for (std::size_t i = 0; i < b.queue->guests.size(); ++i) h.Add(b.queue->guests[i]), h.Add(b.queue->commodities[i]);
}

int g_served = 0;  // messages 48 and 36 of the last run: the resort did sell

// Message fields are added one by one so that padding in the struct stays out of the hash. The
// outbox is emptied at the end; otherwise the next call would hash and count the same messages
// again.
void AddPosted(Fnv& h) {
  for (const Posted& p : Day().posted) {
    if (p.message.type == 48 || p.message.type == 36) ++g_served;
    const messages::Message& m = p.message;
    h.Add(m.sender), h.Add(m.receiver), h.Add(m.type), h.Add(m.flags), h.Add(m.data), h.Add(m.float_data);
    h.Add(p.delay);
  }
  Day().posted.clear();
}

// Ten game days of a small resort: guests buy at every counter, waiters and
// jetskis serve, lightning strikes, the night closes the late bar, the day
// rolls over; the digest covers every building field and every message.
std::uint64_t RunResort() {
  // Reset here so that the count covers one run and not the sum of both.
  g_served = 0;
  WorkWorld w;
  game::SeedGameRand(12345);
  w.World().water_contamination = 0.25f;
  std::vector<Building*> buildings;
  // The order matters: index 0 receives the waiters and index 3 the jetskis below, and the random
  // picks choose by index.
  for (const char* key : {"STAFFBAR", "LATEBAR", "SNORKELHUT", "JETSKIHUT", "TOILET", "ICESTALL", "WATERCLEANER"})
    buildings.push_back(w.Open(key, 200.0f + 150.0f * static_cast<float>(buildings.size()), 640.0f));
  for (int i = 0; i < 2; ++i) {
    Base* waiter = w.Make<Base>("waiter", kServiceStaff);
    WorkWorld::Deliver(*buildings[0], static_cast<std::int32_t>(waiter->id), 37);
    auto* jetski = w.Make<Vehicle>("JETSKIVEHICLE", kVehicle, 900.0f, 900.0f + 40.0f * static_cast<float>(i));
    WorkWorld::Deliver(*buildings[3], static_cast<std::int32_t>(jetski->id), 76);
  }
  std::vector<std::int32_t> guests;
  for (int i = 0; i < 12; ++i)
    guests.push_back(static_cast<std::int32_t>(w.AddGuest("tourist", 300.0f + 20.0f * static_cast<float>(i), 500.0f)->id));
  Fnv h;
  for (int day = 0; day < 10; ++day) {
    Day().game_day = day;
    for (int hour = 0; hour < 24; ++hour) {
      Day().day_time = static_cast<float>(hour) + 0.5f;
      for (Building* b : buildings) b->Update();
      for (int sale = 0; sale < 4; ++sale) {
        // Each sale draws the building, then the guest, then the slot. An added, removed or moved
        // Rand call shifts all later draws and changes the digest.
        Building& b = *buildings[static_cast<std::size_t>(game::Rand()) % buildings.size()];
        const std::int32_t g = guests[static_cast<std::size_t>(game::Rand()) % guests.size()];
        const int slot = game::Rand() % 2;
        WorkWorld::Deliver(b, g, 35, slot);
        WorkWorld::Deliver(b, g, game::Rand() % 4 == 0 ? 71 : 70, slot, slot);
        for (const Posted& p : w.To(g, 30)) WorkWorld::Deliver(b, g, 30, p.message.data, slot);
        WorkWorld::Deliver(b, g, 50, slot);
        for (const Posted& p : Day().posted)
          if (p.message.type == 36) WorkWorld::Deliver(b, p.message.receiver, 83);
        // Also clears the outbox, so the next sale reacts to its own messages and not to those of
        // this one.
        AddPosted(h);
      }
      // Strikes in about one hour out of fifty. The second draw, which picks the building, happens
      // only when there is a strike.
      if (game::Rand() % 50 == 0) BuildingApplyLightningDamage(buildings[static_cast<std::size_t>(game::Rand()) % 7]);
      for (Building* b : buildings) AddBuilding(h, *b);
      AddPosted(h);
    }
    for (Building* b : buildings) WorkWorld::Deliver(*b, -2, 38);
    // Comes after message 38 has reached all buildings, so wear that exists at that point is what
    // decides who gets message 39.
    for (Building* b : buildings)
      if (b->repair_state > 0) WorkWorld::Deliver(*b, 4242, 39);
    AddPosted(h);
  }
  // This counter lives in the game context and not in a building, so it is added separately.
  h.Add(game::GetContext().serving_counter);
  return h.value();
}

TEST(BuildingWorkDigest, TenDaysOfAResortGiveTheSameDigest) {
  // The two runs are compared first: a difference there means state leaked from one run into the
  // next or a value was not deterministic. The sales count guards against a resort that matches
  // because nothing happens in it. The constant pins the behaviour itself and has to be replaced
  // after an intended change; a failure prints the new value in hex.
  const std::uint64_t first = RunResort();
  EXPECT_EQ(RunResort(), first);
  EXPECT_GT(g_served, 100);
  EXPECT_EQ(first, 0x337469b3828ff2c2ull) << std::hex << first;
}

}  // namespace
}  // namespace vux::object_test
