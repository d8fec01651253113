/*
 * Checks the flat list of named entries that a world is written into, and the hashes and section
 * digests made from its text. Small worlds are built, EmitObjects or CaptureWorld writes them, and
 * the tests then find entries by name or by index. Because entries have no nesting, their order
 * carries the structure: an object begins at "object.type" and runs to the next one, and a manager
 * begins at "class". The later tests change one value at a time and expect exactly one section to
 * differ.
 */
#include "objects/world_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/section_digest.h"
#include "objects/guest.h"
#include "objects/scenery.h"
#include "objects/shark.h"
#include "objects/vehicle.h"
#include "objects_testsupport/snapshot_world.h"
#include "world/path.h"
#include "world_testsupport/snapshot_entries.h"

namespace vux::world_snapshot {
namespace {

using object_test::SnapshotWorld;
using world_test::CountField;
using world_test::FieldNames;
using world_test::FindField;
using world_test::ValueInt;
using world_test::ValueText;
using Names = std::vector<std::string>;

// The entries of each object, from its "object.type" entry to the next.
std::vector<Names> ObjectRuns(const WorldSnapshot& s) {
  std::vector<Names> runs;
  for (const SnapshotEntry& e : s.Entries()) {
    if (e.field == "object.type") runs.emplace_back();
    if (!runs.empty()) runs.back().emplace_back(e.field);
  }
  return runs;
}

// Keeps the order of the remaining names, so back() on the result is still the last entry written
// outside the removed group.
Names Without(const Names& names, std::string_view prefix) {
  Names kept;
  for (const std::string& n : names)
    if (!n.starts_with(prefix)) kept.push_back(n);
  return kept;
}

TEST(WorldSnapshotObjects, AnEmptyManagerWritesItsHeaderOnly) {
  object::Manager manager;
  manager.next_id = 12;
  WorldSnapshot s;
  EmitObjects(s, manager);
  EXPECT_EQ(FieldNames(s), (Names{"class", "active_objects", "active_buildings", "active_guests", "active_others",
                                  "object_ids", "next_id"}));
  // Entries 1 to 4 are the four active counts, in the order checked above.
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(ValueInt(s, i), 0);
  const auto ids = s.Value(s.Entries()[5]);
  // 74000 bytes are 18500 slots of 4 bytes. The table has this size even with no objects, and an
  // unused slot is four 0xFF bytes, which reads as -1.
  EXPECT_EQ(ids.size(), 74000u);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0xFF), 74000);
  EXPECT_EQ(ValueInt(s, 6), 12);
}

// The 32-bit id in `slot` of the object_ids table.
std::int32_t IdSlot(const WorldSnapshot& s, std::size_t slot) {
  const auto ids = s.Value(s.Entries()[FindField(s, "object_ids")]);
  std::int32_t id = 0;
  std::memcpy(&id, ids.data() + 4 * slot, 4);
  return id;
}

// The table has fixed regions: buildings in slots 0 to 499, guests in 500 to 1999 and the others
// from 2000 to 18499. The objects are created in a different order from the regions, so a table
// filled in creation order would fail.
TEST(WorldSnapshotObjects, EachListsIdsStartItsRegionAndStayInIt) {
  SnapshotWorld w;
  object::Base* guest = w.AddGuest();
  object::Base* bench = w.Create("bench", object::kScenery);
  object::Base* bar = w.Build("BAR");
  WorldSnapshot s;
  EmitObjects(s, *w.manager);
  EXPECT_EQ(IdSlot(s, 0), static_cast<std::int32_t>(bar->id));
  EXPECT_EQ(IdSlot(s, 1), -1);
  EXPECT_EQ(IdSlot(s, 500), static_cast<std::int32_t>(guest->id));
  EXPECT_EQ(IdSlot(s, 2000), static_cast<std::int32_t>(bench->id));
  EXPECT_EQ(ValueInt(s, FindField(s, "active_objects")), 3);

  // Id lists longer than their regions (only a damaged manager has them)
  // fill their regions and no more.
  object::Manager damaged;
  // The regions hold 500, 1500 and 16500 ids, so all three lists are too long. Slot 499 must be 7
  // and slot 500 already 8: the surplus building ids are cut and don't spill into the guests. The
  // size check does the same for the end of the table.
  damaged.building_ids.assign(600, 7);
  damaged.guest_ids.assign(1501, 8);
  damaged.other_ids.assign(20000, 9);
  WorldSnapshot t;
  EmitObjects(t, damaged);
  EXPECT_EQ(t.Value(t.Entries()[FindField(t, "object_ids")]).size(), 74000u);
  EXPECT_EQ(IdSlot(t, 499), 7);
  EXPECT_EQ(IdSlot(t, 500), 8);
  EXPECT_EQ(IdSlot(t, 1999), 8);
  EXPECT_EQ(IdSlot(t, 2000), 9);
  EXPECT_EQ(IdSlot(t, 18499), 9);
}

