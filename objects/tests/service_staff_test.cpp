/*
 * Drives the serving staff and the waiter through hand-fed messages and checks what they post,
 * which animations they play and where they end up standing. Each test hires members into a shared
 * test world, which places them and starts them by message, then hands over numbered steps
 * directly instead of waiting for timers. The answers are read from the log of posted messages,
 * the list of played animations and the fake sprite. Those logs outlive a single step, so tests
 * clear or drain them right before the action they measure. A member must have its home set before
 * it is started, because registering with the home and taking up a place happen during the start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/rand.h"
#include "objects/service_staff.h"
#include "objects_testsupport/performer_fixtures.h"
#include "scripting/script_text.h"

namespace vux::object_test {
namespace {

using object::ServiceStaff;
using object::SnootyStaff;

// The id under which the stage's home object is registered. Reports sent to the home are found by
// using it as the receiver.
constexpr std::int32_t kHome = 800;

class ServiceStaffTest : public ::testing::Test {
 protected:
  // The arguments are the home's id, direction, x, y, whether it is a building, and its behaviour.
  // Tests that need another home call SetStage again with the same id before they hire.
  ServiceStaffTest() { PerformerWorld::SetStage(kHome, 0, 2000.0f, 2000.0f, true, 22); }

  // The World's order: create, state 0, teleport, home, then state 1.
  ServiceStaff* Hire(const char* key, std::int32_t home = kHome) {
    auto* s = static_cast<ServiceStaff*>(world.Create(key, object::kServiceStaff));
    s->SetState(0);
    // Puts the member at a known spot away from the home at 2000, 2000. Tests with a home that
    // names nothing rely on finding it still at 100, 100.
    s->Teleport(100.0f, 100.0f, 0.0f);
    s->SetHome(home);
    Start(*s);
    return s;
  }
  // Starts the member by a state message (type 3, data 1) through the message facade instead of
  // calling SetState(1), so the start takes the handler's route. The message has taken effect when
  // this returns: tests read state 75 straight after Hire.
  void Start(object::Base& s) {
    messages::Message m;
    m.sender = -2;
    m.receiver = static_cast<std::int32_t>(s.id);
    m.type = 3;
    m.data = 1;
    messages::message_facade::Post(*world.handler, m);
  }
  static FakeShowSprite& Look(object::Staff& s) { return *PerformerWorld::Look(s); }
  static bool Hand(object::Base& o, int type, int data = 0, int flags = 0) {
    return PerformerWorld::Hand(o, type, data, flags);
  }
  // Filters the posted messages of one type by receiver and keeps their order. The result holds
  // copies, so it stays usable after the log is cleared.
  static std::vector<Posted> To(std::int32_t receiver, int type) {
    std::vector<Posted> out;
    for (const Posted& p : PostedOf(type))
      if (p.message.receiver == receiver) out.push_back(p);
    return out;
  }
  static std::int32_t Id(const object::Base& o) { return static_cast<std::int32_t>(o.id); }

  PerformerWorld world;
};

// ---- service staff ----

TEST_F(ServiceStaffTest, ServersRegisterWithTheirHomeAndOnlyTheBarmanCleansGlasses) {
  // One row per server: the data expected in its report to the home (1 for the club_dj key, 0 for
  // the others), and whether it arms the 20-second glass timer.
  struct Case {
    const char* key;
    int dj;
    bool glass_timer;
  };
  for (const Case c : {Case{"barman", 0, true}, Case{"BARWOMAN", 0, false}, Case{"CHEF", 0, false},
                       Case{"club_dj", 1, false}}) {
    // Must come before Hire, because the report and the glass timer are posted while the member
    // starts. A later clear would wipe what is checked here, and no clear would count the previous
    // server's messages.
    Day().posted.clear();
    ServiceStaff* s = Hire(c.key);
    EXPECT_EQ(s->state, 75u) << c.key;
    const auto reports = To(kHome, 37);
    // ASSERT rather than EXPECT, since the next check indexes the first element and a wrong count
    // must end the test before that.
    ASSERT_EQ(reports.size(), 1u) << c.key;
    EXPECT_EQ(reports[0].message.data, c.dj) << c.key;
    const auto timers = To(Id(*s), 84);
    EXPECT_EQ(timers.size(), c.glass_timer ? 1u : 0u) << c.key;
    if (c.glass_timer) {
      EXPECT_FLOAT_EQ(timers[0].delay, 20.0f);
    }
  }
  ServiceStaff* s = Hire("barman");
  // The three states a server answers for are 0, 1 and 75. The neighbours 2 and 74 are refused, so
  // the check is not a range.
  for (unsigned state : {0u, 1u, 75u}) EXPECT_TRUE(s->HasState(state));
  for (unsigned state : {2u, 6u, 74u}) EXPECT_FALSE(s->HasState(state));
}

TEST_F(ServiceStaffTest, BothCheffetteSpellingsStandAndWorkInTheKitchen) {
  struct Case {
    const char* key;
    bool stands, kitchen, bar;
  };
  for (const Case c : {Case{"barman", true, false, true}, Case{"BARWOMAN", true, false, true},
                       Case{"CHEF", true, true, false}, Case{"CHEFFETTE", true, true, false},
                       Case{"CHEFFFETTE", true, true, false}, Case{"club_dj", false, false, false}}) {
    // Built on its own, without Hire, so the key alone decides the first animation and the kitchen
    // and bar answers. No start message or home plays a part.
    ServiceStaff s(c.key);
    EXPECT_EQ(Look(s).current == "stand", c.stands) << c.key;
    EXPECT_EQ(s.IsKitchen(), c.kitchen) << c.key;
    EXPECT_EQ(s.IsBar(), c.bar) << c.key;
  }
}

// An order (type 36) makes the server post type 48 to the customer. For chef_mix the delay grows
// by the length of catch_burger: 1.0 + 0.8 = 1.8. Without that animation it is 1.0, and CHEFFETTE
// and barman stay at 1.0 even when the sprite has it.
TEST_F(ServiceStaffTest, AnOrderReachesTheCustomerAfterTheCatchOnlyForTheChef) {
  struct Case {
    const char* key;
    bool has_catch;
    float delay;
  };
  for (const Case c : {Case{"chef_mix", true, 1.8f}, Case{"chef_mix", false, 1.0f}, Case{"CHEFFETTE", true, 1.0f},
                       Case{"barman", true, 1.0f}}) {
    ServiceStaff* s = Hire(c.key);
    if (c.has_catch) Look(*s).lengths = {{"catch_burger", 0.8f}, {"stand", 1.0f}};
    Day().posted.clear();
    messages::Message order;
    order.sender = kHome;
    order.receiver = Id(*s);
    order.type = 36;
    // The data field names the customer who receives the serving message. Flags and float_data are
    // passed on unchanged, so they get values that differ from the defaults.
    order.data = 4321;
    order.flags = 2;
    order.float_data = 3.5f;
    s->ReceiveMessage(&order);
    const auto served = To(4321, 48);
    ASSERT_EQ(served.size(), 1u) << c.key;
    EXPECT_FLOAT_EQ(served[0].delay, c.delay) << c.key << " " << c.has_catch;
    EXPECT_EQ(served[0].message.flags, 2);
    EXPECT_FLOAT_EQ(served[0].message.float_data, 3.5f);
    // Besides serving the customer, the server sends itself step 1 of the serving routine one
    // second later and marks itself busy with action_state 1.
    const auto next = To(Id(*s), 60);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].message.data, 1);
    EXPECT_FLOAT_EQ(next[0].delay, 1.0f);
    EXPECT_EQ(s->action_state, 1);
  }
}

TEST_F(ServiceStaffTest, KitchenAndBarServingSteps) {
  ServiceStaff* chef = Hire("CHEF");
  Look(*chef).lengths = {{"catch_burger", 0.8f}, {"serve_burger", 0.6f}, {"stand", 1.0f}};
  ServiceStaff* bar = Hire("BARWOMAN");
  Look(*bar).lengths = {{"serve_drink", 1.4f}, {"stand", 1.0f}};
  ServiceStaff* dj = Hire("club_dj");
  Day().posted.clear();
  // Drops the animations played while the three were hired, so the comparison below holds the
  // serving steps alone.
  PerformerWorld::TakePlayed();
  Hand(*chef, 60, 1);
  Hand(*chef, 60, 0);
  Hand(*chef, 60, 2);
  Hand(*bar, 60, 1);
  Hand(*bar, 60, 2);
  Hand(*dj, 60, 1);  // neither bar nor kitchen
  EXPECT_EQ(PerformerWorld::TakePlayed(), (std::vector<std::string>{"CHEF:catch_burger", "CHEF:serve_burger",
                                                                    "CHEF:stand", "BARWOMAN:serve_drink",
                                                                    "BARWOMAN:stand"}));
  const auto chef_steps = To(Id(*chef), 60);
  // Two follow-ups for three steps: the last one ends the routine. The bar likewise posts one for
  // its two.
  ASSERT_EQ(chef_steps.size(), 2u);
  EXPECT_EQ(chef_steps[0].message.data, 0);
  EXPECT_FLOAT_EQ(chef_steps[0].delay, 0.8f);
  EXPECT_EQ(chef_steps[1].message.data, 2);
  EXPECT_FLOAT_EQ(chef_steps[1].delay, 0.6f);
  const auto bar_steps = To(Id(*bar), 60);
  ASSERT_EQ(bar_steps.size(), 1u);
  EXPECT_FLOAT_EQ(bar_steps[0].delay, 1.4f);
  EXPECT_EQ(bar->action_state, 0);
}

// Message 84 starts the glass routine with action_state 3 and steps 3, 4 and 5 carry it through to
// standing. Step 3 picks blowing or cleaning at random, and step 5 returns action_state to 0 so
// the next timer can start it again.
TEST_F(ServiceStaffTest, TheBarmansGlassRoutineAndAnOrderCuttingItShort) {
  ServiceStaff* s = Hire("barman");
  PerformerWorld::TakePlayed();
  game::SeedGameRand(4);
  // Peeks at the draw the routine will make, then seeds again with the same number so the routine
  // gets that same draw. Another draw slipped in between would break the prediction.
  const bool blow = (game::Rand() & 1) != 0;
  game::SeedGameRand(4);
  Hand(*s, 84);
  EXPECT_EQ(s->action_state, 3);
  Hand(*s, 60, 3);
  Hand(*s, 60, 4);
  Hand(*s, 60, 5);
  EXPECT_EQ(s->action_state, 0);
  EXPECT_EQ(PerformerWorld::TakePlayed(),
            (std::vector<std::string>{"barman:pick_up_glass", blow ? "barman:blow_glass" : "barman:clean_glass",
                                      "barman:replace_glass", "barman:stand"}));
  // Every timer re-arms in 20 s, busy or not.
  Day().posted.clear();
  // The server is idle again here, so this call starts the routine and the next one finds it busy.
  // Both still arm a new timer, hence two messages below.
  Hand(*s, 84);
  Hand(*s, 84);  // busy: only the re-arm
  EXPECT_EQ(To(Id(*s), 84).size(), 2u);
  // An order in between: the server stands and serves; later glass steps do nothing.
  messages::Message order;
  order.type = 36;
  order.data = 55;
  // The order takes over action_state with 1. Steps 3 and 4 belong to the glass routine and find
  // it no longer running, so late timers cannot disturb the serving.
  s->ReceiveMessage(&order);
  EXPECT_EQ(s->action_state, 1);
  PerformerWorld::TakePlayed();
  Hand(*s, 60, 3);
  Hand(*s, 60, 4);
  EXPECT_TRUE(PerformerWorld::TakePlayed().empty());
}

// Runs the club_dj routine past its end. It has 14 steps, so 15 calls cover each of them once and
// then step 0 again.
TEST_F(ServiceStaffTest, TheDiscJockeyRoutineTimesLongStepsAndWraps) {
  ServiceStaff* s = Hire("club_dj");
  FakeShowSprite& look = Look(*s);
  look.lengths = {{"Stand_dance1", 0.5f}, {"Stand_to_dance1", 1.0f}, {"Stand_to_mic", 1.0f},
                  {"Stand_que_deck1", 1.0f}, {"Stand_que_deck2", 1.0f}, {"Stand_mix", 1.0f},
                  {"Stand_flip_deck1", 1.0f}, {"Stand_flip_deck2", 1.0f}};
  // Starts from step 0 explicitly, since hiring has already run the first step. The log is cleared
  // for the same reason.
  s->action_state = 0;
  Day().posted.clear();
  std::vector<int> modes;
  for (int i = 0; i < 15; ++i) {
    Hand(*s, 57);
    modes.push_back(look.anim_type);
  }
  const auto steps = To(Id(*s), 57);
  ASSERT_EQ(steps.size(), 15u);
  for (int i = 0; i < 15; ++i) {
    const int step = i % 14;
    // Steps 0 and 7 wait 10 s, a time that matches no animation length set above. The other steps
    // wait for their animation's 1.0 s. Call 14 gives 14 % 14 = 0, so it waits 10 s again.
    EXPECT_FLOAT_EQ(steps[static_cast<std::size_t>(i)].delay, step == 0 || step == 7 ? 10.0f : 1.0f) << i;
  }
  EXPECT_EQ(modes[0], 0);
  EXPECT_EQ(modes[1], 1);
  EXPECT_EQ(modes[2], 2);
  EXPECT_EQ(modes[14], 0);
  // The step to play next is kept in action_state: after 15 calls it is 15 % 14 = 1.
  EXPECT_EQ(s->action_state, 1);
  // A saved step outside the routine plays nothing.
  for (int saved : {-1, -2147483647 - 1, 14, 99}) {
    Day().posted.clear();
    PerformerWorld::TakePlayed();
    // The values cover one below the range, the smallest int, the first step past the end and one
    // far past it. The smallest int is written as a subtraction because 2147483648 does not fit an
    // int literal.
    s->action_state = saved;
    Hand(*s, 57);
    EXPECT_TRUE(Day().posted.empty()) << saved;
    EXPECT_TRUE(PerformerWorld::TakePlayed().empty()) << saved;
  }
}

// The home's behaviour and direction decide both the desk position and the facing. Worked through:
// behaviour 24 with d = 1 gives (6 - 1) mod 4 = 1, behaviour 25 with d = 2 gives (10 - 4) mod 8 =
// 6, and behaviour 22 with d = 3 gives (12 - 6) mod 8 = 6.
TEST_F(ServiceStaffTest, TheDiscJockeyTakesItsDeskByTheHomesKind) {
  struct Case {
    int behaviour;
    bool building;
    int d;
    float x, y;
    int facing;
  };
  const Case cases[] = {
      {24, true, 1, 2000.0f - 206.0f, 2000.0f - 382.0f, 1},  // the footprint point, (6 - d) mod 4
      {25, true, 2, 2108.0f, 2000.0f - 332.0f, 6},           // (10 - 2d) mod 8
      {22, true, 3, 2051.0f, 2000.0f - 208.0f, 6},           // (12 - 2d) mod 8
      {-1, false, 0, 2064.0f, 2000.0f - 324.0f, 4},          // not a building: the other row
  };
  for (const Case& c : cases) {
    // Restages the home before hiring, because the member reads it when it starts.
    PerformerWorld::SetStage(kHome, c.d, 2000.0f, 2000.0f, c.building, c.behaviour);
    ServiceStaff* s = Hire("club_dj");
    EXPECT_FLOAT_EQ(s->position[0], c.x) << c.behaviour;
    EXPECT_FLOAT_EQ(s->position[1], c.y) << c.behaviour;
    EXPECT_EQ(Look(*s).dir, c.facing) << c.behaviour;
  }
  // A home that names nothing: no move and no turn, the routine still starts.
  Day().posted.clear();
  ServiceStaff* lost = Hire("club_dj", 31337);
  EXPECT_FLOAT_EQ(lost->position[0], 100.0f);
  EXPECT_EQ(Look(*lost).dir, 0);
  EXPECT_EQ(To(Id(*lost), 57).size(), 2u);  // the start and the first step's timer
}

// A chef's place is the home position plus an offset chosen by direction: for direction 1 that is
// 2000 - 12 = 1988 and 2000 - 148 = 1852. With direction 5 the chef stands at the home position
// itself, and with a missing home it stays where it was teleported.
TEST_F(ServiceStaffTest, ChefsStandAtTheKitchenAndBarStaffFaceTheServePoint) {
  PerformerWorld::SetStage(kHome, 1, 2000.0f, 2000.0f, true, 22);
  ServiceStaff* chef = Hire("CHEF");
  EXPECT_FLOAT_EQ(chef->position[0], 1988.0f);
  EXPECT_FLOAT_EQ(chef->position[1], 1852.0f);
  EXPECT_EQ(Look(*chef).dir, 1);
  // A direction beyond the table: no offset.
  PerformerWorld::SetStage(kHome, 5, 2000.0f, 2000.0f, false);
  ServiceStaff* other = Hire("CHEF");
  EXPECT_FLOAT_EQ(other->position[0], 2000.0f);
  ServiceStaff* missing = Hire("CHEF", 31337);
  EXPECT_FLOAT_EQ(missing->position[0], 100.0f);
  PerformerWorld::SetStage(kHome, 0, 2000.0f, 2000.0f, true, 22);
  ServiceStaff* bar = Hire("barman");
  // Bar staff turn towards a point near the home, here 10 to the right and 20 less in y, instead
  // of being given a fixed direction.
  EXPECT_FLOAT_EQ(Look(*bar).faced_to[0], 2010.0f);
  EXPECT_FLOAT_EQ(Look(*bar).faced_to[1], 1980.0f);
}

TEST_F(ServiceStaffTest, WagesDailyReportsFreeAndInvisibleSpritesAreNotDrawn) {
  ServiceStaff* s = Hire("barman");
  // Zeroed after hiring so that the amount below comes from message 38 alone.
  Log().paid = 0;
  Hand(*s, 38);
  EXPECT_EQ(Log().paid, 7);
  Day().posted.clear();
  Hand(*s, 50);
  EXPECT_EQ(To(kHome, 83).size(), 1u);
  s->Draw();
  ASSERT_EQ(Look(*s).draws.size(), 1u);
  EXPECT_FLOAT_EQ(Look(*s).draws[0].first, s->position[0]);
  ServiceStaff* ghost = Hire("ghost");
  ghost->Draw();
  EXPECT_TRUE(Look(*ghost).draws.empty());
}

// ---- the waiter ----

TEST_F(ServiceStaffTest, TheWaiterPlaysWhatItIsToldAndReportsEachAnimation) {
  // The waiter is created directly, without Hire: its opening animation and movement limits must
  // be in place from creation, before a state or home is set.
  auto* w = static_cast<SnootyStaff*>(world.Create("waiter", object::kSnootyStaff));
  EXPECT_EQ(Look(*w).current, "d_stand_snooty");
  EXPECT_FLOAT_EQ(w->max_force, 20.0f);
  EXPECT_FLOAT_EQ(w->max_velocity, 60.0f);
  Day().posted.clear();
  // Setting the home is enough to post the type 30 message to it, with no start message needed.
  w->SetHome(kHome);
  ASSERT_EQ(To(kHome, 30).size(), 1u);
  Look(*w).lengths = {{"d_stand_snooty", 0.5f}, {"walk_normal", 0.7f}, {"serve", 1.2f}};
  Day().posted.clear();
  const auto handle = [](const char* text) { return static_cast<int>(script::text::ScriptStringHandle(text)); };
  Hand(*w, 60, handle("serve"));
  // A valid handle whose animation the sprite lacks falls back to walk_normal. That shows in the
  // second report's delay, which is that animation's 0.7 s.
  Hand(*w, 60, handle("no_such_animation"));
  Hand(*w, 60, handle("serve"), 1);  // flags set: no report
  EXPECT_EQ(Look(*w).current, "serve");
  EXPECT_EQ(Look(*w).anim_type, 2);
  const auto reports = To(kHome, 83);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_FLOAT_EQ(reports[0].delay, 1.2f);
  EXPECT_FLOAT_EQ(reports[1].delay, 0.7f);
  EXPECT_EQ(reports[1].message.flags, 0);
  // Words that are no handle of the table name no animation.
  Day().posted.clear();
  PerformerWorld::TakePlayed();
  // Words that do not resolve to a string must leave the waiter untouched: nothing is played and
  // no report is posted, so the home is not told of an animation that never ran.
  for (int word : {0, 0x7E000000, 0x7E000000 | 0xFFFFFF, 0x7F000001, -1}) Hand(*w, 60, word);
  EXPECT_TRUE(Day().posted.empty());
  EXPECT_TRUE(PerformerWorld::TakePlayed().empty());
}

// Message 22 is forwarded to the home with a delay of -1. Messages 85 and 38, the second of which
// pays the barman, leave the waiter's pay, hours, happiness and salary expectation unchanged.
TEST_F(ServiceStaffTest, TheWaiterPassesOnItsArrivalAndIgnoresTheWorkingDay) {
  auto* w = static_cast<SnootyStaff*>(world.Create("waiter", object::kSnootyStaff));
  w->SetHome(kHome);
  Day().posted.clear();
  Hand(*w, 22);
  ASSERT_EQ(To(kHome, 22).size(), 1u);
  EXPECT_FLOAT_EQ(To(kHome, 22)[0].delay, -1.0f);
  Day().posted.clear();
  Log().paid = 0;
  const float happiness = w->happiness;
  Hand(*w, 85);
  Hand(*w, 38);
  EXPECT_TRUE(Day().posted.empty());
  EXPECT_EQ(Log().paid, 0);
  EXPECT_EQ(w->hours_in_row, 0u);
  EXPECT_FLOAT_EQ(w->happiness, happiness);
  EXPECT_FLOAT_EQ(w->salary_expectation, 0.0f);
}

}  // namespace
}  // namespace vux::object_test
