/*
 * Checks how SearchDesire turns a guest's desires into a destination, a thought or a change of
 * state. The fixture replaces the provider search, weather, shop permission and walk point with
 * answers kept in one static stub, which also notes the slots asked for. A test fills the stub,
 * takes a zeroed guest, raises a few desires and runs the search, then compares the slots, the
 * posted messages and the guest's fields. The stub and the seams outlast a test, so the stub is
 * reset at the start and the seams are put back at the end.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "game/rand.h"
#include "objects/guest.h"
#include "objects/links.h"
#include "objects_testsupport/guest_fixtures.h"

namespace vux::object_test {
namespace {

using object::Guest;
using object::GuestProviderAnswer;

// A type of its own lets a test tell the unhandled-input report from the fatal error, which
// arrives as FatalErrorSeen.
struct InputStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the stand-in provider search answers per desire slot, and the slots
// it was asked for in order.
struct ProviderStub {
  // Indexed by desire slot. The zeroed default means that no provider was found, so a test fills
  // in just the slots it cares about.
  GuestProviderAnswer answer[object::kDesireCount] = {};
  std::vector<int> asked;
  int weather = 1;
  bool souvshop_allowed = true;
  // Runs another guest's search while the first one posts its change-state 13.
  Guest* intruder = nullptr;
  // The post hook that was installed before the nested-search test put its own in front; that one
  // forwards to it so messages are still recorded.
  bool (*inner)(messages::Handler*, const messages::Message&) = nullptr;
};
ProviderStub& Stub() {
  static ProviderStub stub;
  return stub;
}

class GuestSearchTest : public ::testing::Test {
 protected:
  GuestSearchTest() {
    fatal::ReportHandlers h;
    // Throwing takes control out of the search at the point of the report, so the code after it
    // does not run with the missing part.
    h.unhandled_input = [](const char* place, const char* value) {
      throw InputStop(std::string(place) + ": " + value);
    };
    fatal::SetReportHandlers(h);
    Stub() = {};
    object::GuestServices s = object::GetGuestServices();
    s.find_provider = [](const Guest&, int slot, const std::int32_t*) {
      Stub().asked.push_back(slot);
      return Stub().answer[slot];
    };
    s.building_allowed = [](std::int32_t) { return Stub().souvshop_allowed; };
    s.random_walk_point = [](float out[2]) {
      out[0] = 640.0f;
      out[1] = 480.0f;
      return true;
    };
    object::SetGuestServices(s);
    object::ObjectServices o = object::Services();
    o.weather_state = [] { return static_cast<std::int32_t>(Stub().weather); };
    object::SetObjectServices(o);
    TheClock().delta = 0.1f;
    // Saved before the edits below, because the seams are global and the changes would otherwise
    // carry over into other tests.
    saved_ = object::g_guestSeams;
    object::g_guestSeams.checkBedTime = nullptr;
    object::g_guestSeams.checkLeaveResort = nullptr;
    object::g_guestSeams.startStomachIllness = nullptr;
    object::g_guestSeams.findSunbathePoint = [](Guest&) {
      object::GuestPointPair p;
      p.first[0] = 10.0f, p.first[1] = 20.0f, p.second[0] = 50.0f, p.second[1] = 60.0f;
      return p;
    };
  }
  // This body runs before the world member is destroyed, so the world is torn down with the
  // original seams and default report handlers.
  ~GuestSearchTest() override {
    object::g_guestSeams = saved_;
    fatal::SetReportHandlers({});
  }

  // Gives a guest with no desires, a variety opinion of 0.5 that can visibly move either way, and
  // a stroll maximum of 4. The value in person[11] keeps an idle guest strolling; with 0 the
  // search is fatal.
  Guest* NewGuest(float x = 200.0f, float y = 200.0f) {
    Guest* g = world.AddGuest("tourist", x, y);
    for (float& d : g->desires) d = 0.0f;
    g->person[11] = 0.1f;
    g->opinion[object::kVariety] = 0.5f;
    Day().params->guest_types[0].maxima[object::kDesireStroll] = 4;
    // Cleared after the guest is added, so messages from its creation or from an earlier row are
    // not counted. A second call therefore also drops what the first guest posted.
    Day().posted.clear();
    return g;
  }
  // Type 3 messages change a guest's state and carry the new state in data; the result keeps them
  // in posting order.
  static std::vector<int> States() {
    std::vector<int> out;
    for (const Posted& p : Day().posted)
      if (p.message.type == 3) out.push_back(p.message.data);
    return out;
  }
  // A thought is stored as an index into the text records, with a negative value meaning none. The
  // texts compared in these tests are equal to their keys.
  static std::u16string Thought(int id) { return id < 0 ? u"" : Records().texts[static_cast<std::size_t>(id)].second; }

  GuestWorld world;
  object::GuestSeams saved_{};
};

TEST_F(GuestSearchTest, StrongestDesireWinsAndReliefNeedsMoreThanSixTenths) {
  using D = std::vector<std::pair<int, float>>;
  // Relief competes only above 0.6, which is why 0.6 loses to snacks at 0.5 while 0.61 beats
  // snacks at 0.6.
  const struct {
    D desires;
    int asked;
  } cases[] = {
      {{{object::kDesireRelief, 0.6f}, {object::kDesireSnacks, 0.5f}}, object::kDesireSnacks},  // 0.6 never
      {{{object::kDesireRelief, 0.61f}, {object::kDesireSnacks, 0.6f}}, object::kDesireRelief},
      {{{object::kDesireAlcohol, 0.5f}, {object::kDesireMeals, 0.5f}}, object::kDesireAlcohol},  // tie: lower slot
      {{{object::kDesireSnacks, 0.4f}, {object::kDesireMeals, 0.5f}}, object::kDesireMeals},
  };
  object::Building* bar = world.Build("BAR");
  for (const auto& c : cases) {
    Stub() = {};
    // Each slot would find the bar, so the single slot asked for is the search's first choice, and
    // finding a building ends the search there.
    for (auto& a : Stub().answer) a = {static_cast<std::int32_t>(bar->id), 0, true, false, 0, 0, 0};
    Guest* g = NewGuest();
    for (const auto& [slot, value] : c.desires) g->desires[slot] = value;
    g->SearchDesire();
    ASSERT_EQ(Stub().asked, std::vector<int>{c.asked});
    EXPECT_EQ(States(), std::vector<int>{13});
    // Type 9 sends the guest to a building by its id, unlike type 8, which carries coordinates.
    ASSERT_EQ(world.Of(9).size(), 1u);
    EXPECT_EQ(world.Of(9)[0].message.data, static_cast<std::int32_t>(bar->id));
    EXPECT_EQ(world.Of(9)[0].message.flags, 1);
    EXPECT_EQ(g->current, static_cast<std::int32_t>(bar->id));
    EXPECT_EQ(g->current_type, 0);
    EXPECT_NEAR(g->opinion[object::kVariety], 0.55f, 1e-6);  // a building visit adds variety
  }
}

TEST_F(GuestSearchTest, WeatherAndHourPassDesiresOverWithoutSearchOrComplaint) {
  // Sunbathing is passed over at hour 20 or in weather 2, water fun in weather 3, and party fun in
  // weather 4 but not yet in 3. Snacks at 0.1 is the fallback that shows the stronger desire was
  // not searched.
  const struct {
    float hour;
    int weather;
    int desire;
    std::vector<int> asked;
  } cases[] = {
      {20.0f, 1, object::kDesireSunbathe, {object::kDesireSnacks}},
      {12.0f, 2, object::kDesireSunbathe, {object::kDesireSnacks}},
      {12.0f, 1, object::kDesireSunbathe, {object::kDesireSunbathe}},
      {12.0f, 3, object::kDesireWaterFun, {object::kDesireSnacks}},
      {12.0f, 3, object::kDesirePartyFun, {object::kDesirePartyFun}},
      {12.0f, 4, object::kDesirePartyFun, {object::kDesireSnacks}},
  };
  GuestWorld::AddThoughtTexts("GUEST_THOUGHT_MISSED_WATERFUN");
  GuestWorld::AddThoughtTexts("GUEST_THOUGHT_MISSED_PARTYFUN");
  for (const auto& c : cases) {
    Stub() = {};
    Stub().weather = c.weather;
    // Any search would find closed buildings and cost variety.
    for (auto& a : Stub().answer) a.closed = 2;
    Day().day_time = c.hour;
    Guest* g = NewGuest();
    g->desires[c.desire] = 0.9f;
    g->desires[object::kDesireSnacks] = 0.1f;
    // Set after the loop that marks the slots as closed: a skip answer ends the fallback search
    // without costing variety, so any loss must come from the desire passed over.
    Stub().answer[object::kDesireSnacks] = {0, 0, false, true, 0, 0, 0};
    g->SearchDesire();
    EXPECT_EQ(Stub().asked, c.asked) << c.hour << " " << c.weather << " " << c.desire;
    // Rows where the desire itself was searched meet the closed answer and do pay for it, so these
    // checks apply to the passed-over rows alone.
    if (c.asked[0] == object::kDesireSnacks) {
      EXPECT_EQ(g->opinion[object::kVariety], 0.5f);
      EXPECT_EQ(g->thoughts[0], -1);
      // Barred by the weather: zeroed; out of hours: kept.
      EXPECT_EQ(g->desires[c.desire], c.desire == object::kDesireSunbathe ? 0.9f : 0.0f);
    }
  }
}

TEST_F(GuestSearchTest, SkippedPillsComplainLaterAndKeepTheDesire) {
  GuestWorld::AddThoughtTexts("GUEST_THOUGHT_HEADACHE_LATER");
  Guest* g = NewGuest();
  g->desires[object::kDesirePills] = 0.7f;
  // A skip is not a failure: the guest thinks of trying later, keeps its 0.7 and goes for a
  // stroll, state 57.
  Stub().answer[object::kDesirePills] = {0, 0, false, true, 0, 0, 0};
  g->SearchDesire();
  EXPECT_EQ(Thought(g->thoughts[0]), u"GUEST_THOUGHT_HEADACHE_LATER");
  EXPECT_EQ(g->desires[object::kDesirePills], 0.7f);
  EXPECT_EQ(States(), std::vector<int>{57});
}

TEST_F(GuestSearchTest, SouvenirWithoutShopGoesHome) {
  GuestWorld::AddThoughtTexts("GUEST_THOUGHT_GO_HOME");
  // Four ways to end without a souvenir: the catalog lacks the shop, it is not allowed, the search
  // says skip, or nothing is found. Each sends the guest home with state 41 and the same thought;
  // they differ in whether the desire is spent.
  const struct {
    bool catalog_has_shop, allowed, skip;
  } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}, {true, true, false}};
  for (const auto& c : cases) {
    Stub() = {};
    Stub().souvshop_allowed = c.allowed;
    Stub().answer[object::kDesireSouvenir].skip = c.skip;
    // The catalog is shared by the rows, so the key is written each time, the renamed entry
    // standing for a missing shop.
    Day().params->buildings[3].key = c.catalog_has_shop ? "SOUVSHOP" : "SHOP";
    Guest* g = NewGuest();
    g->desires[object::kDesireSouvenir] = 0.8f;
    g->SearchDesire();
    EXPECT_EQ(States(), std::vector<int>{41});
    EXPECT_EQ(Thought(g->thoughts[0]), u"GUEST_THOUGHT_GO_HOME");
    // Only a real give-up (shop allowed, no skip) costs the desire.
    EXPECT_EQ(g->desires[object::kDesireSouvenir], c.allowed && c.catalog_has_shop && !c.skip ? 0.0f : 0.8f);
  }
}

TEST_F(GuestSearchTest, NoToiletRelievesOnTheSpot) {
  Guest* g = NewGuest(333.0f, 444.0f);
  // Above the 0.6 limit, with the default answer finding no toilet. The guest then "walks" to
  // where it stands, so both walk points equal its position.
  g->desires[object::kDesireRelief] = 0.7f;
  g->SearchDesire();
  EXPECT_EQ(g->activity, 1);
  EXPECT_EQ(g->desired_commodity_slot, 6);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(g->walk_points_xyz[i][0], 333.0f);
    EXPECT_EQ(g->walk_points_xyz[i][1], 444.0f);
  }
  EXPECT_EQ(States(), std::vector<int>{13});
  // A type 8 message carries x in flags and y in data. The two coordinates differ, so a swap would
  // be caught.
  ASSERT_EQ(world.Of(8).size(), 1u);
  EXPECT_EQ(world.Of(8)[0].message.flags, 333);
  EXPECT_EQ(world.Of(8)[0].message.data, 444);
  EXPECT_STREQ(g->walk_animation, "D_WALK_NORMAL");
}

TEST_F(GuestSearchTest, NothingWantedOnlyStrolls) {
  Guest* g = NewGuest();
  g->SearchDesire();
  // One message in total: an idle guest posts its stroll and nothing else, and no provider is
  // looked up.
  EXPECT_EQ(Day().posted.size(), 1u);
  EXPECT_EQ(States(), std::vector<int>{57});
  EXPECT_TRUE(Stub().asked.empty());
}

TEST_F(GuestSearchTest, NothingWantedAndNoStrollRateIsFatal) {
  Guest* g = NewGuest();
  // With no desire and no value here either, the search has nothing to fall back on and must stop
  // with the guest's name.
  g->person[11] = 0.0f;
  try {
    g->SearchDesire();
    FAIL() << "no stop";
  } catch (const FatalErrorSeen& e) {
    EXPECT_EQ(std::string(e.what()), "Guest \"" + std::string(g->name) + "\" has no desire to walk to");
  }
}

TEST_F(GuestSearchTest, FightSendsNoWalkMessage) {
  Guest* g = NewGuest();
  g->desires[object::kDesireFight] = 0.9f;
  g->SearchDesire();
  EXPECT_EQ(States(), std::vector<int>{31});
  EXPECT_TRUE(world.Of(8).empty());
  EXPECT_EQ(g->desired_commodity_slot, 3);
  // The newest history entry pairs activity 1 with the same slot 3 that was chosen.
  EXPECT_EQ(g->last_activity[0], 1);
  EXPECT_EQ(g->last_ids[0], 3);
}

TEST_F(GuestSearchTest, StrollGoesToAWalkPointWithItsRepeatCount) {
  Guest* g = NewGuest();
  g->desires[object::kDesireStroll] = 0.9f;
  g->SearchDesire();
  EXPECT_EQ(States(), std::vector<int>{13});
  ASSERT_EQ(world.Of(8).size(), 1u);
  // The target is the fixed walk point of the fixture, 640 in flags and 480 in data, not the
  // guest's own position.
  EXPECT_EQ(world.Of(8)[0].message.flags, 640);
  EXPECT_EQ(world.Of(8)[0].message.data, 480);
  EXPECT_EQ(g->repeat_action, 3);  // trunc(0.9 x 4)
  EXPECT_EQ(g->opinion[object::kVariety], 0.5f);  // strolling adds no variety
}

TEST_F(GuestSearchTest, GivingUpNamesWhatWasClosedAndCostsVariety) {
  GuestWorld::AddThoughtTexts("GUEST_THOUGHT_CLOSED_BAR");
  object::Building* bar = world.Build("BAR");
  Guest* g = NewGuest();
  g->desires[object::kDesireSnacks] = 0.8f;
  // The answer found nothing usable but still gives the bar's id and a closed count of 2; the id
  // supplies the name in the thought.
  Stub().answer[object::kDesireSnacks] = {static_cast<std::int32_t>(bar->id), 0, false, false, 0, 2, 0};
  g->missed_purchase = 0;
  g->SearchDesire();
  EXPECT_EQ(Thought(g->thoughts[0]), u"GUEST_THOUGHT_CLOSED_BAR");
  // Two passed-over buildings, then the give-up itself: 0.5 - 2 x 0.1 - 0.1.
  EXPECT_NEAR(g->opinion[object::kVariety], 0.2f, 1e-6);
  EXPECT_EQ(g->desires[object::kDesireSnacks], 0.0f);
  EXPECT_EQ(g->missed_purchase, 1);
  // Giving up posts no change of state, so the guest gets neither a walk nor a stroll from this
  // search.
  EXPECT_TRUE(States().empty());
}

TEST_F(GuestSearchTest, RetriedDesireComesFromTheLastBuildingSlot) {
  // The retried desire is not stored but worked out from the last building type and slot. A type
  // or slot that names nothing gives no desire, and the guest strolls without asking a provider.
  const struct {
    std::int32_t current_type, slot;
    std::vector<int> asked;
    std::vector<int> states;
  } cases[] = {
      {0, 0, {object::kDesireMeals}, {13}},  // BAR slot 0 sells burgers: MEALS
      {99, 0, {}, {57}},                     // no such definition: no match
      {0, 7, {}, {57}},                      // no such slot
      {0, -1, {}, {57}},
  };
  object::Building* bar = world.Build("BAR");
  for (const auto& c : cases) {
    Stub() = {};
    for (auto& a : Stub().answer) a = {static_cast<std::int32_t>(bar->id), 0, true, false, 0, 0, 0};
    Guest* g = NewGuest();
    // The pending flag is used up by one search and handed on as the active flag, whether or not a
    // desire was matched.
    g->missed_retry_pending = 1;
    g->current = static_cast<std::int32_t>(bar->id);
    g->current_type = c.current_type;
    g->desired_commodity_slot = c.slot;
    g->SearchDesire();
    EXPECT_EQ(Stub().asked, c.asked) << c.current_type << " " << c.slot;
    EXPECT_EQ(States(), c.states);
    EXPECT_EQ(g->missed_retry_pending, 0);
    EXPECT_EQ(g->missed_retry_active, 1);
    if (!c.asked.empty()) {
      // The guest's desires are zero, so the repeat count would be 0 and is raised to its minimum
      // of 1.
      EXPECT_EQ(g->repeat_action, 1);  // strength 0
    }
  }
}

// The search must go where its own provider search pointed, even when the
// messages it posts run other guests' searches in between.
TEST_F(GuestSearchTest, BuildingTargetIsTheSearchsOwnResult) {
  object::Building* bar = world.Build("BAR");
  object::Building* stage = world.Build("STAGE", 300.0f, 300.0f);
  Guest* a = NewGuest();
  Guest* b = NewGuest();
  a->desires[object::kDesireSnacks] = 0.8f;
  b->desires[object::kDesireAmusement] = 0.8f;
  Stub().answer[object::kDesireSnacks] = {static_cast<std::int32_t>(bar->id), 1, true, false, 0, 0, 0};
  Stub().answer[object::kDesireAmusement] = {static_cast<std::int32_t>(stage->id), 0, true, false, 0, 0, 0};
  Stub().intruder = b;
  Stub().inner = messages::message_facade::g_postProbe;
  // Forwards the message first, then runs the second guest's search inside the first one's post. A
  // result kept in shared storage would be overwritten at that moment.
  messages::message_facade::g_postProbe = [](messages::Handler* h, const messages::Message& m) {
    const bool r = Stub().inner(h, m);
    if (m.type == 3 && m.data == 13 && Stub().intruder != nullptr &&
        m.sender != static_cast<std::int32_t>(Stub().intruder->id)) {
      Guest* other = Stub().intruder;
      // Cleared before the nested search, so the hook starts it once and later messages pass
      // straight through.
      Stub().intruder = nullptr;
      other->SearchDesire();
    }
    return r;
  };
  a->SearchDesire();
  // The next fixture resets the stub, the forwarding pointer included, so this hook must not stay
  // installed.
  messages::message_facade::g_postProbe = Stub().inner;
  EXPECT_EQ(a->current, static_cast<std::int32_t>(bar->id));
  EXPECT_EQ(a->desired_commodity_slot, 1);
  EXPECT_EQ(b->current, static_cast<std::int32_t>(stage->id));
  // Each building message is matched to its sender, which catches a guest sent to the other one's
  // target.
  for (const Posted& p : world.Of(9))
    EXPECT_EQ(p.message.data, p.message.sender == static_cast<std::int32_t>(a->id) ? static_cast<std::int32_t>(bar->id)
                                                                                  : static_cast<std::int32_t>(stage->id));
}

TEST_F(GuestSearchTest, MissingPartsStopTheSearch) {
  Guest* g = NewGuest();
  // Without its thought bubble a guest cannot search, and the missing part is reported as
  // unhandled input.
  g->thought_bubble.reset();
  EXPECT_THROW(g->SearchDesire(), InputStop);
}

TEST_F(GuestSearchTest, RepeatCountFollowsTheSlotTable) {
  Guest* g = NewGuest();
  // Meals replace the old count with strength times maximum, cut to a whole number but at least 1:
  // 0.5 x 7 = 3.5 gives 3, and 0.1 x 5 = 0.5 gives 1. Pills keep a count of 5 and raise 0 to 1,
  // ignoring 0.9 x 10. Flirting from 0 takes its full 6, and sleep keeps its 4.
  const struct {
    int slot;
    float strength;
    std::int32_t maximum, before, after;
  } cases[] = {
      {object::kDesireMeals, 0.5f, 7, 9, 3},  {object::kDesireMeals, 0.1f, 5, 9, 1},
      {object::kDesirePills, 0.9f, 10, 5, 5}, {object::kDesirePills, 0.9f, 10, 0, 1},
      {object::kDesireFlirt, 1.0f, 6, 0, 6},  {object::kDesireSleep, 1.0f, 6, 4, 4},
  };
  for (const auto& c : cases) {
    Day().params->guest_types[0].maxima[static_cast<std::size_t>(c.slot)] = c.maximum;
    g->repeat_action = c.before;
    // Called through the seam directly, so the count is tested without a provider or a state
    // change around it.
    object::g_guestSeams.setRepeatAction(*g, c.slot, c.strength);
    EXPECT_EQ(g->repeat_action, c.after) << c.slot << " " << c.strength;
  }
}

}  // namespace
}  // namespace vux::object_test