// Every entry of every kind is on the object field list: a name that is not
// would be dropped and the kind would come out short.
TEST(WorldSnapshotObjects, EveryKindWritesAllItsEntries) {
  SnapshotWorld w;
  const std::vector<object::Base*> made = w.AddEveryKind();
  ASSERT_EQ(made.size(), 20u);
  // The kinds come back in type order, so index i holds type i + 1. Resort relies on this too when
  // it picks its guest and lifeguard by index.
  for (std::size_t i = 0; i < made.size(); ++i) ASSERT_EQ(made[i]->type, i + 1);
  // type byte: entries (two for type and name, the kind's own, the groups)
  const std::map<int, std::size_t> expected = {
      {1, 2 + 1 + 8 + 10},       {2, 2 + 45 + 8 + 10},  {3, 2 + 22 + 19 + 10},  {4, 2 + 5 + 19 + 10},
      {5, 2 + 1 + 8 + 10},       {6, 2 + 9 + 19 + 10},  {7, 2 + 2 + 9 + 19 + 10}, {8, 2 + 9 + 19 + 10},
      {9, 2 + 1 + 9 + 19 + 10},  {10, 2 + 2 + 9 + 19 + 10}, {11, 2 + 1 + 9 + 19 + 10}, {12, 2 + 1 + 9 + 19 + 10},
      {13, 2 + 1 + 19 + 10},     {14, 2 + 19 + 10},     {15, 2 + 19 + 10},      {16, 2 + 19 + 10},
      {17, 2 + 19 + 10},         {18, 2 + 19 + 10},     {19, 2 + 9 + 19 + 10},  {20, 2 + 19 + 10}};
  WorldSnapshot s;
  EmitObjects(s, *w.manager);
  const std::vector<Names> runs = ObjectRuns(s);
  ASSERT_EQ(runs.size(), 20u);
  std::map<int, std::size_t> sizes;
  // Walks the flat list alongside the runs. The runs follow each other without gaps, so adding a
  // run's length lands on the next "object.type".
  std::size_t at = FindField(s, "object.type");
  for (const Names& run : runs) {
    // The type is one byte, so only the low 8 bits are compared.
    sizes[ValueInt(s, at) & 0xFF] = run.size();
    EXPECT_EQ(run.back(), "base.state");
    at += run.size();
  }
  EXPECT_EQ(sizes, expected);
  EXPECT_EQ(CountField(s, "guest.day_arrived"), 2u) << "twice in a guest's entries";
}

TEST(WorldSnapshotObjects, UnknownTypesWriteTheirTypeNameAndBaseOnly) {
  // Known types are 1 to 20, so these are the values just outside both ends and the largest a byte
  // can hold.
  for (const int type : {0, 21, 255}) {
    SnapshotWorld w;
    object::Base* guest = w.AddGuest();
    // Changed after creation, so the object still sits in the guest list and only its type byte is
    // unknown.
    guest->type = static_cast<std::uint8_t>(type);
    WorldSnapshot s;
    EmitObjects(s, *w.manager);
    const std::vector<Names> runs = ObjectRuns(s);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (Names{"object.type", "object.name", "base.waiting_for_death", "base.requires_attention",
                              "base.name", "base.id", "base.type", "base.owner", "base.position.x", "base.position.y",
                              "base.position.z", "base.state"}))
        << type;
    const SectionDigests digests = DigestSections(s.Text());
    // Seven header entries plus the object's twelve. With the type unknown, the object is counted
    // in the objects section and not with the guests.
    EXPECT_EQ(digests[static_cast<std::size_t>(WorldSection::kObjects)].fields, 7u + 12u) << type;
  }
}

TEST(WorldSnapshotObjects, NamesAreCreationKeysReadWithinTheirFields) {
  SnapshotWorld w;
  auto* litter = static_cast<object::Scenery*>(w.Create("bench", object::kScenery));
  litter->SetName("Litter Can");
  object::Base* guest = w.AddGuest();
  // A full field has no terminating zero, so the writer must stop after 32 bytes by itself. The
  // expected text also shows that names are written in lower case.
  std::memset(guest->name, 'G', sizeof guest->name);  // 32 bytes, no terminator
  WorldSnapshot s;
  EmitObjects(s, *w.manager);
  const std::size_t guest_run = FindField(s, "object.type");
  EXPECT_EQ(ValueText(s, guest_run + 1), std::string(32, 'g'));
  EXPECT_EQ(ValueText(s, FindField(s, "base.name", guest_run)), std::string(32, 'g'));
  // The guest comes first although the bench was created earlier: guests are written before the
  // other objects. The second search starts one past the guest's entry so that it doesn't find the
  // same one again.
  const std::size_t scenery_run = FindField(s, "object.type", guest_run + 1);
  EXPECT_EQ(ValueText(s, scenery_run + 1), "bench") << "the key it was made with";
  // The two names are separate: "object.name" stays "bench" after SetName, while "base.name"
  // follows the new name, with lower case letters and an underscore for the space.
  EXPECT_EQ(ValueText(s, FindField(s, "base.name", scenery_run)), "litter_can");
}

