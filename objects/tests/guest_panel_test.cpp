/*
 * Drives guests through selection, panel texts and the built-in self-checks, comparing the outcome
 * with exact levels, counts and strings. The fixture swaps in dialog, camera and close hooks that
 * record into one function-static object, because captureless lambdas cannot reach the running
 * test. Tests then set guest fields directly, call the guest, and read texts through a helper that
 * pads its buffer with a marker character. The text table and the day are reached through free
 * functions rather than the fixture, so a test that reuses a text key clears the table first.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/context.h"
#include "game/rand.h"
#include "objects/guest.h"
#include "objects/object_queries.h"
#include "objects_testsupport/guest_fixtures.h"

namespace vux::object_test {
namespace {

using object::Guest;

struct Calls {
  std::vector<std::string> dialogs;
  int closed = 0;
  int centred = 0;
};
// The record outlives a test, so the fixture and the selection table both reset it before
// counting; otherwise counts from earlier calls would be added to the expected ones.
Calls& SeenCalls() {
  static Calls calls;
  return calls;
}

class GuestPanelTest : public ::testing::Test {
 protected:
  GuestPanelTest() {
    SeenCalls() = Calls{};
    // Members are constructed before this body runs, so services already set by then are copied
    // here and just the named hooks are replaced.
    object::ObjectServices o = object::Services();
    o.show_dialog = [](const char* name, std::int32_t) { SeenCalls().dialogs.emplace_back(name); };
    o.centre_camera = [](const float*) { ++SeenCalls().centred; };
    object::SetObjectServices(o);
    object::GuestServices s = object::GetGuestServices();
    s.close_dialogs = [](const object::Base&) { ++SeenCalls().closed; };
    object::SetGuestServices(s);
  }
  // Reads one variable into a buffer one character longer than the capacity it passes on. The '#'
  // filling makes a missing terminator visible as trailing marks, and the string's own terminator
  // still bounds the length scan.
  std::u16string Text(Guest& g, const char* key, std::size_t capacity = object::kGuestTextCapacity) {
    std::u16string out(capacity + 1, u'#');
    g.GetVariableText(key, out.data(), capacity);
    return out.substr(0, std::char_traits<char16_t>::length(out.c_str()));
  }
  GuestWorld world;
};

TEST_F(GuestPanelTest, SelectionTable) {
  const struct {
    // The first three columns are the starting level and the two arguments, the rest the expected
    // result. In the third row an unselected guest goes from 0 to 2, gets its outline, opens one
    // dialog and centres the camera; the fourth starts at 1 and does the same without centring.
    // Selecting again at level 2 drops to 0 and closes the dialogs, while level 5 is left as it
    // is.
    unsigned level, select, centre;
    unsigned after;
    int keyline, dialogs, closed, centred;
  } cases[] = {
      {0, 0, 0, 1, 1, 0, 0, 0}, {1, 0, 0, 1, 0, 0, 0, 0}, {0, 1, 1, 2, 1, 1, 0, 1},
      {1, 1, 1, 2, 1, 1, 0, 0}, {2, 1, 0, 0, 0, 0, 1, 0}, {5, 1, 1, 5, 0, 0, 0, 0},
      {2, 0x100, 0, 2, 0, 0, 0, 0},  // only the low byte counts
  };
  for (const auto& c : cases) {
    SeenCalls() = Calls{};
    Guest* g = world.AddGuest();
    g->select_level = c.level;
    // Starting without an outline means that a keyline of 1 afterwards was set by the call itself.
    g->sprite->SetKeyline(0);
    g->OnSelect(c.select, c.centre);
    EXPECT_EQ(g->select_level, c.after) << c.level << "/" << c.select;
    EXPECT_EQ(g->sprite->Keyline(), c.keyline) << c.level << "/" << c.select;
    EXPECT_EQ(SeenCalls().dialogs.size(), static_cast<std::size_t>(c.dialogs));
    EXPECT_EQ(SeenCalls().closed, c.closed);
    EXPECT_EQ(SeenCalls().centred, c.centred);
    if (c.dialogs) {
      EXPECT_EQ(SeenCalls().dialogs[0], "GuestPanel");
    }
    // Selecting a guest clears the others, so a guest kept from one row would take part in the
    // next.
    world.manager->DeleteObject(g->id);
  }
}

// The second OnSelect takes the first guest from 2 back to 0, and reducing to hover steps the
// second from 2 to 1. With the manager's keyline switch on, clearing must leave the outline drawn.
TEST_F(GuestPanelTest, SelectingOneClearsTheOthersAndKeylineSwitchLeavesOutlines) {
  Guest* a = world.AddGuest();
  Guest* b = world.AddGuest();
  a->OnSelect(1, 0);
  b->OnSelect(1, 0);
  EXPECT_EQ(a->select_level, 0u);
  EXPECT_EQ(b->select_level, 2u);
  b->ReduceSelectionToHover();
  EXPECT_EQ(b->select_level, 1u);
  world.manager->keyline = 1;
  b->sprite->SetKeyline(1);
  b->ClearSelection();
  EXPECT_EQ(b->sprite->Keyline(), 1);
  // Clearing has to cope with a guest that has no sprite, since it also touches the outline.
  b->sprite.reset();
  EXPECT_NO_THROW(b->ClearSelection());
  world.manager->keyline = 0;
}

// A miss must do more than return false: the selection level has to stay untouched as well.
TEST_F(GuestPanelTest, ScreenTestFarAwaySelectsNothing) {
  Guest* g = world.AddGuest();
  int point[2] = {-100000, -100000};
  EXPECT_FALSE(object::GuestTrySelectAtScreenPoint(*g, point));
  EXPECT_EQ(g->select_level, 0u);
}

TEST_F(GuestPanelTest, ValueTexts) {
  Guest* g = world.AddGuest();
  // The inputs are picked to show clamping and cutting: a desire of 1.7 prints as 1.00, happiness
  // 0.999 as 99% and cash 12.9 as $12, neither rounded up.
  g->desires[object::kDesirePills] = 1.7f;
  g->desires[object::kDesireSnacks] = 0.25f;
  g->happiness = 0.999f;
  g->cash = 12.9f;
  g->oxygen = 42;
  g->drunk = 0.5f;
  // Sunburn is shown negated and held to 0..1, so -0.25 prints 0.25, -3.0 prints 1.00 and a
  // positive 0.5 prints 0.00.
  const struct {
    float sunburn;
    const char16_t* text;
  } burns[] = {{0.5f, u"0.00"}, {-0.25f, u"0.25"}, {-3.0f, u"1.00"}};
  for (const auto& b : burns) {
    g->sunburn = b.sunburn;
    EXPECT_EQ(Text(*g, "GUEST_SUNBURNT_LEVEL"), b.text);
  }
  // The pills desire is read under the HEADACHE key, and a thought place that holds nothing gives
  // an empty text.
  const struct {
    const char* key;
    const char16_t* text;
  } cases[] = {{"GUEST_DESIRE_HEADACHE", u"1.00"}, {"GUEST_DESIRE_SNACKS", u"0.25"},
               {"GUEST_HAPPY_PERCENT", u"99%"},    {"GUEST_CASH", u"$12"},
               {"GUEST_OXYGEN_LEVEL", u"42"},      {"GUEST_DRUNK_LEVEL", u"0.50"},
               {"GUEST_NAME", u"Tom Smith"},       {"GUEST_THOUGHT_2", u""}};
  for (const auto& c : cases) EXPECT_EQ(Text(*g, c.key), c.text) << c.key;
}

// Keys must match exactly: wrong case, a misspelling and a bare prefix each end in the fatal
// report quoting the key. ADD_FAILURE lets the loop go on to the remaining keys, where FAIL would
// leave the test.
TEST_F(GuestPanelTest, UnknownKeysEndTheGame) {
  Guest* g = world.AddGuest();
  for (const char* key : {"GUEST_DESIRE_PILLS", "GUEST_DESIRE_AMUSEMNT", "guest_name", "GUEST_OPINION_"}) {
    try {
      Text(*g, key);
      ADD_FAILURE() << key;
    } catch (const FatalErrorSeen& e) {
      EXPECT_EQ(std::string(e.what()), "A script read unrecognized guest variable \"" + std::string(key) + "\"");
    }
  }
}

TEST_F(GuestPanelTest, StrongestDesireAndActivity) {
  GuestWorld::AddText("GUEST_DESIRE_ACCOMDTN", u"a bed");
  GuestWorld::AddText("GUEST_DESIRE_MEALS", u"food");
  GuestWorld::AddText("ACTIVITY_ENTERING", u"entering");
  GuestWorld::AddText("ACTIVITY_UNKNOWN", u"unknown");
  GuestWorld::AddText("ACTIVITY_BURGER", u"eating");
  GuestWorld::AddText("ACTIVITY_STROLLING", u"strolling");
  Guest* g = world.AddGuest();
  // Even with the desires level at zero a text comes back, here the one for accommodation. The
  // later 0.5 tie between meals and snacks goes to meals.
  for (float& d : g->desires) d = 0.0f;
  EXPECT_EQ(Text(*g, "GUEST_DESIRE"), u"a bed");
  g->desires[object::kDesireMeals] = 0.5f;
  g->desires[object::kDesireSnacks] = 0.5f;
  EXPECT_EQ(Text(*g, "GUEST_DESIRE_0"), u"food");
  g->SetState(40);
  g->activity = 1;
  EXPECT_EQ(Text(*g, "GUEST_CURRENTACTIVITY"), u"entering");
  g->SetState(13);
  g->desired_commodity_slot = 8;
  EXPECT_EQ(Text(*g, "GUEST_CURRENTACTIVITY"), u"unknown");
  object::Building* bar = world.Build("BAR");
  g->activity = 0;
  g->current = static_cast<std::int32_t>(bar->id);
  g->desired_commodity_slot = 0;
  EXPECT_EQ(Text(*g, "GUEST_CURRENTACTIVITY"), u"eating");
  // A negative slot, the first one past the bar's two and one far beyond must give an empty text
  // instead of reading outside the definition.
  for (int slot : {-5, 2, 4000}) {
    g->desired_commodity_slot = slot;
    EXPECT_EQ(Text(*g, "GUEST_CURRENTACTIVITY"), u"") << slot;
  }
}

TEST_F(GuestPanelTest, BestAndWorstOfTheDay) {
  GuestWorld::AddText("GUEST_THOUGHT_WORST_NOTHING", u"nothing bad");
  // The stored text is not used as a format with arguments: %s and %n come out as written, and %%
  // shrinks to a single percent sign.
  GuestWorld::AddText("GUEST_THOUGHT_WORST_QUEUE_CLOSED", u"closed %s%n 100%%");
  GuestWorld::AddText("GUEST_THOUGHT_BEST_NOTHING", u"nothing good");
  GuestWorld::AddText("BUILDING_NAME_BAR", u"The Bar");
  Guest* g = world.AddGuest();
  EXPECT_EQ(Text(*g, "GUEST_WORST_TODAY"), u"nothing bad");
  // With worst_spot_opinion at 1, worst selects a fixed text: 6 gives the closed queue and -7 the
  // "nothing good" text, although the worst key is asked. With it at 0 and worst at 3, worst_type
  // names a building definition instead.
  g->worst = 6;
  g->worst_spot_opinion = 1;
  EXPECT_EQ(Text(*g, "GUEST_WORST_TODAY"), u"closed %s%n 100%");
  g->worst = -7;
  EXPECT_EQ(Text(*g, "GUEST_WORST_TODAY"), u"nothing good");
  g->worst_spot_opinion = 0;
  g->worst = 3;
  g->worst_type = 0;
  EXPECT_EQ(Text(*g, "GUEST_WORST_TODAY"), u"The Bar");
  g->best = 12;
  g->best_type = 999;  // names no definition
  EXPECT_EQ(Text(*g, "GUEST_BEST_TODAY"), u"");
}

TEST_F(GuestPanelTest, DayTextsTakeOnlyTheirInteger) {
  // Just the first %d is filled, and any other specifier is copied through, so a text with odd
  // specifiers cannot pull in arguments that do not exist. Day 0 is shown as 1.
  const struct {
    const char16_t* format;
    const char16_t* arrived;
  } cases[] = {{u"Day %d", u"Day 1"}, {u"%s%n", u"%s%n"}, {u"%d %d %x", u"1 %d %x"}};
  for (const auto& c : cases) {
    // Each row adds a format under the same key, so the previous one has to go first.
    Records().texts.clear();
    GuestWorld::AddText("STAFF_DAY_TEXT", c.format);
    Guest* g = world.AddGuest();
    g->day_arrived = 0;
    EXPECT_EQ(Text(*g, "GUEST_ARRIVED"), c.arrived);
  }
  Records().texts.clear();
  GuestWorld::AddText("STAFF_DAY_TEXT", u"%d");
  Guest* g = world.AddGuest();
  // Game day 4 plus 3 nights, shown counting from one, gives 8.
  g->nights_to_stay = 3;
  Day().game_day = 4;
  EXPECT_EQ(Text(*g, "GUEST_DEPART"), u"8");
}

TEST_F(GuestPanelTest, TextsStayWithinTheCapacity) {
  const std::u16string long_text(2000, u'x');
  GuestWorld::AddText("STAFF_DAY_TEXT", long_text.c_str());
  Guest* g = world.AddGuest();
  g->display_name = long_text;
  // The capacity includes the terminator: 8 leaves room for seven characters, and 3 cuts a number
  // to "0.".
  EXPECT_EQ(Text(*g, "GUEST_NAME", 8), u"xxxxxxx");
  EXPECT_EQ(Text(*g, "GUEST_ARRIVED", 4), u"xxx");
  EXPECT_EQ(Text(*g, "GUEST_HAPPY_VALUE", 3), u"0.");
  // Without a capacity argument the default applies: the terminator sits in the last allowed
  // place, and the '#' just past it shows that nothing was written beyond.
  std::u16string buffer(object::kGuestTextCapacity + 8, u'#');
  g->GetVariableText("GUEST_NAME", buffer.data());
  EXPECT_EQ(buffer[object::kGuestTextCapacity - 1], 0);
  EXPECT_EQ(buffer[object::kGuestTextCapacity], u'#');
}

}  // namespace
}  // namespace vux::object_test

namespace vux::object_test {
namespace {

TEST_F(GuestPanelTest, SelectionCheckLeavesTheGuestAndOthersAlone) {
  object::SetGuestClearSelectionProbe();
  Guest* first = world.AddGuest();
  Guest* other = world.AddGuest();
  // Set directly instead of through OnSelect, which would open a dialog and spoil the check that
  // none was recorded.
  other->select_level = 2;
  first->select_level = 1;
  first->sprite->SetKeyline(1);
  object::ForceGuestSelection();
  EXPECT_EQ(first->select_level, 1u);
  EXPECT_EQ(first->sprite->Keyline(), 1);
  EXPECT_EQ(other->select_level, 2u);  // the probe stopped the class-wide clearing
  EXPECT_TRUE(SeenCalls().dialogs.empty());
  EXPECT_EQ(SeenCalls().closed, 0);
  EXPECT_FALSE(object::GuestSelectionCheckRunning());
  // The probe is a global pointer and would go on intercepting the clearing in later tests. The
  // checks above are EXPECTs, so a failed one still lets this line run.
  object::object_manager::g_clearSelectionProbe = nullptr;
}

TEST_F(GuestPanelTest, VariableTextCheckAsksEveryKeyAndRestores) {
  GuestWorld::AddText("STAFF_DAY_TEXT", u"%d");
  Guest* g = world.AddGuest();
  // State, best and a thought get chosen values first, so a check that reset these fields instead
  // of restoring them would be noticed.
  g->SetState(40);
  g->best = 5;
  g->thoughts[1] = 0;
  EXPECT_NO_THROW(object::ForceGuestVariableText());
  EXPECT_EQ(g->state, 40u);
  EXPECT_EQ(g->best, 5);
  EXPECT_EQ(g->thoughts[1], 0);
}

TEST_F(GuestPanelTest, PlacementCheckNeedsTwoGuestsAndLeavesBothInPlace) {
  Guest* first = world.AddGuest("tourist", 300.0f, 400.0f);
  first->activity_person = -1;
  GuestWorld::Look(*first).dir = 3;
  // With a single guest the check must not draw a random number at all, which the unchanged call
  // count proves.
  const std::uint64_t alone = game::RandCalls();
  EXPECT_NO_THROW(object::ForceGuestPlacement());
  EXPECT_EQ(game::RandCalls(), alone);
  Guest* second = world.AddGuest("lady", 700.0f, 900.0f);
  GuestWorld::Look(*second).dir = 5;
  // Only a water tile on the scan's every third row and column gives the
  // surface point its draws.
  for (const bool water : {false, true}) {
    // Row and column 6 and 9 are both multiples of three, so the scan visits this cell. The flag
    // is not removed again, which is why the dry pass comes first.
    if (water) world.grid->CellAt(6, 9).flags |= 0x4u;
    const std::uint64_t draws = game::RandCalls();
    object::ForceGuestPlacement();
    EXPECT_EQ(game::RandCalls() > draws, water);
    EXPECT_FLOAT_EQ(first->position[0], 300.0f);
    EXPECT_FLOAT_EQ(first->position[1], 400.0f);
    EXPECT_FLOAT_EQ(second->position[0], 700.0f);
    EXPECT_FLOAT_EQ(second->position[1], 900.0f);
    EXPECT_EQ(first->activity_person, -1);
    EXPECT_EQ(GuestWorld::Look(*first).dir, 3);
    EXPECT_EQ(GuestWorld::Look(*second).dir, 5);
  }
}

}  // namespace
}  // namespace vux::object_test
