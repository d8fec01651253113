/*
 * Checks how events, prices, queues and surroundings move a guest's opinions, and what follows
 * from them: thoughts, notices, sounds, bedtime and leaving the resort. Most tests set the seven
 * opinions to a known level, call one step and compare the exact change. Steps that react to a
 * message read it from current_message, and steps about a building find it through
 * destination_object, so both have to be set first. Notices, texts and sounds collect in the
 * shared records.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/context.h"
#include "game/rand.h"
#include "objects/guest.h"
#include "objects_testsupport/guest_fixtures.h"

namespace vux::object_test {
namespace {

using object::Guest;

class GuestOpinionsTest : public ::testing::Test {
 protected:
  // The message lives on this stack frame, so the guest's pointer to it is cleared before
  // returning.
  Guest* Spot(Guest* g, int kind) {
    messages::Message m;
    m.type = 73;
    m.data = kind;
    g->current_message = &m;
    g->ReactToSpottedEvent();
    g->current_message = nullptr;
    return g;
  }
  GuestWorld world;
};

TEST_F(GuestOpinionsTest, NoVarietyDecaysEveryOpinion) {
  Guest* g = world.AddGuest();
  for (float& o : g->opinion) o = 0.5f;
  // Zero variety switches the update to a general decline, which also overrides the good scenery
  // set next.
  g->opinion[object::kVariety] = 0.0f;
  Records().scenic = 100.0f;  // would raise beauty otherwise
  g->UpdateOpinions();
  // A loss of 0.1: a twelfth of it (0.0083) off beauty and cleanliness, 4 % of it (0.004) off price and safety.
  EXPECT_FLOAT_EQ(g->opinion[object::kBeauty], 0.49166667f);
  EXPECT_FLOAT_EQ(g->opinion[object::kCleanliness], 0.49166667f);
  EXPECT_FLOAT_EQ(g->opinion[object::kPrice], 0.496f);
  EXPECT_FLOAT_EQ(g->opinion[object::kSafety], 0.496f);
  ASSERT_EQ(world.Of(63).size(), 1u);
  EXPECT_FLOAT_EQ(world.Of(63)[0].delay, 2.0f);
}

TEST_F(GuestOpinionsTest, ResortStepsAndWalkingStyle) {
  Guest* g = world.AddGuest();
  for (float& o : g->opinion) o = 0.5f;
  Records().scenic = 0.9f;   // above the high tolerance 0.8
  // Each opinion has two tolerances side by side, the low one at twice its index and the high one
  // after it. Litter of 1 lies between 0 and 5, so cleanliness stays, while scenery above its high
  // tolerance adds 0.05 to beauty.
  g->tolerance[2 * object::kCleanliness] = 0.0f;
  g->tolerance[2 * object::kCleanliness + 1] = 5.0f;
  Records().litter = 1;  // between the tolerances: no change
  g->UpdateOpinions();
  EXPECT_FLOAT_EQ(g->opinion[object::kBeauty], 0.55f);
  EXPECT_FLOAT_EQ(g->opinion[object::kCleanliness], 0.5f);
  // Drunkenness is considered before mood: at 0.6 the guest staggers although its opinions are
  // high. Sober guests walk sadly at 0.1 and normally at 0.9.
  const struct {
    float drunk, happiness_opinions;
    const char* walk;
  } cases[] = {{0.6f, 0.9f, "d_walk_drunk"}, {0.0f, 0.1f, "d_walk_sad"}, {0.0f, 0.9f, "d_walk_normal"}};
  for (const auto& c : cases) {
    for (float& o : g->opinion) o = c.happiness_opinions;
    g->drunk = c.drunk;
    g->UpdateOpinions();
    EXPECT_STREQ(g->walk_animation, c.walk);
  }
  // A desperate walk is set elsewhere and has to survive the update, even for a guest drunk enough
  // to stagger.
  std::strcpy(g->walk_animation, "d_walk_desperate");
  g->drunk = 0.9f;
  g->UpdateOpinions();
  EXPECT_STREQ(g->walk_animation, "d_walk_desperate");
}

TEST_F(GuestOpinionsTest, LeavingTheResort) {
  GuestWorld::AddThoughtTexts("GUEST_THOUGHT_THIS_IS_CRAP");
  GuestWorld::AddThoughtTexts("GUEST_THOUGHT_GO_HOME");
  Guest* g = world.AddGuest();
  // Low happiness alone makes the guest leave on the first call, and marks the departure as early.
  g->happiness = 0.25f;
  EXPECT_TRUE(g->CheckLeaveResort());
  ASSERT_EQ(world.Of(3).size(), 1u);
  EXPECT_EQ(world.Of(3)[0].message.data, 41);
  EXPECT_EQ(g->leaving_early, 1);
  ASSERT_NE(g->thoughts[0], -1);
  // Registered keys may carry a variant ending, so just the first 26 characters, the length of the
  // base key, are compared.
  EXPECT_EQ(Records().texts[static_cast<std::size_t>(g->thoughts[0])].first.substr(0, 26), "GUEST_THOUGHT_THIS_IS_CRAP");

  Guest* h = world.AddGuest();
  h->happiness = 0.8f;
  h->nights_to_stay = 0;
  h->time_to_leave = 9.0f;
  Day().day_time = 10.0f;
  // A stay that has run out takes two calls: the first marks the departure as due and raises the
  // souvenir desire to 1, the second lets the guest go.
  EXPECT_FALSE(h->CheckLeaveResort());
  EXPECT_EQ(h->leave_due, 1);
  EXPECT_EQ(h->desires[object::kDesireSouvenir], 1.0f);
  EXPECT_TRUE(h->CheckLeaveResort());
}

TEST_F(GuestOpinionsTest, SpottedEvents) {
  // The starting opinion is 0.5, so 0.4 is a loss of 0.1 and the 0.3 of kind 10 a loss of 0.2. A
  // worst of -2 means that no bad event is recorded, as after kind 4, which sets the best score
  // instead.
  const struct {
    int kind;
    float cleanliness, safety, worst_score, best_score;
    int worst;
  } cases[] = {
      {0, 0.4f, 0.5f, -0.1f, 0.0f, 0},  {1, 0.4f, 0.5f, 0.1f, 0.0f, 1},  {3, 0.5f, 0.4f, -0.1f, 0.0f, 3},
      {4, 0.5f, 0.5f, 0.0f, 0.05f, -2}, {10, 0.5f, 0.3f, -0.2f, 0.0f, 10},
  };
  for (const auto& c : cases) {
    Guest* g = world.AddGuest();
    for (float& o : g->opinion) o = 0.5f;
    Spot(g, c.kind);
    EXPECT_FLOAT_EQ(g->opinion[object::kCleanliness], c.cleanliness) << c.kind;
    EXPECT_FLOAT_EQ(g->opinion[object::kSafety], c.safety) << c.kind;
    EXPECT_FLOAT_EQ(g->worst_score, c.worst_score) << c.kind;
    EXPECT_FLOAT_EQ(g->best_score, c.best_score) << c.kind;
    EXPECT_EQ(g->worst, c.worst) << c.kind;
    EXPECT_EQ(g->mood_icon_time, 2.0f);
    EXPECT_EQ(g->thought_bubble->Frame(), c.kind == 4 ? 0 : 1);
  }
}

TEST_F(GuestOpinionsTest, SpottedKindsOutsideTheTableChangeNothing) {
  // Kind 10 is still valid, so 11 is the first past the end; negative kinds must not index the
  // table either. Even the random sequence has to stay as it was.
  for (int kind : {-1, -100, 11, 1 << 30}) {
    Guest* g = world.AddGuest();
    for (float& o : g->opinion) o = 0.5f;
    const std::uint64_t draws = game::RandCalls();
    Spot(g, kind);
    for (float o : g->opinion) EXPECT_EQ(o, 0.5f) << kind;
    EXPECT_EQ(g->mood_icon_time, 0.0f);
    EXPECT_EQ(game::RandCalls(), draws);
  }
  Guest* g = world.AddGuest();
  EXPECT_NO_THROW(g->ReactToSpottedEvent());  // no message
}

TEST_F(GuestOpinionsTest, FemaleGuestsIgnoreTheShowAndBusyGuestsMinorEvents) {
  Guest* lady = world.AddGuest("lady");
  Spot(lady, 5);
  EXPECT_EQ(lady->mood_icon_time, 0.0f);
  Guest* g = world.AddGuest();
  // In state 54 kind 3 is ignored but kind 8 still gets through, so the state filters by kind and
  // does not block everything.
  g->SetState(54);
  Spot(g, 3);
  EXPECT_EQ(g->mood_icon_time, 0.0f);
  Spot(g, 8);
  EXPECT_EQ(g->mood_icon_time, 2.0f);
}

TEST_F(GuestOpinionsTest, PriceStepsWithoutBuildingOrMessageDoNothing) {
  Guest* g = world.AddGuest();
  for (float& o : g->opinion) o = 0.5f;
  // The first two calls have no building, the third has a building but no message. The opinions
  // are checked after all three, before a price of 1000 finally takes off 0.1.
  g->destination_object = -1;
  g->UpdatePriceScore();
  g->AlterPriceOpinion();
  object::Building* bar = world.Build("BAR");
  g->destination_object = static_cast<std::int32_t>(bar->id);
  g->AlterPriceOpinion();  // no current message
  for (float o : g->opinion) EXPECT_EQ(o, 0.5f);
  messages::Message m;
  m.float_data = 1000.0f;
  g->current_message = &m;
  g->AlterPriceOpinion();
  g->current_message = nullptr;
  EXPECT_FLOAT_EQ(g->opinion[object::kPrice], 0.4f);
  EXPECT_EQ(g->missed_purchase, 1);
}

TEST_F(GuestOpinionsTest, ALongQueueCostsCrowdingAndVarietyAndAllOfVarietyBelowZeroCrowding) {
  object::Building* bar = world.Working(world.Build("BAR"));
  // Only the length matters here; a queue of 2 exceeds the bound of 1.5.
  bar->queue->guests = {900, 901};  // longer than the guest's crowding bound of 1.5
  const struct {
    float crowding, crowding_after;
    float variety_after;
  } cases[] = {{0.5f, 0.4f, 0.8f}, {0.05f, 0.0f, 0.0f}};  // a loss of 0.1 each; 0.05 - 0.1 is below 0
  for (const auto& c : cases) {
    // A new guest for each case, so the missed purchase flag and action state come from this call
    // alone.
    Guest* g = world.AddGuest();
    g->destination_object = static_cast<std::int32_t>(bar->id);
    g->tolerance[2 * object::kCrowding + 1] = 1.5f;
    g->opinion[object::kCrowding] = c.crowding;
    g->opinion[object::kVariety] = 0.9f;
    g->AlterQueueOpinion();
    EXPECT_EQ(g->missed_purchase, 1);
    EXPECT_EQ(g->action_state, 0);
    EXPECT_FLOAT_EQ(g->opinion[object::kVariety], c.variety_after) << c.crowding;
    EXPECT_FLOAT_EQ(g->opinion[object::kCrowding], c.crowding_after);
  }
}

TEST_F(GuestOpinionsTest, UnsafeLodgingSendsTheGuestHome) {
  object::Building* hotel = world.Build("BAR");
  // This repair state makes the building unsafe. The guest goes home because its destination is
  // also where it is staying.
  hotel->repair_state = 3;
  Guest* g = world.AddGuest();
  g->destination_object = static_cast<std::int32_t>(hotel->id);
  g->staying_at = g->destination_object;
  g->AlterSafetyOpinion();
  EXPECT_EQ(g->leaving_early, 1);
  ASSERT_EQ(world.Of(3).size(), 1u);
  EXPECT_EQ(world.Of(3)[0].message.data, 41);
}

TEST_F(GuestOpinionsTest, PurchaseFoldsScoresIntoTheRecords) {
  GuestWorld::AddThoughtTexts("GUEST_THOUGHT_EXCELLENT_BURGER");
  object::Building* bar = world.Build("BAR");
  Guest* g = world.AddGuest();
  for (float& o : g->opinion) o = 0.5f;
  g->missed_purchase = 0;
  g->current = static_cast<std::int32_t>(bar->id);
  g->current_type = bar->def->id;
  // Crowding gains the queue score, 0.5 + 0.1 = 0.6. The visit's total is 0.1 + 0.05 = 0.15, which
  // becomes the best score so far, and the running score returns to 0 for the next visit.
  g->queue_score = 0.1f;
  g->safety_score = 0.05f;
  g->UpdatePurchaseOpinion();
  EXPECT_FLOAT_EQ(g->opinion[object::kCrowding], 0.6f);
  EXPECT_EQ(g->best, g->current);
  EXPECT_FLOAT_EQ(g->best_score, 0.15f);
  EXPECT_EQ(g->current_score, 0.0f);
  EXPECT_NE(g->thoughts[0], -1);
  ASSERT_EQ(Records().sounds.size(), 1u);
  EXPECT_EQ(Records().sounds[0], "guest_male_purchase_good");
  // The thought is stored with the building too, not just with the guest.
  ASSERT_EQ(bar->thoughts.size(), 1u);
}

TEST_F(GuestOpinionsTest, BedTimeWithAndWithoutLodging) {
  GuestWorld::AddThoughtTexts("GUEST_THOUGHT_NO_SPACE");
  Guest* g = world.AddGuest();
  g->bed_time = 22.0f;
  g->wake_time = 7.0f;
  g->nights_to_stay = 2;
  // Sleep runs from 22 over midnight to 7. At 3 in the morning the guest sleeps on day 1 but not
  // on day 0, when that night had no evening before it.
  const struct {
    float hour;
    int day;
    bool bed;
  } cases[] = {{23.0f, 0, true}, {3.0f, 0, false}, {3.0f, 1, true}, {12.0f, 1, false}};
  for (const auto& c : cases) {
    Day().day_time = c.hour;
    Day().game_day = c.day;
    // Set again in each round, since going to bed can use up a night.
    g->nights_to_stay = 2;
    EXPECT_EQ(g->CheckBedTime(), c.bed) << c.hour << " day " << c.day;
  }
  object::Building* hotel = world.Build("BAR");
  g->staying_at = static_cast<std::int32_t>(hotel->id);
  g->nights_to_stay = 1;
  Day().day_time = 23.0f;
  Day().posted.clear();
  EXPECT_TRUE(g->CheckBedTime());
  // The last night is used up on going to bed, so a leaving time is set as well, at least an hour
  // after waking at 7.
  EXPECT_EQ(g->nights_to_stay, 0);
  EXPECT_GE(g->time_to_leave, 8.0f);
  EXPECT_EQ(g->current, g->staying_at);
  ASSERT_EQ(world.Of(9).size(), 1u);
  EXPECT_EQ(world.Of(9)[0].message.data, g->staying_at);
}

// ---- thoughts and notices ----

TEST_F(GuestOpinionsTest, ThoughtsKeepTheNewestThree) {
  for (const char* base : {"GUEST_THOUGHT_A", "GUEST_THOUGHT_B", "GUEST_THOUGHT_C", "GUEST_THOUGHT_D"})
    GuestWorld::AddThoughtTexts(base);
  Guest* g = world.AddGuest();
  const int a = object::GuestThought(*g, "GUEST_THOUGHT_A");
  const int b = object::GuestThought(*g, "GUEST_THOUGHT_B");
  const int c = object::GuestThought(*g, "GUEST_THOUGHT_C");
  // The newest thought is at index 0. A fourth moves the others down and drops A, the oldest.
  EXPECT_EQ(g->thoughts[0], c);
  EXPECT_EQ(g->thoughts[2], a);
  const int d = object::GuestThought(*g, "GUEST_THOUGHT_D");
  EXPECT_EQ(g->thoughts[0], d);
  EXPECT_EQ(g->thoughts[1], c);
  EXPECT_EQ(g->thoughts[2], b);
  // A key without a text yields -1 and must not push out a real thought.
  EXPECT_EQ(object::GuestThought(*g, "GUEST_THOUGHT_MISSING"), -1);
  EXPECT_EQ(g->thoughts[0], d);
}

TEST_F(GuestOpinionsTest, NoRouteNoticesOncePerTwentySeconds) {
  GuestWorld::AddText("TICKER_MSG_GUEST_NO_PATH_TO_ACCOM", u"no path");
  // The time of the last call is shared by all guests; -100 makes the first call at 50 overdue.
  game::GetContext().no_route_tick = -100.0f;
  Guest* a = world.AddGuest();
  Guest* b = world.AddGuest();
  TheClock().game_time = 50.0f;
  a->NoRouteToLodging();
  TheClock().game_time = 65.0f;
  b->NoRouteToLodging();
  // The notice at 50 is 34 seconds old by now, so silence here proves that the quiet call at 65
  // restarted the wait. The call at 105 comes 21 seconds after this one and is announced again.
  TheClock().game_time = 84.0f;
  a->NoRouteToLodging();  // 19 s after the previous call: silent, restarts the wait
  TheClock().game_time = 105.0f;
  b->NoRouteToLodging();
  EXPECT_EQ(Records().notices.size(), 2u);
  EXPECT_EQ(b->thought_bubble->Frame(), 1);
  EXPECT_EQ(b->mood_icon_time, 2.0f);
}

TEST_F(GuestOpinionsTest, OpinionLossesOfThoughtOperations) {
  Guest* g = world.AddGuest();
  // Starts low enough for the loss to go below zero, which shows that this step stops at 0.
  for (float& o : g->opinion) o = 0.1f;
  g->DemolishedAsleep();
  for (float o : g->opinion) EXPECT_EQ(o, 0.0f);
  for (float& o : g->opinion) o = 0.5f;
  g->AddThoughtIDidnt();
  // The loss is 0.4 for each opinion, from 0.5 down to 0.1.
  for (float o : g->opinion) EXPECT_FLOAT_EQ(o, 0.1f);
  object::Building* bar = world.Build("BAR");
  g->destination_object = static_cast<std::int32_t>(bar->id);
  g->opinion[object::kVariety] = 0.05f;
  g->AddCommodBeachClosed();
  EXPECT_FLOAT_EQ(g->opinion[object::kVariety], -0.05f);  // not floored here
}

TEST_F(GuestOpinionsTest, CommodityNameOutsideTheListIsNone) {
  const tables::BuildingDef& bar = Day().params->buildings[0];
  EXPECT_STREQ(object::GuestCommodityName(bar, 0), "BURGER");
  // Covers a negative slot, the unused slots 2 and 5, and one far past the list.
  for (int slot : {-1, 2, 5, 1000}) EXPECT_EQ(object::GuestCommodityName(bar, slot), nullptr) << slot;
}

TEST_F(GuestOpinionsTest, BlockedMessageKeys) {
  // The three variants share one text, so the test passes whichever of them is chosen.
  GuestWorld::AddText("TICKER_MSG_NO_PATH_SEA1", u"sea");
  GuestWorld::AddText("TICKER_MSG_NO_PATH_SEA2", u"sea");
  GuestWorld::AddText("TICKER_MSG_NO_PATH_SEA3", u"sea");
  Guest* g = world.AddGuest();
  g->activity = 1;
  g->desired_commodity_slot = 2;
  g->GenerateBlockedMessage();
  ASSERT_EQ(Records().notices.size(), 1u);
  EXPECT_EQ(Records().notices[0], u"sea");
  g->activity = 0;
  // The building type cannot be looked up, and the step has to cope without throwing.
  g->current_type = 12345;  // names no definition
  EXPECT_NO_THROW(g->GenerateBlockedMessage());
}

}  // namespace
}  // namespace vux::object_test