TEST(WorldSnapshotObjects, RoutesAndQueuesAreWrittenOnlyWhenThere) {
  SnapshotWorld w;
  object::Guest* guest = w.AddGuest();
  object::Building* bar = w.Build("BAR");
  WorldSnapshot bare;
  EmitObjects(bare, *w.manager);
  // The bar is the first run and the guest the second, although the guest was added first, because
  // buildings are written ahead of guests.
  const Names bar_run = ObjectRuns(bare)[0];
  EXPECT_EQ(Without(Without(bar_run, "static."), "base.").back(), "building.influence_area");
  const std::size_t queue = FindField(bare, "building.queue");
  EXPECT_EQ(ValueInt(bare, queue) & 0xFF, 0);
  // The name right after the flag shows that nothing was written for the missing queue. The range
  // is half open, so it holds one name.
  EXPECT_EQ(FieldNames(bare, queue + 1, queue + 2), Names{"building.lounger_count"});
  const std::size_t path = FindField(bare, "moving.path");
  EXPECT_EQ(ValueInt(bare, path), 0);
  EXPECT_EQ(FieldNames(bare, path + 1, path + 2), Names{"base.waiting_for_death"});

  auto route = std::make_shared<path::Route>();
  route->tiles = {{1, 2}, {3, 4}, {5, 6}};
  guest->path = new path::RouteCursor{route, 1, 2};
  // Must come before the queue is filled: the first snapshot showed the bar without one, and the
  // next two lines use the pointer unchecked.
  w.Working(bar);
  bar->queue->guests = {5, 9};
  bar->queue->commodities = {3, 4};
  WorldSnapshot routed;
  EmitObjects(routed, *w.manager);
  // 53 is the guest without a route, as in the table of kinds. A route adds 10 fixed entries and
  // an x and a y for each of its three tiles, 69 in total.
  EXPECT_EQ(ObjectRuns(routed)[1].size(), 53u + 10 + 2 * 3);
  EXPECT_EQ(CountField(routed, "moving.path.steps[].x"), 3u);
  const std::size_t first_step = FindField(routed, "moving.path.steps[].x");
  EXPECT_EQ(FieldNames(routed, first_step, first_step + 6),
            (Names{"moving.path.steps[].x", "moving.path.steps[].y", "moving.path.steps[].x", "moving.path.steps[].y",
                   "moving.path.steps[].x", "moving.path.steps[].y"}));
  // Entry 5 of the steps is the y of the last tile, {5, 6}.
  EXPECT_EQ(ValueInt(routed, first_step + 5), 6);
  EXPECT_EQ(ValueInt(routed, FindField(routed, "moving.path.current_step")), 2);
  EXPECT_EQ(CountField(routed, "building.queue.guests[]"), 2u);
  EXPECT_EQ(CountField(routed, "building.queue.commodities[]"), 2u);
}

// The services of a small resort with one record each, for the changes below.
struct Resort : SnapshotWorld {
  Resort() {
    const std::vector<object::Base*> made = AddEveryKind();
    guest = static_cast<object::Guest*>(made[2]);
    lifeguard = static_cast<object::Staff*>(made[6]);
    ferry.timetable.resize(1);
    events.current_events = {1};
    repair.building_jobs.push_back({7});
    // Taken before the push, because the handler may already hold messages. An index also stays
    // valid if the container moves its elements, which a pointer might not.
    message = handler->pending.size();
    handler->pending.push_back(messages::Message{1, 2, 3, 0, 0, 0, 0.0f, 5.0f});
    feedback.pending.push_back({3, false, u"", "hello"});
    cleaning.jobs.push_back({4});
    construction.jobs.push_back(std::make_unique<construction::Job>());
    construction.jobs[0]->work_points[0] = {10, 20, 3};
  }
  object::Guest* guest = nullptr;
  object::Staff* lifeguard = nullptr;
  std::size_t message = 0;  // ours among the delayed messages
  // Kept here because CaptureWorld takes the draw count as an argument and a case can only change
  // what it reaches through the Resort.
  std::uint64_t draws = 0;
};

