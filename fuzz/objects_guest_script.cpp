// Fuzzed "GuestLogic" scripts, read by the real object-script parser, run by
// guests on grids of fuzzed cell words (no beach, no sea, no path, pool water
// across the map, anything between), with messages delivered as in the game.
// The input is the script text up to the first NUL, then a stream of
// values: the grid, the objects, the guests' saved fields, and steps that
// tick the guests (their update lists and movement), hand them messages of
// any type (their handlers), change their state (entry and exit lists) or
// call the script interface directly with any function and value id, value
// type and payload, with or without a current message. Documented stops
// (unhandled input, fatal errors, parse errors) end one step; anything else
// is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "game/rand.h"
#include "objects_testsupport/guest_fuzz.h"
#include "objects_testsupport/guest_logic.h"
#include "objects_testsupport/guest_resort.h"
#include "scripting/script_text.h"

namespace {

using namespace vux;
using testsupport::FuzzInput;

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

// Saved fields and script writes name objects and slots of any kind.
void FuzzSavedFields(FuzzInput& in, object::Guest& g, object::Base* const* objects, int count) {
  g.destination_object = AnyId(in, objects, count);
  g.activity_person = AnyId(in, objects, count);
  g.staying_at = AnyId(in, objects, count);
  g.current = AnyId(in, objects, count);
  g.current_type = in.Take<std::int8_t>();
  g.desired_commodity_slot = in.Take<std::int8_t>();
  g.action_state = in.Take<std::uint8_t>() % 110;
  g.walk_point = in.Take<std::int8_t>();
  g.SetState(in.Take<std::uint8_t>() % 70);
}

messages::Message FuzzMessage(FuzzInput& in, const object::Guest& g, object::Base* const* objects, int count) {
  messages::Message m;
  m.sender = AnyId(in, objects, count);
  m.receiver = static_cast<std::int32_t>(g.id);
  m.type = in.Take<std::uint8_t>() % 108;
  m.data = in.Take<std::int32_t>();
  m.flags = in.Take<std::int32_t>();
  m.extra = in.Take<std::int32_t>();
  m.float_data = in.Take<float>();
  return m;
}

// One call of the script interface, as the interpreter makes it.
void CallInterface(FuzzInput& in, object::Guest& g, messages::Message& m) {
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
  struct Clear {
    object::Guest& g;
    ~Clear() { g.current_message = nullptr; }
  } clear{g};
  if (kind == 0) {
    g.CallFunction(id);
  } else if (kind == 1) {
    script::ScriptValue v;
    g.GetValue(&v, id, 0);
  } else {
    g.SetValue(id, 0, type, payload);
  }
}

std::string_view g_script;

void Run(FuzzInput& in, object_test::GuestWorld& world) {
  object_test::DeliverResortMessages();
  object_test::RunGuestFuzzStep(world, [] {
    try {
      object_test::LoadGuestLogic(g_script);
    } catch (const script_program::ParseError&) {
      // The states read before the error stay and run.
    }
  });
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
  const std::vector<object::Guest*> both(guests, guests + 2);
  for (int steps = 0; in.More() && steps < 64; ++steps) {
    object::Guest& g = *guests[in.Take<std::uint8_t>() & 1];
    if (g.waiting_for_death) continue;
    const std::uint8_t what = in.Take<std::uint8_t>();
    if (what & 1) FuzzSavedFields(in, g, objects, count);
    messages::Message m = FuzzMessage(in, g, objects, count);
    const float delta = static_cast<float>(in.Take<std::uint8_t>()) * 0.05f;
    object_test::TheClock().delta = delta;
    object_test::RunGuestFuzzStep(world, [&] {
      switch ((what >> 1) % 4) {
        case 0: CallInterface(in, g, m); break;
        // Update lists, movement and the messages they post.
        case 1: object_test::TickResort(world, both, delta); break;
        // A handler of the script, or the mover's command.
        case 2: g.ReceiveMessage(&m); break;
        // Exit and entry lists.
        default:
          m.type = 3;
          m.data = in.Take<std::uint8_t>() % 70;
          g.ReceiveMessage(&m);
          break;
      }
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* end = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
  const std::size_t text = end != nullptr ? static_cast<std::size_t>(end - data) : size;
  g_script = std::string_view(reinterpret_cast<const char*>(data), text);
  const std::size_t rest = text < size ? text + 1 : size;
  return object_test::RunGuestFuzzInput(data + rest, size - rest, Run);
}
