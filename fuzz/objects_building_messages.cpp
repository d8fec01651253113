// Arbitrary messages (change of state and 30 to 98, any fields and senders)
// and named values to working buildings that have staff, tables, loungers
// and vehicles; after every step each building's lists must fit their
// capacities and its stocks stay at 0 or above.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "objects_testsupport/building_work_fixtures.h"
#include "testsupport/fuzz_input.h"

namespace {

using namespace vux;
using testsupport::FuzzInput;

void Check(bool ok) {
  if (!ok) std::abort();
}

// Run once after Build and again after each step, so a broken count is caught at the step that
// caused it. Male and female staff share one capacity, hence the check on their sum, while staff
// who do not serve are bounded separately.
void CheckInvariants(const std::vector<object::Building*>& buildings) {
  for (const object::Building* b : buildings) {
    Check(b->male_staff >= 0 && b->female_staff >= 0 && b->male_staff + b->female_staff <= object::kMaxStaff);
    Check(b->non_serve_staff_count >= 0 && b->non_serve_staff_count <= object::kMaxStaff);
    Check(b->vehicle_count >= 0 && b->vehicle_count <= object::kMaxVehicles);
    Check(b->table_count >= 0 && b->table_count <= object::kMaxTables);
    Check(b->lounger_count >= 0 && b->lounger_count <= object::kMaxLoungers);
    Check(b->lilos >= 0 && b->boards >= 0 && b->snorkels >= 0);
    Check(b->repair_state >= 0 && b->repair_state <= 3);
    if (b->queue != nullptr) {
      // The two lists run in parallel, one commodity for each queued guest, so an operation that
      // adds to or removes from one must do the same to the other.
      Check(b->queue->guests.size() == b->queue->commodities.size());
      Check(b->queue->guests.size() <= b->queue->max_length);
    }
  }
}

// The pointers are borrowed from the world's manager. They serve one input only, since Reset
// deletes the objects before the next Scene is built.
struct Scene {
  std::vector<object::Building*> buildings;
  std::vector<std::int32_t> ids;  // senders worth picking: every object made here
};

std::int32_t Id(const object::Base* o) { return static_cast<std::int32_t>(o->id); }

// The order of kKeys matters: the code below reaches the bar, cafe, beach hut and jet ski hut by
// index 0 to 3. Buildings stand 300 apart, from x = 200 for the first to 2300 for the eighth. With
// 8 buildings, 6 waiters and tables, 3 loungers, 2 jet skis and 4 guests, ids ends up with 23
// entries.
Scene Build(object_test::WorkWorld& w) {
  Scene s;
  static const char* const kKeys[] = {"STAFFBAR", "CAFE", "BEACHHUT", "JETSKIHUT", "SNORKELHUT", "LATEBAR", "TOILET",
                                      "STAGE"};
  for (int i = 0; i < 8; ++i) s.buildings.push_back(w.Open(kKeys[i], 200.0f + 300.0f * i, 640.0f));
  for (object::Building* b : s.buildings) s.ids.push_back(Id(b));
  object::Building* bar = s.buildings[0];
  for (int i = 0; i < 2; ++i) {
    object::Base* waiter = w.Make<object::Base>("waiter", object::kServiceStaff);
    object_test::WorkWorld::Deliver(*bar, Id(waiter), 37);
    s.ids.push_back(Id(waiter));
  }
  object::Building* cafe = s.buildings[1];
  for (int i = 0; i < 2; ++i) {
    auto* table = w.Make<object::Furniture>("TABLE4", object::kFurniture, 600.0f + 40.0f * i, 600.0f);
    object_test::WorkWorld::Deliver(*cafe, Id(table), 80);
    object::Base* waiter = w.Make<object::Base>("waiter", object::kServiceStaff);
    object_test::WorkWorld::Deliver(*cafe, Id(waiter), 76);
    s.ids.push_back(Id(table));
    s.ids.push_back(Id(waiter));
  }
  for (int i = 0; i < 3; ++i) {
    object::Base* lounger = w.Create("Lounger", object::kScenery);
    object_test::WorkWorld::Deliver(*s.buildings[2], Id(lounger), 81);
    s.ids.push_back(Id(lounger));
  }
  for (int i = 0; i < 2; ++i) {
    auto* jetski = w.Make<object::Vehicle>("JETSKIVEHICLE", object::kVehicle, 900.0f, 900.0f + 40.0f * i);
    object_test::WorkWorld::Deliver(*s.buildings[3], Id(jetski), 76);
    s.ids.push_back(Id(jetski));
  }
  for (int i = 0; i < 4; ++i) s.ids.push_back(Id(w.AddGuest("tourist", 640.0f + 10.0f * i, 640.0f)));
  return s;
}

// Bytes below 200 choose a known object, the rest an arbitrary id that may name nothing. With 23
// ids, a byte of 45 gives index 22, the last guest. The list is not trimmed during the steps, so a
// picked id may belong to an object already removed.
std::int32_t Pick(FuzzInput& in, const Scene& s) {
  const std::uint8_t how = in.Take<std::uint8_t>();
  if (how < 200) return s.ids[how % s.ids.size()];
  return in.Take<std::int32_t>();
}

void SetVariable(FuzzInput& in, object::Building& b) {
  static const char* const kNames[] = {"BUILDING_REPAIRINTERVAL", "COMMOD_PRICE_", "BEER_STRENGTH",
                                       "BUILDING_BEERPRICE",      "BI_BUILDING_OPEN", "EVENT0_PRICE",
                                       "EVENT1_PRICE",            "EVENT2_PRICE",   "STAFF_BEACH_OPEN"};
  std::string name = kNames[in.Take<std::uint8_t>() % 9];
  const std::uint8_t suffix = in.Take<std::uint8_t>();
  // Suffixes run from -8 to 55, so indices below zero are tried as well: a byte of 8 makes
  // "COMMOD_PRICE_0", a byte of 0 "COMMOD_PRICE_-8". From 64 up the name stays bare.
  if (suffix < 64) name += std::to_string(static_cast<int>(suffix) - 8);
  // The comparison comes after the suffix is added, so only the bare name is left out.
  if (name == "STAFF_BEACH_OPEN") return;  // needs an area the scene has not set
  const std::int32_t value = in.Take<std::int32_t>();
  b.SetVariable(name.c_str(), &value);  // read as an int or a float, as the name says
}

// Performs one action. The second byte decides which: 0 to 15 sets a variable, 16 to 39 calls a
// building function directly, and the rest, most of the range, delivers a message.
void Step(FuzzInput& in, object_test::WorkWorld& w, Scene& s) {
  object_test::Day().posted.clear();
  object::Building& b = *s.buildings[in.Take<std::uint8_t>() % s.buildings.size()];
  const std::uint8_t what = in.Take<std::uint8_t>();
  if (what < 16) {
    SetVariable(in, b);
    return;
  }
  if (what < 40) {
    // Drawn separately from b, which this branch does not use.
    object::Building& other = *s.buildings[in.Take<std::uint8_t>() % s.buildings.size()];
    switch (in.Take<std::uint8_t>() % 8) {
      case 0: object::BuildingHireStaff(&other); break;
      case 1: object::BuildingDismissStaff(&other, static_cast<unsigned>(Pick(in, s))); break;
      case 2: object::BuildingApplyLightningDamage(&other); break;
      case 3: object::BuildingShedPower(&other); break;
      case 4: object::BuildingOpen(&other); break;
      case 5: object::BuildingClose(&other); break;
      // Moves the shared clock to a whole hour from 0 to 23, which later steps then see.
      case 6: object_test::Day().day_time = static_cast<float>(in.Take<std::uint8_t>() % 24); break;
      default: other.Update(); break;
    }
    return;
  }
  messages::Message m;
  const std::uint8_t type = in.Take<std::uint8_t>();
  // Multiples of 8 become a change of state, giving that message one chance in eight. Other bytes
  // map to 30 to 98: 69 gives 30 and 68 gives 98. No number is lost to the first rule, because a
  // remainder whose byte is a multiple of 8 also occurs at that byte plus 69, which is not.
  m.type = type % 8 == 0 ? 3 : 30 + type % 69;
  m.sender = Pick(in, s);
  m.receiver = Id(&b);
  // The first byte picks the range and the second draw fills it: mostly small values from 0 to 7,
  // otherwise any 32 bits.
  m.flags = in.Take<std::uint8_t>() < 200 ? in.Take<std::uint8_t>() % 8 : in.Take<std::int32_t>();
  m.data = in.Take<std::uint8_t>() < 128 ? in.Take<std::uint8_t>() % 8 : Pick(in, s);
  if (m.type == 3) m.data %= 5;  // other states end the game by design
  m.float_data = in.Take<float>();
  // Handed straight to the building, without passing through the handler's pending list.
  b.ReceiveMessage(&m);
  (void)w;
}

// One world serves every input (making the map and paths costs most of a
// run): each input starts from no objects and fresh job managers.
void Reset(object_test::WorkWorld& w) {
  // The ids are copied first because DeleteObject changes by_id, which must not happen while it is
  // being walked.
  std::vector<std::uint32_t> ids;
  for (const auto& entry : w.manager->by_id) ids.push_back(entry.first);
  for (std::uint32_t id : ids) w.manager->DeleteObject(id);
  world::World& world = w.World();
  // The job managers are replaced only after the objects are gone, so whatever an object's removal
  // touches still finds the old ones.
  repair::repair_facade::Destroy(world.repair);
  world.repair = repair::repair_facade::Create();
  cleaning::cleaning_facade::Destroy(world.cleaning);
  world.cleaning = cleaning::cleaning_facade::Create();
  construction::runtime::Destroy(world.construction);
  world.construction = construction::runtime::Create();
  feedback::Feedback::Destroy(world.feedback);
  world.feedback = feedback::Feedback::Create();
  world.power_use = world.current_power = world.max_power = world.power_demand = 0.0f;
  world.water_contamination = 0.0f;
  // Cleared after the deletions, so that no message queued up to then can reach the next input's
  // objects.
  w.handler->pending.clear();
  object_test::Day().posted.clear();
  object_test::Day().day_time = 10.0f;
  object_test::Day().game_day = 0;
  object_test::Work() = object_test::WorkRecord{};
  game::GetContext().serving_counter = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static object_test::WorkWorld* shared = new object_test::WorkWorld;  // kept for the process's life
  object_test::WorkWorld& world = *shared;
  // Resetting at the start rather than the end also cleans up after an input that stopped on a
  // fatal error.
  Reset(world);
  FuzzInput in(data, size);
  // Seeded from the input before anything is built, so that random draws repeat when the same
  // input is replayed.
  game::SeedGameRand(in.Take<std::uint16_t>());
  // Build stays outside the try block: a fatal error during set-up is not an accepted outcome and
  // is left uncaught.
  Scene scene = Build(world);
  try {
    CheckInvariants(scene.buildings);
    for (int steps = 0; in.More() && steps < 300; ++steps) {
      Step(in, world, scene);
      CheckInvariants(scene.buildings);
    }
  } catch (const object_test::FatalErrorSeen&) {
    // A fatal error ends the game; nothing further runs on this world.
  }
  return 0;
}
