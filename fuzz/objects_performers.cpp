// The six performers, service staff and the waiter with fuzzed variants,
// owners and homes (missing, no building, any direction), sprites with any
// palette count and animation length, saved action states, and sequences of
// messages (3, 22, 36, 38, 50, 57, 59, 60, 84, 85, any data), animation
// calls, drawing and ticks. Messages are delivered; fatal errors come back
// as exceptions.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "objects_testsupport/performer_fixtures.h"
#include "scripting/script_text.h"
#include "testsupport/fuzz_input.h"

namespace {

using namespace vux;
using object_test::PerformerWorld;
using testsupport::FuzzInput;

const int kMessages[] = {3, 22, 36, 38, 50, 57, 59, 60, 84, 85};
const unsigned char kPerformers[] = {object::kAerobic, object::kCabaret,      object::kCatwalk,
                                     object::kSinger,  object::kWeightLifter, object::kWetTShirt};
const char* const kAnimations[] = {"serve", "walk_normal", "d_stand_snooty", "no_such_animation"};

// A fresh object list, message queue and records; the world's grid stays.
void Reset(PerformerWorld& world) {
  // The world outlives each input, so the old manager is destroyed first, and the handler and game
  // context are then pointed at its replacement before a step can use them.
  object::DestroyManager(world.manager);
  world.manager = object::CreateManager();
  object::LinkMessageHandler(*world.handler, *world.manager);
  game::GetContext().object_manager = world.manager;
  // Messages still queued could name objects of the destroyed manager.
  world.handler->pending.clear();
  world.handler->ready.clear();
  world.handler->dispatch_depth = 0;
  object_test::TheClock() = object_test::Clock{};
  object_test::Day().posted.clear();
  object_test::Shows() = object_test::ShowLog{};
  game::SeedGameRand(1);
}

// Mixes ids that can name something with ones that may not: the stage, a created object or -1
// while there is none, place 901 from FuzzPlaces, or any number.
std::int32_t PickId(FuzzInput& in, const std::vector<object::Base*>& objects) {
  switch (in.Take<std::uint8_t>() % 4) {
    case 0: return PerformerWorld::kStage;
    case 1: return objects.empty() ? -1 : static_cast<std::int32_t>(objects[in.Take<std::uint8_t>() % objects.size()]->id);
    case 2: return 901;
    default: return in.Take<std::int32_t>();
  }
}

void FuzzPlaces(FuzzInput& in) {
  for (std::int32_t id : {PerformerWorld::kStage, 901}) {
    const int direction = in.Take<std::uint8_t>() % 9;
    const float x = 300.0f + static_cast<float>(in.Take<std::uint16_t>() % 7600);
    const float y = 300.0f + static_cast<float>(in.Take<std::uint16_t>() % 7600);
    const std::uint8_t kind = in.Take<std::uint8_t>();
    if (kind % 8 == 0) continue;  // names nothing
    // kind % 8 decides the fifth argument: 9 leaves 1 and passes false, 10 leaves 2 and passes
    // true; 8 leaves 0 and has already moved on to the next id.
    PerformerWorld::SetStage(id, direction, x, y, kind % 8 != 1, in.Take<std::uint8_t>() % 31);
  }
}

void Create(PerformerWorld& world, FuzzInput& in, std::vector<object::Base*>& objects) {
  const std::uint8_t pick = in.Take<std::uint8_t>() % 8;
  if (pick < 6) {
    auto* p = world.Spawn<object::Performer>(kPerformers[pick], in.Take<std::int32_t>() % 6,
                                             PickId(in, objects));
    if (in.Take<std::uint8_t>() % 2) p->action_state = in.Take<std::int32_t>();
    objects.push_back(p);
  } else if (pick == 6) {
    const char* key = PerformerWorld::kServers[in.Take<std::uint8_t>() % 8][0];
    auto* s = static_cast<object::ServiceStaff*>(world.Create(key, object::kServiceStaff));
    // Stored before SetHome and Hand, either of which may throw on a fatal error; later steps can
    // then still use the object.
    objects.push_back(s);
    s->SetHome(PickId(in, objects));
    PerformerWorld::Hand(*s, 3, 1, 0, -2);
    if (in.Take<std::uint8_t>() % 2) s->action_state = in.Take<std::int32_t>();
  } else {
    auto* w = static_cast<object::SnootyStaff*>(world.Create("waiter", object::kSnootyStaff));
    objects.push_back(w);
    w->SetHome(PickId(in, objects));
  }
}

void Step(PerformerWorld& world, FuzzInput& in, std::vector<object::Base*>& objects) {
  const std::uint8_t op = in.Take<std::uint8_t>() % 8;
  // With no objects each operation becomes a creation, which also keeps the remainder below from
  // dividing by zero.
  if (op == 0 || objects.empty()) {
    Create(world, in, objects);
    return;
  }
  object::Base& o = *objects[in.Take<std::uint8_t>() % objects.size()];
  switch (op) {
    case 1:
    case 2:
    case 3: {
      const int type = kMessages[in.Take<std::uint8_t>() % std::size(kMessages)];
      int data = in.Take<std::int32_t>();
      // Message 60 gets a script string handle in about half the cases, so named animations are
      // reached; otherwise the raw number stays, whatever it refers to.
      if (type == 60 && in.Take<std::uint8_t>() % 2)
        data = static_cast<int>(script::text::ScriptStringHandle(kAnimations[in.Take<std::uint8_t>() % 4]));
      PerformerWorld::Hand(o, type, data, in.Take<std::int32_t>(), PickId(in, objects));
      break;
    }
    // A byte of 75 leaves 25 and gives a tick of 0.5; the longest is 0.98 and zero is possible.
    case 4: world.Tick(static_cast<float>(in.Take<std::uint8_t>() % 50) / 50.0f); break;
    case 5: o.Draw(); break;
    case 6:
      // The object's real class picks the call; one that is neither a performer nor staff takes no
      // action and uses no more input.
      if (auto* p = dynamic_cast<object::Performer*>(&o)) {
        p->PlayAnimation(kAnimations[in.Take<std::uint8_t>() % 4], in.Take<std::uint8_t>() % 2, in.Take<std::int8_t>(),
                         in.Take<std::uint8_t>() % 2, nullptr);
      } else if (auto* s = dynamic_cast<object::Staff*>(&o)) {
        s->SetHome(PickId(in, objects));
      }
      break;
    default:
      if (auto* p = dynamic_cast<object::Performer*>(&o)) {
        p->action_state = in.Take<std::int32_t>();
        p->finished = in.Take<std::uint8_t>() % 2;
      } else if (auto* s = dynamic_cast<object::ServiceStaff*>(&o)) {
        s->action_state = in.Take<std::int32_t>();
      }
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  static PerformerWorld world;
  Reset(world);
  FuzzPlaces(in);
  // Has to follow Reset, which replaces the whole show log. Zero is forced for a quarter of the
  // first byte's values, so an empty palette is met often.
  object_test::Shows().palette_count = in.Take<std::uint8_t>() % 4 == 0 ? 0 : in.Take<std::uint8_t>();
  const float lengths[] = {0.0f, 0.5f, 2.0f, -1.0f, NAN, 1e30f};
  object_test::Shows().length = lengths[in.Take<std::uint8_t>() % std::size(lengths)];
  object_test::Shows().no_sprites = in.Take<std::uint8_t>() % 8 == 0;
  std::vector<object::Base*> objects;
  for (int i = 0; i < 96 && in.More(); ++i) {
    // The try block covers one step, so a fatal error costs just that step and the next goes on
    // with the state it left.
    try {
      Step(world, in, objects);
    } catch (const object_test::FatalErrorSeen&) {
      world.handler->ready.clear();  // the delivery that ended stays undelivered
    }
    // An exception can leave a delivery before its depth is counted down again, so zero is
    // restored whether or not the step threw.
    world.handler->dispatch_depth = 0;
  }
  return 0;
}
