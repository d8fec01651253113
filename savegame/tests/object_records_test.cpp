/*
 * Checks the JSON records of game objects in both directions against the objects that test worlds
 * build. The first tests set fields on an object, write it and compare members, order and error
 * text. Later ones change a written record and read it into a fresh object, compare ClassCast with
 * dynamic_cast, and drive the whole-list readers: the dry run that checks a document and the
 * reader that then loads it. Most tests go through Record(), and People() and Things() supply one
 * object of each type. Sprite makers and building links are set through global functions, so a
 * test that swaps one leaves its change to later tests unless it puts the old one back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "convert/old_save_keys.h"
#include "game/rand.h"
#include "objects/class_cast.h"
#include "objects/guest.h"
#include "objects/performers.h"
#include "objects/staff.h"
#include "objects/save_fields.h"
#include "objects/scenery.h"
#include "objects/service_staff.h"
#include "objects/shark.h"
#include "objects/table.h"
#include "objects/vehicle.h"
#include "objects_testsupport/performer_fixtures.h"
#include "objects_testsupport/save_records.h"
#include "objects_testsupport/things_fixtures.h"
#include "save_test_support.h"
#include "savegame/object_reader.h"
#include "savegame/world_save.h"

namespace vux::save_test {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using object_test::FakeSpriteState;

// Drops the writer's bool and hands back the record even after a failure, so a test can look at
// what was written before or around the fault. The verdict is in `error`, which a successful write
// clears; one string can therefore serve several calls in a row.
ordered_json Record(const object::Base& o, std::string& error) {
  ordered_json record;
  world_save::WriteObjectJson(o, WriteContext(), record, error);
  return record;
}

// The names come in the order they were written, because ordered_json keeps insertion order. The
// same loop over a plain json would give them sorted and the order checks below would mean
// nothing.
std::vector<std::string> MemberNames(const ordered_json& object) {
  std::vector<std::string> names;
  for (const auto& [name, value] : object.items()) names.push_back(name);
  return names;
}

// The sprite must be set before the call. A sprite of another class makes the reference form of
// dynamic_cast throw std::bad_cast, so the test fails there instead of writing to the wrong state.
FakeSpriteState& StateOf(object::Base& o) { return dynamic_cast<FakeSpriteState&>(*o.sprite); }

// Objects of the types the staff and show fixtures make: buildings, guests,
// staff of every kind and the performers.
class PeopleRecords : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so objects, ids and definitions changed
  // in this world's members do not reach the next test through it.
  object_test::PerformerWorld world;

  object::Building* Bar() { return world.Build("BAR"); }
  template <typename T>
  T* Make(const char* name, unsigned char type) {
    // The cast is unchecked: T must be the class that the world makes for `type`, or the pointer
    // is wrong without any message.
    return static_cast<T*>(world.Create(name, type));
  }
};

// The class member is the finer division inside a kind: the staff share "staff" and the performers
// "performer", while a building and a guest have no class member at all.
TEST_F(PeopleRecords, HeadersNameKindAndClass) {
  struct Case {
    unsigned char type;
    const char* name;
    const char* kind;
    const char* klass;  // null: none
  } cases[] = {
      {object::kBuilding, "BAR", "building", nullptr},   {object::kGuest, "tourist", "guest", nullptr},
      {object::kServiceStaff, "barman", "staff", "service"}, {object::kLifeguard, "lifeguard", "staff", "lifeguard"},
      {object::kMechanic, "mechanic", "staff", "mechanic"}, {object::kRep, "rep", "staff", "rep"},
      {object::kBuilder, "builder", "staff", "builder"},   {object::kCleaner, "cleaner", "staff", "cleaner"},
      {object::kSecurityGuard, "security", "staff", "security"}, {object::kSnootyStaff, "barman", "staff", "waiter"},
      {object::kCabaret, "Cabaret", "performer", "cabaret"}, {object::kSinger, "Singer", "performer", "singer"},
      {object::kWeightLifter, "WeightLifter", "performer", "weightlifter"},
      {object::kCatwalk, "Catwalk", "performer", "catwalk"}, {object::kWetTShirt, "WetTShirt", "performer", "wettshirt"},
      {object::kAerobic, "Aerobic", "performer", "aerobic"},
  };
  for (const Case& c : cases) {
    object::Base* o = world.Create(c.name, c.type);
    std::string error;
    const ordered_json record = Record(*o, error);
    EXPECT_TRUE(error.empty()) << c.name << ": " << error;
    EXPECT_EQ(record["id"], o->id);
    EXPECT_EQ(record["kind"], c.kind) << c.name;
    EXPECT_EQ(record["type"], world_save::ObjectTypeKey(c.name));
    // Presence is checked before the value because operator[] on a const json must not be asked
    // for a key that is missing. The value is therefore read just for the rows that expect a
    // class.
    EXPECT_EQ(record.contains("class"), c.klass != nullptr) << c.name;
    if (c.klass != nullptr) {
      EXPECT_EQ(record["class"], c.klass) << c.name;
    }
    EXPECT_EQ(record["pos"].size(), 3u);
    const std::vector<std::string> names = MemberNames(record);
    // The body ends with "moving" or "static", then "base" and "sprite" (and a building's "dir").
    const std::size_t end = names.size() - (c.type == object::kBuilding ? 1 : 0);
    // The indexes below go down to end - 3 in unsigned arithmetic, so a record of fewer members
    // would wrap to a huge index. For a building the names end static, base, sprite, dir; taking
    // one off the size makes names[end - 1] "sprite" there as well.
    ASSERT_GE(end, 3u);
    EXPECT_EQ(names[end - 2], "base") << c.name;
    EXPECT_EQ(names[end - 1], "sprite") << c.name;
    EXPECT_EQ(names[end - 3], c.type == object::kBuilding ? "static" : "moving") << c.name;
  }
}

// Two different failures. A bad rotation still gives a record, merely without "dir", while a type
// without a writer returns false and leaves the caller's record as it was.
TEST_F(PeopleRecords, ATypeWithoutAWriterOrABadRotationFailsTheRecord) {
  object::Building* b = Bar();
  // StateOf() casts the sprite to the fake's state, so the building is given a fake sprite before
  // its saved rotation can be set.
  b->sprite = std::make_unique<object_test::FakeSprite>();
  b->id = 7;
  // Rotations run from 0 to 3, with 3 written as "w", so 4 is the first value out of range.
  StateOf(*b).saved.dir = 4;
  std::string error;
  ordered_json record = Record(*b, error);
  EXPECT_EQ(error, "building 7: building rotation out of range");
  EXPECT_FALSE(record.contains("dir"));
  StateOf(*b).saved.dir = 3;
  // The same `error` still holds the message of the failed write, so finding it empty afterwards
  // shows that a good write clears it.
  record = Record(*b, error);
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_EQ(record["dir"], "w");
  // The rotation comes from the sprite's saved state but is written once, at the top level of the
  // record and as its last member.
  EXPECT_FALSE(record["sprite"].contains("dir"));
  EXPECT_EQ(MemberNames(record).back(), "dir");

  object::Base* guest = world.AddGuest();
  guest->id = 7;
  // The object is still a Guest by its C++ class, yet the message below calls it "staff": the
  // writer goes by the type number, not by the class.
  guest->type = 21;
  // A member placed here beforehand shows that the refused write neither clears nor adds to the
  // record it was given.
  ordered_json untouched = {{"left", "as it was"}};
  EXPECT_FALSE(world_save::WriteObjectJson(*guest, WriteContext(), untouched, error));
  EXPECT_EQ(error, "staff 7: no writer for object type 21");
  EXPECT_EQ(untouched, (ordered_json{{"left", "as it was"}}));
  EXPECT_FALSE(world_save::HasObjectWriter(*guest));
  // The real type goes back before the fixture is torn down, so the world ends with an object
  // whose number fits its class.
  guest->type = object::kGuest;
}

// A flag byte other than 0 or 1 is an error, but the writer carries on: nonzero bytes come out as
// true, and the first fault in writing order keeps the message. Here 2 in activity is reported and
// 3 in ill is not.
TEST_F(PeopleRecords, OnlyTheFirstBadFlagIsReportedAndTheRecordIsWhole) {
  object::Guest* g = world.AddGuest();
  g->activity = 2;
  g->ill = 3;
  std::string error;
  const ordered_json record = Record(*g, error);
  EXPECT_EQ(error, "guest " + std::to_string(g->id) + ".guest.activity: bool value 2");
  EXPECT_EQ(record["guest"]["activity"], true);
  EXPECT_EQ(record["guest"]["ill"], true);
  // "sprite" is the last member of a guest's record, so its presence shows that the writer went on
  // to the end after the bad flag.
  EXPECT_TRUE(record.contains("sprite"));
}

// Building types are kept as catalog indexes and written as keys: -1 gives null, 0 gives "bar", 2
// gives "hirehut". An index without a catalog entry fails the record.
TEST_F(PeopleRecords, GuestSection) {
  object::Guest* g = world.AddGuest();
  g->display_name.clear();
  g->best_type = -1;
  g->worst_type = 0;
  g->current_type = 2;
  std::string error;
  ordered_json record = Record(*g, error);
  ASSERT_TRUE(error.empty()) << error;
  const ordered_json& guest = record["guest"];
  // An empty name is written as an empty text and not left out.
  EXPECT_EQ(guest["name"], "");
  EXPECT_TRUE(guest["best_type"].is_null());
  EXPECT_EQ(guest["worst_type"], "bar");
  EXPECT_EQ(guest["current_type"], "hirehut");
  EXPECT_EQ(guest["walk_points"].size(), 3u);
  EXPECT_FALSE(guest.contains("attached"));
  const std::vector<std::string> names = MemberNames(guest);
  // The last four names are compared as a run, so a member added at the end or moved among them
  // fails here.
  EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
            (std::vector<std::string>{"topless", "times_blocked", "mood_icon_time", "worst"}));
  g->best_type = 9;  // not in the catalog
  // Just the error matters, so the returned record is dropped. `guest` refers into the earlier
  // record, which this call does not touch.
  Record(*g, error);
  EXPECT_EQ(error, "guest " + std::to_string(g->id) + ".guest.best_type: no catalog buildings entry 9");
}

TEST_F(PeopleRecords, StaffSections) {
  auto* m = Make<object::Mechanic>("mechanic", object::kMechanic);
  auto* other = Make<object::Mechanic>("mechanic", object::kMechanic);
  // 6 is binary 110. With two bits set, two of the three flags below come out true and breakdown
  // comes out false, so the one number is written as separate named members.
  m->switches = 6;
  std::string error;
  const ordered_json record = Record(*m, error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(record["mechanic"]["vandalism"], true);
  EXPECT_EQ(record["mechanic"]["breakdown"], false);
  EXPECT_EQ(record["mechanic"]["watering"], true);
  // The count belongs to the class and not to the person, so two mechanics in one world must write
  // the same number.
  EXPECT_EQ(record["mechanic"]["class_count"], Record(*other, error)["mechanic"]["class_count"]);
  EXPECT_EQ(MemberNames(record["mechanic"]).front(), "class_count");
  const std::vector<std::string> names = MemberNames(record["staff"]);
  EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
            (std::vector<std::string>{"gone_past_shift", "target_happiness", "happiness_rate", "happiness_changing"}));
  EXPECT_EQ(record["staff"]["thoughts"].size(), 3u);
  EXPECT_FALSE(record.contains("schedule"));
  EXPECT_FALSE(record.contains("events"));

  auto* rep = Make<object::Rep>("rep", object::kRep);
  const ordered_json rep_record = Record(*rep, error);
  // The rep's counters are a table of fixed shape, seven rows of five. The row count is asserted
  // first, so that the loop below cannot pass on an empty list.
  ASSERT_EQ(rep_record["rep"]["counters"].size(), 7u);
  for (const auto& row : rep_record["rep"]["counters"]) EXPECT_EQ(row.size(), 5u);

  auto* waiter = Make<object::SnootyStaff>("barman", object::kSnootyStaff);
  waiter->action_state = 4;
  // The whole section is compared, so a waiter's "service" section must hold action_state and
  // nothing else. Another member written for ordinary service staff must not slip in here.
  EXPECT_EQ(Record(*waiter, error)["service"], (ordered_json{{"action_state", 4}}));
}

TEST_F(PeopleRecords, BuildingSection) {
  object::Building* b = world.Working(Bar());
  for (int i = 0; i < 5; ++i) {
    // The array is indexed by row and then by sex, but the record holds one list for each sex.
    // Column 0 gets 2i+1, giving 1, 3, 5, 7, 9, and column 1 gets 2i+2, giving 2, 4, 6, 8, 10;
    // swapped indexes would mix odd and even numbers.
    b->commodity_intensity[i][0] = static_cast<float>(2 * i + 1);
    b->commodity_intensity[i][1] = static_cast<float>(2 * i + 2);
  }
  b->beer = 1;
  std::string error;
  ordered_json record = Record(*b, error);
  ASSERT_TRUE(error.empty()) << error;
  const ordered_json& building = record["building"];
  // The text is compared and not the value, since json takes 1 and 1.0 as equal. This holds the
  // list to being written as floats.
  EXPECT_EQ(building["commodity_intensity_male"].dump(), "[1.0,3.0,5.0,7.0,9.0]");
  EXPECT_EQ(building["commodity_intensity_female"].dump(), "[2.0,4.0,6.0,8.0,10.0]");
  EXPECT_EQ(building["beer"], "stout");
  EXPECT_FALSE(building.contains("events"));
  // A building without thoughts writes an empty list, while a missing schedule and missing sprites
  // leave their members out.
  EXPECT_EQ(building["thoughts"], ordered_json::array());
  EXPECT_FALSE(building.contains("sprites"));  // the definition has none
  // The fixture's queue holds three places and its standing points.
  ASSERT_TRUE(building.contains("queue"));
  EXPECT_EQ(building["queue"]["max_length"], 3);
  // Three places give four points, one more than the places.
  EXPECT_EQ(building["queue"]["points"].size(), 4u);
  // A max_length of 0 or 11 leaves the points out but keeps the queue itself. The length decides
  // how many points would be written, so one outside the accepted range must not drive that loop.
  for (const std::uint32_t limit : {0u, 11u}) {
    b->queue->max_length = limit;
    EXPECT_FALSE(Record(*b, error)["building"]["queue"].contains("points")) << limit;
  }
}

TEST_F(PeopleRecords, BuildingSpritesFollowTheDefinitionThenTheExtraOne) {
  object::Building* b = Bar();
  auto& def = const_cast<tables::BuildingDef&>(*b->def);
  // The count and the list are set together: the count says how many sprite records to write, and
  // each needs its entry in the list.
  def.animation_count = 3;
  def.animations.assign(3, tables::BuildingAnim{"bar_lights"});
  std::string error;
  EXPECT_EQ(Record(*b, error)["building"]["sprites"].size(), 3u);
  // The links are one global set of callbacks. The old set is kept so that it can be put back once
  // the extra sprite has been written.
  object::BuildingLinks links = object::GetBuildingLinks();
  object::BuildingLinks with_extra = links;
  // The callback answers true whatever it is asked and stores the asked index as the frame. The
  // frame in the record therefore tells which index the writer passed for the extra sprite.
  with_extra.animation_sprite = [](std::int32_t, int index, world_save::SavedSprite& out) {
    out = world_save::SavedSprite{"bar_sprite"};
    out.frame = static_cast<std::uint32_t>(index);
    return true;
  };
  object::SetBuildingLinks(with_extra);
  const ordered_json sprites = Record(*b, error)["building"]["sprites"];
  // Put back before the assertion below, because a failing ASSERT leaves the test at once and
  // would let the altered links reach the tests that follow.
  object::SetBuildingLinks(links);
  ASSERT_EQ(sprites.size(), 4u);
  // Entries 0 to 2 come from the definition's three animations. Entry 3 is the extra one, and its
  // frame of 8 shows that it was asked for under index 8 and not under 3.
  EXPECT_EQ(sprites[3]["frame"], 8);
}

TEST_F(PeopleRecords, BuildingShowsAndThoughts) {
  object::Building* b = Bar();
  b->events = object::CreateBuildingEvents(nullptr, static_cast<int>(b->id));
  b->events->slots[0].event = 1;
  // The actor list and its count go together; both are set so that the record holds exactly the
  // two ids.
  b->events->slots[0].actors = {5, 6};
  b->events->slots[0].actor_count = 2;
  // A slot in its default state has no event. It still takes its place in the list, with a null
  // event and no actors, so the list keeps its fixed length of three and positions keep their
  // meaning.
  b->events->slots[1] = object::BuildingEventSlot{};
  object::BuildingAddThought(b, u"Too dear", 4);
  std::string error;
  const ordered_json record = Record(*b, error);
  ASSERT_TRUE(error.empty()) << error;
  const ordered_json& slots = record["building"]["events"]["slots"];
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_EQ(slots[0]["event"], "cabaret");
  EXPECT_EQ(slots[0]["actors"].dump(), "[5,6]");
  EXPECT_TRUE(slots[1]["event"].is_null());
  EXPECT_EQ(slots[1]["actors"], ordered_json::array());
  EXPECT_EQ(record["building"]["thoughts"].dump(), R"([{"object":4,"text":"Too dear"}])");
  b->events->active = true;
  b->events->slots[2].event = 7;
  Record(*b, error);
  // The path says "slots[]" without a number, so the message tells the list and the bad value but
  // not which slot held it.
  EXPECT_EQ(error, "building " + std::to_string(b->id) + ".building.events.slots[].event: no catalog events entry 7");
}

// The member lists are compared whole and in order. The cabaret row is the one here without an
// action point, and the wet T-shirt row adds "contestant" before it.
TEST_F(PeopleRecords, PerformersWriteTheirKindsMembers) {
  struct Case {
    unsigned char type;
    const char* name;
    std::vector<std::string> members;
  } cases[] = {
      {object::kCabaret, "Cabaret", {"action_state", "performer_type", "owner", "finished"}},
      {object::kCatwalk, "Catwalk", {"action_state", "performer_type", "owner", "finished", "action_point"}},
      {object::kWetTShirt, "WetTShirt",
       {"action_state", "performer_type", "owner", "finished", "contestant", "action_point"}},
      {object::kAerobic, "Aerobic", {"action_state", "performer_type", "owner", "finished", "action_point"}},
  };
  for (const Case& c : cases) {
    auto* p = Make<object::Performer>(c.name, c.type);
    p->action_point[0] = 1.5f;
    p->action_point[1] = -2.0f;
    std::string error;
    const ordered_json record = Record(*p, error);
    EXPECT_EQ(MemberNames(record["performer"]), c.members) << c.name;
    if (c.type != object::kCabaret) {
      // The object holds two coordinates but the record has three members, and the second number
      // goes out as both y and z. The input 1.5, -2.0 becomes x 1.5, y -2.0, z -2.0. The reader
      // takes it back from z, as WhatReadsAndWhatItGives shows.
      EXPECT_EQ(record["performer"]["action_point"].dump(), R"({"x":1.5,"y":-2.0,"z":-2.0})");
    }
  }
}

// The writer cuts texts to lengths that the reader accepts; otherwise a save could be written that
// is refused when loaded. The reader turns down a name of 128 characters, so 127 is the longest
// that may go out.
TEST_F(PeopleRecords, TextsAreCutToWhatReadsBack) {
  object::Guest* g = world.AddGuest();
  g->display_name = std::u16string(128, u'n');
  // With the array filled to its last byte, a writer that just looked for the terminator would run
  // past the end. It has to stop by the array's size, and 39 characters come out.
  std::memset(g->walk_animation, 'w', sizeof g->walk_animation);  // no zero byte
  auto* cleaner = Make<object::Cleaner>("cleaner", object::kCleaner);
  std::fill(std::begin(cleaner->thoughts[0]), std::end(cleaner->thoughts[0]), u't');  // all 256 units
  std::string error;
  const ordered_json guest = Record(*g, error);
  const ordered_json staff = Record(*cleaner, error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(guest["guest"]["name"], std::string(127, 'n'));
  EXPECT_EQ(guest["guest"]["walk_animation"], std::string(39, 'w'));
  EXPECT_EQ(staff["staff"]["thoughts"][0], std::string(255, 't'));

  // Each reads back into a fresh object, and writes the same again.
  object::Guest* g2 = world.AddGuest();
  auto* cleaner2 = Make<object::Cleaner>("cleaner", object::kCleaner);
  ASSERT_TRUE(object_test::ReadRecord(*g2, json(object_test::SavedRecord(*g, nullptr, Catalog())), error, Catalog()))
      << error;
  ASSERT_TRUE(object_test::ReadRecord(*cleaner2, json(object_test::SavedRecord(*cleaner)), error)) << error;
  EXPECT_EQ(g2->display_name, std::u16string(127, u'n'));
  // Building a string from the array reads up to the zero byte, so equality also shows that the
  // reader ended the text properly. The thoughts below are checked in the same way.
  EXPECT_EQ(std::string(g2->walk_animation), std::string(39, 'w'));
  EXPECT_EQ(std::u16string(cleaner2->thoughts[0]), std::u16string(255, u't'));
}

TEST(ObjectManagerRecord, NextIdAndKeyline) {
  ordered_json out;
  std::string error;
  // The second argument is the raw keyline byte. 0 is written as false; 2, further down, is
  // reported as a bad flag but still written as true, just as the flags of objects are.
  EXPECT_TRUE(world_save::WriteObjectManagerJson(120, 0, out, error));
  EXPECT_EQ(out.dump(), R"({"next_id":120,"keyline":false})");
  EXPECT_FALSE(world_save::WriteObjectManagerJson(120, 2, out, error));
  EXPECT_EQ(error, "ObjectManager.keyline: bool value 2");
  EXPECT_EQ(out["keyline"], true);
}

// Scenery, vehicles, tables and sharks.
class ThingRecords : public ::testing::Test {
 protected:
  object_test::ThingWorld world;
};

TEST_F(ThingRecords, KindsSpritesAndFixedLists) {
  auto* shark = world.Place<object::Shark>("shark", object::kShark, 10, 10);
  auto* jetski = world.Place<object::Vehicle>("JETSKIVEHICLE", object::kVehicle, 20, 20);
  auto* bench = world.Place<object::Scenery>("bench", object::kScenery, 30, 30);
  std::string error;
  const ordered_json s = Record(*shark, error);
  EXPECT_EQ(s["kind"], "animal");
  EXPECT_FALSE(s.contains("class"));
  EXPECT_EQ(s["shark"]["swim_rect"].size(), 4u);
  const ordered_json v = Record(*jetski, error);
  ASSERT_TRUE(error.empty()) << error;
  // Way points and guests are arrays of fixed length and are written in full, used or not. A
  // freshly placed jet ski still gives 64 and 300 entries.
  EXPECT_EQ(v["vehicle"]["way_points"].size(), 64u);
  EXPECT_EQ(v["vehicle"]["guests"].size(), 300u);
  EXPECT_EQ(v["vehicle"]["vehicle_type"], "jetski");
  // A jet ski with its wake only writes one extra sprite; none writes none.
  EXPECT_EQ(jetski->door_sprite, nullptr);
  ASSERT_NE(jetski->wake_sprite, nullptr);
  EXPECT_EQ(v["vehicle"]["sprites"].size(), 1u);
  // The list of extra sprites follows the sprites that exist: with the wake gone and no door there
  // is nothing left to list, and the member disappears instead of becoming an empty list.
  jetski->wake_sprite.reset();
  EXPECT_FALSE(Record(*jetski, error)["vehicle"].contains("sprites"));
  const ordered_json b = Record(*bench, error);
  EXPECT_FALSE(b.contains("created_as"));
  // The name is changed after the object was made. The record then needs both: "type" follows the
  // present name, and "created_as" keeps the name it was built from. While the two agree, as in
  // the record above, "created_as" is left out.
  std::strcpy(bench->name, "Bench Tall");
  EXPECT_EQ(Record(*bench, error)["created_as"], "bench");
  EXPECT_EQ(Record(*bench, error)["type"], "bench_tall");
}

TEST_F(ThingRecords, TablesWriteTheirChairsAndPlates) {
  auto* table = world.Place<object::Furniture>("TABLE4", object::kFurniture, 40, 40);
  std::string error;
  const ordered_json record = Record(*table, error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_EQ(record["table"]["chairs"].size(), 4u);
  EXPECT_EQ(MemberNames(record["table"]["chairs"][0]).front(), "seated");
  // Compared with the table's own state and not with a fixed answer, so the test holds whether or
  // not the fixture gives the chairs and plates sprites. The rule is that the member is there
  // exactly when the sprites are.
  EXPECT_EQ(record["table"]["chairs"][0].contains("sprite"), !table->chair_sprites.empty());
  EXPECT_EQ(record["table"].contains("plates"), !table->plate_sprites.empty());
}

// One object of every type the show fixtures make (a building with its
// queue, a guest, staff of every kind, the performers), and of the four the
// thing fixtures make (numbered from `first_id`: both worlds number from 0).
std::vector<object::Base*> People(object_test::PerformerWorld& world) {
  // Later tests rely on this order by index: the building is entry 0 and the guest entry 1. New
  // types belong after these two.
  std::vector<object::Base*> objects = {world.Working(world.Build("BAR")), world.AddGuest()};
  for (const auto& [type, name] : std::vector<std::pair<unsigned char, const char*>>{
           {object::kServiceStaff, "barman"}, {object::kLifeguard, "lifeguard"}, {object::kMechanic, "mechanic"},
           {object::kRep, "rep"}, {object::kBuilder, "builder"}, {object::kCleaner, "cleaner"},
           {object::kSecurityGuard, "security"}, {object::kSnootyStaff, "barman"}, {object::kCabaret, "Cabaret"},
           {object::kSinger, "Singer"}, {object::kWeightLifter, "WeightLifter"}, {object::kCatwalk, "Catwalk"},
           {object::kWetTShirt, "WetTShirt"}, {object::kAerobic, "Aerobic"}}) {
    objects.push_back(world.Create(name, type));
  }
  return objects;
}
std::vector<object::Base*> Things(object_test::ThingWorld& world, std::uint32_t first_id) {
  std::vector<object::Base*> objects = {world.Place<object::Scenery>("bench", object::kScenery, 30, 30),
                                        world.Place<object::Vehicle>("JETSKIVEHICLE", object::kVehicle, 20, 20),
                                        world.Place<object::Furniture>("TABLE4", object::kFurniture, 40, 40),
                                        world.Place<object::Shark>("shark", object::kShark, 10, 10)};
  // The fixtures' own ids would clash when both lists go into one document. People() makes 16
  // objects, so a first id of 50 stays clear of them.
  for (object::Base* o : objects) o->id = first_id++;
  return objects;
}

// The records of every type, made by both fixtures, in one document.
ordered_json EveryRecord() {
  ordered_json objects = ordered_json::array();
  auto add = [&](const std::vector<object::Base*>& made) {
    for (const object::Base* o : made) {
      std::string error;
      ordered_json record = Record(*o, error);
      // EXPECT and not ASSERT, since the lambda runs on to collect the remaining records and names
      // each one that fails.
      EXPECT_TRUE(error.empty()) << error;
      objects.push_back(std::move(record));
    }
  };
  {
    // The records hold values and not pointers into the world, so they outlive it when the block
    // ends and this world is destroyed.
    object_test::PerformerWorld world;
    add(People(world));
  }
  object_test::ThingWorld world;
  add(Things(world, 50));
  return objects;
}

// A writer of many records makes each section with the room the records
// before needed: the records are those written one by one, member for member
// and in order, whatever kinds came before; a record like the one before has
// no spare room in its sections (a save of 1,500 guests would carry megabytes).
TEST(ObjectRecords, RecordsWrittenWithKeptRoomsAreTheRecordsWrittenAlone) {
  object_test::PerformerWorld world;
  std::vector<object::Base*> objects = People(world);
  objects.push_back(world.AddGuest());
  const world_save::JsonContext context = WriteContext();
  world_save::SectionRooms rooms;
  // In the first pass many sections are met for the first time and no room is known for them. In
  // the second every kind has been seen, so both the learning and the use of the rooms are
  // covered.
  for (int pass = 0; pass < 2; ++pass) {
    for (const object::Base* o : objects) {
      std::string alone_error;
      const ordered_json alone = Record(*o, alone_error);
      // Starts with an old message so that the check below also proves that this form of the
      // writer clears the error on success.
      std::string error = "left from before";
      ordered_json record;
      EXPECT_TRUE(world_save::WriteObjectJson(*o, context, record, error, rooms)) << error;
      EXPECT_EQ(error, alone_error);
      EXPECT_EQ(record, alone) << record["kind"];
      // The texts are compared as well because == takes 1 and 1.0 as equal, while dump() tells
      // them apart.
      EXPECT_EQ(record.dump(), alone.dump());
    }
  }
  // A second, empty set of rooms, used for guests alone. The first guest teaches it the sizes and
  // the second must then fit them exactly; rooms shared with other kinds could not show that.
  world_save::SectionRooms guest_rooms;
  std::string error;
  ordered_json record;
  ASSERT_TRUE(world_save::WriteObjectJson(*objects[1], context, record, error, guest_rooms)) << error;
  ASSERT_TRUE(world_save::WriteObjectJson(*objects.back(), context, record, error, guest_rooms)) << error;
  // What is kept for a section is the number of its members, stored under the section's name.
  EXPECT_EQ(guest_rooms.at("guest"), record["guest"].size());
  // An ordered_json object is a vector underneath, so it has a capacity that can be read through
  // get_ref. Capacity equal to size means that no memory is held in reserve.
  EXPECT_EQ(record.get_ref<const ordered_json::object_t&>().capacity(), record.size());
  EXPECT_EQ(record["moving"]["position"].get_ref<const ordered_json::object_t&>().capacity(),
            record["moving"]["position"].size());
  int sections = 0;
  for (const auto& [name, section] : record.get_ref<const ordered_json::object_t&>()) {
    // Plain members such as id and kind have no room of their own, and the sprite is left out of
    // the exact-fit check.
    if (!section.is_object() || name == "sprite") continue;
    ++sections;
    EXPECT_EQ(section.get_ref<const ordered_json::object_t&>().capacity(), section.size()) << name;
  }
  // Keeps the loop from passing by finding nothing. A guest has at least the sections "guest",
  // "moving" and "base".
  EXPECT_GE(sections, 3);
}

TEST(ObjectRecords, EveryTypesRecordPassesTheSchemaWithoutWarnings) {
  ordered_json objects = EveryRecord();
  // Buildings, then guests, then the rest, as the object manager lists them.
  std::stable_partition(objects.begin(), objects.end(), [](const ordered_json& o) { return o["kind"] == "building"; });
  // The partition is stable, so records keep their order within a group. The one building is at
  // the front after the first pass, which is why this pass starts one further on.
  std::stable_partition(objects.begin() + 1, objects.end(), [](const ordered_json& o) { return o["kind"] == "guest"; });
  // 16 records from People() and 4 from Things().
  EXPECT_EQ(objects.size(), 20u);
  std::vector<std::string> warnings;
  std::string error;
  EXPECT_TRUE(ValidEngineDocument(DocumentWith(std::move(objects)), warnings, error)) << error;
  EXPECT_TRUE(warnings.empty());
}

// Every key the converter writes for a type is one the game's tables name for
// it (types that share one converter table: for one of them).
TEST(ObjectRecords, TheConvertersKeysAreKeysOfTheGamesRecords) {
  std::map<int, std::set<std::string>> game_keys;
  auto collect = [&](object::Base& o) {
    // A collector takes the names of an object's save fields as ObjectSaveFields walks over them.
    // Both sides of the comparison go through MemberKey(), so that they are brought to the same
    // form before they meet.
    KeyCollector keys;
    object::ObjectSaveFields(o, keys);
    for (const std::string& key : keys.keys) game_keys[o.type].insert(MemberKey(key));
  };
  {
    object_test::PerformerWorld world;
    const std::vector<object::Base*> people = People(world);
    // A definition with a sprite, so that its records are named too.
    auto& def = const_cast<tables::BuildingDef&>(*static_cast<object::Building*>(people[0])->def);
    // Count and list must agree here too, since the walk over the fields follows the definition to
    // find how many sprite records to name.
    def.animation_count = 1;
    def.animations.assign(1, tables::BuildingAnim{"bar_lights"});
    for (object::Base* o : people) collect(*o);
  }
  {
    object_test::ThingWorld world;
    for (object::Base* o : Things(world, 50)) collect(*o);
  }
  // The converter's keys of a rule table, groups followed.
  std::function<void(convert::OldFieldRules, const std::string&, std::set<std::string>&)> keys_of =
      [&](convert::OldFieldRules rules, const std::string& prefix, std::set<std::string>& out) {
        for (const convert::OldFieldRule& rule : rules) {
          if (rule.kind == convert::OldFieldKind::kGroup) {
            // A group with a key adds it to the path, and one without a key passes the path on
            // unchanged. Under the prefix "a." a group "b" holding a rule "c" gives "a.b.c", while
            // a group without a key gives "a.c".
            const std::string nested = rule.key != nullptr ? prefix + rule.key + "." : prefix;
            keys_of(convert::OldFieldRules(rule.rules, rule.rule_count), nested, out);
          } else if (rule.key != nullptr) {
            out.insert(MemberKey(prefix + rule.key));
          }
        }
      };
  const std::vector<std::vector<int>> sharing = {{1}, {2}, {3}, {4}, {5}, {6, 19}, {7}, {8}, {9}, {10}, {11}, {12},
                                                 {13}, {14, 15, 16, 17, 18, 20}};
  for (const std::vector<int>& types : sharing) {
    std::set<std::string> converter;
    // One rule table serves the whole group, so it is looked up by the first type alone.
    keys_of(convert::OldObjectTypeRules(static_cast<std::uint8_t>(types[0])), "", converter);
    // Types 1, 2 and 5 carry the static layer and the others the moving one. The wrong layer would
    // bring in keys that the game's records of that type do not name.
    const bool fixed = types[0] == 1 || types[0] == 2 || types[0] == 5;
    keys_of(fixed ? convert::OldStaticLayerRules() : convert::OldMovingLayerRules(), "", converter);
    std::set<std::string> game;
    // The game's keys of all types in a group are joined, because a shared rule table may hold a
    // key that just one of them has. A type for which no object was made adds an empty set, so a
    // missing fixture object shows up as missing keys.
    for (int type : types) game.insert(game_keys[type].begin(), game_keys[type].end());
    // The check runs one way: keys that the game names and the converter does not write are
    // allowed.
    for (const std::string& key : converter) EXPECT_TRUE(game.count(key) != 0) << "type " << types[0] << ": " << key;
  }
}

// A guest of a class of its own: "a guest?" is not answered by its exact
// class, and the answer kept for it must not be the plain guests'.
class TouringGuest : public object::Guest {
 public:
  using Guest::Guest;
};

// ClassCast<T> of `o` as an object and as a const one, against dynamic_cast.
template <class T>
void ExpectAsDynamicCast(object::Base* o, const std::string& name) {
  // The pointers themselves are compared and not just whether they are null, so an answer that
  // points to the wrong place fails too.
  EXPECT_EQ(object::ClassCast<T>(o), dynamic_cast<T*>(o)) << name << " " << typeid(T).name();
  const object::Base* read_only = o;
  EXPECT_EQ(object::ClassCast<T>(read_only), dynamic_cast<const T*>(read_only)) << name << " " << typeid(T).name();
  // The form that takes a reference cannot be asked about a missing object, so a null pointer goes
  // through the two pointer forms alone.
  if (o != nullptr) {
    EXPECT_EQ(object::ClassCast<T>(*o), dynamic_cast<T*>(o)) << name << " " << typeid(T).name();
  }
}

// The answers of ClassCast are dynamic_cast's for every class asked about,
// with objects of different classes asked about in turn (the reader asks of
// a building, then of guests, then of staff and things; the draw of guests
// between scenery and buildings), objects of exactly the class asked about
// and of a class below it, and no object at all.
TEST(ObjectClasses, ClassCastAnswersAsDynamicCastDoes) {
  object_test::PerformerWorld people_world;
  std::vector<object::Base*> objects = People(people_world);
  object_test::ThingWorld thing_world;
  for (object::Base* o : Things(thing_world, 50)) objects.push_back(o);
  // Made directly on the stack and not by a world; it has to outlive the loops below, which hold
  // its address.
  TouringGuest touring("tourist");
  objects.push_back(&touring);
  std::vector<object::Base*> order = objects;
  // Each object twice running, then all by turns, then backwards.
  for (object::Base* o : objects) order.insert(order.end(), {o, o});
  order.insert(order.end(), objects.rbegin(), objects.rend());
  order.push_back(nullptr);
  for (object::Base* o : order) {
    const std::string name = o != nullptr ? o->name : "no object";
    ExpectAsDynamicCast<object::Prop>(o, name);
    ExpectAsDynamicCast<object::Mover>(o, name);
    ExpectAsDynamicCast<object::Person>(o, name);
    ExpectAsDynamicCast<object::Building>(o, name);
    ExpectAsDynamicCast<object::Guest>(o, name);
    ExpectAsDynamicCast<object::Staff>(o, name);
    ExpectAsDynamicCast<object::Lifeguard>(o, name);
    ExpectAsDynamicCast<object::Scenery>(o, name);
    ExpectAsDynamicCast<object::Vehicle>(o, name);
    // Asks for a class below Guest: the touring guest must be found and the plain guests must not.
    // An answer kept under Guest instead of the exact class would get one of them wrong.
    ExpectAsDynamicCast<TouringGuest>(o, name);
  }
}

// More classes than the kept answers hold (the table starts again when half
// full): every answer stays dynamic_cast's, asked twice over in turn.
template <int N>
class NumberedProp : public object::Prop {
 public:
  // Each N makes a class with its own type identity, though they behave alike. That is enough to
  // fill a table that tells objects apart by class.
  NumberedProp() : Prop("numbered") {}
};
// The fold expression below makes one object for each number in the sequence, in rising order, so
// entry i is of class NumberedProp<i>. That is what lets the test say which entry must answer for
// class 7.
template <int... N>
std::vector<std::unique_ptr<object::Base>> NumberedProps(std::integer_sequence<int, N...>) {
  std::vector<std::unique_ptr<object::Base>> made;
  (made.push_back(std::make_unique<NumberedProp<N>>()), ...);
  return made;
}

TEST(ObjectClasses, ClassCastAnswersForManyClassesAsDynamicCastDoes) {
  object_test::PerformerWorld world;
  object::Base* guest = world.AddGuest();
  std::vector<std::unique_ptr<object::Base>> props = NumberedProps(std::make_integer_sequence<int, 80>());
  // The second round asks again after 80 classes have gone through the table, so answers that were
  // dropped and made anew are compared as well as those found at once.
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < props.size(); ++i) {
      object::Base* o = props[i].get();
      const std::string name = "prop " + std::to_string(i);
      ExpectAsDynamicCast<object::Prop>(o, name);
      ExpectAsDynamicCast<object::Mover>(o, name);
      // Of the 80 objects just entry 7 may give a pointer here; the others must give null,
      // although all of them are props.
      ExpectAsDynamicCast<NumberedProp<7>>(o, name);
      // The guest is asked about after every prop, so its answers too must stay right while the
      // table fills and starts again.
      ExpectAsDynamicCast<object::Prop>(guest, name);
      ExpectAsDynamicCast<object::Guest>(guest, name);
    }
  }
}

// ---- reading records back ----

// The live callbacks with a sprite maker that keeps the instance a fresh
// fixture object already has (every name is a sprite of the fixtures).
world_save::ObjectLoadCallbacks ReadBackCallbacks() {
  // The maker is global and stays set after this returns. Answering true counts the sprite as
  // made, so the reader goes on with the instance that the fixture gave the object.
  world_save::SetObjectSpriteMaker([](object::Base&, std::string_view, const char*) { return true; });
  return world_save::LiveObjectCallbacks();
}

// Written, read into a fresh object of the same name and type, written again:
// the same record.
void ExpectRoundTrip(object::Base& original, object::Base& fresh) {
  // The ASSERTs in here leave just this helper, so the calling loop goes on to the next object
  // after a failure. The object's name in the messages tells which one it was.
  std::string error;
  const ordered_json first = Record(original, error);
  ASSERT_TRUE(error.empty()) << error;
  // The id is part of the record, so both objects must carry the same one before the two texts can
  // be equal.
  fresh.id = original.id;
  // Changing to plain json sorts the members by name. A successful read therefore also shows that
  // the reader does not depend on the order in which they were written.
  ASSERT_TRUE(world_save::ReadObjectJson(json(first), ReadContext(), ReadBackCallbacks(), fresh, error))
      << original.name << ": " << error;
  const ordered_json second = Record(fresh, error);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(second.dump(), first.dump()) << original.name;
}

TEST(ObjectReading, EveryTypeWritesReadsAndWritesTheSameRecord) {
  {
    object_test::PerformerWorld world;
    for (object::Base* o : People(world)) {
      object::Base* fresh =
          o->type == object::kBuilding ? world.Working(world.Build("BAR")) : world.Create(o->name, o->type);
      // Guests are made by AddGuest() in People(), so the fresh one is made that way too and
      // replaces the one from Create(). An object set up differently could differ in things the
      // record does not carry.
      if (o->type == object::kGuest) fresh = world.AddGuest();
      ExpectRoundTrip(*o, *fresh);
    }
  }
  object_test::ThingWorld world;
  for (object::Base* o : Things(world, 50)) {
    // Vehicles and tables need Place() for their own set-up. They are put down at 1, 1 while the
    // originals stand elsewhere, so equal records show that the position came from the record.
    object::Base* fresh = o->type == object::kVehicle   ? world.Place<object::Vehicle>(o->name, o->type, 1, 1)
                          : o->type == object::kFurniture ? world.Place<object::Furniture>(o->name, o->type, 1, 1)
                                                          : world.Create(o->name, o->type);
    ExpectRoundTrip(*o, *fresh);
  }
}


// A record of one fixture object with `change` applied, read back into a
// fresh object of its type; the error of the read ("" when it passed).
class RecordEdges : public ::testing::Test {
 protected:
  object_test::PerformerWorld world;
  // Starts from the callbacks of the dry run, so reading has no live effects. A test that wants to
  // see one effect replaces just that member.
  world_save::ObjectLoadCallbacks callbacks = world_save::DryRunCallbacks();

  // Must give an object set up like the original; a bar without its working queue, for instance,
  // would not match a record that has one.
  object::Base* Fresh(const object::Base& like) {
    if (like.type == object::kBuilding) return world.Working(world.Build("BAR"));
    if (like.type == object::kGuest) return world.AddGuest();
    return world.Create(like.name, like.type);
  }
  // A working bar, a guest and a mechanic: the three kinds of record the
  // tables change.
  std::tuple<object::Base*, object::Base*, object::Base*> ThreeKinds() {
    return {world.Working(world.Build("BAR")), world.AddGuest(), world.Create("mechanic", object::kMechanic)};
  }
  // The record is written anew on each call, so the change made for one case never carries over to
  // the next, even when they share an object. `into` receives an object that the world owns, valid
  // for as long as the fixture.
  std::string ReadChanged(object::Base& original, const std::function<void(json&)>& change,
                          object::Base** into = nullptr) {
    std::string error;
    json record = json(Record(original, error));
    change(record);
    object::Base* fresh = Fresh(original);
    // A fixed id makes the messages predictable: they name the object being read into, so each
    // begins with "object 7" whatever the original's id was.
    fresh->id = 7;
    world_save::ReadObjectJson(record, ReadContext(), callbacks, *fresh, error);
    if (into != nullptr) *into = fresh;
    return error;
  }
};

// A record of one of the three kinds below, changed before it is read, and
// what the reader says of it.
struct ChangeCase {
  object::Base* object;
  std::function<void(json&)> change;
  // In the table of refusals this is the exact message expected. In the table of accepted counts
  // it is just a label for the test output.
  const char* text;
};

TEST_F(RecordEdges, MembersAndCountsThatDoNotFitAreRefused) {
  auto [bar, guest, mechanic] = ThreeKinds();
  // Counts are compared as unsigned 32-bit numbers, so -1 becomes 4294967295 and fails as being
  // over 10. Byte members are refused on both sides of their range, with 256 and with -1. A path
  // cursor may stand at the number of steps but not past it: one step with cursor 2 is "2 over 1".
  const ChangeCase cases[] = {
      {bar, [](json& r) { r = json::array(); }, "object 7: not an object"},
      {bar, [](json& r) { r["pos"] = {1, 2}; }, "object 7.pos: not an [x, y, z] list"},
      {bar, [](json& r) { r["pos"] = {1, "x", 2}; }, "object 7.pos: not a float"},
      {bar, [](json& r) { r["base"]["owner"] = 256; }, "object 7.base.owner: not a byte"},
      {bar, [](json& r) { r["base"]["owner"] = -1; }, "object 7.base.owner: not a byte"},
      {bar, [](json& r) { r["base"]["draw_offset_x"] = 2.5; }, "object 7.base.draw_offset_x: not an integer"},
      {bar, [](json& r) { r["base"]["draw_offset_x"] = 1099511627776u; }, "object 7.base.draw_offset_x: not an integer"},
      {bar, [](json& r) { r["base"]["state"] = "walk"; }, "object 7.base.state: no state \"walk\""},
      {bar, [](json& r) { r["type"] = std::string(40, 'b'); }, "object 7.type: text of 40 bytes"},
      {bar, [](json& r) { r["dir"] = "x"; }, "object 7.dir: not n, e, s or w"},
      {bar, [](json& r) { r["building"]["table_count"] = 11; }, "object 7.building.table_count: 11 over 10"},
      {bar, [](json& r) { r["building"]["lounger_count"] = 21; }, "object 7.building.lounger_count: 21 over 20"},
      {bar, [](json& r) { r["building"]["vehicle_count"] = 7; }, "object 7.building.vehicle_count: 7 over 6"},
      {bar, [](json& r) { r["building"]["non_serve_staff_count"] = -1; },
       "object 7.building.non_serve_staff_count: 4294967295 over 10"},
      {bar,
       [](json& r) {
         // The limit is the record's own max_length and not a constant. Five commodities go with
         // the five guests, so the message can come from the limit alone and not from lists of
         // unequal length.
         r["building"]["queue"]["max_length"] = 3;
         r["building"]["queue"]["guests"] = {1, 2, 3, 4, 5};
         r["building"]["queue"]["commodities"] = {0, 0, 0, 0, 0};
       },
       "object 7.building.queue.guests: 5 over 3"},
      {bar, [](json& r) { r["building"]["queue"]["guests"] = {1}; },
       "object 7.building.queue.commodities: 0 entries for 1 guests"},
      {bar, [](json& r) { r["building"]["queue"]["serve_point"] = {{"x", "a"}, {"y", 1}}; },
       "object 7.serve_point: not a float"},
      {bar, [](json& r) { r["building"]["queue"]["direction"] = {{"x", 0}, {"y", true}}; },
       "object 7.direction: not a float"},
      {guest, [](json& r) { r["guest"]["desires"] = json::array(); }, "object 7.guest.desires: not a list of 26"},
      {guest, [](json& r) { r["guest"]["best_type"] = "pier"; }, "object 7.guest.best_type: no catalog building pier"},
      {mechanic, [](json& r) { r["moving"]["path"] = nullptr; }, "object 7.moving.path: not an object"},
      {mechanic, [](json& r) { r["moving"]["path"] = {{"steps", {{{"x", 1}, {"y", 2}}}}, {"current_step", 2}}; },
       "object 7.moving.path.current_step: 2 over 1"},
      {mechanic, [](json& r) { r["moving"]["path"] = {{"steps", {{{"x", 128}, {"y", 2}}}}}; },
       "object 7.moving.path.steps: tile 128, 2 off the map"},
      {bar,
       [](json& r) {
         // Four guests for three places is the smallest excess; together with the three that
         // CountsAtTheirLimitsAreAccepted takes, it fixes the limit exactly.
         r["building"]["queue"]["max_length"] = 3;
         r["building"]["queue"]["guests"] = {1, 2, 3, 4};
         r["building"]["queue"]["commodities"] = {0, 0, 0, 0};
       },
       "object 7.building.queue.guests: 4 over 3"},
      {bar, [](json& r) { r["building"]["events"] = {{"slots", json::array({json::object(), json::object()})}}; },
       "object 7.building.events.slots: not a list of 3"},
      {bar, [](json& r) { r["building"]["events"] = {{"slots", {json::object(), json::object(), json::object(), json::object()}}}; },
       "object 7.building.events.slots: not a list of 3"},
      {bar, [](json& r) { r["building"]["events"] = {{"slots", "three"}}; },
       "object 7.building.events.slots: not a list of 3"},
      {bar, [](json& r) { r["building"]["events"] = {{"slots", {json::object(), 1, json::object()}}}; },
       "object 7.building.events.slots: not an object"},
      {guest, [](json& r) { r["guest"]["name"] = std::string(128, 'n'); }, "object 7.guest.name: name of 128 characters"},
      {guest, [](json& r) { r["guest"]["name"] = std::string("Ann\0Lee", 7); },
       "object 7.guest.name: text with a terminator inside"},
      {guest, [](json& r) { r["guest"]["worst_type"] = "pier"; }, "object 7.guest.worst_type: no catalog building pier"},
      {guest, [](json& r) { r["guest"]["current_type"] = 3; }, "object 7.guest.current_type: not a catalog building key"},
      {bar, [](json& r) { r["building"]["thoughts"] = {{{"text", std::string("hot\0", 4)}, {"object", 0}}}; },
       "object 7.text: text with a terminator inside"},
  };
  for (const ChangeCase& c : cases) EXPECT_EQ(ReadChanged(*c.object, c.change), c.text) << c.text;
}

// A queue point that is no object reads as 0, 0 and is no error.
TEST_F(RecordEdges, QueuePointsThatAreNoObjectsReadAsZero) {
  // Just the shape of the whole point is forgiven. An object with a bad coordinate, such as x
  // given as text, is still refused, as two rows of the table above show.
  object::Base* bar = world.Working(world.Build("BAR"));
  for (const json& point : {json(5), json("east"), json::array({1, 2})}) {
    EXPECT_EQ(ReadChanged(*bar, [&](json& r) { r["building"]["queue"]["serve_point"] = point; }), "") << point;
    EXPECT_EQ(ReadChanged(*bar, [&](json& r) { r["building"]["queue"]["direction"] = point; }), "") << point;
  }
}

// Counts exactly at their limits read: the limit itself is no error, one
// over it is (the table above).
TEST_F(RecordEdges, CountsAtTheirLimitsAreAccepted) {
  auto [bar, guest, mechanic] = ThreeKinds();
  const ChangeCase cases[] = {
      {bar, [](json& r) { r["building"]["table_count"] = 10; }, "10 tables"},
      {bar, [](json& r) { r["building"]["lounger_count"] = 20; }, "20 loungers"},
      {bar, [](json& r) { r["building"]["vehicle_count"] = 6; }, "6 vehicles"},
      {bar, [](json& r) { r["building"]["non_serve_staff_count"] = 10; }, "10 staff"},
      {mechanic, [](json& r) { r["moving"]["path"] = {{"steps", {{{"x", 1}, {"y", 2}}}}, {"current_step", 1}}; },
       "a path cursor at its route's end"},
      {bar,
       [](json& r) {
         // Three guests in three places with a commodity for each: the limit counts as full and
         // not as over.
         r["building"]["queue"]["max_length"] = 3;
         r["building"]["queue"]["guests"] = {1, 2, 3};
         r["building"]["queue"]["commodities"] = {0, 0, 0};
       },
       "a full queue"},
      {guest, [](json& r) { r["guest"]["name"] = std::string(127, 'n'); }, "a name of 127 characters"},
  };
  for (const ChangeCase& c : cases) EXPECT_EQ(ReadChanged(*c.object, c.change), "") << c.text;
}

TEST_F(RecordEdges, WhatReadsAndWhatItGives) {
  object::Base* bar = world.Working(world.Build("BAR"));
  object::Base* read = nullptr;
  // Null coordinates read 0, the float form its bits.
  std::uint32_t placed[3] = {};
  // The callback gets the position as the bits of three floats, which lets the test compare
  // exactly. The number 1 arrives as 0x3f800000, the same as the text "f32:3f800000", and null
  // arrives as 0.
  callbacks.SetPosition = [&](object::Base&, const std::uint32_t bits[3]) { std::copy(bits, bits + 3, placed); };
  EXPECT_EQ(ReadChanged(*bar, [](json& r) { r["pos"] = {1, nullptr, "f32:3f800000"}; }), "");
  EXPECT_EQ(placed[0], 0x3f800000u);
  EXPECT_EQ(placed[1], 0u);
  EXPECT_EQ(placed[2], 0x3f800000u);
  // "events": {} hands on the default schedule: three slots without events.
  world_save::BuildingEventsJson schedule;
  // A value that the reader would not produce: finding 0 afterwards shows that the callback ran
  // and replaced the whole schedule.
  schedule.owner = 99;
  callbacks.LoadBuildingEvents = [&](object::Building&, const world_save::BuildingEventsJson& e) { schedule = e; };
  EXPECT_EQ(ReadChanged(*bar, [](json& r) { r["building"]["events"] = json::object(); }), "");
  EXPECT_EQ(schedule.owner, 0);
  // -1 stands for a slot without an event, the value that the writer turns into null.
  for (const auto& slot : schedule.slots) EXPECT_EQ(slot.event, -1);
  // A list of 25 desires leaves all 26 as they were.
  object::Guest* guest = world.AddGuest();
  {
    std::string error;
    json record = json(Record(*guest, error));
    record["guest"]["desires"] = std::vector<int>(25, 1);
    // The first and last desires are set after the record was written, to values that differ from
    // the 1s in the short list. Had the reader copied entries before checking the length, it would
    // show at one of the two ends.
    guest->desires[0] = 0.25f;
    guest->desires[25] = 0.5f;
    // Reads straight into the prepared guest and not through ReadChanged(), which would make a
    // fresh one without these marks. The message names this guest's own id for the same reason.
    EXPECT_FALSE(world_save::ReadObjectJson(record, ReadContext(), callbacks, *guest, error));
    EXPECT_EQ(error, "object " + std::to_string(guest->id) + ".guest.desires: not a list of 26");
    EXPECT_EQ(guest->desires[0], 0.25f);
    EXPECT_EQ(guest->desires[25], 0.5f);
  }
  // A missing building type is no building, as the schema's null.
  EXPECT_EQ(ReadChanged(*guest, [](json& r) { r["guest"].erase("best_type"); }, &read), "");
  EXPECT_EQ(static_cast<object::Guest*>(read)->best_type, -1);
  // The action point's second coordinate takes "z".
  object::Base* lifter = world.Create("WeightLifter", object::kWeightLifter);
  // y and z differ on purpose: with y 2 and z 3, the record written afterwards shows y 3.0, which
  // can come from z alone.
  EXPECT_EQ(ReadChanged(*lifter, [](json& r) { r["performer"]["action_point"] = {{"x", 1}, {"y", 2}, {"z", 3}}; }, &read), "");
  std::string write_error;
  const ordered_json again = Record(*read, write_error);
  EXPECT_EQ(again["performer"]["action_point"]["y"], 3.0);
  // The staff counters go to the callback, and only from a record that reads.
  std::vector<std::pair<std::string, std::int32_t>> counters;
  callbacks.SetClassCounter = [&](const char* key, std::int32_t value) { counters.emplace_back(key, value); };
  object::Base* mechanic = world.Create("mechanic", object::kMechanic);
  EXPECT_EQ(ReadChanged(*mechanic, [](json& r) { r["mechanic"]["class_count"] = 4; }), "");
  EXPECT_EQ(counters, (std::vector<std::pair<std::string, std::int32_t>>{{"mechanic.class_count", 4}}));
  counters.clear();
  // A position with one coordinate makes the read fail. The mechanic's record still holds its
  // class_count, so the empty list shows that a failed record hands on no counter.
  EXPECT_NE(ReadChanged(*mechanic, [](json& r) { r["pos"] = {1}; }), "");
  EXPECT_TRUE(counters.empty());
}

// A loaded building lands in a fresh map view: one that is neither going up,
// coming down nor waiting to be baked is baked again, whatever "burn" held.
TEST_F(RecordEdges, AStandingBuildingIsBakedAgainAfterTheLoad) {
  object::Base* bar = world.Working(world.Build("BAR"));
  // In these rows burn ends up true if the record says so, or if none of the other three flags is
  // set. The last row has burn and under_construction both set, and the recorded burn stays; the
  // three before it show each flag alone holding the baking back.
  const struct Case {
    bool burn, under_construction, under_demolition, burn_limbo, expected;
  } cases[] = {
      {false, false, false, false, true}, {true, false, false, false, true},   {false, true, false, false, false},
      {false, false, true, false, false}, {false, false, false, true, false}, {true, true, false, false, true},
  };
  for (const Case& c : cases) {
    object::Base* read = nullptr;
    const std::string error = ReadChanged(
        *bar,
        [&c](json& r) {
          r["building"]["burn"] = c.burn;
          r["building"]["under_construction"] = c.under_construction;
          r["building"]["under_demolition"] = c.under_demolition;
          r["building"]["burn_limbo"] = c.burn_limbo;
        },
        &read);
    ASSERT_EQ(error, "");
    EXPECT_EQ(static_cast<object::Building*>(read)->burn, c.expected)
        << c.burn << c.under_construction << c.under_demolition << c.burn_limbo;
  }
  // These members are read as bytes and not as strict flags: 2 passes and 256 does not fit. The
  // table above gives them as true and false, so both forms are taken.
  EXPECT_EQ(ReadChanged(*bar, [](json& r) { r["building"]["under_demolition"] = 2; }), "");
  EXPECT_EQ(ReadChanged(*bar, [](json& r) { r["building"]["under_construction"] = 256; }),
            "object 7.building.under_construction: not a byte");
}

TEST_F(RecordEdges, HeadersNameTheirTypeOrAreRefused) {
  const struct {
    json record;
    std::uint8_t type;
    const char* error;
  } cases[] = {
      {{{"id", 3}, {"kind", "staff"}, {"class", "singer"}, {"type", "singer"}}, 15, ""},
      {{{"id", 3}, {"kind", "performer"}, {"class", "waiter"}}, 19, ""},
      {{{"id", 3}, {"kind", "Guest"}}, 0, "object 3: no object type for kind 'Guest'"},
      {{{"kind", "guest"}}, 0, "objects: an entry without an id"},
      {{{"id", -3}, {"kind", "guest"}}, 0, "objects: an entry without an id"},
      {{{"id", 3}, {"kind", "guest"}, {"created_as", "\xe2\x82\xac\xe2\x98\x83"}}, 3,
       "object 3.created_as: a character outside the code page"},
      {{{"id", 3}, {"kind", "guest"}, {"type", std::string(32, 'g')}}, 3, "object 3.created_as: text of 32 bytes"},
  };
  for (const auto& c : cases) {
    // 99 is no result that the table expects, so a reader that left the type alone would be
    // caught. A header without a usable kind or id gives 0, while one with a bad name already has
    // its type, 3 for a guest.
    std::uint8_t type = 99;
    std::string name, error;
    // The return value and the message must agree: true exactly when the error is empty. The row
    // with a long "type" is reported as created_as, since without that member the type text serves
    // as the name.
    EXPECT_EQ(world_save::ReadObjectHeaderJson(c.record, ReadContext(), type, name, error), *c.error == '\0');
    EXPECT_EQ(type, c.type) << c.record;
    EXPECT_EQ(error, c.error);
  }
}

TEST(ObjectManagerReading, ListsInOrderIdsAndTheTwoMembers) {
  const auto entry = [](std::uint32_t id, const char* kind) { return json{{"id", id}, {"kind", kind}}; };
  object::SavedObjects::Header header;
  std::string error;
  // The ids need not rise; what counts is the order of the kinds. 4, 9, 2 is accepted here, while
  // a guest before a building is refused below.
  json objects = {entry(4, "building"), entry(9, "guest"), entry(2, "scenery")};
  ASSERT_TRUE(world_save::ReadObjectManagerJson(json::object(), objects, ReadContext(), header, error)) << error;
  EXPECT_EQ(header.buildings + header.guests + header.others, 3u);
  // One array serves three lists, each from its own base: buildings from 0, guests from
  // kGuestSlotBase, the others from kOtherSlotBase. Slots that are not used hold -1, as slot 1
  // does here.
  EXPECT_EQ(header.object_ids[0], 4);
  EXPECT_EQ(header.object_ids[object::kGuestSlotBase], 9);
  EXPECT_EQ(header.object_ids[object::kOtherSlotBase], 2);
  EXPECT_EQ(header.object_ids[1], -1);
  // Without a next_id in the document it is worked out from the list: the highest id is 9, so the
  // next is 10.
  EXPECT_EQ(header.next_id, 10u);
  const struct {
    json managers;
    json objects;
    const char* error;
  } refusals[] = {
      {json::object(), {entry(9, "guest"), entry(4, "building")}, "object 4: not in the order buildings, guests, others"},
      {{{"next_id", 4294967296u}}, json::array(), "managers.objects.next_id: not a 32-bit unsigned number"},
      {{{"next_id", nullptr}}, json::array(), "managers.objects.next_id: not a 32-bit unsigned number"},
      {{{"keyline", 1}}, json::array(), "managers.objects.keyline: not a bool"},
      {json::array(), json::array(), "managers.objects: not an object"},
  };
  for (const auto& r : refusals) {
    EXPECT_FALSE(world_save::ReadObjectManagerJson(r.managers, r.objects, ReadContext(), header, error));
    EXPECT_EQ(error, r.error);
  }
  json full = json::array();
  // The loop runs up to and including the capacity, which gives one building too many. The ids
  // count from 0, so the message naming object 500 points at entry 501, the first that does not
  // fit.
  for (std::uint32_t i = 0; i <= object::kBuildingCapacity; ++i) full.push_back(entry(i, "building"));
  EXPECT_FALSE(world_save::ReadObjectManagerJson(json::object(), full, ReadContext(), header, error));
  EXPECT_EQ(error, "object 500: its list is full");
  // 4294967295 is the largest 32-bit number and is accepted; 4294967296 in the table above is the
  // first that is refused.
  EXPECT_TRUE(world_save::ReadObjectManagerJson({{"next_id", 4294967295u}, {"keyline", true}}, json::array(),
                                                ReadContext(), header, error));
  EXPECT_EQ(header.next_id, 4294967295u);
  EXPECT_TRUE(header.keyline);
}

// The dry run reads every record on scratch objects and leaves the game as
// it was: its generator, its staff counters, the map cells, the sprites.
TEST(ObjectDryRun, ChecksEveryRecordAndChangesNothing) {
  object_test::PerformerWorld world;
  std::vector<object::Base*> people = People(world);
  json objects = json::array();
  for (object::Base* o : people) {
    std::string error;
    objects.push_back(json(Record(*o, error)));
  }
  objects[2]["mechanic"]["class_count"] = 9;  // the mechanic
  // The state is taken after the records were written and just before the check, so that a
  // difference found later can come from the dry run alone.
  const std::uint64_t draws = game::RandCalls();
  const std::int32_t mechanics = object::StaffClassCount(object::kMechanic);
  const std::vector<std::int32_t> cell = world.CellIds(people[0]->position[0], people[0]->position[1]);
  std::vector<std::string> asked;
  // Stands in for the sprite bank: it notes each name asked for and denies one. The list shows
  // later that the refusal came from this question and not from another check.
  const world_save::ObjectLoadCallbacks dry_run = world_save::DryRunCallbacks([&](const char* name) {
    asked.emplace_back(name);
    return std::string(name) != "nowhere";
  });
  std::string error;
  EXPECT_TRUE(world_save::CheckObjectList(objects, ReadContext(), dry_run, error)) << error;
  EXPECT_EQ(game::RandCalls(), draws);
  EXPECT_EQ(object::StaffClassCount(object::kMechanic), mechanics);
  EXPECT_EQ(world.CellIds(people[0]->position[0], people[0]->position[1]), cell);

  // A sprite the bank lacks, a type without a reader, a building the game
  // has no definition of: refused with the record named.
  json bad = objects;
  // Each fault goes into a copy of the good list, so just one thing is wrong at a time and the
  // message can be tied to it.
  bad[1]["guest"]["attached"] = {{"sprite", "nowhere"}};
  EXPECT_FALSE(world_save::CheckObjectList(bad, ReadContext(), dry_run, error));
  EXPECT_EQ(error, "object " + std::to_string(people[1]->id) + ".guest.attached: no sprite nowhere");
  EXPECT_NE(std::find(asked.begin(), asked.end(), "nowhere"), asked.end());
  bad = objects;
  bad[1]["kind"] = "zebra";
  EXPECT_FALSE(world_save::CheckObjectList(bad, ReadContext(), dry_run, error));
  EXPECT_EQ(error, "object " + std::to_string(people[1]->id) + ": no object type for kind 'zebra'");
  bad = objects;
  bad[0]["type"] = "pier";
  EXPECT_FALSE(world_save::CheckObjectList(bad, ReadContext(), dry_run, error));
  // The changed member is "type", but the message says created_as: without a created_as of its
  // own, a record is made under its type.
  EXPECT_EQ(error, "object " + std::to_string(people[0]->id) + ".created_as: no building pier");
  // Every kind made from the gameplay data: a name it lacks is refused here
  // (making the object would end the game), a name it has is read on.
  const struct {
    json record;
    const char* error;
  } names[] = {
      {{{"id", 1}, {"kind", "scenery"}, {"type", "nosuch"}}, "object 1.created_as: no scenery nosuch"},
      {{{"id", 1}, {"kind", "vehicle"}, {"type", "nosuch"}}, "object 1.created_as: no vehicle nosuch"},
      {{{"id", 1}, {"kind", "table"}, {"type", "nosuch"}}, "object 1.created_as: no table nosuch"},
      {{{"id", 1}, {"kind", "staff"}, {"class", "mechanic"}, {"type", "nosuch"}},
       "object 1.created_as: no staff type nosuch"},
      {{{"id", 1}, {"kind", "staff"}, {"class", "service"}, {"type", "Waiter"}}, ""},
  };
  // The records here hold a header and nothing more. The last row passes, so missing sections are
  // no error, and the others fail on the name alone.
  for (const auto& n : names) {
    EXPECT_EQ(world_save::CheckObjectList(json::array({n.record}), ReadContext(), dry_run, error), *n.error == '\0')
        << n.record;
    EXPECT_EQ(error, n.error) << n.record;
  }
  bad = objects;
  bad[2]["type"] = "Mechanic";
  EXPECT_TRUE(world_save::CheckObjectList(bad, ReadContext(), dry_run, error)) << error;
  // An object where the list should be is refused as a whole, before any record is looked at, so
  // the message names no id.
  EXPECT_FALSE(world_save::CheckObjectList(json::object(), ReadContext(), dry_run, error));
  EXPECT_EQ(error, "objects: not an array");
}

// What the running world shows of its objects and map: every object's record
// with its removal mark and visibility, and every map cell's flags.
std::string RunningWorld(const object_test::ThingWorld& world, const std::vector<object::Base*>& objects) {
  std::string text;
  for (const object::Base* o : objects) {
    std::string error;
    text += Record(*o, error).dump() + " " + std::to_string(o->waiting_for_death) + std::to_string(o->visible) + "\n";
  }
  // The comma keeps neighbouring flags apart; without it 1 and 23 would read the same as 12 and 3.
  for (const map::GridCell& cell : world.grid->cells) text += std::to_string(cell.flags) + ",";
  return text;
}

// Phase one reads every record on scratch objects whose ids are the running
// objects' ids: the end of a scratch table must not mark the running table's
// waiter, nor that of a scratch boat clear the running map's dock or fishing
// marks.
TEST(ObjectDryRun, LeavesTheRunningObjectsAndMapAsTheyWere) {
  object_test::ThingWorld world;
  object::Base* waiter = world.Guest(60.0f, 60.0f);
  auto* table = world.Place<object::Furniture>("TABLE4", object::kFurniture, 40, 40);
  // The table names its waiter by id, and the scratch table read from its record will hold the
  // same id. That link is what could reach the running waiter when the scratch table ends.
  table->waiter = static_cast<std::int32_t>(waiter->id);
  auto* fishing = world.Place<object::Vehicle>("FISHBOAT", object::kVehicle, 30, 20);
  // The boat is set up as one that holds a place on the map, so its record, and the scratch boat
  // read from it, carry something that could be given up.
  fishing->grid[0] = 5;
  fishing->grid[1] = 6;
  fishing->got_grid = 1;
  const std::vector<object::Base*> objects = {
      waiter, table, world.Place<object::Vehicle>("JETSKIVEHICLE", object::kVehicle, 20, 20),
      world.Place<object::Vehicle>("SPDBOAT", object::kVehicle, 25, 20), fishing,
      world.Place<object::Scenery>("bench", object::kScenery, 30, 30),
      world.Place<object::Shark>("shark", object::kShark, 10, 10)};
  // Every mark set, so that clearing any shows.
  for (map::GridCell& cell : world.grid->cells) cell.flags = 0xFFFFFFFFu;
  json records = json::array();
  for (const object::Base* o : objects) {
    std::string error;
    records.push_back(json(Record(*o, error)));
    ASSERT_TRUE(error.empty()) << error;
  }
  // Taken after the flags were filled and the records written, so what is compared is just the
  // effect of the check.
  const std::string before = RunningWorld(world, objects);
  std::string error;
  EXPECT_TRUE(world_save::CheckObjectList(records, ReadContext(), world_save::DryRunCallbacks(), error)) << error;
  EXPECT_EQ(RunningWorld(world, objects), before);
  // Asked apart from the texts, which would also be equal if the waiter had already been marked
  // before the check.
  EXPECT_EQ(waiter->waiting_for_death, 0);
}

// Phase two's reader of the objects: an index past the list ends the load.
TEST(DocumentObjectsTest, AnIndexPastTheListEndsTheLoad) {
  json document = {{"objects", json::array()}};
  for (std::uint32_t i = 0; i < 7; ++i) document["objects"].push_back({{"id", i}, {"kind", "scenery"}});
  std::vector<std::string> failures;
  const world_save::ReadContext context = ReadContext();
  // The failure callback collects the messages and returns, so the test can go on after a failure
  // and read what was reported.
  world_save::DocumentObjects objects(document, context, world_save::DryRunCallbacks(),
                                      [&](const std::string& m) { failures.push_back(m); });
  std::uint8_t type = 0;
  std::string name;
  // The seven entries have indexes 0 to 6, so 6 is the last good one and 7, below, the first past
  // the end. The method returns nothing; a failure shows through the callback alone.
  objects.ReadObjectHeader(6, type, name);
  EXPECT_EQ(type, object::kScenery);
  EXPECT_TRUE(failures.empty());
  objects.ReadObjectHeader(7, type, name);
  EXPECT_EQ(failures, std::vector<std::string>{"objects: no entry 7"});
}

// Phase two reads each record through the look-ups its dry run kept: the
// objects read and the failures are those of a reading without them, also
// where the live reading goes another way than the dry run's (its sprite
// maker refuses what the dry run passed: the lists end early), with a
// record skipped (no object built) and the records freed as they are read.
TEST(DocumentObjectsTest, RecordsReadThroughTheDryRunsTapesAreTheRecordsReadWithout) {
  object_test::PerformerWorld world;
  const std::vector<object::Base*> originals = People(world);
  json document = {{"objects", json::array()}};
  std::string error;
  // Three rounds of every type: records are freed sixteen at a time.
  for (int round = 0; round < 3; ++round)
    for (const object::Base* o : originals) document["objects"].push_back(json(Record(*o, error)));
  ASSERT_TRUE(error.empty()) << error;
  const world_save::ReadContext context = ReadContext();
  // One complete load, as a dry run followed by the reading, with or without tapes. It returns
  // each record read, written out again, together with the failure messages, so two loads can be
  // compared as lists.
  const auto read = [&](bool taped, bool refusing) {
    // The reader frees records as it goes, so each run works on its own copy and leaves the
    // document whole for the next.
    json copy = document;
    world_save::LookupTapes tapes;
    EXPECT_TRUE(world_save::CheckObjectList(copy["objects"], context, world_save::DryRunCallbacks(), error,
                                            taped ? &tapes : nullptr))
        << error;
    // The dry run keeps look-ups just when it is given somewhere to put them. Without this check,
    // a run meant to use the tapes could pass although they were empty.
    EXPECT_EQ(tapes.Steps() > 0, taped);
    if (refusing) {
      // Set after the dry run, which has passed the sprites by then. The live reading thus meets
      // refusals that its tapes know nothing of.
      world_save::SetObjectSpriteMaker([](object::Base&, std::string_view, const char*) { return false; });
    } else {
      world_save::SetObjectSpriteMaker([](object::Base&, std::string_view, const char*) { return true; });
    }
    std::vector<std::string> out;
    {
      world_save::DocumentObjects objects(
          copy, context, world_save::LiveObjectCallbacks(), [&](const std::string& m) { out.push_back(m); },
          world_save::DocumentObjects::FreeReadRecords{}, taped ? &tapes : nullptr);
      std::vector<object::Base*> fresh;
      for (int round = 0; round < 3; ++round)
        for (object::Base* o : People(world)) fresh.push_back(o);
      for (std::uint32_t i = 0; i < fresh.size(); ++i) {
        std::uint8_t type = 0;
        std::string name;
        objects.ReadObjectHeader(i, type, name);
        // The document holds the same 16 records three times, so the index wraps: entry 17 gets
        // the id of original 1. Without the right id the records written out could not match.
        fresh[i]->id = originals[i % originals.size()]->id;
        // The third is not built (as an object of no known type is not).
        objects.ReadObject(i == 2 ? nullptr : fresh[i], type, i);
        // The error of the write is added to the text, so a record that fails to write also shows
        // as a difference between the runs.
        if (i != 2) out.push_back(Record(*fresh[i], error).dump() + error);
      }
    }
    // Checked after the block has ended and the reader is gone: by then no look-up may be left
    // over, not even those of the skipped record or of lists that ended early.
    EXPECT_EQ(tapes.Steps(), 0u);
    return out;
  };
  for (const bool refusing : {false, true}) {
    const std::vector<std::string> taped = read(true, refusing);
    EXPECT_EQ(taped, read(false, refusing)) << "sprites refused: " << refusing;
    // Without refusals the list holds 3 * 16 - 1 = 47 records, one being skipped. More entries
    // than that mean failure messages, and these must appear exactly when the sprites are refused.
    EXPECT_EQ(taped.size() > 3 * originals.size() - 1, refusing);
  }
  // The maker is global and the last round left the refusing one in place; an accepting one is set
  // so that later tests do not run into it.
  world_save::SetObjectSpriteMaker([](object::Base&, std::string_view, const char*) { return true; });
}

}  // namespace
}  // namespace vux::save_test
