/*
 * Exercises the numbered script interface of a guest: values are read and written, and functions
 * called, by integer id. The fixture's helpers convert floats and texts to the integer payload and
 * type tag that the guest receives. A test sets fields directly, goes through an id, and checks
 * the fields, the attached sprite or the posted messages. Bad handles, missing messages and ids of
 * the wrong kind are expected to have no effect or read as nothing, whereas an unknown function id
 * ends the game.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/fatal.h"
#include "game/rand.h"
#include "objects/guest.h"
#include "objects/links.h"
#include "objects_testsupport/guest_fixtures.h"
#include "scripting/script_runtime.h"
#include "scripting/script_text.h"
#include "scripting/script_types.h"

namespace vux::object_test {
namespace {

using object::Guest;
using script::ScriptValue;

class GuestScriptTest : public ::testing::Test {
 protected:
  GuestScriptTest() { TheClock().delta = 0.1f; }

  static ScriptValue Get(Guest& g, int id) {
    // Type 99 and payload 12345 are markers: a read that writes nothing fails its comparison
    // instead of passing as zero.
    ScriptValue v{99, 12345};
    g.GetValue(&v, id, 0);
    return v;
  }
  static float GetFloat(Guest& g, int id) { return script::PayloadFloat(Get(g, id).payload); }
  // The payload is the float's representation, not its rounded value, and the type tag tells the
  // guest how to read it.
  static void SetFloat(Guest& g, int id, float v) {
    g.SetValue(id, 0, script::kFloat, static_cast<int>(script::FloatPayload(v)));
  }
  static void SetInt(Guest& g, int id, int v) { g.SetValue(id, 0, script::kInteger, v); }
  static void SetText(Guest& g, int id, const char* t) {
    g.SetValue(id, 0, script::kText, static_cast<int>(script::text::ScriptStringHandle(t)));
  }
  // A handle that resolves to null becomes "<invalid>", which keeps a bad handle apart from a
  // valid empty text and avoids building a string from null.
  static std::string TextValue(Guest& g, int id) {
    const ScriptValue v = Get(g, id);
    EXPECT_EQ(v.type, script::kText) << id;
    const char* t = script::text::TextOfHandle(v.payload);
    return t ? t : "<invalid>";
  }

  GuestWorld world;
};

// Six rides, 101 to 106, go into a ring of five, so the sixth pushes out 101. The full ring has
// its end one place past its start: (2 + 4) % 5 = 1. Which place holds which ride is left open.
TEST_F(GuestScriptTest, AddRideKeepsTheNewestFive) {
  Guest* g = world.AddGuest();
  for (int i = 1; i <= 6; ++i) {
    g->destination_object = 100 + i;
    g->CallFunction(10);
  }
  EXPECT_EQ(g->rides_start, 1);
  EXPECT_EQ(g->rides_end, 2);
  EXPECT_EQ((g->rides_end + 4) % 5, g->rides_start);
  for (int i = 2; i <= 6; ++i) {
    bool held = false;
    for (std::int32_t r : g->rides_last) held = held || r == 100 + i;
    EXPECT_TRUE(held) << i;
  }
  for (std::int32_t r : g->rides_last) EXPECT_NE(r, 101);
}

TEST_F(GuestScriptTest, ApplyLotionUsesOneDosePerRead) {
  Guest* g = world.AddGuest();
  g->lotion = 2;
  g->applied_lotion = 0;
  // Reading id 82 has a side effect. From two doses the first read answers true and leaves one,
  // the second uses the last and raises the lotion desire to 1, and the third finds none and
  // answers false.
  const struct {
    bool value;
    std::int32_t lotion;
    float desire;
  } reads[] = {{true, 1, 0.0f}, {true, 0, 1.0f}, {false, 0, 1.0f}};
  for (const auto& r : reads) {
    g->desires[object::kDesireLotion] = 0.0f;
    g->applied_lotion = 0;  // worn off between reads
    const ScriptValue v = Get(*g, 82);
    EXPECT_EQ(v.type, script::kTruth);
    EXPECT_EQ(v.payload != 0, r.value);
    EXPECT_EQ(g->lotion, r.lotion);
    EXPECT_EQ(g->desires[object::kDesireLotion], r.desire);
  }
  // Already applied: no dose is used.
  g->lotion = 3;
  g->applied_lotion = 1;
  EXPECT_EQ(Get(*g, 82).payload, 0u);
  EXPECT_EQ(g->lotion, 3);
}

TEST_F(GuestScriptTest, WorstAndBestOpinionGrades) {
  Guest* g = world.AddGuest();
  // Id 66 returns the index of the lowest opinion and id 67 its grade; the sample values 0.1, 0.3,
  // 0.5 and 0.6 grade as 0, 1, 2 and 3. The other opinions are put at 0.9 so the lowest is unique.
  const struct {
    float lowest;
    int lowest_at;
    int worst, worst_grade;
  } cases[] = {{0.5f, 3, 3, 2}, {0.6f, 2, 2, 3}, {0.1f, 6, 6, 0}, {0.3f, 0, 0, 1}};
  for (const auto& c : cases) {
    for (float& o : g->opinion) o = 0.9f;
    g->opinion[c.lowest_at] = c.lowest;
    EXPECT_EQ(Get(*g, 66).payload, static_cast<std::uint32_t>(c.worst)) << c.lowest;
    EXPECT_EQ(Get(*g, 67).payload, static_cast<std::uint32_t>(c.worst_grade)) << c.lowest;
  }
  // Index 7 is the answer when no opinion qualifies: values of 2.0 are too high to be a worst, and
  // -1.0 further down is too low to be a best.
  for (float& o : g->opinion) o = 2.0f;
  EXPECT_EQ(Get(*g, 66).payload, 7u);
  for (float& o : g->opinion) o = 0.4f;
  g->opinion[5] = 0.2f;
  g->opinion[2] = 0.2f;
  EXPECT_EQ(Get(*g, 66).payload, 2u);  // ties: the lower index
  EXPECT_EQ(Get(*g, 68).payload, 0u);
  EXPECT_EQ(Get(*g, 69).payload, 1u);
  for (float& o : g->opinion) o = -1.0f;
  EXPECT_EQ(Get(*g, 68).payload, 7u);
}

TEST_F(GuestScriptTest, DesireWritesFollowTheirSlots) {
  Guest* g = world.AddGuest();
  // The same 1.5 is cut to 1.0 when written through id 26 but kept whole through id 11, so the two
  // writes are not interchangeable.
  SetFloat(*g, 26, 1.5f);  // "DesireToilet"
  SetFloat(*g, 11, 1.5f);  // "DesireStroll"
  EXPECT_EQ(g->desires[object::kDesireRelief], 1.0f);
  EXPECT_EQ(g->desires[object::kDesireStroll], 1.5f);
  EXPECT_EQ(GetFloat(*g, 11), 1.5f);
  EXPECT_EQ(GetFloat(*g, 26), 1.0f);
  // Read-only desire names fall through to the Person part.
  g->desires[object::kDesireMeals] = 0.25f;
  SetFloat(*g, 19, 0.75f);
  EXPECT_EQ(g->desires[object::kDesireMeals], 0.25f);
  EXPECT_EQ(GetFloat(*g, 19), 0.25f);
}

TEST_F(GuestScriptTest, WalkSpeedDrawsAroundTheValue) {
  Guest* g = world.AddGuest();
  g->max_velocity = 20.0f;
  g->max_force = 5.0f;
  // An integer write and a negative float are both ignored, leaving the speed at 20 and the force
  // at 5.
  SetInt(*g, 71, 3);
  SetFloat(*g, 71, -3.5f);
  EXPECT_EQ(g->max_velocity, 20.0f);
  EXPECT_EQ(g->max_force, 5.0f);
  // The written speed is the centre of a random draw, 40 giving 35 to 44, so the bounds are tried
  // repeatedly.
  for (int i = 0; i < 50; ++i) {
    SetFloat(*g, 71, 40.0f);
    EXPECT_GE(g->max_velocity, 35.0f);
    EXPECT_LE(g->max_velocity, 44.0f);
    // Exact equality needs the same arithmetic as the guest: the float nearest to a third,
    // multiplied in double and then narrowed. Dividing by 3 could differ in the last bit.
    EXPECT_EQ(g->max_force, static_cast<float>(static_cast<double>(g->max_velocity) * static_cast<double>(1.0f / 3.0f)));
  }
  SetText(*g, 71, "fast");
  EXPECT_GE(g->max_velocity, 35.0f);
}

TEST_F(GuestScriptTest, MyDirWrapsAndStaysInTheAnimation) {
  Guest* g = world.AddGuest();
  FakeGuestSprite& look = GuestWorld::Look(*g);
  // The value wraps by eight before it is limited to the animation's last direction. So 6 with
  // four directions gives 3, not 6 % 4 = 2, and -20 becomes 4. With no directions the result is 0.
  const struct {
    int value, directions, dir;
  } cases[] = {{-1, 8, 7}, {9, 8, 1}, {6, 4, 3}, {-20, 8, 4}, {3, 0, 0}};
  for (const auto& c : cases) {
    look.directions = c.directions;
    SetInt(*g, 56, c.value);
    EXPECT_EQ(look.dir, c.dir) << c.value;
    EXPECT_EQ(Get(*g, 56).payload, static_cast<std::uint32_t>(c.dir));
  }
}

TEST_F(GuestScriptTest, UnknownFunctionStopsTheGame) {
  Guest* g = world.AddGuest();
  for (int id : {13, 179, -1, 100000}) {
    try {
      g->CallFunction(id);
      FAIL() << id;
    } catch (const FatalErrorSeen& e) {
      EXPECT_STREQ(e.what(), "A script called a function guests do not have");
    }
  }
}

TEST_F(GuestScriptTest, AttachedSpriteNoneOnlyRemoves) {
  Guest* g = world.AddGuest();
  // Id 57 attaches a sprite by name, 58 plays an animation on it and 59 turns it. The ASSERT that
  // follows is needed because the later steps dereference the sprite.
  SetText(*g, 57, "BOARD");
  ASSERT_TRUE(g->attached);
  EXPECT_EQ(TextValue(*g, 57), "BOARD");
  // The prefix selects the animation type, 1 for "Reverse_" and 2 for "xClamp_", and is removed
  // from the name that gets played.
  SetText(*g, 58, "Reverse_PADDLE");
  EXPECT_EQ(g->attached->AnimType(), 1);
  EXPECT_EQ(static_cast<FakeGuestSprite*>(g->attached.get())->played, "PADDLE");
  SetText(*g, 58, "xClamp_TURN");
  EXPECT_EQ(g->attached->AnimType(), 2);
  EXPECT_EQ(static_cast<FakeGuestSprite*>(g->attached.get())->played, "TURN");
  GuestWorld::Look(*g).dir = 5;
  // "mydir" is not a number but a request to copy the guest's own direction.
  SetText(*g, 59, "mydir");
  EXPECT_EQ(g->attached->Dir(), 5);
  SetText(*g, 57, "nOnE");
  EXPECT_FALSE(g->attached);
  EXPECT_EQ(TextValue(*g, 57), "NONE");
}

// Text writes with a value that is no valid text handle change nothing.
TEST_F(GuestScriptTest, TextWritesNeedAValidHandle) {
  Guest* g = world.AddGuest();
  SetText(*g, 57, "BOARD");
  SetText(*g, 58, "PADDLE");
  // Copied into strings so that the comparison does not look at the same storage a write might
  // have changed.
  const std::string walk = g->walk_animation, stand = g->stand_animation;
  // Both parts are checked: a text type with an unusable handle fails, and so does a good handle
  // under another type. Were the integer-typed "NONE" accepted, id 57 would remove the sprite.
  const struct {
    int type, value;
  } bad[] = {{script::kText, 0}, {script::kText, 0x7E000000 | 0xFFFFFF}, {script::kText, 12345},
             {script::kInteger, static_cast<int>(script::text::ScriptStringHandle("NONE"))},
             {script::kFloat, 0x3F800000}};
  for (const auto& b : bad)
    for (int id : {4, 55, 57, 58, 59}) g->SetValue(id, 0, b.type, b.value);
  EXPECT_EQ(g->walk_animation, walk);
  EXPECT_EQ(g->stand_animation, stand);
  ASSERT_TRUE(g->attached);
  EXPECT_EQ(static_cast<FakeGuestSprite*>(g->attached.get())->played, "PADDLE");
}

// Outside the message handler there is no current message: its reads give 0
// and the functions that use it do nothing.
TEST_F(GuestScriptTest, NoCurrentMessageReadsZero) {
  Guest* g = world.AddGuest();
  g->current_message = nullptr;
  for (int id : {0, 5, 6, 43, 79, 93}) EXPECT_EQ(Get(*g, id).payload, 0u) << id;
  for (float& o : g->opinion) o = 0.5f;
  GuestWorld::Look(*g).dir = 2;
  for (int id : {8, 19, 56, 57}) g->CallFunction(id);
  for (float o : g->opinion) EXPECT_EQ(o, 0.5f);
  EXPECT_EQ(g->thoughts[0], -1);

  messages::Message m;
  m.sender = 77;
  m.data = 5;
  m.flags = 6;
  m.extra = 9;
  m.float_data = 0.7f;
  g->current_message = &m;
  EXPECT_EQ(Get(*g, 0).payload, 77u);
  EXPECT_EQ(Get(*g, 5).payload, 5u);
  EXPECT_EQ(Get(*g, 43).payload, 6u);
  EXPECT_EQ(Get(*g, 93).payload, 9u);
  // Function 56 adds the message's 0.7 and 57 subtracts it: 0.5 rises to the cap of 1.0, then
  // falls to about 0.3.
  g->CallFunction(56);
  for (float o : g->opinion) EXPECT_EQ(o, 1.0f);
  g->CallFunction(57);
  for (float o : g->opinion) EXPECT_NEAR(o, 0.3f, 1e-6);
  // The guest holds a plain pointer to a local message, and the world outlives that local, so the
  // pointer is cleared before the message goes.
  g->current_message = nullptr;
}

// Ids naming nothing, or an object of another kind, read as nothing and the
// functions that would change that object do nothing.
TEST_F(GuestScriptTest, ObjectsNamedByIdsAreCheckedForTheirKind) {
  Guest* g = world.AddGuest();
  Guest* other = world.AddGuest();
  object::Building* bar = world.Build("BAR");
  bar->guests = 4;
  bar->boards = 2;
  bar->lilos = 3;
  // These are no object, an unused id and a guest where a building is expected. The slot stays at
  // the valid 0, so an empty answer can only come from the object.
  for (std::int32_t id : {-1, 9999, static_cast<std::int32_t>(other->id)}) {
    g->destination_object = id;
    g->activity_person = id;
    g->staying_at = id;
    g->desired_commodity_slot = 0;
    EXPECT_EQ(TextValue(*g, 8), "") << id;
    EXPECT_EQ(GetFloat(*g, 37), 0.0f);
    EXPECT_EQ(TextValue(*g, 39), "");
    EXPECT_EQ(GetFloat(*g, 45), 0.0f);
    EXPECT_EQ(Get(*g, 81).payload, 0u);
    EXPECT_EQ(Get(*g, 97).payload, 0u);
    EXPECT_EQ(Get(*g, 98).payload, 0u);
    for (int f : {33, 39, 40, 45, 58}) g->CallFunction(f);
    SetInt(*g, 81, 5);
  }
  EXPECT_EQ(Get(*g, 73).payload, 0u);
  EXPECT_EQ(bar->guests, 4);
  EXPECT_EQ(bar->boards, 2);
  EXPECT_EQ(bar->lilos, 3);
  // No ship stop, bus stop or hotel.
  EXPECT_EQ(Get(*g, 75).payload, 0xFFFFFFFFu);
  EXPECT_EQ(Get(*g, 77).payload, 0xFFFFFFFFu);

  // The real building answers.
  g->destination_object = static_cast<std::int32_t>(bar->id);
  g->activity_person = static_cast<std::int32_t>(bar->id);
  // Slot 1 of the bar answers with the desire it serves through id 8 and the item it sells through
  // id 39.
  g->desired_commodity_slot = 1;
  EXPECT_EQ(TextValue(*g, 8), "ALCOHOL");
  EXPECT_EQ(TextValue(*g, 39), "BEER");
  g->desired_commodity_slot = 2;  // past the definition's slots
  EXPECT_EQ(TextValue(*g, 8), "");
  g->CallFunction(39);
  g->CallFunction(40);
  EXPECT_EQ(bar->boards, 3);
  EXPECT_EQ(bar->lilos, 4);
}

TEST_F(GuestScriptTest, SunburnFollowsTheDayAndTheLotion) {
  Guest* g = world.AddGuest();
  // A day of 240 seconds makes each ten-second tick one hour. With lotion that hour lowers the
  // value by 0.5, without it by 1.0. The call that reaches -1 leaves the first-aid desire at 0;
  // the next finds the value at its floor and sets it to 1.
  Records().day_length = 240;  // an hour is ten seconds
  TheClock().delta = 10.0f;
  g->sunburn = 0.5f;
  g->applied_lotion = 1;
  g->CallFunction(44);
  EXPECT_FLOAT_EQ(g->sunburn, 0.0f);
  g->applied_lotion = 0;
  g->CallFunction(44);
  EXPECT_FLOAT_EQ(g->sunburn, -1.0f);
  EXPECT_EQ(g->desires[object::kDesireFirstAid], 0.0f);
  g->CallFunction(44);
  EXPECT_EQ(g->sunburn, -1.0f);
  EXPECT_EQ(g->desires[object::kDesireFirstAid], 1.0f);
}

TEST_F(GuestScriptTest, DelegatedFunctionsReachTheirMembers) {
  Guest* g = world.AddGuest();
  TheClock().delta = 0.1f;
  Day().posted.clear();
  for (float& d : g->desires) d = 0.0f;
  // A guest that wants nothing needs a nonzero value here, or the search ends the game instead of
  // starting a stroll.
  g->person[11] = 0.1f;
  g->CallFunction(3);  // SearchDesire: nothing wanted, so a stroll
  ASSERT_EQ(world.Of(3).size(), 1u);
  EXPECT_EQ(world.Of(3)[0].message.data, 57);
}

}  // namespace
}  // namespace vux::object_test
