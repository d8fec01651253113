// Guests on grids of fuzzed cell words (no beach, no sea, no path, pool water
// across the map, anything between) driven through the script interface:
// any function and value id, any value type and payload, with or without a
// current message, on fuzzed saved fields and objects of every kind named by
// those fields. Documented stops (unhandled input, fatal errors) end one
// call; anything else is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "base/fatal.h"
#include "game/rand.h"
#include "objects_testsupport/guest_fixtures.h"
#include "scripting/script_text.h"
#include "testsupport/fuzz_input.h"

namespace {

using namespace vux;
using testsupport::FuzzInput;

struct Stop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const char* const kTexts[] = {"NONE", "MyDir", "Reverse_WALK", "Clamp_X", "D_WALK_DESPERATE", "BOARD", "", "Shaz"};

void FuzzGrid(FuzzInput& in, object_test::GuestWorld& world) {
  const std::uint32_t fill[] = {object_test::kLandWord, 0x40000000u, 0x80u, 0x2u, 0x4u, 0x10u, 0x8012u};
  const std::uint32_t base = fill[in.Take<std::uint8_t>() % 7];
  for (auto& c : world.grid->cells) c.flags = base;
  for (int i = in.Take<std::uint8_t>(); i > 0; --i)
    world.grid->cells[in.Take<std::uint16_t>() % world.grid->cells.size()].flags = in.Take<std::uint32_t>();
  auto area = [&] {
    map::Area a;
    for (int i = in.Take<std::uint8_t>() % 5; i > 0; --i)
      a.tiles.push_back({in.Take<std::uint8_t>() & 127, in.Take<std::uint8_t>() & 127});
    a.x0 = in.Take<std::int16_t>();
    a.y0 = in.Take<std::int16_t>();
    a.x1 = in.Take<std::int16_t>();
    a.y1 = in.Take<std::int16_t>();
    a.closed = in.Take<std::uint8_t>() & 1;
    return a;
  };
  for (int i = in.Take<std::uint8_t>() % 3; i > 0; --i) world.grid->AddSeaArea(area());
  for (int i = in.Take<std::uint8_t>() % 3; i > 0; --i) world.grid->AddBeachArea(area());
}

object::Base* FuzzObject(FuzzInput& in, object_test::GuestWorld& world) {
  const char* names[] = {"Bin", "BENCH", "Bench", "STREET_LAMP", "FIRSTAID", "Coach"};
  const unsigned char types[] = {object::kScenery, object::kVehicle, object::kBuilding, object::kFurniture};
  const std::uint8_t pick = in.Take<std::uint8_t>();
  object::Base* o = nullptr;
  if (pick & 1) {
    const char* keys[] = {"BAR", "STAGE", "HIREHUT", "SHOP"};
    o = world.Build(keys[(pick >> 1) % 4], in.Take<std::uint16_t>() % 4096, in.Take<std::uint16_t>() % 8192);
  } else {
    o = world.Create(names[(pick >> 1) % 6], types[(pick >> 4) % 4]);
    if (o == nullptr) return nullptr;
    const float xyz[3] = {static_cast<float>(in.Take<std::uint16_t>() % 4096),
                          static_cast<float>(in.Take<std::uint16_t>() % 8192), 0.0f};
    o->SetPosition(xyz);
  }
  if (o != nullptr && (in.Take<std::uint8_t>() & 1)) {
    auto sprite = std::make_unique<object_test::FakeSprite>();
    sprite->direction = in.Take<std::uint8_t>() % 10;
    o->sprite = std::move(sprite);
  }
  return o;
}

std::int32_t AnyId(FuzzInput& in, object::Base* const* objects, int count) {
  const std::uint8_t pick = in.Take<std::uint8_t>();
  if (pick < 200 && count > 0 && objects[pick % count] != nullptr) return static_cast<std::int32_t>(objects[pick % count]->id);
  return in.Take<std::int32_t>();
}

void Run(FuzzInput& in, object_test::GuestWorld& world) {
  FuzzGrid(in, world);
  object::Base* objects[8] = {};
  int count = 0;
  for (int i = in.Take<std::uint8_t>() % 6; i > 0; --i) objects[count++] = FuzzObject(in, world);
  object::Guest* guests[2] = {};
  for (object::Guest*& g : guests) {
    g = world.AddGuest(in.Take<std::uint8_t>() & 1 ? "lady" : "tourist",
                       static_cast<float>(in.Take<std::uint16_t>() % 4096),
                       static_cast<float>(in.Take<std::uint16_t>() % 8192));
    objects[count++] = g;
    object_test::FakeGuestSprite& look = object_test::GuestWorld::Look(*g);
    look.directions = in.Take<std::uint8_t>() % 9;
    look.palette_count = in.Take<std::uint8_t>() % 40;
    for (float& d : g->desires) d = in.Take<float>();
    for (float& o : g->opinion) o = in.Take<float>();
    g->person[11] = in.Take<float>();
  }
  for (int steps = 0; in.More() && steps < 64; ++steps) {
    object::Guest& g = *guests[in.Take<std::uint8_t>() & 1];
    // Saved fields and script writes name objects and slots of any kind.
    g.destination_object = AnyId(in, objects, count);
    g.activity_person = AnyId(in, objects, count);
    g.staying_at = AnyId(in, objects, count);
    g.current = AnyId(in, objects, count);
    g.current_type = in.Take<std::int8_t>();
    g.desired_commodity_slot = in.Take<std::int8_t>();
    g.action_state = in.Take<std::uint8_t>() % 110;
    g.walk_point = in.Take<std::int8_t>();
    g.SetState(in.Take<std::uint8_t>() % 70);
    messages::Message m;
    m.sender = AnyId(in, objects, count);
    m.data = in.Take<std::int32_t>();
    m.flags = in.Take<std::int32_t>();
    m.extra = in.Take<std::int32_t>();
    m.float_data = in.Take<float>();
    g.current_message = (in.Take<std::uint8_t>() & 1) ? &m : nullptr;
    const std::uint8_t kind = in.Take<std::uint8_t>() % 3;
    int id = in.Take<std::uint16_t>() % 300;
    // The interpreter's literal operand kinds carry a pointer, never a value id.
    if (kind == 1 && (id == 54 || id == 227 || id == 228 || id == 232)) id = 0;
    int type = in.Take<std::uint8_t>() % 5;
    std::int32_t payload = in.Take<std::int32_t>();
    if (type == 4) {
      type = script::kText;
      payload = static_cast<std::int32_t>(script::text::ScriptStringHandle(kTexts[payload & 7]));
    }
    object_test::TheClock().delta = static_cast<float>(in.Take<std::uint8_t>()) * 0.05f;
    try {
      if (kind == 0) {
        g.CallFunction(id);
      } else if (kind == 1) {
        script::ScriptValue v;
        g.GetValue(&v, id, 0);
      } else {
        g.SetValue(id, 0, type, payload);
      }
    } catch (const Stop&) {
    } catch (const object_test::FatalErrorSeen&) {
    }
    g.current_message = nullptr;
    if (object_test::Day().posted.size() > 256) object_test::Day().posted.clear();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fatal::ReportHandlers h;
  h.unhandled_input = [](const char* place, const char*) { throw Stop(place); };
  fatal::SetReportHandlers(h);
  static object_test::GuestWorld* world = new object_test::GuestWorld;
  world->Reset();
  FuzzInput in(data, size);
  try {
    Run(in, *world);
  } catch (const Stop&) {
  } catch (const object_test::FatalErrorSeen&) {
  }
  world->Reset();
  return 0;
}
