/*
 * Plays whole shows and a stretch of service work in simulated time and folds positions, states,
 * posted messages and the played log into one digest number. Each scenario runs twice from a fresh
 * world and the two digests must agree; the result is then compared with a fixed number, so a
 * change in behaviour shows up even when it repeats. For a show, the building's events ask for
 * performers, the hook set by RealStage creates them, and RunShow ticks until they have reported
 * and gone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/rand.h"
#include "objects/building.h"
#include "objects/performers.h"
#include "objects/service_staff.h"
#include "objects_testsupport/performer_fixtures.h"
#include "world/placement.h"

namespace vux::object_test {
namespace {

// Shows on a real stage building: its events request the performers, the
// stand-in World creates them in its order, the performers reach the stage
// through the real building (no stand-in stage services).
class RealStage {
 public:
  explicit RealStage(const char* event_key) {
    // The world member is built before this body runs, so the services are changed after its own
    // set-up.
    object::PerformerServices s = object::GetPerformerServices();
    s.place_of = nullptr;
    s.footprint_point = nullptr;
    s.add_actor = nullptr;
    s.post_to_audience = nullptr;
    object::SetPerformerServices(s);
    Day().params->events = {{0, event_key, true, 5.0f, 1.0f, 0.5f, 0.5f}};
    // The hook below captures nothing and reaches its show through Current(), so this is set first
    // and only one show can be live at a time.
    Current() = this;
    world.handler->links.deliver_to_world = [](void*, messages::Message& m, const char* payload) {
      Current()->Create(m.data, *reinterpret_cast<const world::PerformerPlacement*>(payload));
      return true;
    };
    Day().day_time = 10.0f;
    stage = world.Build("STAGE", 3000.0f, 3000.0f);
    stage->events = object::CreateBuildingEvents(new object::BuildingEvents(), static_cast<int>(stage->id));
    stage->open_status = 0;
    stage->events->AddGuest(4242);
  }

  void Create(int type, const world::PerformerPlacement& place) {
    auto* p = static_cast<object::Performer*>(world.Create(PerformerWorld::KindName(static_cast<unsigned char>(type)),
                                                           static_cast<unsigned char>(type)));
    p->SetVariant(static_cast<int>(place.variant));
    p->SetState(0);
    p->Teleport(place.x, place.y, place.z);
    p->AttachToBuilding(static_cast<int>(place.stage));
    performers.push_back(p);
    // The start message goes out only once variant, state, place and building are set.
    messages::Message start;
    start.sender = -2;
    start.receiver = static_cast<std::int32_t>(p->id);
    start.type = 3;
    start.data = 1;
    messages::message_facade::Post(*world.handler, start);
  }

  // Whether a performer has told the stage that the troupe left.
  bool Reported() const {
    // A message the stage sent to itself does not count as a report.
    for (const Posted& p : PostedOf(59))
      if (p.message.receiver == static_cast<std::int32_t>(stage->id) && p.message.sender != p.message.receiver)
        return true;
    return false;
  }

  static RealStage*& Current() {
    static RealStage* current = nullptr;
    return current;
  }

  PerformerWorld world;
  object::Building* stage = nullptr;
  std::vector<object::Performer*> performers;
};

// Empties both logs as it reads them, so the next run starts without these entries.
void AddPosted(Digest& d) {
  for (const Posted& p : Day().posted) {
    d.Add(p.message.type), d.Add(p.message.sender), d.Add(p.message.receiver), d.Add(p.message.flags);
    d.Add(p.message.data), d.Add(p.message.extra), d.Add(p.delay);
  }
  Day().posted.clear();
  for (const std::string& s : Shows().played) d.Bytes(s.data(), s.size());
  Shows().played.clear();
}

// One show from the request to the leader's report; false when it never came.
bool RunShow(const char* event_key, std::uint64_t& digest, std::vector<std::uint32_t>& variants) {
  RealStage show(event_key);
  Digest d;
  show.stage->events->Update();
  variants.clear();
  // The performers already exist here: Update delivers the request through the hook before any
  // tick.
  for (object::Performer* p : show.performers) variants.push_back(p->performer_type);
  // 1200 ticks of 0.05 s are 60 s of show.
  for (int tick = 0; tick < 1200; ++tick) {
    show.world.Tick(0.05f);
    for (object::Performer* p : show.performers) d.Add(p->position), d.Add(p->action_state), d.Add(p->state);
  }
  Day().day_time = 12.0f;  // the slot's time is over: the events send 59
  show.stage->events->Update();
  // True for an empty troupe as well; the caller's check of variants catches a show without
  // performers.
  const auto gone = [&] {
    for (object::Performer* p : show.performers)
      if (!p->waiting_for_death) return false;
    return true;
  };
  bool reported = false;
  // Ends once the report has come and all performers wait for death, or after 6000 ticks, 300 s.
  // The number of ticks needed shapes the digest too, since each adds its values.
  for (int tick = 0; tick < 6000 && !(reported && gone()); ++tick) {
    show.world.Tick(0.05f);
    for (object::Performer* p : show.performers) d.Add(p->position), d.Add(p->waiting_for_death);
    reported = show.Reported();
  }
  // Drained only now, because Reported searches the posted messages during the loop.
  AddPosted(d);
  reported &= gone();
  digest = d.value;
  return reported;
}

TEST(PerformersDigest, EveryShowRunsFromTheRequestToTheStagesReportTheSameWayTwice) {
  struct Case {
    const char* key;
    std::vector<std::uint32_t> variants;  // empty: one performer of a random look
  };
  // Event names in any letter case.
  const Case cases[] = {{"aerobics", {}},    {"Cabaret", {}},           {"catwalk", {0, 1, 2}},
                        {"Singing", {0}},    {"weightLIFTER", {0, 1, 2}}, {"wettshirt", {0, 1, 2, 3}}};
  std::uint64_t all = 0;
  for (const Case& c : cases) {
    std::uint64_t first = 0, second = 0;
    std::vector<std::uint32_t> variants;
    EXPECT_TRUE(RunShow(c.key, first, variants)) << c.key;
    if (c.variants.empty()) {
      ASSERT_EQ(variants.size(), 1u) << c.key;
      EXPECT_LE(variants[0], 1u) << c.key;
    } else {
      EXPECT_EQ(variants, c.variants) << c.key;
    }
    ASSERT_TRUE(RunShow(c.key, second, variants)) << c.key;
    EXPECT_EQ(first, second) << c.key;
    // Multiplying by 31 makes the order of the cases matter; unsigned overflow simply wraps, so
    // the number is well defined.
    all = all * 31 + first;
  }
  EXPECT_EQ(all, 14194326953638766127ull) << all;
}

TEST(PerformersDigest, ServersWorkAThousandTicksTheSameWayTwice) {
  const auto run = [] {
    PerformerWorld world;
    PerformerWorld::SetStage(800, 1, 2000.0f, 2000.0f, true, 22);
    PerformerWorld::SetStage(801, 2, 2600.0f, 2000.0f, true, 22);
    PerformerWorld::SetStage(802, 3, 3200.0f, 2000.0f, true, 25);
    std::vector<object::ServiceStaff*> servers;
    const std::pair<const char*, std::int32_t> hires[] = {{"barman", 800}, {"chef_mix", 801}, {"club_dj", 802}};
    for (const auto& [key, home] : hires) {
      auto* s = static_cast<object::ServiceStaff*>(world.Create(key, object::kServiceStaff));
      s->SetState(0);
      s->Teleport(1000.0f, 1000.0f, 0.0f);
      s->SetHome(home);
      PerformerWorld::Hand(*s, 3, 1, 0, -2);
      servers.push_back(s);
    }
    Digest d;
    for (int tick = 0; tick < 1000; ++tick) {
      // A customer every 7 s for the bar and the kitchen.
      if (tick % 70 == 0) {
        // Only the first two servers, at 800 and 801, get orders. Ticks 0, 70 up to 980 give 15
        // rounds, 30 orders in all.
        for (int i = 0; i < 2; ++i) {
          messages::Message order;
          order.sender = 800 + i;
          order.receiver = static_cast<std::int32_t>(servers[static_cast<std::size_t>(i)]->id);
          order.type = 36;
          order.data = 5000 + tick;
          // The delay is 0 to 4 s, shorter than the 7 s to the next round. It is drawn from the
          // game's random numbers, so both runs must draw the same sequence.
          messages::message_facade::PostDelayed(*world.handler, order, static_cast<float>(game::Rand() % 5));
        }
      }
      world.Tick(0.1f);
      for (object::ServiceStaff* s : servers) d.Add(s->position), d.Add(s->action_state), d.Add(s->state);
    }
    AddPosted(d);
    return d.value;
  };
  const std::uint64_t first = run();
  EXPECT_EQ(first, run());
  EXPECT_EQ(first, 10541392205231406898ull) << first;
}

}  // namespace
}  // namespace vux::object_test