// The changes pile up on one world, and each snapshot is compared with the one before it, not with
// the first. A new case must therefore really change its value at that point: assigning what is
// already there would leave the hash as it was and fail.
TEST(WorldSnapshotWorld, EachChangeMovesTheHashAndItsOwnSection) {
  Resort r;
  struct Case {
    const char* what;
    std::function<void(Resort&)> change;
    WorldSection section;
  };
  const Case cases[] = {
      {"game day", [](Resort& r) { ++r.world.game_day; }, WorldSection::kWorld},
      {"player cash", [](Resort& r) { r.player.cash += 1; }, WorldSection::kEconomy},
      {"a cell's flags", [](Resort& r) { r.grid->cells[100].flags ^= 0x100; }, WorldSection::kMap},
      {"a scenery's repair", [](Resort& r) {
         static_cast<object::Scenery*>(r.manager->active_others[0])->repair_state = 2;
       }, WorldSection::kScenery},
      {"a building's income", [](Resort& r) {
         static_cast<object::Building*>(r.manager->active_buildings[0])->income_today = 5;
       }, WorldSection::kBuildings},
      {"a guest's cash", [](Resort& r) { r.guest->cash += 1; }, WorldSection::kGuests},
      {"a staff wage", [](Resort& r) { r.lifeguard->wage += 1; }, WorldSection::kStaff},
      {"a vehicle's capacity", [](Resort& r) {
         for (object::Base* o : r.manager->active_others)
           if (o->type == object::kVehicle) static_cast<object::Vehicle*>(o)->current_capacity = 3;
       }, WorldSection::kVehicles},
      {"a shark's owner", [](Resort& r) {
         for (object::Base* o : r.manager->active_others)
           if (o->type == object::kShark) static_cast<object::Shark*>(o)->owner_value = 3;
       }, WorldSection::kObjects},
      {"a boat's hour", [](Resort& r) { r.ferry.timetable[0].time += 1; }, WorldSection::kFerry},
      {"an event index", [](Resort& r) { ++r.events.next_event; }, WorldSection::kFerry},
      {"a repair call", [](Resort& r) { ++r.repair.building_jobs[0].calls; }, WorldSection::kRepair},
      {"a feedback message", [](Resort& r) { r.feedback.pending[0].key = "bye"; }, WorldSection::kFeedback},
      {"a message time", [](Resort& r) { r.handler->pending[r.message].time += 1; }, WorldSection::kMessages},
      {"a cleaning job", [](Resort& r) { ++r.cleaning.jobs[0].object; }, WorldSection::kCleaning},
      {"a work point with its direction", [](Resort& r) { ++r.construction.jobs[0]->work_points[0].x; },
       WorldSection::kConstruction},
      {"the weather state", [](Resort& r) { r.weather->state = weather::kThunderStorm; }, WorldSection::kWeather},
      {"the generator's draws", [](Resort& r) { ++r.draws; }, WorldSection::kRng},
  };
  const auto text = [&r] { return CaptureWorld(r.world, r.draws).Text(); };
  std::string before = text();
  // Without this, a capture that differs from call to call would make every case below look like a
  // real change.
  EXPECT_EQ(text(), before) << "the same world twice";
  for (const Case& c : cases) {
    c.change(r);
    const std::string after = text();
    EXPECT_NE(WorldSnapshot::HashOf(after), WorldSnapshot::HashOf(before)) << c.what;
    const std::vector<SectionDifference> diffs = DiffSections(DigestSections(before), DigestSections(after));
    // More than one section means that a field is filed in two places or that the change had a
    // side effect. It is an ASSERT because the next check reads diffs[0], so the first failure
    // also ends the remaining cases.
    ASSERT_EQ(diffs.size(), 1u) << c.what << ": " << SectionNames(diffs);
    EXPECT_EQ(diffs[0].section, c.section) << c.what << ": " << SectionNames(diffs);
    before = after;
  }
}

// The count is written low byte first: 0x0102030405060708 becomes 8, 7, down to 1. Using eight
// different bytes makes a swapped or shortened value visible.
TEST(WorldSnapshotWorld, CaptureEndsWithTheDrawCount) {
  Resort r;
  const WorldSnapshot s = CaptureWorld(r.world, 0x0102030405060708ull, 100);
  const SnapshotEntry& last = s.Entries().back();
  EXPECT_EQ(last.class_name, "RNG");
  EXPECT_EQ(last.field, "rand-calls");
  EXPECT_EQ(last.type, snapshot_type::kCounter64);
  const auto bytes = s.Value(last);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
            (std::vector<std::uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
  // Collects the class names in writing order, so the comparison below fails if a manager is
  // missing, repeated or moved.
  const Names classes = [&] {
    Names names;
    for (const SnapshotEntry& e : s.Entries())
      if (e.field == "class") names.emplace_back(e.class_name);
    return names;
  }();
  EXPECT_EQ(classes, (Names{"World", "WorldMap", "Path", "ObjectManager", "Player", "FerryManager", "RepairManager",
                            "FeedbackManager", "MessageHandler", "CleaningManager", "ConstructionManager", "RNG"}));
}

}  // namespace
}  // namespace vux::world_snapshot
