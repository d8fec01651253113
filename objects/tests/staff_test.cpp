/*
 * Tests for the staff record and its six professions: hiring, shifts, pay, happiness, script
 * calls, thoughts, and the links the world uses to reach them. Members are created through the
 * fixture's world, while the fakes behind Day(), Log() and TheClock() supply inputs and record
 * what the code posts, pays or announces. A typical test sets those inputs, clears the recorded
 * messages, makes one call and reads the records back. The closing section runs a large seeded
 * crowd and reduces its final state to one number, so a change in the random draws or their order
 * shows up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/rand.h"
#include <nlohmann/json.hpp>

#include "objects/staff.h"
#include "objects_testsupport/save_records.h"
#include "objects_testsupport/staff_fixtures.h"
#include "world/placement.h"
#include "world/world_links.h"

namespace vux::object_test {
namespace {

using object::Staff;

// Every staff kind, with the name it is created by.
constexpr struct {
  unsigned char type;
  const char* name;
} kStaffKinds[] = {{object::kBuilder, "builder"}, {object::kCleaner, "cleaner"},   {object::kLifeguard, "lifeguard"},
                   {object::kMechanic, "mechanic"}, {object::kRep, "rep"},       {object::kSecurityGuard, "security"}};

class StaffTest : public ::testing::Test {
 protected:
  template <typename T>
  T* Hire(unsigned char type, const char* name) {
    return world.Hire<T>(type, name);
  }
  static FakeStaffSprite& Look(Staff& s) { return StaffWorld::Look(s); }
  StaffWorld world;
};

// ---- record ----

TEST_F(StaffTest, WaiterNamesIgnoreCaseAndOtherNamesMustBeDefined) {
  // A waiter is the one kind here built without a definition, so its wage stays 0. That makes it a
  // handy bare Staff for later tests.
  for (const char* name : {"waiter", "Waiter", "WAITER"}) {
    Staff waiter(name);
    EXPECT_EQ(waiter.definition, nullptr) << name;
    EXPECT_EQ(waiter.wage, 0);
  }
  try {
    // One extra letter must be fatal, which shows that the whole name is compared and not just its
    // start.
    Staff s("waiters");
    FAIL() << "constructed";
  } catch (const FatalErrorSeen& e) {
    EXPECT_STREQ(e.what(), "Unrecognized staff type \"waiters\" in the gameplay data");
  }
}

TEST_F(StaffTest, ConstructionCopiesTheDefinitionAndCountsTheHiringDay) {
  Day().game_day = 4;
  auto* c = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  // Game days count from 0 here and hiring days from 1, so day 4 is stored as 5.
  EXPECT_EQ(c->hired_on, 5);
  EXPECT_EQ(c->wage, 10);
  EXPECT_FLOAT_EQ(c->salary_expectation, 12.0f);
  EXPECT_EQ(c->start_time, 8);
  EXPECT_EQ(c->end_time, 20);
  EXPECT_EQ(c->goto_object, -1);
  EXPECT_EQ(c->required_feedback, 1u);
  EXPECT_FLOAT_EQ(c->max_velocity, 50.0f);
  EXPECT_NE(c->look, nullptr);
}

TEST_F(StaffTest, FirstOfAClassShowsButtonsAndDropsTheMissingStaffNotice) {
  const std::int32_t before = object::StaffClassCount(object::kCleaner);
  // The checks below need a class with no members, so a count left over from elsewhere stops the
  // test here.
  ASSERT_EQ(before, 0);
  auto* a = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  auto* b = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  EXPECT_EQ(Log().removed, std::vector<std::string>{"FEEDBACK_NO_CLEANERS"});
  ASSERT_EQ(Log().buttons.size(), 1u);
  EXPECT_EQ(Log().buttons[0], std::make_pair(int{object::kCleaner}, true));
  EXPECT_EQ(object::StaffClassCount(object::kCleaner), 2);
  // One cleaner remains after this deletion, so no button change is logged; deleting the last one
  // logs the hide.
  world.manager->DeleteObject(a->id);
  EXPECT_EQ(Log().buttons.size(), 1u);
  world.manager->DeleteObject(b->id);
  EXPECT_EQ(Log().buttons.back(), std::make_pair(int{object::kCleaner}, false));
  EXPECT_EQ(object::StaffClassCount(object::kCleaner), 0);

  Log().removed.clear();
  auto* builder = Hire<object::Builder>(object::kBuilder, "builder");
  // Hiring the first builder shows the buttons too, but there is no missing-staff notice to remove
  // for that class.
  EXPECT_TRUE(Log().removed.empty());
  EXPECT_EQ(Log().buttons.back(), std::make_pair(int{object::kBuilder}, true));
  world.manager->DeleteObject(builder->id);
}

TEST_F(StaffTest, AnEmptyNamePoolGivesAnEmptyFirstNameAndKeepsTheDraws) {
  Day().params->male_name_count = 0;
  Day().texts["ID_BUILDER_1"] = u"the Brick";
  game::SeedGameRand(7);
  auto* b = Hire<object::Builder>(object::kBuilder, "builder");
  game::SeedGameRand(7);
  // The first draw is thrown away because hiring still spends it when the name pool is empty.
  // Skipping it in the code would shift the second draw, which picks the text numbered 1 to 25,
  // and later results for the same seed.
  game::Rand();
  const int second = game::Rand();
  EXPECT_EQ(b->display_name, u" " + Day().texts["ID_BUILDER_" + std::to_string(second % 25 + 1)]);
}

TEST_F(StaffTest, SackingPaysTenRecommendedWages) {
  Day().params->staff[0].recommended_wage = 12;
  auto* c = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  c->Sack();
  EXPECT_TRUE(c->sacked);
  // Ten times the recommended wage of 12 is 120.
  EXPECT_EQ(Log().paid, 120);
}

// ---- working day ----

TEST_F(StaffTest, ShiftsRunUpToTheEndHourAndAcrossMidnight) {
  Staff s("waiter");
  const struct {
    int start, end;
    float hour;
    // A start later than the end wraps past midnight, so 22-6 covers 23.5 and 5.9. The end hour
    // itself is off shift, equal hours give an empty shift, and a NaN time of day counts as off.
    bool on;
  } cases[] = {{22, 6, 22.0f, true}, {22, 6, 23.5f, true}, {22, 6, 0.0f, true}, {22, 6, 5.9f, true},
               {22, 6, 6.0f, false}, {22, 6, 21.0f, false}, {9, 9, 9.0f, false}, {8, 20, 19.9f, true},
               {8, 20, 20.0f, false}, {8, 20, NAN, false}};
  for (const auto& c : cases) {
    s.SetShift(c.start, c.end);
    Day().day_time = c.hour;
    EXPECT_EQ(s.IsOnShift(), c.on) << c.start << "-" << c.end << " at " << c.hour;
  }
}

TEST_F(StaffTest, HappinessTargetFollowsWageExpectationAndOverwork) {
  Staff s("waiter");
  const struct {
    int wage;
    float expectation;
    unsigned hours;
    float target;
    // Pay equal to the expectation gives 0.75; double pay would give 1.5 and is held at 1. Twelve
    // hours in a row take 0.2 off, and thirty push the target down to 0. An expectation of zero
    // must not lead to a division: any wage then gives 1, and no wage gives 0. The rate for a
    // target of 0.75 is (0.75 - 0.5) / 2 = 0.125.
    float rate;  // half the way from happiness 0.5 to the target
  } cases[] = {{10, 10.0f, 0, 0.75f, 0.125f}, {10, 10.0f, 12, 0.55f, 0.025f}, {20, 10.0f, 0, 1.0f, 0.25f},
               {10, 0.0f, 0, 1.0f, 0.25f},    {0, 0.0f, 0, 0.0f, -0.25f},     {10, 10.0f, 30, 0.0f, -0.25f}};
  for (const auto& c : cases) {
    s.wage = c.wage;
    s.salary_expectation = c.expectation;
    s.hours_in_row = c.hours;
    s.happiness = 0.5f;
    object::StaffRecalculateHappinessTarget(s);
    EXPECT_NEAR(s.target_happiness, c.target, 1e-6) << c.wage << "/" << c.expectation << " " << c.hours;
    EXPECT_TRUE(s.happiness_changing);
    EXPECT_NEAR(s.happiness_rate, c.rate, 1e-6) << c.wage << "/" << c.expectation << " " << c.hours;
  }
}

TEST_F(StaffTest, HappinessCoversHalfTheDistancePerHour) {
  auto* c = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  c->wage = 8;
  c->salary_expectation = 10.0f;  // target 0.6
  c->happiness = 0.4f;
  object::StaffRecalculateHappinessTarget(*c);
  // One game hour in clock seconds, so that a single Update covers exactly an hour of drift.
  const float hour = static_cast<float>(Log().day_length / 24);
  TheClock().delta = hour;
  // The qualified call bypasses virtual dispatch and runs the base class step without the
  // cleaner's own.
  c->Staff::Update();
  EXPECT_NEAR(c->happiness, 0.5f, 1e-5);
  messages::Message m;
  m.type = 85;
  // Message 85 marks the hour and renews the rate from the present distance: (0.6 - 0.5) / 2 =
  // 0.05. Without it the old rate of 0.1 would still be in force for the next step.
  c->Staff::ReceiveMessage(&m);
  EXPECT_NEAR(c->happiness_rate, 0.05f, 1e-5);
  c->Staff::Update();
  EXPECT_NEAR(c->happiness, 0.55f, 1e-5);
}

TEST_F(StaffTest, HappinessDriftStopsAtOneAndZero) {
  auto* cleaner = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  TheClock().delta = 2.0f * static_cast<float>(Log().day_length / 24);  // two hours
  const struct {
    float happiness, rate, after;
  } cases[] = {{0.9f, 0.1f, 1.0f}, {0.1f, -0.1f, 0.0f}, {0.5f, 0.1f, 0.7f}};
  for (const auto& c : cases) {
    cleaner->happiness = c.happiness;
    cleaner->happiness_rate = c.rate;
    // Clearing the flag shows that the drift runs from the rate alone. Two hours at 0.1 would take
    // 0.9 to 1.1, which is held at 1.
    cleaner->happiness_changing = false;
    cleaner->Staff::Update();
    EXPECT_NEAR(cleaner->happiness, c.after, 1e-6) << c.happiness << " " << c.rate;
  }
}

TEST_F(StaffTest, ADayShorterThanTwentyFourSecondsStopsTheDrift) {
  // In whole numbers 23 / 24 is an hour of zero seconds. Happiness must then stay put instead of
  // being divided by that zero.
  Log().day_length = 23;
  auto* c = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  c->happiness = 0.4f;
  c->happiness_rate = 0.1f;
  TheClock().delta = 1.0f;
  c->Staff::Update();
  EXPECT_FLOAT_EQ(c->happiness, 0.4f);
}

TEST_F(StaffTest, TheHourPaysOnShiftAtAnOpenHomeAndTheDayRaisesTheExpectation) {
  auto* c = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  c->SetShift(8, 20);
  Day().day_time = 10.0f;
  messages::Message hour;
  hour.type = 85;
  c->Staff::ReceiveMessage(&hour);
  EXPECT_EQ(Log().paid, 10);
  EXPECT_EQ(c->hours_in_row, 1u);
  // With the home closed, no wage is paid even though the member is on shift. Two such hours bring
  // the run of hours to 0, and the unsigned count must not wrap below it.
  Log().home_open = false;
  c->Staff::ReceiveMessage(&hour);
  c->Staff::ReceiveMessage(&hour);
  EXPECT_EQ(Log().paid, 10);
  EXPECT_EQ(c->hours_in_row, 0u);
  EXPECT_EQ(c->idle_time_per_hour, static_cast<std::int32_t>(60.0f - c->happiness * 60.0f));

  // The member is pointed at a definition whose recommended wage is known. With that and the
  // expectation both at 10, one day message (type 38) adds 0.5.
  c->definition = &Day().params->staff[0];
  Day().params->staff[0].recommended_wage = 10;
  c->salary_expectation = 10.0f;
  messages::Message day;
  day.type = 38;
  c->Staff::ReceiveMessage(&day);
  EXPECT_NEAR(c->salary_expectation, 10.5f, 1e-5);
}

TEST_F(StaffTest, TheFirstDismissalGivesTheOnlyDismissalNotice) {
  auto* a = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  auto* b = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  a->sacked = b->sacked = true;
  a->Staff::Update();
  b->Staff::Update();
  EXPECT_EQ(std::count(Log().feedback.begin(), Log().feedback.end(), "FEEDBACK_STAFF_SACKED"), 1);
  // The notice is given once for the staff as a whole: a bit in the shared service-staff mask is
  // set with it, and the second dismissal adds no further notice.
  EXPECT_EQ(Log().masks[object::kServiceStaff] & 0x10000000u, 0x10000000u);
}

// ---- script interface ----

TEST_F(StaffTest, OnlyTheLifeguardRefusesStateZero) {
  for (const auto& c : kStaffKinds) {
    object::Base* s = world.Create(c.name, c.type);
    // State 0 is valid for the other five professions, so code that resets a member to 0 cannot
    // treat a lifeguard the same way.
    EXPECT_EQ(s->HasState(0), c.type != object::kLifeguard) << c.name;
    EXPECT_TRUE(s->HasState(131)) << c.name;
  }
}

// The World creates a hired member from a place request: its home is the
// request's owner; a builder also keeps the request's point as its home
// point and its crew number.
TEST_F(StaffTest, TheWorldsSetUpGivesAMemberItsHomeAndABuilderItsPointAndCrewNumber) {
  world::PlacementPayload payload;
  // The payload carries plain words, so the coordinates are packed as float bits and the owner and
  // crew number as integers. The order is point, owner, crew number.
  payload.w0 = world::FloatWord(100.5f);
  payload.w1 = world::FloatWord(200.25f);
  payload.w2 = world::FloatWord(3.0f);
  payload.w3 = world::IntWord(42);
  payload.w4 = world::IntWord(4);
  world::ObjectSetUp set_up;
  set_up.payload = &payload;
  const world::ObjectLinks& links = world::GetObjectLinks();
  for (const auto& c : kStaffKinds) {
    auto* s = static_cast<Staff*>(world.Create(c.name, c.type));
    ASSERT_NE(links.set_up[c.type], nullptr) << c.name;
    set_up.type = c.type;
    // The set-up function is looked up by object type and finds the member by id, so the member
    // must exist in the manager first.
    links.set_up[c.type](*world.manager, static_cast<std::int32_t>(s->id), set_up);
    EXPECT_EQ(s->home, 42) << c.name;
    if (auto* b = dynamic_cast<object::Builder*>(s)) {
      EXPECT_EQ(b->number, 4);
      // Exact comparison is fine because 100.5, 200.25 and 3 have exact binary forms and should
      // arrive unchanged.
      EXPECT_EQ(b->home_point[0], 100.5f);
      EXPECT_EQ(b->home_point[1], 200.25f);
      EXPECT_EQ(b->home_point[2], 3.0f);
    }
  }
}

TEST_F(StaffTest, AOnceOnlyAnimationPostsTheExitStateAfterItsLength) {
  auto* b = Hire<object::Builder>(object::kBuilder, "builder");
  const struct {
    float length;
    unsigned loop;
    bool posted;
    // A length of zero or NaN falls back to a delay of one second, so the exit state still
    // arrives. A looping animation has no end and posts nothing.
    float delay;
  } cases[] = {{0.0f, 0, true, 1.0f}, {NAN, 0, true, 1.0f}, {2.5f, 0, true, 2.5f}, {2.5f, 1, false, 0.0f}};
  for (const auto& c : cases) {
    Day().posted.clear();
    Look(*b).length = c.length;
    // The value -1 is a marker: if the builder's PlayAnimation wrote a mode, the check after the
    // call would see it replaced.
    Look(*b).anim_type = -1;
    b->PlayAnimation("dig", 0, 99, c.loop, nullptr);
    EXPECT_EQ(Look(*b).anim_type, -1);  // the builder keeps the mode
    ASSERT_EQ(Day().posted.size(), c.posted ? 1u : 0u) << c.length;
    if (!c.posted) continue;
    const auto& p = Day().posted[0];
    EXPECT_EQ(p.message.type, 3);
    EXPECT_EQ(p.message.flags, 1);
    EXPECT_EQ(p.message.data, 99);
    EXPECT_FLOAT_EQ(p.delay, c.delay);
  }
}

TEST_F(StaffTest, MyDirIsClampedIntoTheAnimationsDirections) {
  auto* b = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  const struct {
    int value;
    int dir;
  } cases[] = {{-3, 0}, {0, 0}, {5, 5}, {7, 7}, {8, 7}, {1000, 7}};
  for (const auto& c : cases) {
    b->SetValue(56, 0, script::kInteger, c.value);
    EXPECT_EQ(Look(*b).dir, c.dir) << c.value;
  }
  // The limit comes from the animation in use: with three directions the highest valid one is 2,
  // and facing the camera must respect that as well.
  Look(*b).directions = 3;
  b->CallFunction(170);  // FaceCamera
  EXPECT_EQ(Look(*b).dir, 2);
}

TEST_F(StaffTest, AnUnknownFunctionEndsTheGame) {
  auto* b = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  try {
    b->CallFunction(9999);
    FAIL();
  } catch (const FatalErrorSeen& e) {
    EXPECT_STREQ(e.what(), staff::call::kInvalidFunction);
  }
  // Function 175 is also fatal on a builder, so an unhandled number is not silently ignored by the
  // profession's own code.
  EXPECT_THROW(Hire<object::Builder>(object::kBuilder, "builder")->CallFunction(175), FatalErrorSeen);
}

TEST_F(StaffTest, DirectionToAMissingObjectFailsAndPostsTheResult) {
  for (auto [type, name] : {std::pair{object::kLifeguard, "lifeguard"}, std::pair{object::kRep, "rep"},
                            std::pair{object::kSecurityGuard, "security"}}) {
    auto* s = static_cast<object::Profession*>(world.Create(name, type));
    Day().posted.clear();
    // Starting with all bits set makes any bit that the failed direction clears visible
    // afterwards.
    s->feedback_status = 0xFFFFFFFFu;
    s->DirectToObject(12345);
    EXPECT_TRUE(s->cant_do_job) << name;
    EXPECT_EQ(s->required_feedback, 0u);
    EXPECT_NE(s->feedback_status, 0xFFFFFFFFu);
    ASSERT_EQ(Day().posted.size(), 1u) << name;
    EXPECT_EQ(Day().posted[0].message.type, 60);
    // Data 0 reports the failure, so the member's script gets an answer even though there was
    // nothing to walk to.
    EXPECT_EQ(Day().posted[0].message.data, 0);
    EXPECT_EQ(Day().posted[0].message.extra, 131);
  }
}

TEST_F(StaffTest, DirectionsPostMessage86) {
  auto* s = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  Day().posted.clear();
  const float point[2] = {3.0f, 4.0f};
  object::StaffDirectToPoint(*s, point);
  object::StaffDirectToTarget(*s, 77);
  EXPECT_TRUE(s->directed && s->directed_thought_pending);
  EXPECT_EQ(s->goto_object, 77);
  // Directing to a target sets the object id and leaves the point from the earlier call as it was.
  EXPECT_FLOAT_EQ(s->direct_pos[1], 4.0f);
  ASSERT_EQ(Day().posted.size(), 2u);
  EXPECT_EQ(Day().posted[1].message.type, 86);
}

// ---- professions ----

TEST_F(StaffTest, BuilderFacingAndRestingFollowTheCrewNumber) {
  auto* b = Hire<object::Builder>(object::kBuilder, "builder");
  const struct {
    int number, faces, rests;
  } cases[] = {{3, 3, 2}, {15, 3, 0}, {0, 2, 4}, {19, 3, 0}, {20, 0, 0}, {-1, 0, 0}, {-100000, 0, 0}};
  for (const auto& c : cases) {
    b->SetNumber(c.number);
    script::ScriptValue v;
    b->GetValue(&v, 180, 0);
    EXPECT_EQ(static_cast<int>(v.payload), c.faces) << c.number;
    b->GetValue(&v, 181, 0);
    EXPECT_EQ(static_cast<int>(v.payload), c.rests) << c.number;
  }
}

TEST_F(StaffTest, ToiletWaitsGrowWithVisitsUpToFifteenSeconds) {
  auto* c = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  object::Building* toilet = world.Build("BAR");
  c->destination_object = static_cast<std::int32_t>(toilet->id);
  const struct {
    int visits;
    float wait;
  } cases[] = {{3, 2.0f}, {4, 2.0f}, {10, 5.0f}, {31, 15.0f}, {40, 15.0f}};
  for (const auto& k : cases) {
    Day().posted.clear();
    toilet->visits_since_cleaned = k.visits;
    c->CallFunction(124);
    ASSERT_EQ(Day().posted.size(), 1u);
    EXPECT_FLOAT_EQ(Day().posted[0].delay, k.wait) << k.visits;
    EXPECT_EQ(Day().posted[0].message.type, 57);
    EXPECT_EQ(Day().posted[0].message.extra, 115);
  }
  // An id with no building behind it posts nothing, so no wait is started.
  c->destination_object = 99999;
  Day().posted.clear();
  c->CallFunction(124);
  EXPECT_TRUE(Day().posted.empty());
}

TEST_F(StaffTest, TheBinFrontIsStoredXFirst) {
  auto* c = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  object::Base* bin = world.Create("bin", object::kScenery);
  bin->SetWorldPosition(100.0f, 200.0f, 0.0f);
  // The bin gets a fake sprite because its facing direction decides which side the cleaner stands
  // on.
  bin->sprite = std::make_unique<FakeSprite>();
  c->destination_object = static_cast<std::int32_t>(bin->id);
  // The front is 22 units away on both axes: direction 3 gives 100 - 22 = 78 and 200 - 22 = 178.
  // Direction 9 has no offset, so the bin's own position is used.
  for (auto [dir, x, y] : {std::tuple{3, 78, 178}, std::tuple{5, 122, 178}, std::tuple{9, 100, 200}}) {
    static_cast<FakeSprite&>(*bin->sprite).direction = dir;
    Day().posted.clear();
    c->CallFunction(112);
    script::ScriptValue v;
    c->GetValue(&v, 118, 0);
    EXPECT_EQ(static_cast<int>(v.payload), x) << dir;
    c->GetValue(&v, 119, 0);
    EXPECT_EQ(static_cast<int>(v.payload), y);
    ASSERT_EQ(Day().posted.size(), 1u);
    // The message carries x in flags and y in data. Swapping them would send the cleaner to the
    // mirrored point.
    EXPECT_EQ(Day().posted[0].message.flags, x);
    EXPECT_EQ(Day().posted[0].message.data, y);
  }
}

TEST_F(StaffTest, AfterARescueLifeguardAndGuestStepApart) {
  auto* l = Hire<object::Lifeguard>(object::kLifeguard, "lifeguard");
  // The guest is found by id, so another kind of object can stand in for one here.
  object::Base* guest = world.Create("swimmer", object::kVehicle);
  l->SetWorldPosition(1000.0f, 1000.0f, 5.0f);
  Look(*l).dir = 0;
  l->saving_guest = static_cast<std::int32_t>(guest->id);
  EXPECT_TRUE(object::LifeguardOffsetAfterRescue(*l));
  EXPECT_FLOAT_EQ(l->position[0], 991.0f);
  EXPECT_FLOAT_EQ(l->position[1], 920.0f);
  EXPECT_EQ(Look(*l).dir, 2);
  // The guest is placed relative to where the lifeguard stood: 1000 + 6 and 1000 - 66.
  EXPECT_FLOAT_EQ(guest->position[0], 1006.0f);
  EXPECT_FLOAT_EQ(guest->position[1], 934.0f);
  world.manager->DeleteObject(guest->id);
  EXPECT_FALSE(object::LifeguardOffsetAfterRescue(*l));  // the guest is gone: nothing moves
  EXPECT_FLOAT_EQ(l->position[0], 991.0f);
}

TEST_F(StaffTest, BeachPointsPostByTimesThePathWasBlocked) {
  auto* l = Hire<object::Lifeguard>(object::kLifeguard, "lifeguard");
  map::Area area;
  area.tiles = {{4, 5}};
  area.x0 = 2, area.y0 = 3, area.x1 = 10, area.y1 = 10;
  world.grid->beach_areas = {area};
  // Cell indexes run row by row, column plus width times row. The whole box is marked as beach, so
  // a random draw inside it succeeds.
  for (std::uint32_t r = 3; r <= 10; ++r)
    for (std::uint32_t c = 2; c <= 10; ++c) world.grid->cells[c + world.grid->width * r].flags = 2;
  l->has_beach_area = true;
  // The block count picks the message type: 9 posts type 8 and keeps the count, while 12 and 20
  // post types 5 and 13 and start it again from 0.
  for (auto [blocked, type, after] : {std::tuple{12, 5, 0}, std::tuple{20, 13, 0}, std::tuple{9, 8, 9}}) {
    l->times_path_blocked = blocked;
    Day().posted.clear();
    ASSERT_TRUE(object::LifeguardFindBeachPoint(*l));
    ASSERT_EQ(Day().posted.size(), 1u);
    EXPECT_EQ(Day().posted[0].message.type, type) << blocked;
    EXPECT_EQ(l->times_path_blocked, after);
  }
  // No beach tile in the box: the area's first tile after the bounded draws.
  for (auto& cell : world.grid->cells) cell.flags = kLandWord;
  Day().posted.clear();
  ASSERT_TRUE(object::LifeguardFindBeachPoint(*l));
  const auto origin = world.grid->TileToWorldOrigin(4, 5);
  EXPECT_EQ(Day().posted[0].message.flags, static_cast<int>(origin.x));
  EXPECT_EQ(Day().posted[0].message.data, static_cast<int>(origin.y));
  // A saved index past the list: no area.
  for (std::int32_t bad : {1, -1, 1 << 30}) {
    l->beach_area = bad;
    Day().posted.clear();
    EXPECT_FALSE(object::LifeguardFindBeachPoint(*l));
    EXPECT_TRUE(Day().posted.empty());
  }
}

TEST_F(StaffTest, SixLikeMindedGuestsGiveOneRepNotice) {
  auto* r = Hire<object::Rep>(object::kRep, "rep");
  r->happiness = 1.0f;
  messages::Message m;
  m.data = 3;
  for (int i = 0; i < 6; ++i) {
    // The values alternate between 0 and 1, so neither reaches six alone; the notice depends on
    // the two together. Both counters return to 0 once it has been given.
    m.flags = i % 2;
    EXPECT_TRUE(object::RepAddOpinionData(*r, m));
  }
  EXPECT_EQ(Log().masks[object::kRep], 0x10u);
  EXPECT_EQ(std::count(Log().feedback.begin(), Log().feedback.end(), "FEEDBACK_REP_EXPENSIVE"), 1);
  EXPECT_EQ(r->counters[3][0] + r->counters[3][1], 0);
  // Categories and values outside the table count nothing.
  for (auto [c, v] : {std::pair{7, 0}, std::pair{-1, 0}, std::pair{0, 5}, std::pair{0, -1}, std::pair{1 << 30, 1 << 30}}) {
    m.data = c;
    m.flags = v;
    EXPECT_FALSE(object::RepAddOpinionData(*r, m));
  }
}

TEST_F(StaffTest, HarshGuardsDetainVandals) {
  auto* g = Hire<object::SecurityGuard>(object::kSecurityGuard, "security");
  object::Guest* vandal = world.AddGuest();
  vandal->offence_state = 3;
  for (auto& cell : world.grid->cells) cell.flags = 0x80;  // pavement everywhere
  // A harshness of 0.6 gives the highest tolerance level, 2, as the harshness test below shows.
  const float level = 0.6f;
  g->SetVariable("SECURITY_HARSHNESS", &level);
  g->offender = static_cast<std::int32_t>(vandal->id);
  g->severity = 2;
  Day().texts["FEEDBACK_SECURITY_DETAIN_VANDAL"] = u"detained";
  ASSERT_TRUE(object::SecurityChooseAction(*g));
  EXPECT_EQ(g->action, 2);
  EXPECT_EQ(std::u16string(g->thoughts[0]), u"detained");
  EXPECT_EQ(g->vandals, 1u);
  // If the offender no longer exists, no action is chosen and the call reports false.
  g->offender = 99999;
  EXPECT_FALSE(object::SecurityChooseAction(*g));
}

TEST_F(StaffTest, LeavingGuardsReleaseOnlyAGuestThatStillExists) {
  auto* g = Hire<object::SecurityGuard>(object::kSecurityGuard, "security");
  g->SetHome(500);
  // None of these ids belongs to a guest. The guard must still move to state 76 but post no
  // release, which is recognised by data 12.
  for (std::int32_t offender : {0, -1, 99999}) {
    g->SetState(125);
    g->offender = offender;
    Day().posted.clear();
    messages::Message leave;
    leave.type = 44;
    // The leave message comes from the member's own home, set to 500 above.
    leave.sender = 500;
    g->ReceiveMessage(&leave);
    EXPECT_EQ(g->state, 76u);
    for (const auto& p : Day().posted) EXPECT_NE(p.message.data, 12) << offender;
  }
  object::Guest* guest = world.AddGuest();
  auto* rep = Hire<object::Rep>(object::kRep, "rep");
  for (object::Staff* s : std::initializer_list<object::Staff*>{g, rep}) {
    s->SetState(s == g ? 126 : 9);
    // Both fields are set on each pass because the guard and the rep remember their guest in
    // different members.
    g->offender = rep->talking_guest = static_cast<std::int32_t>(guest->id);
    Day().posted.clear();
    s->Sack();
    EXPECT_EQ(s->state, 76u);
    ASSERT_FALSE(Day().posted.empty());
    // The release must be the first message posted, so the guest is freed before anything else
    // that sacking sends.
    EXPECT_EQ(Day().posted[0].message.receiver, static_cast<std::int32_t>(guest->id));
    EXPECT_EQ(Day().posted[0].message.data, 12);
  }
}

// ---- thoughts and texts ----

TEST_F(StaffTest, ProfessionRowsWinOverCommonRows) {
  auto* c = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  Staff waiter("waiter");
  // The same bits match a row in the cleaner's table and one in the common table; the profession's
  // row is taken first. The waiter has no table of its own and gets the common text.
  EXPECT_STREQ(c->GetFeedbackText(0x100000 | 0x800000), "FEEDBACK_CLEANER_UNHAPPY");
  EXPECT_STREQ(waiter.GetFeedbackText(0x100000 | 0x800000), "FEEDBACK_STAFFTHOUGHT_UNHAPPY");
  EXPECT_EQ(c->GetFeedbackText(0), nullptr);
  auto* r = Hire<object::Rep>(object::kRep, "rep");
  EXPECT_STREQ(r->GetFeedbackText(0x20000 | 0x2), "FEEDBACK_REP_BEAUTY");
}

TEST_F(StaffTest, ThoughtsKeepTheNewestThreeCutToTheSlot) {
  Staff s("waiter");
  Day().texts["FEEDBACK_STAFF_CANT_DO_JOB"] = u"A";
  Day().texts["FEEDBACK_STAFF_NEXT_JOB_I_DO"] = u"B";
  Day().texts["FEEDBACK_STAFFTHOUGHT_STARTWORK"] = u"C";
  Day().texts["FEEDBACK_STAFFTHOUGHT_ENDWORK"] = std::u16string(400, u'D');
  // Four thoughts go into three slots, newest first, so A drops out. The 400 characters of D are
  // cut to 255 plus the terminator.
  for (std::uint32_t bits : {0x400000u, 0x200000u, 0x1000000u, 0x2000000u}) object::StaffPushThought(s, bits);
  EXPECT_EQ(s.feedback_messages, 3);
  EXPECT_EQ(std::u16string(s.thoughts[0]), std::u16string(255, u'D'));
  EXPECT_EQ(std::u16string(s.thoughts[1]), u"C");
  EXPECT_EQ(std::u16string(s.thoughts[2]), u"B");
  // A count read from a save may be out of range. It must not be used as an index, and the next
  // push brings it back to 3.
  s.feedback_messages = -7;  // a saved count outside 0..3
  object::StaffPushThought(s, 0x400000u);
  EXPECT_EQ(s.feedback_messages, 3);
  EXPECT_EQ(std::u16string(s.thoughts[0]), u"A");
}

TEST_F(StaffTest, WageChangesPushTheThoughtAndKeepAMinimumOfFive) {
  Day().texts["FEEDBACK_STAFFTHOUGHT_PAYRISE"] = u"rise";
  Day().texts["FEEDBACK_STAFFTHOUGHT_PAYCUT"] = u"cut";
  const struct {
    int old_wage;
    std::uint32_t value;
    int stored;
    const char16_t* thought;
  } cases[] = {{10, 3, 5, u"cut"}, {2, 3, 5, u"rise"}, {10, 10, 10, u"cut"}, {10, 30, 30, u"rise"}};
  for (const auto& c : cases) {
    auto* s = Hire<object::Cleaner>(object::kCleaner, "cleaner");
    s->wage = c.old_wage;
    s->SetVariable("STAFF_WAGES_SUFFIX", &c.value);
    EXPECT_EQ(s->wage, c.stored);
    EXPECT_EQ(std::u16string(s->thoughts[0]), c.thought);
  }
}

TEST_F(StaffTest, FoundDirectingNeedsAFloatAboveNineTenths) {
  auto* s = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  s->SetValue(128, 0, script::kTruth, 1);
  EXPECT_FALSE(s->found_directing);
  float one = 1.0f;
  int bits;
  // Script payloads travel as integers, so the float's bits are copied unchanged. A cast would
  // pass the integer 1, which is a tiny number when read as a float.
  std::memcpy(&bits, &one, sizeof bits);
  s->SetValue(128, 0, script::kFloat, bits);
  EXPECT_TRUE(s->found_directing);
}

TEST_F(StaffTest, HarshnessSetsTheToleranceLevel) {
  auto* g = Hire<object::SecurityGuard>(object::kSecurityGuard, "security");
  const struct {
    float value;
    int level;
  } cases[] = {{0.3f, 0}, {0.45f, 1}, {0.6f, 2}, {0.0f, 0}, {-0.5f, 2}, {NAN, 2}, {1e30f, 2}};
  for (const auto& c : cases) {
    g->SetVariable("SECURITY_HARSHNESS", &c.value);
    EXPECT_EQ(g->tolerance_level, c.level) << c.value;
  }
}

TEST_F(StaffTest, VariableTextsFormatOnlyTheSuppliedIntegerWithinTheCapacity) {
  auto* s = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  char16_t out[64];
  s->happiness = 0.756f;
  s->GetVariableText("STAFF_HAPPY_PERCENT", out, 64);
  // The percentage is cut, not rounded: 0.756 gives 75.
  EXPECT_EQ(std::u16string(out), u"75%");
  s->hired_on = 5;
  // Only the first %d is replaced. The other markers must come out as plain text, since passing
  // them to a printf-style call would read arguments that were not supplied, or write through one
  // for %n.
  Day().texts["STAFF_DAY_TEXT"] = u"%s Day %d %n%d";
  s->GetVariableText("STAFF_HIRED_ON", out, 64);
  EXPECT_EQ(std::u16string(out), u"%s Day 5 %n%d");
  Day().texts["STAFFB_DISMISS_CONFIRM"] = u"Pay %d? %s";
  s->GetVariableText("STAFF_DISMISS_CONFIRM", out, 64);
  EXPECT_EQ(std::u16string(out), u"Pay 120? %s");
  object::StaffCopyThought(s->thoughts[0], std::u16string(300, u'x').c_str());
  char16_t small[8];
  // The capacity counts the terminator, so a buffer of 8 holds 7 characters.
  s->GetVariableText("STAFF_FEEDBACK_MESS0", small, 8);
  EXPECT_EQ(std::u16string(small), std::u16string(7, u'x'));
  EXPECT_THROW(s->GetVariableText("NO_SUCH_KEY", out, 64), FatalErrorSeen);
  const std::int32_t v = 1;
  EXPECT_THROW(s->SetVariable("NO_SUCH_KEY", &v), FatalErrorSeen);
}

// ---- links ----

TEST_F(StaffTest, WorldLinksAnswerShiftHomeAndCrew) {
  auto* b = Hire<object::Builder>(object::kBuilder, "builder");
  b->SetHome(42);
  b->SetNumber(3);
  b->in_hut = 1;
  b->SetShift(8, 20);
  Day().day_time = 9.0f;
  const world::ObjectLinks& l = world::GetObjectLinks();
  const auto id = static_cast<std::int32_t>(b->id);
  EXPECT_TRUE(l.staff_on_shift(*world.manager, id));
  EXPECT_EQ(l.staff_home(*world.manager, id), 42);
  // An unknown id gives -1 for the home instead of a failure, so callers must expect that value.
  EXPECT_EQ(l.staff_home(*world.manager, 99999), -1);
  EXPECT_EQ(l.builder_number(*world.manager, id), 3);
  EXPECT_TRUE(l.builder_in_hut(*world.manager, id));
  l.set_builder_nearest_tile(*world.manager, id, 5, 6);
  EXPECT_EQ(b->nearest_valid_tile_y, 6);
}

}  // namespace
}  // namespace vux::object_test

namespace vux::object_test {
namespace {

// The professions' own draws and bookkeeping: wander points, job and
// guest searches, break scheduling, rescues and the marker geometry.
void RunProfessionStep(object::Staff& s, int tick) {
  s.CallFunction(118);
  if (auto* b = dynamic_cast<object::Builder*>(&s)) {
    b->CallFunction(104);
    script::ScriptValue v;
    b->GetValue(&v, 180, 0);
  } else if (auto* c = dynamic_cast<object::Cleaner*>(&s)) {
    c->CallFunction(125);
    c->CallFunction(116);
  } else if (auto* l = dynamic_cast<object::Lifeguard*>(&s)) {
    l->CallFunction(145);
    l->CallFunction(138);
    // The caller steps once per 100 ticks, so this alternates: 147 at tick 100, 146 at tick 200.
    l->CallFunction(tick % 200 == 0 ? 146 : 147);
  } else if (auto* m = dynamic_cast<object::Mechanic*>(&s)) {
    m->CallFunction(153);
    m->CallFunction(159);
  } else if (auto* r = dynamic_cast<object::Rep*>(&s)) {
    r->CallFunction(163);
    r->CallFunction(165);
    r->PlayAnimation("wave", 0, 10, 0, "talk");
  } else if (auto* g = dynamic_cast<object::SecurityGuard*>(&s)) {
    g->CallFunction(126);
    g->CallFunction(134);
  }
  s.OnSelect(tick % 300 == 0 ? 1 : 0, 0);
}

// Plays a crowd of staff through 2000 ticks and returns a digest of where it ended. The result
// must depend on the seed alone, so the function rebuilds the world first and deletes what it made
// at the end.
std::uint64_t RunStaffDay(GuestWorld& world, std::uint32_t seed) {
  Digest d;
  {
    // A fresh world (object ids from the start), its staff catalog, beach
    // and sea tiles for the lifeguards, walkable and beach cells.
    world.Reset();
    StaffWorld::AddStaffDefinitions();
    // Mask bits remember notices already given. Left set by an earlier run, they would suppress
    // notices in this one and could change its digest.
    Log().masks.clear();
    Day().params->male_name_count = 2;
    Day().params->female_name_count = 1;
    map::Area beach, sea;
    beach.tiles = {{10, 10}, {11, 12}, {30, 31}};
    beach.x0 = 8, beach.y0 = 8, beach.x1 = 32, beach.y1 = 32;
    sea.tiles = {{40, 40}, {41, 44}};
    world.grid->beach_areas = {beach};
    world.grid->sea_areas = {sea};
    // One cell in three is marked, alternating between walkable and beach: cell 0 gets 0x80, cell
    // 3 gets 2, cell 6 gets 0x80 again.
    for (std::uint32_t i = 0; i < world.grid->cells.size(); i += 3) world.grid->cells[i].flags = i % 2 ? 2u : 0x80u;
    // The seed goes in before the first member is created, because hiring already draws numbers
    // for names.
    game::SeedGameRand(seed);
    struct {
      unsigned char type;
      const char* name;
    } kinds[] = {{object::kBuilder, "builder"}, {object::kCleaner, "cleaner"},     {object::kLifeguard, "lifeguard"},
                 {object::kMechanic, "mechanic"}, {object::kRep, "rep"},         {object::kSecurityGuard, "security"}};
    // Guests and buildings for the professions to find, new in every run.
    std::vector<object::Base*> others;
    for (int i = 0; i < 20; ++i) {
      object::Guest* g = world.AddGuest("tourist", 100.0f + 150.0f * static_cast<float>(i), 900.0f);
      g->offence_state = i % 4;
      others.push_back(g);
    }
    for (int i = 0; i < 5; ++i) others.push_back(world.Build("BAR", 300.0f + 500.0f * static_cast<float>(i), 700.0f));
    std::vector<object::Staff*> staff;
    for (int i = 0; i < 60; ++i)
      for (const auto& k : kinds) {
        auto* s = static_cast<object::Staff*>(world.Create(k.name, k.type));
        // Elements of a braced list are evaluated from left to right, so these two draws have a
        // fixed order even in one statement.
        const float xyz[3] = {static_cast<float>(100 + game::Rand() % 3000), static_cast<float>(100 + game::Rand() % 3000), 0.0f};
        s->SetPosition(xyz);
        // Two statements: the order of a call's arguments differs between compilers.
        const int start = game::Rand() % 24;
        s->SetShift(start, game::Rand() % 24);
        s->wage = 5 + game::Rand() % 20;
        staff.push_back(s);
      }
    for (int tick = 1; tick <= 2000; ++tick) {
      // The hour runs from 0 to 23.9 and starts again after 240 ticks, so shifts begin and end
      // several times in a run.
      Day().day_time = static_cast<float>(tick % 240) / 10.0f;
      world.Tick(0.1f);
      if (tick % 100 == 0) {
        for (object::Staff* s : staff) {
          messages::Message m;
          // Ticks 1000 and 2000 send the day message; the other hundreds send the hour message.
          m.type = tick % 1000 == 0 ? 38 : 85;
          m.receiver = static_cast<std::int32_t>(s->id);
          s->ReceiveMessage(&m);
          s->CallFunction(121);
          RunProfessionStep(*s, tick);
        }
      }
    }
    for (object::Staff* s : staff) {
      d.Add(s->happiness), d.Add(s->target_happiness), d.Add(s->happiness_rate), d.Add(s->hours_in_row);
      d.Add(s->salary_expectation), d.Add(s->idle_time_per_hour), d.Add(s->feedback_messages), d.Add(s->position);
      // The whole array is added, including what lies behind each terminator, so leftover
      // characters there also count towards the digest.
      d.Bytes(s->thoughts, sizeof s->thoughts);
      d.Bytes(s->display_name.data(), s->display_name.size() * sizeof(char16_t));
      const std::string text = SavedRecord(*s).dump();
      d.Bytes(text.data(), text.size());
    }
    // Deleting the staff brings the class counts back to zero, which the next run and the test's
    // last check both need.
    for (object::Staff* s : staff) world.manager->DeleteObject(s->id);
    for (object::Base* o : others) world.manager->DeleteObject(o->id);
  }
  return d.value;
}

TEST_F(StaffTest, AFixedSeedGivesTheSameStaffDigest) {
  Day().texts["ID_REP_3"] = u"Rep";
  const std::uint64_t a = RunStaffDay(world, 11);
  // Repeating the seed in the same process exposes state that survives from one run to the next.
  const std::uint64_t b = RunStaffDay(world, 11);
  EXPECT_EQ(a, b);
  // The same in every build (Debug, Release, sanitized, gcc and clang).
  EXPECT_EQ(a, 7283185261994594824ull);
  // A different seed must change the result, otherwise the digest would not be measuring the
  // random draws at all.
  EXPECT_NE(a, RunStaffDay(world, 12));
  EXPECT_EQ(object::StaffClassCount(object::kRep), 0);
}

}  // namespace
}  // namespace vux::object_test
