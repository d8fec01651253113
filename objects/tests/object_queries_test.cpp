/*
 * Tests the look-ups over an object manager's three lists of buildings, guests and others: by id,
 * name, class, tile and rectangle, plus the sweeps that set a keyline or clear a selection. A test
 * fills a small world and compares the answer, often as ids, with a list written out by hand or
 * with a slower walk. Look-ups by name are repeated after every change to the lists, because they
 * answer from keys the manager keeps beside the objects. Ids in a new world start at 0 and follow
 * the order of creation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "objects/manager.h"
#include "objects_testsupport/objects_fixtures.h"
#include "testsupport/call_counts.h"

namespace vux::object {
namespace {

using namespace object_manager;
using object_test::SmallWorld;

std::vector<std::uint32_t> IdsOf(const std::vector<Base*>& list) {
  std::vector<std::uint32_t> ids;
  for (const Base* o : list) ids.push_back(o->id);
  return ids;
}

// Accepts every state change and does nothing else, so the one trace of a sweep is select_level,
// which ClearSelection sets to 0.
class Selectable : public Person {
 public:
  using Person::Person;
  bool HasState(unsigned) override { return true; }
  bool OnEnterState(unsigned) override { return true; }
  bool OnExitState() override { return true; }
  void ClearSelection() override { select_level = 0; }
};

TEST(ObjectQueries, ByIdNameAndClass) {
  SmallWorld w;
  w.Create("Beach Bar", kBuilding);   // 0
  w.Create("guest", kGuest);          // 1
  w.Create("Lifeguard", kLifeguard);  // 2
  w.Create("beach bar", kScenery);    // 3
  w.Create("Lifeguard", kLifeguard);  // 4
  w.Create("snooty", kSnootyStaff);   // 5
  EXPECT_EQ(ObjectById(w.manager, static_cast<unsigned>(-1)), nullptr);
  EXPECT_EQ(ObjectById(w.manager, 3)->id, 3u);
  EXPECT_EQ(IdsOf(FindObjectsByName(w.manager, "BEACH BAR")), (std::vector<std::uint32_t>{0, 3}));
  EXPECT_EQ(CountByName(w.manager, "Beach"), 0u);  // a prefix is no match
  EXPECT_EQ(IdsOf(GetListByClass(w.manager, 7)), (std::vector<std::uint32_t>{2, 4}));
  EXPECT_EQ(IdsOf(GetListByClass(w.manager, 2)), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(CountByClass(w.manager, 7 + 256), 2u);  // the low byte counts
  EXPECT_EQ(IdsOf(GetNonServiceStaffList(w.manager)), (std::vector<std::uint32_t>{2, 4}));

  // Several names in one walk give each name's own list, the same name twice
  // and a name nothing has included; stale lists are emptied.
  const char* const names[] = {"LIFEGUARD", "beach BAR", "none", "Lifeguard", "snooty"};
  // The entry for "none" starts with a guest in it; a look-up that only appended would leave one
  // object where an empty list is expected.
  std::vector<Base*> found[5] = {{}, {}, {w.manager->active_guests.front()}, {}, {}};
  FindObjectsByNames(w.manager, names, 5, found);
  for (std::size_t k = 0; k < 5; ++k)
    EXPECT_EQ(IdsOf(found[k]), IdsOf(FindObjectsByName(w.manager, names[k]))) << names[k];
  EXPECT_EQ(IdsOf(found[1]), (std::vector<std::uint32_t>{0, 3}));
}

// Every object whose name equals `name` (ASCII case ignored), read in list
// order: what a look-up by name must answer.
std::vector<Base*> PlainWalk(const Manager& m, const char* name) {
  std::vector<Base*> found;
  for (const auto* list : {&m.active_buildings, &m.active_guests, &m.active_others})
    for (Base* o : *list)
      if (o != nullptr && ascii::EqualsNoCase(o->name, name)) found.push_back(o);
  return found;
}

// A save held in memory. The objects vector must hold the buildings first, then the guests, then
// the others, since ReadManager derives the third count from the first two and ReadObjectHeader
// uses its index straight into the vector.
class NameSave : public SavedObjects {
 public:
  void ReadManager(Header& out) override {
    out.buildings = buildings;
    out.guests = guests;
    out.others = static_cast<std::uint32_t>(objects.size()) - buildings - guests;
    out.object_ids.fill(-1);
    // Ids run on through all three lists: with the load used here the buildings get 100 and 101,
    // the guest 102, the others 103 to 105, and next_id becomes 106.
    std::uint32_t id = 100;
    for (std::uint32_t i = 0; i < buildings; ++i) out.object_ids[i] = static_cast<std::int32_t>(id++);
    for (std::uint32_t i = 0; i < guests; ++i) out.object_ids[kGuestSlotBase + i] = static_cast<std::int32_t>(id++);
    for (std::uint32_t i = 0; i < out.others; ++i) out.object_ids[kOtherSlotBase + i] = static_cast<std::int32_t>(id++);
    out.next_id = id;
  }
  void ReadObjectHeader(std::uint32_t index, std::uint8_t& type, std::string& name) override {
    type = objects[index].first;
    name = objects[index].second;
  }
  void ReadObject(Base* object, std::uint8_t type, std::uint32_t) override {
    if (object) object->SetType(type);
  }
  std::uint32_t buildings = 0, guests = 0;
  std::vector<std::pair<std::uint8_t, std::string>> objects;
};

// The look-ups by name answer from the manager's name keys: after every step
// of each case (creation, deletion from each kind of list, a building moved
// back, renames, a load) each name's answer, alone and several at once, is
// the plain walk's, objects of one name in list order.
TEST(ObjectQueries, LookUpsByNameFollowEveryChangeOfTheLists) {
  enum Op { kMake, kDelete, kRename, kMoveLastBuilding, kLoad, kNameGuest };
  struct Step {
    Op op;
    const char* name = "";
    unsigned char type = 0;
    // Counted from 0. Deleted objects keep their place in made, so later targets do not shift, but
    // a step must not name a deleted object again.
    std::size_t target = 0;  // the n-th object made by the case
    float y = 0.0f;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // In the guest case the five guests start as 0 1 2 3 4. Deleting 0 puts 4 in its place, giving 4
  // 1 2 3; deleting 3 takes the end off; a new guest 5 follows; deleting 4 then leaves 5 1 2. The
  // name "bin" must now find 5 before 2, so the answer follows the places in the list and not the
  // order of creation.
  std::vector<Case> cases = {
      {"one name in each list, buildings first, then guests, then others",
       {{kMake, "bin", kScenery}, {kMake, "Bin", kGuest}, {kMake, "BIN", kBuilding}, {kMake, "bench", kScenery},
        {kMake, "bin", kLifeguard}, {kMake, "", kScenery}, {kMake, "bIn", kBuilding}}},
      {"a guest deleted: the list's last guest takes its place",
       {{kMake, "bin", kGuest}, {kMake, "a", kGuest}, {kMake, "BIN", kGuest}, {kMake, "bench", kGuest},
        {kMake, "Bin", kGuest}, {kDelete, "", 0, 0}, {kDelete, "", 0, 3}, {kMake, "bin", kGuest}, {kDelete, "", 0, 4}}},
      {"other objects deleted down to none and made again",
       {{kMake, "bin", kScenery}, {kMake, "bench", kScenery}, {kMake, "bin", kCleaner}, {kDelete, "", 0, 2},
        {kDelete, "", 0, 0}, {kDelete, "", 0, 1}, {kMake, "BIN", kScenery}, {kMake, "bench", kScenery}}},
      {"a building deleted keeps the others' order",
       {{kMake, "bin", kBuilding}, {kMake, "bench", kBuilding}, {kMake, "BIN", kBuilding}, {kMake, "bin", kBuilding},
        {kDelete, "", 0, 1}, {kDelete, "", 0, 0}, {kMake, "bench", kBuilding}}},
      {"the last building moved back past those further down",
       {{kMake, "bin", kBuilding, 0, 5.0f}, {kMake, "bench", kBuilding, 0, 9.0f}, {kMake, "Bin", kBuilding, 0, 7.0f},
        {kMake, "BIN", kBuilding, 0, 1.0f}, {kMoveLastBuilding}, {kMake, "bench", kBuilding, 0, 6.0f},
        {kMoveLastBuilding}, {kDelete, "", 0, 0}}},
      {"renamed: to another name, to another case, to nothing, back, then moved by a deletion",
       {{kMake, "bin", kScenery}, {kMake, "bench", kGuest}, {kMake, "bin", kGuest}, {kRename, "BENCH", 0, 0},
        {kRename, "Bench", 0, 1}, {kRename, "", 0, 2}, {kRename, "bin", 0, 2}, {kRename, "litter", 0, 1},
        {kDelete, "", 0, 1}, {kNameGuest, "bin"}}},
      {"a load replaces every list; an object of the wrong list leaves an empty entry",
       {{kMake, "bin", kScenery}, {kMake, "bench", kGuest}, {kLoad}, {kMake, "Bin", kScenery},
        {kMake, "bench", kBuilding}, {kMoveLastBuilding}}},
  };
  // Long lists are compared in blocks of eight keys: matches at each place
  // of a block, several in one block, in the tail past the last block.
  Case many{"long lists: a name at each place of a block and in the tail", {}};
  // The 21 scenery objects make two blocks of eight and a tail of five. "bin" in some letter case
  // falls on 0, 3, 5, 6, then 9, 10, 12, 15, then 18 and 20, and taken modulo 8 these touch all
  // places from 0 to 7.
  for (int i = 0; i < 21; ++i) many.steps.push_back({kMake, i % 3 == 0 ? "bin" : i % 5 == 0 ? "BIN" : "bench", kScenery});
  for (int i = 0; i < 19; ++i) many.steps.push_back({kMake, i == 7 || i == 8 || i == 18 ? "Bin" : "a", kGuest});
  many.steps.push_back({kDelete, "", 0, 0});
  many.steps.push_back({kRename, "litter", 0, 20});
  cases.push_back(many);
  const char* const probes[] = {"bin", "BENCH", "litter", "", "none", "a name longer than any object's name can be"};
  constexpr std::size_t kProbes = std::size(probes);
  for (const Case& c : cases) {
    SmallWorld w;
    std::vector<Base*> made;
    for (std::size_t s = 0; s < c.steps.size(); ++s) {
      const Step& step = c.steps[s];
      switch (step.op) {
        case kMake:
          made.push_back(w.Create(step.name, step.type));
          ASSERT_NE(made.back(), nullptr);
          // The object is already in its list when its y is set, so creation cannot have sorted by
          // it; that is left to a kMoveLastBuilding step.
          made.back()->position[1] = step.y;
          break;
        case kDelete: ASSERT_TRUE(w.manager->DeleteObject(made[step.target]->id)); break;
        case kRename:
          // The name is written straight into the object's buffer, cut to kNameCapacity with its
          // end mark. The manager cannot see that write, so NameChanged has to follow before the
          // next look-up.
          std::snprintf(made[step.target]->name, kNameCapacity, "%s", step.name);
          w.manager->NameChanged(made[step.target]);
          break;
        case kNameGuest:
          // The guest that took a deleted guest's place keeps its own name.
          std::snprintf(w.manager->active_guests.front()->name, kNameCapacity, "%s", step.name);
          w.manager->NameChanged(w.manager->active_guests.front());
          break;
        case kMoveLastBuilding: w.manager->InsertLastBuildingByY(); break;
        case kLoad: {
          NameSave save;
          save.buildings = 2;
          save.guests = 1;
          save.objects = {{kBuilding, "BIN"}, {kBuilding, "bench"}, {kGuest, "bin"},
                          {kScenery, "bin"}, {kGuest, "bin"},       {kCleaner, "Bench"}};
          w.manager->LoadSaved(save);
          // The load replaced the objects, so the old pointers are dropped, and a target after
          // this step would count from the load.
          made.clear();
          break;
        }
      }
      std::vector<Base*> together[kProbes];
      for (auto& list : together) list = {w.manager->active_guests.empty() ? nullptr : w.manager->active_guests[0]};
      FindObjectsByNames(w.manager, probes, kProbes, together);
      for (std::size_t k = 0; k < kProbes; ++k) {
        const std::vector<Base*> walked = PlainWalk(*w.manager, probes[k]);
        EXPECT_EQ(FindObjectsByName(w.manager, probes[k]), walked) << c.what << ", step " << s << ", " << probes[k];
        EXPECT_EQ(together[k], walked) << c.what << ", step " << s << ", " << probes[k] << " among others";
        EXPECT_EQ(CountByName(w.manager, probes[k]), walked.size()) << c.what << ", step " << s;
      }
    }
  }
}

// Lists edited past the manager (as some tests do) leave its name keys out of
// step: the look-ups then read the objects themselves.
TEST(ObjectQueries, LookUpsByNameReadTheObjectsOfListsEditedPastTheManager) {
  SmallWorld w;
  Base* bin = w.Create("bin", kScenery);
  w.Create("bench", kScenery);
  w.manager->active_others.push_back(bin);
  EXPECT_EQ(FindObjectsByName(w.manager, "BIN"), (std::vector<Base*>{bin, bin}));
  // Each edit is undone again, so the manager ends with the lists it built itself.
  w.manager->active_others.pop_back();
  w.manager->active_buildings.push_back(nullptr);
  EXPECT_EQ(FindObjectsByName(w.manager, "BIN"), (std::vector<Base*>{bin}));
  w.manager->active_buildings.pop_back();
}

// The deletion pass's search answers as its walk of ids and look-ups by id
// does, and counts the same look-ups, ids that repeat among the lists too.
TEST(ObjectQueries, TheLastObjectWaitingForDeathIsTheOneTheWalkByIdFinds) {
  struct Case {
    const char* what;
    std::vector<std::size_t> dying;  // indices among the objects made
    bool repeat_first_id_in_guests;  // the last guest takes the first building's id
  };
  // Objects 0 to 5 are buildings, 6 to 13 guests and 14 to 22 others. In the last two cases guest
  // 13, at place 7 of its list, bears building 0's id, and the look-up by id finds the building.
  // So a dying building makes place 7 the answer for the guests though that guest is not dying,
  // while a dying guest 13 is not found at all.
  const Case cases[] = {
      {"none waits", {}, false},
      {"one at each end of every list", {0, 5, 6, 13, 14, 22}, false},
      {"every object", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}, false},
      {"a guest whose id names a dying building", {0}, true},
      {"a dying guest whose id names a building", {13}, true},
  };
  constexpr const char* kQueries = "objects.object-manager-queries";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmallWorld w;
    std::vector<Base*> made;
    for (int i = 0; i < 6; ++i) made.push_back(w.Create("shop", kBuilding));
    for (int i = 0; i < 8; ++i) made.push_back(w.Create("guest", kGuest));
    for (int i = 0; i < 9; ++i) made.push_back(w.Create("bin", kScenery));
    for (const std::size_t i : c.dying) made[i]->waiting_for_death = 1;
    const std::uint32_t own_id = made[13]->id;
    if (c.repeat_first_id_in_guests) {
      made[13]->id = made[0]->id;
      w.manager->guest_ids.back() = made[0]->id;
      w.manager->ids_may_repeat = true;
    }
    for (const auto* list : {&w.manager->active_buildings, &w.manager->active_guests, &w.manager->active_others}) {
      for (std::uint32_t below = 0; below <= list->size() + 1; ++below) {
        std::int64_t walked = -1;
        const std::uint64_t before = testsupport::CallsOf(kQueries);
        // The test i-- > 0 compares first and then lowers i, so below 3 visits 2, 1, 0 and the
        // unsigned index never wraps inside the body.
        for (std::uint32_t i = std::min<std::uint32_t>(below, static_cast<std::uint32_t>(list->size())); i-- > 0;) {
          const Base* named = ObjectById(w.manager, (*list)[i]->id);
          if (named != nullptr && named->waiting_for_death != 0) {
            walked = i;
            break;
          }
        }
        const std::uint64_t walk_queries = testsupport::CallsOf(kQueries) - before;
        EXPECT_EQ(LastWaitingForDeath(w.manager, *list, below), walked) << "below " << below;
        // What is left after taking off the start value and the walk's own count is what
        // LastWaitingForDeath added. With none waiting and below 6, the buildings take 6 look-ups
        // both ways.
        EXPECT_EQ(testsupport::CallsOf(kQueries) - before - walk_queries, walk_queries) << "below " << below;
      }
    }
    made[13]->id = w.manager->guest_ids.back() = own_id;  // the manager tears down by its own ids
    w.manager->ids_may_repeat = false;
  }
}

TEST(ObjectQueries, NearTileListsPeopleOnlyAndClipsToTheGrid) {
  SmallWorld w;
  Base* guest = w.Create("g", kGuest);
  Base* bar = w.Create("b", kBuilding);
  Base* shark = w.Create("s", kShark);
  Base* cleaner = w.Create("c", kCleaner);
  for (Base* o : {guest, bar, shark}) w.grid->CellAt(1, 1).object_ids.push_back(static_cast<std::int32_t>(o->id));
  w.grid->CellAt(127, 127).object_ids.push_back(static_cast<std::int32_t>(cleaner->id));
  // This cell lies within the radius of 2, so the unknown id is met and must add no entry.
  w.grid->CellAt(2, 2).object_ids.push_back(99);  // no such object
  EXPECT_EQ(IdsOf(GetObjectsNearTile(w.manager, 0, 0, 2)), (std::vector<std::uint32_t>{guest->id}));
  EXPECT_EQ(IdsOf(GetObjectsNearTile(w.manager, 127, 127, 1)), (std::vector<std::uint32_t>{cleaner->id}));
  // The square does not wrap to the far side of the map.
  EXPECT_TRUE(GetObjectsNearTile(w.manager, 0, 0, 1).size() == 1);
  // Rows -1 to 1 are asked for; if -1 became 127, the square would reach the cleaner at (127,
  // 127).
  EXPECT_TRUE(GetObjectsNearTile(w.manager, 126, 0, 1).empty());
}

// Within a memo of its manager a square asked again gets the first walk's
// list; another tile (x and y swapped among them) or radius is its own walk,
// a memo of another manager answers nothing here, and the memo ends with its
// scope.
TEST(ObjectQueries, NearTileMemoAnswersOnlyTheSameSquareOfItsManager) {
  SmallWorld w;
  struct Placed {
    const char* name;
    int type;
    std::uint32_t column, row;
  };
  // b and c stand on swapped tiles, (2, 1) and (1, 2), so a memo key that mixed up x and y would
  // give the wrong person.
  const Placed people[] = {{"a", kGuest, 1, 1}, {"b", kGuest, 2, 1}, {"c", kCleaner, 1, 2}, {"d", kGuest, 3, 3}};
  std::vector<Base*> made;
  for (const Placed& p : people) {
    made.push_back(w.Create(p.name, p.type));
    w.grid->CellAt(p.column, p.row).object_ids.push_back(static_cast<std::int32_t>(made.back()->id));
  }
  struct Square {
    int x, y, radius;
    std::vector<std::uint32_t> ids;
  };
  const std::uint32_t a = made[0]->id, b = made[1]->id, c = made[2]->id, d = made[3]->id;
  // Lists come row by row: a and b from row 1, then c from row 2. d is two tiles from (1, 1) both
  // ways, so radius 1 misses it and radius 2 takes it.
  const std::vector<Square> squares = {
      {1, 1, 0, {a}}, {2, 1, 0, {b}}, {1, 2, 0, {c}}, {1, 1, 1, {a, b, c}}, {1, 1, 2, {a, b, c, d}}, {3, 3, 0, {d}}};
  {
    const NearTileMemo memo(w.manager);
    for (int round = 0; round < 2; ++round)
      for (const Square& s : squares)
        EXPECT_EQ(IdsOf(GetObjectsNearTile(w.manager, s.x, s.y, s.radius)), s.ids)
            << round << " " << s.x << "," << s.y << " r" << s.radius;
  }
  {
    // A memo made for no manager must keep nothing for this one: had the first answer been stored,
    // the changed grid below would still give a, b, c without d.
    const NearTileMemo foreign(nullptr);
    EXPECT_EQ(IdsOf(GetObjectsNearTile(w.manager, 1, 1, 1)), (std::vector<std::uint32_t>{a, b, c}));
    // d steps from (3, 3) to (0, 0), into that square.
    w.grid->CellAt(3, 3).object_ids.clear();
    w.grid->CellAt(0, 0).object_ids.push_back(static_cast<std::int32_t>(d));
    EXPECT_EQ(IdsOf(GetObjectsNearTile(w.manager, 1, 1, 1)), (std::vector<std::uint32_t>{d, a, b, c}));
  }
  // The first memo held d for this square; its scope has ended, so the walk now finds the emptied
  // cell.
  EXPECT_TRUE(GetObjectsNearTile(w.manager, 3, 3, 0).empty());
}

TEST(ObjectQueries, RectangleBoundsAreInclusiveAndNotReordered) {
  SmallWorld w;
  Base* g = w.Create("g", kGuest);
  g->SetWorldPosition(100.5f, 200.25f, 0.0f);
  // Both corners equal the guest's position. The two numbers are exact in binary, so no rounding
  // blurs the test of the inclusive bounds.
  const float exact[2] = {100.5f, 200.25f};
  EXPECT_EQ(GetObjectsInRectangle(w.manager, kGuest, exact, exact).size(), 1u);
  const float low[2] = {0.0f, 0.0f}, high[2] = {1000.0f, 1000.0f};
  // With the corners swapped x would have to be at least 1000 and at most 0, so nothing fits.
  EXPECT_EQ(GetObjectsInRectangle(w.manager, kGuest, high, low).size(), 0u);
  EXPECT_EQ(GetObjectsInRectangle(w.manager, kLifeguard, low, high).size(), 0u);
}

TEST(ObjectQueries, SweepsAndKeyline) {
  SmallWorld w;
  SetObjectFactory(kGuest, [](const char* n) -> std::unique_ptr<Base> { return std::make_unique<Selectable>(n); });
  Base* g = w.Create("g", kGuest);
  Base* service = w.Create("waiter", kServiceStaff);
  Base* guard = w.Create("guard", kSecurityGuard);
  for (Base* o : {g, service, guard}) o->sprite = std::make_unique<object_test::FakeSprite>();
  SetKeyline(w.manager, 1);
  EXPECT_EQ(g->sprite->Keyline(), 1);
  EXPECT_EQ(guard->sprite->Keyline(), 1);
  EXPECT_EQ(service->sprite->Keyline(), 0);
  EXPECT_EQ(w.manager->keyline, 1);

  g->select_level = 2;
  // A probe that returns true takes the sweep's place and select_level stays at 2; without it the
  // sweep runs and sets 0. The probe is global and has to be taken out again.
  g_clearSelectionProbe = [](Manager*, unsigned) { return true; };
  ClearSelectionByClass(w.manager, kGuest);
  EXPECT_EQ(g->select_level, 2u);
  g_clearSelectionProbe = nullptr;
  ClearSelectionByClass(w.manager, kGuest);
  EXPECT_EQ(g->select_level, 0u);
  // The factory is not tied to this world, so the guest entry is set again, to the one service
  // staff use, and Selectable does not reach later tests.
  SetObjectFactory(kGuest, GetObjectFactory(kServiceStaff));
}

}  // namespace
}  // namespace vux::object
