// Arbitrary saved fields of scenery, tables, vehicles and sharks (through
// their checked restores), then arbitrary messages and ticks; after every
// step each thing's arrays and indices must still fit together.
//
// The world (its 128 x 128 grid and path) is built once; every input starts
// from an empty object manager and a fresh scene.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "objects_testsupport/things_scene.h"
#include "testsupport/fuzz_input.h"

namespace {

using namespace vux;
using testsupport::FuzzInput;

// Aborts instead of using assert, so a broken rule ends the run as a crash in builds that define
// NDEBUG too.
void Check(bool ok) {
  if (!ok) std::abort();
}

// Only reads the scene. It runs once after Restore and once after every Step, so a failure points
// at the restore or at the single step before it.
void CheckInvariants(const object_test::ThingsScene& s) {
  for (const object::Scenery* x : s.scenery) {
    Check(x->max_attached == 1 || x->max_attached == 2);
    // Both slots are counted whatever max_attached says. Slots {kNoGuest, 7} give taken = 1, so
    // attached_count must be 1 even though the first slot is the empty one.
    std::uint32_t taken = 0;
    for (std::uint32_t i = 0; i < 2; ++i) taken += x->attached_guests[i] != object::kNoGuest ? 1u : 0u;
    Check(x->attached_count == taken);
    Check(x->attached_count <= x->max_attached);
  }
  for (const object::Furniture* t : s.tables) {
    // -1 is allowed beside the chair indices, so four chairs permit -1 to 3. The cast keeps the
    // comparison signed; against an unsigned size, -1 would turn into a huge number and fail.
    Check(t->waiter_serving >= -1 && t->waiter_serving < static_cast<std::int32_t>(t->chairs.size()));
    // The upper end is inclusive and one past the walk points: a chair with 3 walk points may hold
    // positions 0 to 4.
    for (std::size_t i = 0; i < t->chairs.size(); ++i)
      Check(t->chairs[i].position >= 0 && t->chairs[i].position <= t->WalkPointCount(i) + 1);
  }
  for (const object::Vehicle* v : s.vehicles) {
    Check(v->current_capacity >= 0 && v->current_capacity <= object::kMaxAboard);
    Check(v->way_point_count <= object::kMaxRouteStops);
    // An empty route still needs a definite index, 0. Otherwise the index must be strictly below
    // the count, so a route of 3 stops allows 0, 1 and 2.
    Check(v->way_point_count == 0 ? v->current_way_point == 0 : v->current_way_point < v->way_point_count);
  }
}

// Fills a saved record from the input and hands it to the checked object::RestoreScenery. The
// outcome is ignored on purpose: whether the record is taken or refused, CheckInvariants must hold
// afterwards. The order of the draws is the input format, so moving a line changes what stored
// inputs mean.
void RestoreScenery(FuzzInput& in, object::Scenery& x) {
  object::ScenerySaved saved;
  // A random 32-bit value would hardly ever equal kNoGuest, so a first byte decides: 8 % 4 is 0
  // and leaves the slot empty, while 5 % 4 is 1 and draws an id.
  for (auto& g : saved.attached_guests) g = in.Take<std::uint8_t>() % 4 == 0 ? object::kNoGuest : in.Take<std::uint32_t>();
  saved.items = in.Take<std::uint32_t>();
  // The remainder runs from 0 to 3, wider than the two slots, and is drawn apart from them, so the
  // count often contradicts the guests above.
  saved.attached_count = in.Take<std::uint8_t>() % 4;
  saved.max_attached = in.Take<std::uint8_t>() % 4;
  saved.free_seat = in.Take<std::uint8_t>() % 4;
  saved.vandalised = in.Take<std::uint8_t>();
  saved.repair_state = in.Take<std::uint32_t>();
  saved.pre_vandalism_anim = in.Take<std::int32_t>();
  for (auto& r : saved.screen_rect) r = in.Take<std::int32_t>();
  saved.lights_on = in.Take<float>();
  saved.lights_off = in.Take<float>();
  saved.owner_building = in.Take<std::int32_t>();
  std::string error;
  object::RestoreScenery(x, saved, error);
}

void RestoreTable(FuzzInput& in, object::Furniture& t) {
  object::FurnitureSaved saved;
  // The saved chair count, 0 to 5, is drawn without looking at how many chairs the table in the
  // scene has.
  saved.chairs.resize(in.Take<std::uint8_t>() % 6);
  for (object::Chair& c : saved.chairs) {
    c.occupier = in.Take<std::int32_t>();
    c.seated = in.Take<std::uint8_t>() & 1;
    c.waiting_for_waiter = in.Take<std::uint8_t>() & 1;
    // The signed byte offers negative positions as well as ones far beyond the walk points.
    c.position = in.Take<std::int8_t>();
  }
  // Sized by its own draw, so a record may have 2 chairs and 5 plates.
  saved.plate_draw.resize(in.Take<std::uint8_t>() % 6);
  saved.waiter_serving = in.Take<std::int8_t>();
  saved.waiter_pos = in.Take<std::int32_t>();
  saved.waiter = in.Take<std::int32_t>();
  saved.rotation = in.Take<std::int8_t>();
  saved.serve_table = in.Take<std::uint8_t>() & 1;
  std::string error;
  object::RestoreFurniture(t, saved, error);
}

void RestoreVehicle(FuzzInput& in, object::Vehicle& v) {
  object::VehicleSaved saved;
  saved.vehicle_type = in.Take<std::int8_t>();
  // The remainder keeps the sign of the draw: 700 gives 80 and -400 gives -90, so the range is
  // -309 to 309.
  saved.current_capacity = in.Take<std::int16_t>() % 310;
  // The signed byte % 2 is -1, 0 or 1, so the list matches the stated capacity or misses it by
  // one: 5 aboard come with 4, 5 or 6 guests. The max with 0 matters because a negative sum cast
  // to size_t would ask for an enormous vector.
  saved.guests.resize(static_cast<std::size_t>(std::max(0, saved.current_capacity + in.Take<std::int8_t>() % 2)));
  for (auto& g : saved.guests) g = in.Take<std::uint16_t>();
  saved.ride_time = in.Take<float>();
  saved.guests_to_wait_for = in.Take<std::int32_t>();
  saved.owner = in.Take<std::int32_t>();
  saved.destroy_point = in.Take<std::uint8_t>();
  saved.unload_point = in.Take<std::uint8_t>();
  saved.unload_dir = in.Take<std::uint32_t>();
  saved.way_points.resize(in.Take<std::uint8_t>() % 70);
  // Braces evaluate left to right, so the first draw is always the first coordinate. Going through
  // int16 keeps both finite, between -32768 and 32767.
  for (auto& p : saved.way_points) p = {static_cast<float>(in.Take<std::int16_t>()), static_cast<float>(in.Take<std::int16_t>()), 0.0f};
  // These indices span 0 to 255 while the list above has at most 69 points, so many of them lie
  // past its end.
  saved.current_way_point = in.Take<std::uint8_t>();
  saved.start_circuit_point = in.Take<std::uint8_t>();
  saved.current_circuit_point = in.Take<std::uint8_t>();
  saved.turns = in.Take<std::uint8_t>() % 10;
  saved.turn_anim = in.Take<std::uint8_t>() & 1;
  saved.turn_cw = in.Take<std::uint8_t>() & 1;
  for (auto& o : saved.ferry_entry_offset) o = static_cast<float>(in.Take<std::int16_t>());
  for (auto& o : saved.ferry_exit_offset) o = static_cast<float>(in.Take<std::int16_t>());
  saved.ferry_entry_dir = in.Take<std::uint32_t>();
  saved.ferry_exit_dir = in.Take<std::uint32_t>();
  std::string error;
  object::RestoreVehicle(v, saved, error);
}

// Walks the lists in a fixed order, so the same bytes reach the same things each time. Sharks have
// no saved record here: they take their values through SetBounds and two plain fields.
void Restore(FuzzInput& in, object_test::ThingsScene& s) {
  for (object::Scenery* x : s.scenery) RestoreScenery(in, *x);
  for (object::Furniture* t : s.tables) RestoreTable(in, *t);
  for (object::Vehicle* v : s.vehicles) RestoreVehicle(in, *v);
  for (object::Shark* sh : s.sharks) {
    std::int32_t rect[4];
    // Four independent draws; nothing sorts them before SetBounds gets them.
    for (auto& r : rect) r = in.Take<std::int32_t>();
    sh->SetBounds(rect[0], rect[1], rect[2], rect[3]);
    sh->action_state = in.Take<std::int32_t>();
    sh->victim = in.Take<std::int8_t>();
  }
}

// Treats the four lists as one long list. With 2 scenery, 3 tables and 1 vehicle, index 4 skips
// the scenery, becomes 2 and returns tables[2]. The scene must hold at least one thing, or the
// remainder would divide by zero.
object::Base* Pick(FuzzInput& in, const object_test::ThingsScene& s) {
  const std::size_t total = s.scenery.size() + s.tables.size() + s.vehicles.size() + s.sharks.size();
  std::size_t i = in.Take<std::uint8_t>() % total;
  if (i < s.scenery.size()) return s.scenery[i];
  i -= s.scenery.size();
  if (i < s.tables.size()) return s.tables[i];
  i -= s.tables.size();
  if (i < s.vehicles.size()) return s.vehicles[i];
  // Needs no test of its own: i started below total, so what is left is below the number of
  // sharks.
  return s.sharks[i - s.vehicles.size()];
}

// Message types the things handle, and the states they accept; others are
// drawn too, but rarely.
constexpr std::int32_t kTypes[] = {3, 18, 22, 30, 36, 39, 50, 51, 52, 57, 60, 83, 84, 100};
constexpr std::int32_t kStates[] = {0, 1, 3, 4, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 133, 135};

// Does one action. Of the four remainders of op, 0 ticks the world, 1 calls a thing directly, and
// 2 and 3 both deliver a message, so about half the steps are messages.
void Step(FuzzInput& in, object_test::ThingWorld& w, object_test::ThingsScene& s) {
  const std::uint8_t op = in.Take<std::uint8_t>();
  if (op % 4 == 0) {
    // The byte gives 0 to 5.1 in steps of 0.02, for example 25 gives 0.5. A tick of zero length is
    // possible, a negative one is not.
    w.Tick(static_cast<float>(in.Take<std::uint8_t>()) / 50.0f);
    return;
  }
  if (op % 4 == 1) {
    object::Base* target = Pick(in, s);
    // The casts go by the object's real class, so each kind gets a call that fits it, and the
    // draws that follow depend on which branch is taken.
    if (auto* sh = dynamic_cast<object::Shark*>(target)) {
      sh->CallFunction(in.Take<std::uint8_t>() & 1 ? 4 : 179);
    } else if (auto* t = dynamic_cast<object::Furniture*>(target)) {
      // The id comes from the scene's own guest list, so it belongs to a guest the scene was built
      // with.
      ui::TableSeatGuest(*t, static_cast<std::int32_t>(s.guests[in.Take<std::uint8_t>() % s.guests.size()]->id));
    } else if (auto* v = dynamic_cast<object::Vehicle*>(target)) {
      v->AddRouteStop(static_cast<float>(in.Take<std::int16_t>()), static_cast<float>(in.Take<std::int16_t>()), 0.0f);
    } else if (auto* x = dynamic_cast<object::Scenery*>(target)) {
      in.Take<std::uint8_t>() & 1 ? x->Vandalise() : x->SetBinFill(in.Take<std::uint8_t>());
    }
    return;
  }
  object::Base* target = Pick(in, s);
  const std::uint8_t t = in.Take<std::uint8_t>();
  // Bytes below 240 pick from the 14 listed types, for example 30 % 14 = 2 gives type 22. The
  // other 16 values draw any signed byte, negative ones included.
  const std::int32_t type = t < 240 ? kTypes[t % std::size(kTypes)] : in.Take<std::int8_t>();
  const std::uint8_t who = in.Take<std::uint8_t>();
  // Most senders are guests; from 200 up the sender is any thing in the scene, possibly the target
  // itself.
  const std::int32_t sender = who < 200 ? static_cast<std::int32_t>(s.guests[who % s.guests.size()]->id)
                                        : static_cast<std::int32_t>(Pick(in, s)->id);
  std::int32_t data = in.Take<std::int16_t>();
  // Type 3 carries a state, so its data is mapped onto the table: -1 becomes 65535, and 65535 % 16
  // = 15 selects 135.
  if (type == 3) data = kStates[static_cast<std::uint16_t>(data) % std::size(kStates)];
  // A type 3 message naming a state the target lacks ends the step undelivered. For other types
  // the answer of HasState is ignored.
  if (!target->HasState(type == 3 ? static_cast<unsigned>(data) : 0u) && type == 3) return;
  w.Deliver(*target, sender, type, data, in.Take<std::int16_t>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  // Built on the first input and kept, which is why the day, the random seed and the objects have
  // to be put back by hand for each input.
  static object_test::ThingWorld world;
  object_test::Day().day_time = 10.0f;
  object_test::Day().game_day = 0;
  // Seeded before the scene is built, so whatever the game draws at random afterwards follows from
  // the input and a failure can be replayed.
  game::SeedGameRand(in.Take<std::uint16_t>());
  object_test::ThingsScene scene = object_test::BuildScene(world, 8, 3, 7, 1, 6);
  // Only FatalErrorSeen is an accepted end, and the clean-up below still runs after it. Another
  // exception would escape and be reported as a crash.
  try {
    Restore(in, scene);
    CheckInvariants(scene);
    // The limit of 200 steps bounds the time a long input can take.
    for (int steps = 0; in.More() && steps < 200; ++steps) {
      Step(in, world, scene);
      CheckInvariants(scene);
    }
  } catch (const object_test::FatalErrorSeen&) {
    // A fatal error ends the game; nothing further runs on this world.
  }
  // Everything the input made goes again, so the next input starts alike.
  world.ClearObjects();
  object_test::Things() = object_test::ThingRecord{};
  // Swapping with an empty vector also gives back the memory, which clear() would keep from the
  // largest input so far.
  std::vector<object_test::Posted>().swap(object_test::Day().posted);
  return 0;
}
