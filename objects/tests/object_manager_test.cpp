/*
 * Checks how the object manager numbers, lists, finds, deletes and reloads game objects. Each test
 * builds its own SmallWorld, so ids start again at 0 and can be written out as plain numbers. The
 * manager keeps lists of objects beside lists of their ids, and the tests compare the two with
 * each other and with lookups by id, since a change that updates only one of them would leave
 * lookups wrong. Loading is driven from an in-memory save. The teardown test swaps a factory that
 * outlives its world and has to put it back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objects_testsupport/objects_fixtures.h"

namespace vux::object {
namespace {

using object_test::FatalErrorSeen;
using object_test::SmallWorld;

// Reads the ids from the objects themselves, not from the manager's id list, so comparing both
// with the same expected order shows that the two lists moved together.
std::vector<std::uint32_t> IdsOf(const std::vector<Base*>& list) {
  std::vector<std::uint32_t> ids;
  for (const Base* o : list) ids.push_back(o->id);
  return ids;
}

TEST(ObjectManager, IdsCountUpAndAreNeverReused) {
  SmallWorld w;
  EXPECT_EQ(game::GetContext().object_manager, w.manager);
  Base* a = w.Create("a", kScenery);
  Base* b = w.Create("b", kGuest);
  Base* c = w.Create("c", kBuilding);
  EXPECT_EQ(a->id, 0u);
  EXPECT_EQ(b->id, 1u);
  EXPECT_EQ(c->id, 2u);
  EXPECT_TRUE(w.manager->DeleteObject(1));
  // Id 1 has just been freed, but the counter goes on from 2 to 3, so a stale reference to 1
  // cannot come to mean the new guest.
  EXPECT_EQ(w.Create("d", kGuest)->id, 3u);
  EXPECT_FALSE(w.manager->DeleteObject(1));
  // The cast gives 0xFFFFFFFF, an id no object here has; an unknown id is refused with false, not
  // with a fatal error.
  EXPECT_FALSE(w.manager->DeleteObject(static_cast<unsigned>(-1)));
}

TEST(ObjectManager, FullListsRefuseNewObjectsAndTheGameGoesOn) {
  SmallWorld w;
  for (std::size_t i = 0; i < kBuildingCapacity; ++i) ASSERT_NE(w.Create("hut", kBuilding), nullptr) << i;
  std::string error;
  EXPECT_EQ(w.manager->CreateObject("hut", kBuilding, error), nullptr);
  EXPECT_EQ(error, "No free slot left for a new building");
  EXPECT_EQ(w.manager->active_buildings.size(), kBuildingCapacity);
  EXPECT_EQ(w.manager->next_id, kBuildingCapacity);  // the refusal used no id
  // Other lists are not blocked by a full building list.
  EXPECT_NE(w.Create("guest", kGuest), nullptr);
  EXPECT_NE(w.Create("shark", kShark), nullptr);
  // Deleting one makes room again.
  ASSERT_TRUE(w.manager->DeleteObject(7));
  EXPECT_NE(w.Create("hut", kBuilding), nullptr);

  // Starts at 1 because the guest created above already holds one place, so this loop fills the
  // list exactly.
  for (std::size_t i = 1; i < kGuestCapacity; ++i) ASSERT_NE(w.Create("g", kGuest), nullptr);
  EXPECT_EQ(w.manager->CreateObject("g", kGuest, error), nullptr);
  EXPECT_EQ(error, "No free slot left for a new guest");
}

TEST(ObjectManager, FatalCreationErrors) {
  SmallWorld w;
  std::string error;
  // EXPECT_THROW checks only the exception's type, so the inner try compares the message and then
  // rethrows for the outer check to see.
  EXPECT_THROW(
      {
        try {
          w.manager->CreateObject("x", 21, error);
        } catch (const FatalErrorSeen& e) {
          EXPECT_STREQ(e.what(), "Cannot create an object of an unrecognized type");
          throw;
        }
      },
      FatalErrorSeen);
  // 31 characters is the longest name accepted; one more is fatal.
  const std::string name31(31, 'n');
  EXPECT_NE(w.Create(name31.c_str(), kScenery), nullptr);
  const std::string name32(32, 'n');
  try {
    w.manager->CreateObject(name32.c_str(), kScenery, error);
    FAIL() << "a 32-character name was accepted";
  } catch (const FatalErrorSeen& e) {
    EXPECT_EQ(std::string(e.what()), "Object name is too long: \"" + name32 + "\"");
  }
  EXPECT_EQ(w.manager->active_others.size(), 1u);  // nothing half-made stays listed
  // This is one below 0xFFFFFFFF, and creation already fails here. It comes last because the world
  // can create nothing more with the counter in this state.
  w.manager->next_id = 0xFFFFFFFEu;
  EXPECT_THROW(w.manager->CreateObject("x", kScenery, error), FatalErrorSeen);
}

// Buildings are ordered by rising y, and equal y keeps creation order. With y = 10, 5, 5, 20 the
// list grows as {0}, {1, 0}, {1, 2, 0}, {1, 2, 0, 3}: building 2 goes after 1, its equal, and
// before 0.
TEST(ObjectManager, BuildingsStayInStableDrawOrder) {
  SmallWorld w;
  const float ys[] = {10.0f, 5.0f, 5.0f, 20.0f};
  for (float y : ys) {
    Base* b = w.Create("b", kBuilding);
    // The position has to be set before the insertion, which sorts the newest building by its y.
    b->SetWorldPosition(0.0f, y, 0.0f);
    w.manager->InsertLastBuildingByY();
  }
  EXPECT_EQ(IdsOf(w.manager->active_buildings), (std::vector<std::uint32_t>{1, 2, 0, 3}));
  EXPECT_EQ(w.manager->building_ids, (std::vector<std::uint32_t>{1, 2, 0, 3}));
  // Deleting a building keeps the others' order.
  ASSERT_TRUE(w.manager->DeleteObject(2));
  EXPECT_EQ(w.manager->building_ids, (std::vector<std::uint32_t>{1, 0, 3}));
}

// The last guest takes the deleted one's place in both lists: every listed
// object is a live one (kept before the deletion, not looked up through the
// lists themselves), under its own id.
TEST(ObjectManager, DeletingAGuestMovesTheLastIntoItsPlace) {
  // Deleting 1 of {0, 1, 2, 3} puts 3 in the second place, giving {0, 3, 2}. The last two cases
  // are the edges: the deleted guest is itself the last one, or the only one.
  const struct {
    int guests;
    unsigned deleted;
    std::vector<std::uint32_t> left;
  } cases[] = {
      {4, 1, {0, 3, 2}}, {4, 0, {3, 1, 2}}, {4, 3, {0, 1, 2}}, {1, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "delete " << c.deleted << " of " << c.guests);
    SmallWorld w;
    std::vector<Base*> made;
    for (int i = 0; i < c.guests; ++i) made.push_back(w.Create("g", kGuest));
    ASSERT_TRUE(w.manager->DeleteObject(c.deleted));
    EXPECT_EQ(w.manager->guest_ids, c.left);
    ASSERT_EQ(w.manager->active_guests.size(), c.left.size());
    for (std::size_t i = 0; i < c.left.size(); ++i) {
      // In a fresh world the nth guest gets id n, so an expected id also serves as the index of
      // the pointer kept at creation.
      EXPECT_EQ(w.manager->active_guests[i], made[c.left[i]]) << i;
      EXPECT_EQ(w.manager->active_guests[i]->id, c.left[i]) << i;
    }
    EXPECT_EQ(object_manager::ObjectById(w.manager, c.deleted), nullptr);
    EXPECT_EQ(w.manager->by_id.count(c.deleted), 0u);
  }
}

TEST(ObjectManager, DeletionTakesTheIdOutOfItsCell) {
  SmallWorld w;
  Base* o = w.Create("g", kGuest);
  const float at[3] = {300.0f, 400.0f, 0.0f};
  // SetPosition is needed here because it enters the id in the cell's list; SetWorldPosition would
  // leave the lists alone and the deletion would have nothing to remove.
  o->SetPosition(at);
  ASSERT_EQ(w.CellIds(300, 400), (std::vector<std::int32_t>{0}));
  w.manager->DeleteObject(0);
  EXPECT_TRUE(w.CellIds(300, 400).empty());
}

// The results are kept outside the objects because they are written by destructors and read after
// the world is gone.
std::vector<bool>& FoundInTeardown() {
  static std::vector<bool> found;
  return found;
}

// A guest whose destructor looks up another object, as a table looks up its waiter.
class LooksBack : public Person {
 public:
  using Person::Person;
  ~LooksBack() override { FoundInTeardown().push_back(object_manager::ObjectById(manager, other) != nullptr); }
  bool HasState(unsigned) override { return true; }
  bool OnEnterState(unsigned) override { return true; }
  bool OnExitState() override { return true; }
  // The factory receives only a name, so the test fills in both fields after creation and before
  // the world ends.
  Manager* manager = nullptr;
  unsigned other = 0;
};

// Whichever guest is destroyed first looks for one that still stands, and the other looks for one
// already gone. Both must get null, so a destructor cannot reach a neighbour through the manager
// during teardown.
TEST(ObjectManager, TeardownLookupsFindNoObjectAlreadyDestroyed) {
  // The factory registration outlasts this test's world, so the old one is kept and restored for
  // tests that create guests later.
  const ObjectFactory previous = GetObjectFactory(kGuest);
  SetObjectFactory(kGuest, [](const char* name) -> std::unique_ptr<Base> { return std::make_unique<LooksBack>(name); });
  FoundInTeardown().clear();
  {
    // The inner scope ends the world, and so runs the guests' destructors, before the results are
    // compared.
    SmallWorld w;
    auto* first = static_cast<LooksBack*>(w.Create("first", kGuest));
    auto* second = static_cast<LooksBack*>(w.Create("second", kGuest));
    first->manager = second->manager = w.manager;
    first->other = second->id;
    second->other = first->id;  // destroyed before the second looks
  }
  SetObjectFactory(kGuest, previous);
  EXPECT_EQ(FoundInTeardown(), (std::vector<bool>{false, false}));
}

class FakeSave : public SavedObjects {
 public:
  struct Saved {
    std::uint8_t type;
    std::string name;
  };
  void ReadManager(Header& out) override {
    out.buildings = buildings;
    out.guests = guests;
    out.others = others;
    // Slots without a saved id hold -1. The copy below has no bound of its own, so ids must not be
    // longer than the header's array.
    out.object_ids.fill(-1);
    for (std::size_t i = 0; i < ids.size(); ++i) out.object_ids[i] = ids[i];
    out.next_id = next_id;
    out.keyline = true;
  }
  void ReadObjectHeader(std::uint32_t index, std::uint8_t& type, std::string& name) override {
    type = index < objects.size() ? objects[index].type : 0;
    name = index < objects.size() ? objects[index].name : "";
  }
  void ReadObject(Base* object, std::uint8_t type, std::uint32_t index) override {
    // The index is recorded even when object is null, which lets a test count the records read for
    // entries that were not built.
    read.push_back(index);
    if (object) object->SetType(type);
  }
  std::uint32_t buildings = 0, guests = 0, others = 0, next_id = 0;
  std::vector<std::int32_t> ids;
  std::vector<Saved> objects;
  std::vector<std::uint32_t> read;
};

TEST(ObjectManager, LoadSavedRebuildsListsAndClampsToCapacity) {
  SmallWorld w;
  FakeSave save;
  save.buildings = 600;  // past the capacity: only 500 are read
  save.guests = 1;
  save.others = 2;
  save.next_id = 9000;
  save.ids.assign(kObjectSlots, -1);
  // The saved ids run from 10 to 509, so they differ from the slot numbers and a mix-up of the two
  // would show.
  for (std::size_t i = 0; i < kBuildingCapacity; ++i) save.ids[i] = static_cast<std::int32_t>(i + 10);
  save.ids[kGuestSlotBase] = 5000;
  save.ids[kOtherSlotBase] = 6000;
  save.ids[kOtherSlotBase + 1] = 6001;
  // Ids sit at fixed slot bases, but object records follow one another without gaps: huts at 0 to
  // 499, the guest at 500, the others at 501 and 502. The guest's record therefore follows the
  // clamped count of 500, not the 600 in the header.
  save.objects.assign(kBuildingCapacity, {kBuilding, "hut"});
  save.objects.push_back({kGuest, "guest"});
  save.objects.push_back({kShark, "shark"});
  save.objects.push_back({kBuilding, "misplaced"});  // a building type in the other list
  w.manager->LoadSaved(save);
  EXPECT_EQ(w.manager->active_buildings.size(), kBuildingCapacity);
  EXPECT_EQ(w.manager->keyline, 1);
  // 500 buildings, one guest and two others make 503; the misplaced building's record is read
  // although no object is built for it.
  EXPECT_EQ(save.read.size(), kBuildingCapacity + 3);
  EXPECT_EQ(object_manager::ObjectById(w.manager, 5000)->type, kGuest);
  EXPECT_EQ(object_manager::ObjectById(w.manager, 6000)->type, kShark);
  EXPECT_EQ(object_manager::ObjectById(w.manager, 6001), nullptr);
  // A full building list after the load blocks buildings only.
  std::string error;
  EXPECT_EQ(w.manager->CreateObject("hut", kBuilding, error), nullptr);
  Base* guest = w.Create("late guest", kGuest);
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest->id, 9000u);
}

// Lookups by id go through the index; where a save repeats an id (twice in
// its lists, or as a later new object's number) they answer as a scan of the
// lists in order would: the first entry listed, even one left unbuilt.
TEST(ObjectManager, RepeatedSavedIdsAnswerTheFirstListedEntry) {
  struct Case {
    const char* what;
    std::int32_t building_id, guest_id, other_id;
    std::uint8_t other_type;
    std::uint32_t next_id;
    // The value expected right after loading. A next_id that matches a listed id does not count
    // yet; that clash arises only when the late guest is created.
    bool repeats;
  };
  const Case cases[] = {
      {"distinct ids", 1, 2, 3, kShark, 10, false},
      {"guest repeats the building's id", 1, 1, 3, kShark, 10, true},
      {"unbuilt other entry listed before nothing", 1, 2, 3, kBuilding, 10, false},
      {"next id repeats an unbuilt entry", 1, 2, 3, kBuilding, 3, false},
      {"ids past the dense index", 1 << 21, (1 << 20) - 1, 3, kShark, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmallWorld w;
    FakeSave save;
    save.buildings = 1;
    save.guests = 1;
    save.others = 1;
    save.next_id = c.next_id;
    save.ids.assign(kObjectSlots, -1);
    save.ids[0] = c.building_id;
    save.ids[kGuestSlotBase] = c.guest_id;
    save.ids[kOtherSlotBase] = c.other_id;
    save.objects = {{kBuilding, "hut"}, {kGuest, "guest"}, {c.other_type, "other"}};
    w.manager->LoadSaved(save);
    EXPECT_EQ(w.manager->ids_may_repeat, c.repeats);
    // The reference answer: buildings, then guests, then others, matched on the listed ids. It
    // returns at the first match even if that entry is null. In the case where next_id is 3, the
    // late guest takes id 3 and is found before the unbuilt entry among the others.
    const auto scan = [&](unsigned id) -> Base* {
      for (auto [objects, ids] : {std::pair{&w.manager->active_buildings, &w.manager->building_ids},
                                  std::pair{&w.manager->active_guests, &w.manager->guest_ids},
                                  std::pair{&w.manager->active_others, &w.manager->other_ids}})
        for (std::size_t i = 0; i < ids->size(); ++i)
          if ((*ids)[i] == id) return (*objects)[i];
      return nullptr;
    };
    Base* late = w.Create("late guest", kGuest);
    ASSERT_NE(late, nullptr);
    // 1 << 20 is one past the guest id 1048575 of the last case and is not listed in any case, so
    // it must find nothing.
    std::vector<unsigned> probe = {static_cast<unsigned>(c.building_id), static_cast<unsigned>(c.guest_id), 1u << 20};
    for (unsigned id = 0; id <= 11; ++id) probe.push_back(id);
    for (unsigned id : probe) EXPECT_EQ(object_manager::ObjectById(w.manager, id), scan(id)) << id;
    // Guards against the lookup and the scan agreeing only because both return null.
    EXPECT_NE(object_manager::ObjectById(w.manager, static_cast<unsigned>(c.guest_id)), nullptr);
    // Deleting the first of a repeated id uncovers the next one listed.
    w.manager->DeleteObject(c.building_id);
    // The scan reads the live lists, so it reflects the deletion. In the repeated case id 1
    // answered the hut before and must answer the guest now.
    for (unsigned id : probe) EXPECT_EQ(object_manager::ObjectById(w.manager, id), scan(id)) << id;
  }
}

}  // namespace
}  // namespace vux::object
