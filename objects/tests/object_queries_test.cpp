#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "objects_testsupport/objects_fixtures.h"

namespace vux::object {
namespace {

using namespace object_manager;
using object_test::SmallWorld;

std::vector<std::uint32_t> IdsOf(const std::vector<Base*>& list) {
  std::vector<std::uint32_t> ids;
  for (const Base* o : list) ids.push_back(o->id);
  return ids;
}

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
  std::vector<Base*> found[5] = {{}, {}, {w.manager->active_guests.front()}, {}, {}};
  FindObjectsByNames(w.manager, names, 5, found);
  for (std::size_t k = 0; k < 5; ++k)
    EXPECT_EQ(IdsOf(found[k]), IdsOf(FindObjectsByName(w.manager, names[k]))) << names[k];
  EXPECT_EQ(IdsOf(found[1]), (std::vector<std::uint32_t>{0, 3}));
}

// Within a memo of its manager a set of names asked again gets the first
// walk's lists; another order or another set is its own walk, a memo of
// another manager answers nothing here, and the memo ends with its scope.
TEST(ObjectQueries, NameWalkMemoAnswersOnlyTheSameNamesOfItsManager) {
  SmallWorld w;
  w.Create("Lifeguard", kLifeguard);  // 0
  w.Create("beach bar", kScenery);    // 1
  w.Create("Lifeguard", kLifeguard);  // 2
  w.Create("Beach Bar", kBuilding);   // 3
  const std::vector<std::vector<const char*>> sets = {
      {"LIFEGUARD", "beach bar"}, {"beach bar", "LIFEGUARD"}, {"LIFEGUARD"}, {"none", "beach bar", "LIFEGUARD"}};
  const auto ask = [&w](const std::vector<const char*>& names) {
    std::vector<std::vector<std::uint32_t>> ids;
    std::vector<std::vector<Base*>> found(names.size(), std::vector<Base*>{w.manager->active_buildings.front()});
    FindObjectsByNames(w.manager, names.data(), names.size(), found.data());
    for (const auto& list : found) ids.push_back(IdsOf(list));
    return ids;
  };
  std::vector<std::vector<std::vector<std::uint32_t>>> walked;
  for (const auto& names : sets) walked.push_back(ask(names));
  {
    const NameWalkMemo memo(w.manager);
    for (int round = 0; round < 2; ++round)
      for (std::size_t i = 0; i < sets.size(); ++i) EXPECT_EQ(ask(sets[i]), walked[i]) << round << " " << i;
  }
  {
    const NameWalkMemo foreign(nullptr);
    EXPECT_EQ(IdsOf(FindObjectsByName(w.manager, "lifeguard")), (std::vector<std::uint32_t>{0, 2}));
    std::snprintf(w.manager->active_others.front()->name, kNameCapacity, "%s", "Cleaner");
    EXPECT_EQ(IdsOf(FindObjectsByName(w.manager, "lifeguard")), (std::vector<std::uint32_t>{2}));
  }
  w.Create("LifeGuard", kLifeguard);  // 4
  EXPECT_EQ(ask({"LIFEGUARD"}), (std::vector<std::vector<std::uint32_t>>{{2, 4}}));
}

TEST(ObjectQueries, NearTileListsPeopleOnlyAndClipsToTheGrid) {
  SmallWorld w;
  Base* guest = w.Create("g", kGuest);
  Base* bar = w.Create("b", kBuilding);
  Base* shark = w.Create("s", kShark);
  Base* cleaner = w.Create("c", kCleaner);
  for (Base* o : {guest, bar, shark}) w.grid->CellAt(1, 1).object_ids.push_back(static_cast<std::int32_t>(o->id));
  w.grid->CellAt(127, 127).object_ids.push_back(static_cast<std::int32_t>(cleaner->id));
  w.grid->CellAt(2, 2).object_ids.push_back(99);  // no such object
  EXPECT_EQ(IdsOf(GetObjectsNearTile(w.manager, 0, 0, 2)), (std::vector<std::uint32_t>{guest->id}));
  EXPECT_EQ(IdsOf(GetObjectsNearTile(w.manager, 127, 127, 1)), (std::vector<std::uint32_t>{cleaner->id}));
  // The square does not wrap to the far side of the map.
  EXPECT_TRUE(GetObjectsNearTile(w.manager, 0, 0, 1).size() == 1);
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
    const NearTileMemo foreign(nullptr);
    EXPECT_EQ(IdsOf(GetObjectsNearTile(w.manager, 1, 1, 1)), (std::vector<std::uint32_t>{a, b, c}));
    // d steps from (3, 3) to (0, 0), into that square.
    w.grid->CellAt(3, 3).object_ids.clear();
    w.grid->CellAt(0, 0).object_ids.push_back(static_cast<std::int32_t>(d));
    EXPECT_EQ(IdsOf(GetObjectsNearTile(w.manager, 1, 1, 1)), (std::vector<std::uint32_t>{d, a, b, c}));
  }
  EXPECT_TRUE(GetObjectsNearTile(w.manager, 3, 3, 0).empty());
}

TEST(ObjectQueries, RectangleBoundsAreInclusiveAndNotReordered) {
  SmallWorld w;
  Base* g = w.Create("g", kGuest);
  g->SetWorldPosition(100.5f, 200.25f, 0.0f);
  const float exact[2] = {100.5f, 200.25f};
  EXPECT_EQ(GetObjectsInRectangle(w.manager, kGuest, exact, exact).size(), 1u);
  const float low[2] = {0.0f, 0.0f}, high[2] = {1000.0f, 1000.0f};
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
  g_clearSelectionProbe = [](Manager*, unsigned) { return true; };
  ClearSelectionByClass(w.manager, kGuest);
  EXPECT_EQ(g->select_level, 2u);
  g_clearSelectionProbe = nullptr;
  ClearSelectionByClass(w.manager, kGuest);
  EXPECT_EQ(g->select_level, 0u);
  SetObjectFactory(kGuest, GetObjectFactory(kServiceStaff));
}

}  // namespace
}  // namespace vux::object
