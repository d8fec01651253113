/*
 * Tests the staff professions (builder, cleaner, mechanic, lifeguard, rep and security guard)
 * together with the selection, marker and text behaviour they share. The fixture replaces the
 * job-manager and drawing services with lambdas that record each request in a shared record and
 * answer from values the test has set there. A test hires a member, sets the answers, calls a
 * numbered function, value or message on it, and compares the member's fields, the recorded
 * requests and the posted messages. The records grow from call to call, so they are cleared
 * wherever a test measures one step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "game/rand.h"
#include "objects/building.h"
#include "objects/staff.h"
#include "objects_testsupport/staff_fixtures.h"
#include "scripting/script_text.h"

namespace vux::object_test {
namespace {

using object::Staff;

// What the job-manager services were asked, and what they answer.
struct Jobs {
  // Requests written as text in the order they came, so one comparison covers the calls, their
  // arguments and their order.
  std::vector<std::string> calls;
  std::int32_t answer = -1;      // job found by the searches
  std::int32_t job_count = 0;    // construction jobs
  std::int32_t job_type = -1;    // repair job type of any object
  std::vector<int> repair_modes;  // FindJob modes asked, in order
  int repair_found_mode = -1;     // the mode that finds `answer`
  std::vector<std::pair<int, bool>> lines;
  // Stays -1 until a marker's face is drawn.
  int smile_frame = -1;
  std::vector<std::string> dialogs;
  float fines = 0.0f;
};
// The service lambdas capture nothing and reach the record through this function. It lasts for the
// whole run, so the fixture's constructor puts it back to defaults for each test.
Jobs& J() {
  static Jobs jobs;
  return jobs;
}

class ProfessionTest : public ::testing::Test {
 protected:
  ProfessionTest() {
    J() = Jobs{};
    // Starts from the current services and overrides those the tests watch. The others keep
    // working as they did.
    object::StaffServices s = object::GetStaffServices();
    s.count_jobs = [](int) { return J().job_count; };
    s.assign_builder_to_nearest_job = [](std::int32_t, const float*, int, std::int32_t* type) {
      J().calls.push_back("nearest");
      *type = 1;
      return J().answer;
    };
    s.set_builder_location = [](std::int32_t, std::uint32_t v) { J().calls.push_back("location " + std::to_string(v)); };
    s.reallocate_builders = [] { J().calls.push_back("reallocate"); };
    // Reports kind 2 together with the answer, which the cleaner takes to be a toilet and not
    // litter.
    s.find_best_clean = [](const float*, int* kind, bool, bool, bool) {
      *kind = 2;
      return J().answer;
    };
    s.cancel_cleaning = [](std::int32_t o) { J().calls.push_back("cancel " + std::to_string(o)); };
    s.did_not_clean = [](std::int32_t o) { J().calls.push_back("did-not-clean " + std::to_string(o)); };
    // Records the mode of each search and succeeds for just one chosen mode. This lets a test see
    // both which searches a mechanic makes and in what order.
    s.find_repair = [](const float*, int mode, std::int32_t* type) {
      J().repair_modes.push_back(mode);
      *type = mode;
      return mode == J().repair_found_mode ? J().answer : -1;
    };
    s.repair_job_type = [](std::int32_t) { return J().job_type; };
    s.return_repair = [](std::int32_t o, std::int32_t t) {
      J().calls.push_back("return " + std::to_string(o) + " " + std::to_string(t));
    };
    s.collect_fine = [](float amount) { J().fines += amount; };
    s.draw_line = [](int, int, int, int, bool bright) { J().lines.emplace_back(0, bright); };
    s.draw_smile = [](int frame, int, int) { J().smile_frame = frame; };
    // Passes world coordinates through as screen coordinates, cut to whole numbers, and reports
    // the point as visible.
    s.world_to_screen = [](const float* p, int out[2]) {
      out[0] = static_cast<int>(p[0]);
      out[1] = static_cast<int>(p[1]);
      return true;
    };
    s.show_dialog = [](const char* d, object::Base&) { J().dialogs.push_back(std::string("show ") + d); };
    s.close_dialogs_of = [](object::Base&) { J().dialogs.push_back("close"); };
    object::SetStaffServices(s);
  }
  template <typename T>
  T* Hire(unsigned char type, const char* name) {
    return world.Hire<T>(type, name);
  }
  static FakeStaffSprite& Look(Staff& s) { return StaffWorld::Look(s); }
  static script::ScriptValue Value(Staff& s, int id) {
    script::ScriptValue v;
    s.GetValue(&v, id, 0);
    return v;
  }
  // Script values carry floats as raw bits in an integer payload. Copying the bytes recovers the
  // number, where a cast would convert the bit pattern into a different one.
  static float AsFloat(const script::ScriptValue& v) {
    float f;
    std::memcpy(&f, &v.payload, sizeof f);
    return f;
  }
  static void SetInt(Staff& s, int id, int value) { s.SetValue(id, 0, script::kInteger, value); }
  static void SetFloat(Staff& s, int id, float value) {
    int payload;
    std::memcpy(&payload, &value, sizeof payload);
    s.SetValue(id, 0, script::kFloat, payload);
  }
  // Hands the message straight to the member without the message queue, so its effects are visible
  // on return.
  static void Receive(Staff& s, int type, std::int32_t sender, int data = 0) {
    messages::Message m;
    m.type = type;
    m.sender = sender;
    m.receiver = static_cast<std::int32_t>(s.id);
    m.data = data;
    s.ReceiveMessage(&m);
  }
  std::vector<Posted> Posts(int type) const { return world.Of(type); }
  StaffWorld world;
};

// ---- builder ----

TEST_F(ProfessionTest, BuildersAskTheConstructionManager) {
  auto* b = Hire<object::Builder>(object::kBuilder, "builder");
  // A marker target: with no jobs the builder must not ask the manager, nor lose what it already
  // has.
  b->destination_object = 77;
  // No jobs at all: false, the target stays.
  EXPECT_EQ(Value(*b, 176).payload, 0u);
  EXPECT_EQ(b->destination_object, 77);
  EXPECT_TRUE(J().calls.empty());
  J().job_count = 1;
  J().answer = 12;
  EXPECT_EQ(Value(*b, 176).payload, 1u);
  EXPECT_EQ(b->destination_object, 12);
  EXPECT_EQ(b->job_type, 1);
  // BuilderLocation: 0..5 reach the manager, 4 pushes the demolish thought.
  J().calls.clear();
  Day().texts["FEEDBACK_BUILDER_INNERTOUGHT_DEMOLISH_01"] = u"demolish";
  SetInt(*b, 260, 4);
  // 7 is outside the range the manager is told about, yet the builder still stores it as its own
  // location.
  SetInt(*b, 260, 7);
  EXPECT_EQ(J().calls, std::vector<std::string>{"location 4"});
  EXPECT_EQ(b->location, 7);
}

// Only a shift that differs from the last one seen triggers the reallocation. The first Update
// after hiring does nothing, and of the two after SetShift just the first does.
TEST_F(ProfessionTest, AChangedShiftReallocatesBuildersOnce) {
  auto* b = Hire<object::Builder>(object::kBuilder, "builder");
  b->Update();
  EXPECT_TRUE(J().calls.empty());
  b->SetShift(9, 18);
  b->Update();
  b->Update();
  EXPECT_EQ(J().calls, std::vector<std::string>{"reallocate"});
}

// With a day of 1440 an hour is 60, and 20 idle minutes leave 60 - 20 = 40 as the latest start of
// a break.
TEST_F(ProfessionTest, BreaksEndWithinTheHourLessIdleMinutes) {
  auto* b = Hire<object::Builder>(object::kBuilder, "builder");
  object::Building* site = world.Build("BAR");
  b->destination_object = static_cast<std::int32_t>(site->id);
  b->idle_time_per_hour = 20;
  Log().day_length = 1440;
  // The delay is drawn at random, so fifty breaks are scheduled to probe both ends of the range.
  for (int i = 0; i < 50; ++i) b->CallFunction(104);
  const auto breaks = Posts(57);
  ASSERT_EQ(breaks.size(), 50u);
  for (const Posted& p : breaks) {
    EXPECT_GE(p.delay, 0.0f);
    EXPECT_LE(p.delay, 40.0f);
    EXPECT_EQ(p.message.extra, 99);
  }
  b->destination_object = 99999;  // no building: nothing is scheduled
  b->CallFunction(104);
  EXPECT_EQ(Posts(57).size(), 50u);
}

// ---- cleaner ----

TEST_F(ProfessionTest, CleanersCountToiletsAndReadTheirSwitches) {
  auto* c = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  SetInt(*c, 113, 7);
  // The value written is stored squared: 7 comes back as 7 * 7 = 49.
  EXPECT_EQ(Value(*c, 113).payload, 49u);
  object::Building* toilet = world.Build("SHOP");
  c->destination_object = static_cast<std::int32_t>(toilet->id);
  // The building was already cleaned once today, so its own count and the cleaner's differ from
  // here on: two cleanings end at 3 for the toilet and 2 for the cleaner.
  toilet->cleaned_today = 1;
  // Sets each bit, so the notice being armed shows as bit 2 going from set to clear.
  c->feedback_status = 0xFF;
  c->CallFunction(115);  // the second clean of the day
  EXPECT_EQ(c->busy_toilet, 0);
  EXPECT_EQ(c->feedback_status & 2u, 2u);
  c->CallFunction(115);  // the third arms the busy-toilet notice
  EXPECT_EQ(c->busy_toilet, static_cast<std::int32_t>(toilet->id));
  EXPECT_EQ(c->feedback_status & 2u, 0u);
  EXPECT_EQ(c->toilets_today, 2);
  EXPECT_EQ(toilet->cleaned_today, 3);

  const std::uint8_t off = 0;
  c->SetVariable("CLEANER_BINS", &off);
  EXPECT_FALSE(c->clean_bins);
  char16_t text[16];
  c->GetVariableText("CLEANER_BINS", text, 16);
  EXPECT_EQ(std::u16string(text), u"0");
  c->GetVariableText("TOILETS_CLEANED", text, 16);
  EXPECT_EQ(std::u16string(text), u"2");
  // Message 38 closes the working day, and the cleaner's count of toilets starts again from zero.
  Receive(*c, 38, -2);
  c->GetVariableText("TOILETS_CLEANED", text, 16);
  EXPECT_EQ(std::u16string(text), u"0");
}

// Message 44 says that the job object, named by the sender, has gone. What follows depends on the
// state: 114 cancels and posts 107, 116 ignores it, 111 cancels and falls back to 104, and 113
// posts 57 without cancelling.
TEST_F(ProfessionTest, CleanersReactToTheirJobDisappearingByState) {
  auto* c = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  J().answer = 40;
  c->CallFunction(125);
  EXPECT_TRUE(c->toilet_found);
  EXPECT_FALSE(c->litter_found);
  struct Case {
    unsigned state;
    std::vector<std::string> calls;
    int posted_type;
    unsigned state_after;
  } cases[] = {{114, {"cancel 40"}, 107, 114}, {116, {}, 0, 116}, {111, {"cancel 40"}, 21, 104}, {113, {}, 57, 113}};
  for (const Case& k : cases) {
    c->SetState(k.state);
    // Set again for each case so that every state starts out holding job 40, whatever the previous
    // case did with it.
    c->destination_object = 40;
    J().calls.clear();
    Day().posted.clear();
    Receive(*c, 44, 40);
    EXPECT_EQ(J().calls, k.calls) << k.state;
    if (k.posted_type == 0) {
      EXPECT_TRUE(Day().posted.empty()) << k.state;
    } else {
      EXPECT_FALSE(Posts(k.posted_type).empty()) << k.state;
    }
    EXPECT_EQ(c->state, k.state_after);  // a walk to the job goes back to choosing
  }
  // Dismissal while holding a job gives it back.
  c->SetState(110);
  J().calls.clear();
  c->Sack();
  // A dismissed cleaner reports its job as not done instead of cancelling it, and then moves to
  // state 76.
  EXPECT_EQ(J().calls, std::vector<std::string>{"did-not-clean 40"});
  EXPECT_EQ(c->state, 76u);
}

// ---- mechanic ----

TEST_F(ProfessionTest, MechanicsChooseJobsByTheirSwitches) {
  // Switch bit 1 makes the mechanic search mode 2 and then mode 0, and bit 2 makes it search mode
  // 1. So switches 1 succeeds when mode 0 has a job, and with no switch on no search is made even
  // though mode 2 would find one.
  auto* m = Hire<object::Mechanic>(object::kMechanic, "mechanic");
  J().answer = 55;
  struct Case {
    std::uint32_t switches;
    int found_mode;
    bool found;
  } cases[] = {{0, 2, false}, {1, 0, true}, {2, 1, true}, {1, -1, false}};
  for (const Case& k : cases) {
    m->switches = k.switches;
    J().repair_found_mode = k.found_mode;
    J().repair_modes.clear();
    m->CallFunction(153);
    EXPECT_EQ(m->found_repair, k.found) << k.switches;
    // A search without result clears the target to -1, so a job found by an earlier case does not
    // linger.
    EXPECT_EQ(m->destination_object, k.found ? 55 : -1);
    if (k.switches == 0) {
      EXPECT_TRUE(J().repair_modes.empty());
    }
  }
  // Only breakdowns on, no breakdown: the inspection is asked after it.
  m->switches = 1;
  J().repair_modes.clear();
  J().repair_found_mode = 0;
  m->CallFunction(153);
  EXPECT_EQ(J().repair_modes, (std::vector<int>{2, 0}));
  EXPECT_EQ(m->repair_type, 0);

  // A finished job of type 1 counts as vandalism and leaves the repair count alone.
  m->repair_type = 1;
  m->CallFunction(159);
  EXPECT_EQ(m->vandals_today, 1);
  EXPECT_EQ(m->repairs_today, 0);

  // A direction on the way to a job gives it back and goes choosing.
  m->SetState(93);
  // The job handed back carries the type the service reports now, 2, and not the repair_type of 1
  // stored on the mechanic.
  J().job_type = 2;
  J().calls.clear();
  Day().posted.clear();
  Receive(*m, 86, static_cast<std::int32_t>(m->id));
  EXPECT_EQ(J().calls, std::vector<std::string>{"return 55 2"});
  ASSERT_FALSE(Posts(3).empty());
  // Going back to choosing is done by posting a state message with 91, not by changing the state
  // on the spot.
  EXPECT_EQ(Posts(3).back().message.data, 91);
  const std::uint8_t off = 0;
  m->switches = 7;
  m->SetVariable("MECHANIC_WATER", &off);
  // Water is the bit worth 4: 7 - 4 = 3 leaves the other two switches on.
  EXPECT_EQ(m->switches, 3u);
}

// ---- lifeguard ----

TEST_F(ProfessionTest, LifeguardsFindTheFirstNearestBeachAndRestoreTheSeat) {
  auto* l = Hire<object::Lifeguard>(object::kLifeguard, "lifeguard");
  EXPECT_FALSE(object::LifeguardFindBeach(*l));  // no beach areas
  map::Area a, b;
  a.tiles = {{10, 10}};
  b.tiles = {{10, 10}, {30, 30}};
  // Both areas contain tile 10, 10, so they are equally near. The tie goes to the first in the
  // list, index 0.
  world.grid->beach_areas = {a, b};
  l->SetWorldPosition(5.0f, 5.0f, 0.0f);
  ASSERT_TRUE(object::LifeguardFindBeach(*l));
  EXPECT_EQ(l->beach_area, 0);

  object::Building* tower = world.Build("BAR", 300.0f, 300.0f);
  l->SetHome(static_cast<int>(tower->id));
  float serve[3];
  object::building_api::GetServePosition(tower, serve);
  // Remembered because seating the lifeguard edits the map itself: the cell at the serve point is
  // raised by 500 and must be lowered again when the lifeguard comes down. Raising twice without
  // lowering would leave the ground wrong for others.
  const std::uint16_t before = world.grid->GetCellAtWorldPoint(serve[0], serve[1]).height;
  ASSERT_TRUE(object::LifeguardSetDrawPosBuild(*l));
  EXPECT_EQ(world.grid->GetCellAtWorldPoint(serve[0], serve[1]).height, static_cast<std::uint16_t>(before + 500));
  ASSERT_TRUE(object::LifeguardSetDrawPosServe(*l));
  EXPECT_EQ(world.grid->GetCellAtWorldPoint(serve[0], serve[1]).height, before);

  // A tower facing 5 posts nothing; a missing tower fails.
  tower->sprite = std::make_unique<FakeSprite>();
  static_cast<FakeSprite&>(*tower->sprite).direction = 5;
  Day().posted.clear();
  // Returns true although nothing is posted: a direction with no approach is not treated as a
  // failure, while a missing tower is.
  EXPECT_TRUE(object::LifeguardMove2Tower(*l));
  EXPECT_TRUE(Day().posted.empty());
  l->SetHome(99999);
  EXPECT_FALSE(object::LifeguardMove2Tower(*l));
}

// Dismissal in state 80 depends on the rescue. When not saving, the lifeguard goes to 76 at once.
// At action_state 3 it finishes first and remembers to leave through rescue_then_death. At
// action_state 1 it lets the guest go, whose action_state becomes 2.
TEST_F(ProfessionTest, DismissalDuringARescueWaitsOrReleasesTheGuest) {
  object::Guest* guest = world.AddGuest();
  struct Case {
    bool saving;
    int action_state;
    unsigned state_after;
    bool rescue_then_death;
    int guest_state;
  } cases[] = {{false, 0, 76, false, 0}, {true, 3, 80, true, 0}, {true, 1, 80, false, 2}};
  for (const Case& k : cases) {
    // A fresh lifeguard per case, since Sack cannot be undone on the old one. The guest is shared,
    // so its action_state is reset by hand.
    auto* l = Hire<object::Lifeguard>(object::kLifeguard, "lifeguard");
    l->SetState(80);
    l->saving = k.saving;
    l->action_state = k.action_state;
    l->saving_guest = static_cast<std::int32_t>(guest->id);
    guest->action_state = 0;
    l->Sack();
    EXPECT_EQ(l->state, k.state_after) << k.action_state;
    EXPECT_EQ(l->rescue_then_death, k.rescue_then_death);
    EXPECT_EQ(guest->action_state, k.guest_state);
  }
}

// ---- animations that return ----

TEST_F(ProfessionTest, RepAnimationsSwitchToTheAnimationStateAndResolveNames) {
  // PlayAnimation with a state of 10 posts two state messages: one at once to enter it and one
  // after the animation's 2.0 s to return, marked by flags 1. The name to play on return is kept
  // on the rep.
  auto* r = Hire<object::Rep>(object::kRep, "rep");
  r->SetState(10);
  Day().posted.clear();
  const float length = r->PlayAnimation("wave", 0, 10, 0, "talk");
  EXPECT_FLOAT_EQ(length, 2.0f);
  EXPECT_STREQ(r->return_animation, "talk");
  EXPECT_STREQ(r->current_animation, "wave");
  ASSERT_EQ(Posts(3).size(), 2u);
  EXPECT_EQ(Posts(3)[0].message.data, 10);  // at once, though the state already is 10
  EXPECT_FLOAT_EQ(Posts(3)[1].delay, 2.0f);
  EXPECT_EQ(Posts(3)[1].message.flags, 1);

  // "MessData" names the script string of the received message's data.
  messages::Message m;
  m.data = static_cast<int>(script::text::ScriptStringHandle("dance"));
  // The rep keeps a plain pointer to this local message, so it has to be set back to null before
  // the test moves on.
  r->current_message = &m;
  r->PlayAnimation("MessData", 0, -1, 1, nullptr);
  EXPECT_EQ(Look(*r).played, "dance");
  m.data = 12345;  // not a handle: nothing is played
  r->PlayAnimation("MessData", 0, -1, 1, nullptr);
  EXPECT_EQ(Look(*r).played, "dance");
  r->current_message = nullptr;
  // Resolves to the name saved by the first call. The calls in between passed a null return name,
  // and that did not erase it.
  r->PlayAnimation("ReturnAnimation", 0, -1, 1, nullptr);
  EXPECT_EQ(Look(*r).played, "talk");

  // The carried item: "none" releases it, other names create one.
  SetInt(*r, 57, static_cast<int>(script::text::ScriptStringHandle("tray")));
  EXPECT_NE(r->attached, nullptr);
  // Written in capitals to show that the word is recognised whatever its case.
  SetInt(*r, 57, static_cast<int>(script::text::ScriptStringHandle("NONE")));
  EXPECT_EQ(r->attached, nullptr);
  SetInt(*r, 57, 7);  // no string: nothing changes
  EXPECT_EQ(r->attached, nullptr);
}

// ---- rep ----

TEST_F(ProfessionTest, TalkTimesAndBoostsFollowTheTimeWithGuests) {
  // The talk times fit 3 + 7 * time: 3 + 3.5 = 6.5 for 0.5 and 3 + 0.7 = 3.7 for 0.1. The boost is
  // ten times the share, so 0.4 gives 4.0 and 0.1 gives 1.0.
  auto* r = Hire<object::Rep>(object::kRep, "rep");
  object::Guest* guest = world.AddGuest();
  r->talking_guest = static_cast<std::int32_t>(guest->id);
  struct Case {
    float time;
    float talk;
    float share;
    float boost;
  } cases[] = {{0.5f, 6.5f, 0.4f, 4.0f}, {0.1f, 3.7f, 0.1f, 1.0f}};
  for (const Case& k : cases) {
    r->SetVariable("REP_GUEST_TIME", &k.time);
    EXPECT_EQ(Value(*r, 265).payload, 3u) << k.time;
    EXPECT_FLOAT_EQ(AsFloat(Value(*r, 267)), k.share);
    // The boost is added to a running total, so it is zeroed to see what one talk contributes.
    r->boost_total = 0.0f;
    r->CallFunction(165);
    EXPECT_FLOAT_EQ(r->boost_total, k.boost);
    Day().posted.clear();
    ASSERT_TRUE(object::RepArrivedAtGuest(*r));
    ASSERT_EQ(Posts(56).size(), 1u);
    EXPECT_FLOAT_EQ(Posts(56)[0].delay, k.talk);
  }
  // Once the guest is gone, arriving fails and the caller gets false instead of a talk with
  // nobody.
  world.manager->DeleteObject(guest->id);
  EXPECT_FALSE(object::RepArrivedAtGuest(*r));
}

// A rep does not talk to the same guest twice in a row. With nobody else near, the search still
// counts as done, but it sends the rep nowhere and posts itself a new try in two seconds.
TEST_F(ProfessionTest, LookingForGuestsRetriesWhenOnlyTheSameGuestIsNear) {
  auto* r = Hire<object::Rep>(object::kRep, "rep");
  object::Guest* guest = world.AddGuest("tourist", 200.0f, 200.0f);
  r->SetWorldPosition(200.0f, 200.0f, 0.0f);
  r->talking_guest = static_cast<std::int32_t>(guest->id);
  Day().posted.clear();
  ASSERT_TRUE(object::RepLookForGuests(*r));
  ASSERT_EQ(Posts(84).size(), 1u);
  EXPECT_FLOAT_EQ(Posts(84)[0].delay, 2.0f);
  EXPECT_FALSE(r->sent_to_guest);
}

// ---- security guard ----

TEST_F(ProfessionTest, HarshnessAndOffenceChooseTheAction) {
  // A harsher guard picks a stronger action or a higher fine for the same offence. At severity 1,
  // harshness 0.3 gives action 0 and 0.6 gives action 1 with fine level 1. At severity 2, going
  // from 0.3 to 0.45 keeps action 1 but raises the fine level from 0 to 1.
  auto* g = Hire<object::SecurityGuard>(object::kSecurityGuard, "security");
  object::Guest* offender = world.AddGuest();
  for (auto& cell : world.grid->cells) cell.flags = 0x80;
  struct Case {
    float harshness;
    int offence, severity;
    std::int32_t action, fine_level;
  } cases[] = {{0.3f, 1, 1, 0, 0}, {0.3f, 2, 2, 1, 0}, {0.6f, 1, 1, 1, 1}, {0.6f, 3, 2, 2, 0}, {0.45f, 2, 2, 1, 1}};
  for (const Case& k : cases) {
    g->SetVariable("SECURITY_HARSHNESS", &k.harshness);
    offender->offence_state = k.offence;
    g->offender = static_cast<std::int32_t>(offender->id);
    g->severity = k.severity;
    // Reset because the same guard serves all the cases, and a fine level of 1 left by one row
    // would spoil the next that expects 0.
    g->fine_level = 0;
    ASSERT_TRUE(object::SecurityChooseAction(*g));
    EXPECT_EQ(g->action, k.action) << k.harshness << " " << k.offence;
    EXPECT_EQ(g->fine_level, k.fine_level) << k.harshness << " " << k.offence;
  }
}

TEST_F(ProfessionTest, TheSixthVandalReArmsTheNoticeAndFinesAreCollected) {
  auto* g = Hire<object::SecurityGuard>(object::kSecurityGuard, "security");
  object::Guest* vandal = world.AddGuest();
  vandal->offence_state = 3;
  for (auto& cell : world.grid->cells) cell.flags = 0x80;
  g->feedback_status = 0xFF;
  g->required_feedback = 1;
  for (int i = 1; i <= 6; ++i) {
    // Names the offender again on each pass, so that each of the six calls has a vandal to act on.
    // Bit 4 of feedback_status stays set for five of them and is cleared by the sixth.
    g->offender = static_cast<std::int32_t>(vandal->id);
    object::SecurityChooseAction(*g);
    EXPECT_EQ((g->feedback_status & 4u) == 0, i == 6) << i;
  }
  Day().texts["FEEDBACK_SECURITY_SUSPICIOUS"] = u"suspicious";
  g->misdemeanour_found = true;
  // Reading value 133 is not free of effects: while a misdemeanour is found, each read pushes the
  // suspicious thought, so two reads fill two slots.
  Value(*g, 133);
  Value(*g, 133);
  EXPECT_EQ(std::u16string(g->thoughts[0]), u"suspicious");
  EXPECT_EQ(std::u16string(g->thoughts[1]), u"suspicious");
  Day().params->fines = {{0, "MINOR", 15.0f}, {1, "SERIOUS", 40.0f}};
  g->serious_fine_amount = 40.0f;
  g->CallFunction(127);
  g->CallFunction(128);
  // Both fines are collected, 15 + 40 = 55, but the guard's own total for the day takes in just
  // the serious 40. That is also what the text at the end shows.
  EXPECT_FLOAT_EQ(J().fines, 55.0f);
  EXPECT_FLOAT_EQ(g->fine_total_today, 40.0f);
  SetFloat(*g, 146, 45.7f);
  // The speed is cut to a whole number, so 45.7 becomes 45 and is not rounded up.
  EXPECT_FLOAT_EQ(g->max_velocity, 45.0f);
  char16_t text[16];
  g->GetVariableText("GUARD_FINES_TODAY_$", text, 16);
  EXPECT_EQ(std::u16string(text), u"$40");
}

// ---- selection and drawing ----

TEST_F(ProfessionTest, TheMarkerShowsTheHappinessFrameAndScales) {
  // The frames fit happiness * 5 cut to a whole number and held within 0 to 4: 0.5 gives 2, 0.99
  // gives 4, and 1.0 would give 5 but is held at 4. For 1e30 the limit has to apply before the
  // conversion, since a float that large does not fit an int.
  const int at[2] = {100, 200};
  for (auto [h, frame] : {std::pair{0.0f, 0}, std::pair{0.5f, 2}, std::pair{0.99f, 4}, std::pair{1.0f, 4},
                          std::pair{-3.0f, 0}, std::pair{1e30f, 4}}) {
    EXPECT_EQ(object::HappinessMarkerGeometry(at, h, 1.0f).frame, frame) << h;
  }
  const object::HappinessMarker m = object::HappinessMarkerGeometry(at, 0.5f, 2.0f);
  // Start values beyond any coordinate of this marker, so the first line replaces them and the
  // four end up as the box round all its lines.
  int left = 1 << 30, right = -(1 << 30), top = 1 << 30, bottom = -(1 << 30);
  for (const auto& l : m.lines) {
    left = std::min({left, l[0], l[2]});
    right = std::max({right, l[0], l[2]});
    top = std::min({top, l[1], l[3]});
    bottom = std::max({bottom, l[1], l[3]});
  }
  EXPECT_EQ(right - left, 100);
  EXPECT_EQ(bottom - top, 175);
  // The anchor is scaled as well: y 200 at scale 2 becomes 400, and the marker's top lies 50 above
  // it.
  EXPECT_EQ(top, 400 - 50);
}

// A level of 1 is hovered and 2 is selected. Hovering never lowers a selection, a click on another
// member takes it away, and a second click on the same member drops it.
TEST_F(ProfessionTest, ClicksSelectAndDeselectAndHiddenMembersShowNoMarker) {
  auto* c = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  auto* m = Hire<object::Mechanic>(object::kMechanic, "mechanic");
  c->OnSelect(0, 0);
  EXPECT_EQ(c->select_level, 1u);  // hovered
  c->OnSelect(1, 0);
  EXPECT_EQ(c->select_level, 2u);
  c->OnSelect(0, 0);
  EXPECT_EQ(c->select_level, 2u);  // hovering keeps the selection
  m->OnSelect(1, 0);
  EXPECT_EQ(c->select_level, 0u);  // another member's click clears it
  m->OnSelect(1, 0);
  EXPECT_EQ(m->select_level, 0u);
  // There is one close for the three clicks: moving the selection to the mechanic shows its dialog
  // without closing the cleaner's through this service, and just the final deselection closes.
  EXPECT_EQ(J().dialogs, (std::vector<std::string>{"show CleanerDialog", "show MechanicDialog", "close"}));

  // Sets the level directly, without a click, so that visible is the one thing that differs
  // between the two draws.
  c->select_level = 1;
  c->visible = 0;
  c->DrawOverlay();
  EXPECT_TRUE(J().lines.empty());
  c->visible = 1;
  c->happiness = 0.5f;
  c->DrawOverlay();
  EXPECT_EQ(J().lines.size(), 16u);
  EXPECT_EQ(J().smile_frame, 2);
}

TEST_F(ProfessionTest, WanderPointsStayOnTheMapAndOnWalkableGround) {
  auto* c = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  for (auto& cell : world.grid->cells) cell.flags = 2;
  // Close to two map edges: x 10 is near zero and y 8180 is 12 short of 8192. Offsets of up to 300
  // would often leave the map if they were not rejected or limited.
  c->SetWorldPosition(10.0f, 8180.0f, 0.0f);
  // The points are random, so forty draws are made to give the edges a fair chance of being hit.
  for (int i = 0; i < 40; ++i) {
    c->CallFunction(118);
    EXPECT_GE(c->wander_pos[0], 0.0f);
    EXPECT_LT(c->wander_pos[0], 4096.0f);
    EXPECT_LT(c->wander_pos[1], 8192.0f);
    EXPECT_LE(std::abs(c->wander_pos[1] - 8180.0f), 300.0f);
  }
  // Nowhere walkable: the draws end after 1,000 rejections.
  for (auto& cell : world.grid->cells) cell.flags = 0x12;
  // With no walkable cell the search has to give up instead of looping for ever, and the point it
  // leaves is still within 300 of the cleaner.
  c->CallFunction(118);
  EXPECT_LE(std::abs(c->wander_pos[0] - 10.0f), 300.0f);
}

// ---- variable texts ----

TEST_F(ProfessionTest, ProfessionTextsNameTheirActivitiesAndCounts) {
  auto* l = Hire<object::Lifeguard>(object::kLifeguard, "lifeguard");
  auto* r = Hire<object::Rep>(object::kRep, "rep");
  auto* m = Hire<object::Mechanic>(object::kMechanic, "mechanic");
  Day().texts["LIFEGUARD_RESCUE"] = u"rescuing";
  Day().texts["REPRESENTATIVE_TALKING"] = u"talking";
  l->saves = 2;
  l->drowned = 1;
  // Counts are set straight on the members. For the lifeguard the attempts shown are saves plus
  // drownings, 2 + 1 = 3.
  m->inspections_today = 4;
  struct Case {
    Staff* who;
    unsigned state;
    const char* key;
    std::u16string text;
  } cases[] = {{l, 85, "STAFF_ACTIVITY", u""},          {l, 80, "STAFF_ACTIVITY", u"rescuing"},
               {l, 80, "RESCUE_ATTEMPTS_TODAY", u"3"},  {l, 80, "STAFF_BEACH_OPEN_STATUS_2", u"1"},
               {r, 9, "STAFF_ACTIVITY", u"talking"},    {r, 10, "STAFF_ACTIVITY", u""},
               {m, 88, "INSPECT_TODAY", u"4"},          {m, 88, "MECHANIC_WATER", u"1"}};
  for (const Case& k : cases) {
    k.who->SetState(k.state);
    // Filled beforehand so that an expected empty text proves the buffer was emptied and not just
    // left alone.
    char16_t text[32] = u"stale";
    k.who->GetVariableText(k.key, text, 32);
    EXPECT_EQ(std::u16string(text), k.text) << k.key;
  }
}

}  // namespace
}  // namespace vux::object_test

namespace vux::object_test {
namespace {

// Writing the variable has to survive each missing link: no tower, then a tower whose area is
// negative, just past the lists or far past them. It takes effect once index 0 exists in both the
// beach and the sea list.
TEST_F(ProfessionTest, BeachOpeningNeedsATowerWithAnArea) {
  auto* l = Hire<object::Lifeguard>(object::kLifeguard, "lifeguard");
  // Zero is the value written for each attempt, and the variable's text reads back as 0 at the
  // end.
  const std::int32_t open = 0;
  l->SetVariable("STAFF_BEACH_OPEN", &open);  // no tower: nothing
  object::Building* tower = world.Build("BAR");
  l->SetHome(static_cast<int>(tower->id));
  for (std::int32_t area : {-1, 1, 1 << 30}) {
    tower->influence_area = area;
    l->SetVariable("STAFF_BEACH_OPEN", &open);  // an area in neither list: nothing
  }
  map::Area a;
  a.tiles = {{3, 3}};
  world.grid->beach_areas = {a};
  world.grid->sea_areas = {a};
  tower->influence_area = 0;
  l->SetVariable("STAFF_BEACH_OPEN", &open);
  EXPECT_TRUE(tower->IsBeachOpenMode(1));  // beach open, sea closed
  char16_t text[8];
  l->GetVariableText("STAFF_BEACH_OPEN", text, 8);
  EXPECT_EQ(std::u16string(text), u"0");
}

}  // namespace
}  // namespace vux::object_test

namespace vux::object_test {
namespace {

TEST_F(ProfessionTest, OnlyTheFirstCleanerReportsAResortWithoutToiletsEachDay) {
  auto* a = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  auto* b = Hire<object::Cleaner>(object::kCleaner, "cleaner");
  for (auto* c : {a, b}) {
    c->happiness = 1.0f;
    // Puts both cleaners in the same state with the notice's bit clear, so what keeps the second
    // one quiet is not its own fields.
    c->required_feedback = 0;
    c->feedback_status &= ~4u;
  }
  a->Update();
  b->Update();
  EXPECT_EQ(std::count(Log().feedback.begin(), Log().feedback.end(), "FEEDBACK_CLEANER_NO_TOILETS"), 1);
  // The first report marks the bit for the whole cleaner type. The second cleaner finds it there
  // and stays silent.
  EXPECT_EQ(Log().masks[object::kCleaner] & 4u, 4u);
  // A toilet in the resort: no notice.
  Log().feedback.clear();
  // Without the shared mask a cleaner would be free to report again, so the silence checked below
  // is due to the toilet alone.
  Log().masks.clear();
  // Gives the SHOP definition the toilet behaviour before one is built.
  Day().params->buildings[3].behavior = 18;
  world.Build("SHOP");
  b->required_feedback = 0;
  b->feedback_status &= ~4u;
  b->Update();
  EXPECT_TRUE(Log().feedback.empty());
}

// Candidates are narrowed one at a time: with no building there is nowhere to go, and with a bar
// and a jetty the first is the present target and the second is ruled out by its behaviour. The
// shop added last is the one choice left, so the result is certain even if the pick is random.
TEST_F(ProfessionTest, RepsWalkToAnotherBuildingThatIsNoJetty) {
  auto* r = Hire<object::Rep>(object::kRep, "rep");
  EXPECT_FALSE(object::RepMoveToNextBuilding(*r));  // no building at all
  // Turns the HIREHUT definition into a jetty before it is built.
  Day().params->buildings[2].behavior = 30;
  object::Building* jetty = world.Build("HIREHUT");
  object::Building* bar = world.Build("BAR");
  r->destination_object = static_cast<std::int32_t>(bar->id);
  EXPECT_FALSE(object::RepMoveToNextBuilding(*r));  // only the target and a jetty
  object::Building* shop = world.Build("SHOP");
  Day().posted.clear();
  ASSERT_TRUE(object::RepMoveToNextBuilding(*r));
  ASSERT_EQ(Posts(9).size(), 1u);
  EXPECT_EQ(Posts(9)[0].message.data, static_cast<int>(shop->id));
  EXPECT_NE(Posts(9)[0].message.data, static_cast<int>(jetty->id));
}

}  // namespace
}  // namespace vux::object_test
