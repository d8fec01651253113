/*
 * Runs a shark whose behaviour lies mostly in a script. State changes, updates and messages are
 * handed to the script program, which reads and sets the shark through GetValue and SetValue and
 * calls back into CallFunction and PlayAnimation. The message being handled is shared through
 * current_message, so the values about it mean something only during a receipt. DecideSwimAction
 * picks a victim or the next point to swim to. The last part holds test drivers, hooked to call
 * counters, that spawn sharks and exercise the script values.
 */
#include "objects/shark.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "../things/things_internal.h"
#include "base/call_counter.h"
#include "base/log.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "scripting/script_runtime.h"
#include "scripting/script_text.h"
#include "world/placement.h"
#include "world/world.h"

namespace vux::object {
namespace {

using namespace things;

test::CallCounter g_construct("objects.shark-construct");
test::CallCounter g_update("objects.shark-update");
test::CallCounter g_receive("objects.shark-receive");
test::CallCounter g_call("objects.shark-call-function");
test::CallCounter g_get_value("objects.shark-get-value");

// The guest state a shark looks for: guests in other states are neither alerted nor hunted.
constexpr std::int32_t kSwimming = 22;

// Cuts toward zero, so -2.7 gives -2. The negated test also catches NaN; casting that, or a value
// beyond 64 bits, would be undefined. Going through 64 bits keeps the low 32 bits of larger
// values, so 4294967808 gives 512.
std::int32_t Truncated(float v) {
  if (!(std::fabs(v) < 9223372036854775808.0f)) return 0;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(v));
}

// Returns objects of any type near the shark's tile, so callers must check for null, type and
// state themselves.
std::vector<Base*> PeopleNear(const Base& self, int radius) {
  Manager* m = game::GetContext().object_manager;
  if (m == nullptr) return {};
  int tile[2] = {};
  self.GetTilePosition(tile);
  return object_manager::GetObjectsNearTile(m, tile[0], tile[1], radius);
}

}  // namespace

Shark::Shark(const char* key) : Mover(key) {
  ++g_construct.calls;
  max_force = 50.0f;
  max_velocity = 100.0f;
  // Without the service no script is assigned here; the methods that run it test for null first.
  if (Things().find_script) script = Things().find_script("SharkLogic");
}

// States 133 to 136 belong to the script's logic; 135 is the one DecideSwimAction sends the shark
// to when it has found a victim.
bool Shark::HasState(unsigned s) { return s == 0 || s == 1 || (s >= 133 && s <= 136); }

bool Shark::OnEnterState(unsigned s) {
  if (script != nullptr) ScriptProgramRunOnEntry(*script, this, static_cast<int>(s));
  return true;
}

bool Shark::OnExitState() {
  if (script != nullptr) ScriptProgramRunOnExit(*script, this, static_cast<int>(state));
  return true;
}

// Movement goes first, so the script sees the position of this update.
bool Shark::Update() {
  ++g_update.calls;
  if (!Mover::Update()) game::FatalError("Movement update of shark \"%s\" failed", name);
  if (script != nullptr) ScriptProgramRunOnUpdate(*script, this, static_cast<int>(state));
  return true;
}

// The script is asked first, and Mover gets the message only if the script did not handle it.
// Mover works on a second copy, so it cannot alter what current_message shows.
bool Shark::ReceiveMessage(messages::Message* m) {
  ++g_receive.calls;
  const messages::Message copy = *m;
  // Receipts can nest when a script's action leads to another message. The outer one is put back
  // at the end, which also keeps the pointer from outliving the local copy.
  const messages::Message* previous = current_message;
  current_message = &copy;
  bool answer = true;
  if (script == nullptr || !ScriptProgramRunOnReceipt(*script, this, copy)) {
    messages::Message for_mover = copy;
    answer = Mover::ReceiveMessage(&for_mover);
  }
  current_message = previous;
  return answer;
}

void Shark::GetVariableText(const char* variable, char16_t* out) {
  // The match is exact, including case. With another name or null the caller's buffer stays as it
  // was.
  if (variable == nullptr || std::strcmp(variable, "SHARK_GUESTS_EATEN") != 0) return;
  const std::string text = std::to_string(guests_eaten);
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char16_t>(text[i]);
  out[text.size()] = u'\0';
}

// Messages of the script leave through the script program, so a shark without a script sends
// nothing here.
void Shark::Send(messages::Message m) {
  if (script != nullptr) ScriptProgramSendMessage(*script, this, m);
}
void Shark::SendDelayed(messages::Message m, float delay) {
  if (script != nullptr) ScriptProgramSendMessageDelayed(*script, this, m, delay);
}

// Returns the length of the animation, and 1.0 when there is no sprite or the length is 0 or NaN,
// so the caller never gets a wait of nothing.
float Shark::PlayAnimation(const char* anim, unsigned reverse, int, unsigned loop, const char*) {
  const char* chosen = anim ? anim : "";
  // This name stands for the text whose handle came as data of the current message. Outside a
  // receipt it becomes the empty name.
  if (std::strcmp(chosen, "MessData") == 0) {
    const char* text =
        current_message ? script::text::TextOfHandle(static_cast<std::uint32_t>(current_message->data)) : nullptr;
    chosen = text ? text : "";
  }
  ThingSprite* s = MainSprite(*this);
  if (s == nullptr) return 1.0f;
  // Reverse outranks loop: type 1 is reverse, 2 plays without looping and 0 loops.
  s->SetAnimationType(reverse != 0 ? 1 : (loop == 0 ? 2 : 0));
  const float length = s->SelectByName(chosen, GameTime());
  return length == 0.0f || std::isnan(length) ? 1.0f : length;
}

void Shark::GetValue(script::ScriptValue* out, int id, long operand) {
  ++g_get_value.calls;
  // Looked up by id on each call, not kept as a pointer, so a victim that has gone reads as 0 in
  // the values below.
  const Base* prey = ObjectById(victim);
  auto integer = [&](std::int32_t v) { *out = {script::kInteger, static_cast<std::uint32_t>(v)}; };
  switch (id) {
    case 0: return integer(current_message ? current_message->sender : 0);
    case 5: return integer(current_message ? current_message->data : 0);
    case 56: return integer(sprite ? sprite->Direction() : 0);
    case 64: return integer(action_state);
    case 245: return integer(victim);
    case 246: return integer(prey ? Truncated(prey->position[0]) : 0);
    case 247: return integer(prey ? Truncated(prey->position[1]) : 0);
    case 248: return integer(prey && prey->sprite ? prey->sprite->Direction() : 0);
    case 271: return integer(owner_value);
    default: Mover::GetValue(out, id, operand); return;
  }
}

void Shark::SetValue(int id, long operand, int tag, int payload) {
  // Stays 0 for tags not listed, such as text, so setting the direction with a text turns the
  // shark to 0. Truth values keep their low byte, and floats arrive as the bits of the payload.
  std::int32_t value = 0;
  if (tag == script::kInteger) value = payload;
  if (tag == script::kTruth) value = payload & 0xFF;
  if (tag == script::kFloat) value = Truncated(script::PayloadFloat(static_cast<std::uint32_t>(payload)));
  switch (id) {
    case 56: Turn(MainSprite(*this), value); return;
    case 64: action_state = value; return;
    // Mover gets the untouched tag and payload, not the converted value.
    default: Mover::SetValue(id, operand, tag, payload); return;
  }
}

// Only these two functions exist for sharks; another id from a script is fatal.
void Shark::CallFunction(int id) {
  ++g_call.calls;
  if (id == 179) return AlertGuests();
  if (id == 4) return DecideSwimAction();
  game::FatalError("A script called a function sharks do not have");
}

void Shark::SetBounds(int x0, int y0, int x1, int y1) {
  swim_rect[0] = x0;
  swim_rect[1] = y0;
  swim_rect[2] = x1;
  swim_rect[3] = y1;
}

void Shark::SetInitParam(int value) { owner_value = value; }

// Warns the swimming guests within alert_range with message 84.
void Shark::AlertGuests() {
  const auto own = static_cast<std::int32_t>(id);
  for (Base* o : PeopleNear(*this, alert_range))
    if (o != nullptr && o->type == kGuest && o->state == kSwimming) Post(Msg(own, static_cast<std::int32_t>(o->id), 84));
}

// A call with a victim set only drops it and does nothing else. The next call looks for prey again
// and, when none is found, swims on to a point in the next quarter of swim_rect.
void Shark::DecideSwimAction() {
  const auto own = static_cast<std::int32_t>(id);
  if (victim == -1) {
    const std::vector<Base*> near = PeopleNear(*this, sniff_range);
    if (!near.empty()) {
      // One object is drawn from whatever is near, guests or not. If it is no swimming guest there
      // is no second try and the shark swims on, so a crowd of other objects lowers the odds.
      Base* pick = near[static_cast<std::size_t>(game::Rand()) % near.size()];
      if (pick != nullptr && pick->type == kGuest && pick->state == kSwimming) {
        victim = static_cast<std::int32_t>(pick->id);
        Post(Msg(own, victim, 3, 54));
        Post(Msg(own, own, 3, 135));
        return;
      }
    }
  } else {
    victim = -1;
    return;
  }
  // Spans in 64 bits: a saved rectangle of any size cannot overflow them.
  const std::int64_t x0 = swim_rect[0], y0 = swim_rect[1];
  const std::int64_t span_x = static_cast<std::int64_t>(swim_rect[2]) - x0;
  const std::int64_t span_y = static_cast<std::int64_t>(swim_rect[3]) - y0;
  // As unsigned, this rejects spans of -1, 0 and 1 in one test: they become 0, 1 and 2, while -2
  // becomes a huge number and passes. Half of any span that passes is therefore not 0, as the
  // remainders below require.
  if (static_cast<std::uint64_t>(span_x + 1) <= 2) return;
  const std::int64_t r1 = game::Rand();
  if (static_cast<std::uint64_t>(span_y + 1) <= 2) return;
  const std::int64_t r2 = game::Rand();
  const std::int64_t w = span_x / 2, h = span_y / 2;
  if (w == 0 || h == 0) return;
  const std::int32_t q = action_state;
  // Moves to the next quarter and keeps the result in 0 to 3 even for a negative value a script
  // has set: -6 gives -5 % 4 = -1, then 3.
  action_state = ((q + 1) % 4 + 4) % 4;
  // The quarters 0, 1, 2, 3 run round the rectangle. For 0, 0 to 1000, 600 the halves are 500 and
  // 300; quarter 2 with draws 1234 and 700 gives x = 500 + 234 = 734 and y = 300 + 100 = 400.
  const std::int64_t x = x0 + (q == 1 || q == 2 ? w : 0) + r1 % w;
  const std::int64_t y = y0 + (q == 2 || q == 3 ? h : 0) + r2 % h;
  // A saved rectangle may lie far off the map; the move command reads its
  // point as unsigned and as an int after float rounding, so keep it in
  // 0..2^30.
  constexpr std::int64_t kFar = 1 << 30;
  // The message carries y before x.
  Post(Msg(own, own, 11, static_cast<std::int32_t>(std::clamp<std::int64_t>(y, 0, kFar)),
           static_cast<std::int32_t>(std::clamp<std::int64_t>(x, 0, kFar))));
}

namespace {

std::unique_ptr<Base> MakeShark(const char* key) { return std::make_unique<Shark>(key); }

// Sharks placed through the World as the events do, at points walking away
// from the sea's corner. A map without a readable event area is reported,
// not fatal: a test command must not end the game.
void DriveSharkSpawn(int count) {
  world::World* w = game::GetContext().world;
  if (w == nullptr) {
    log::Write("autotest: FAILED call-drive objects.shark-spawn: needs gameplay");
    return;
  }
  std::array<int, 4> area{};
  std::string error;
  if (!world::ReadMapEventArea(*w, area, error)) {
    log::Write("autotest: FAILED call-drive objects.shark-spawn: %s", error.c_str());
    return;
  }
  for (int i = 0; i < count; ++i) {
    world::PlacementPayload payload;
    std::strcpy(payload.key, "Shark");
    payload.w0 = static_cast<std::uint32_t>(i);
    payload.w1 = static_cast<std::uint32_t>(area[0]);
    payload.w2 = static_cast<std::uint32_t>(area[1]);
    payload.w3 = static_cast<std::uint32_t>(area[2]);
    payload.w4 = static_cast<std::uint32_t>(area[3]);
    // Each shark starts further along: number 2 gets 3500 and 6200. The floats travel as raw words
    // in the payload.
    payload.w5 = world::FloatWord(3000.0f + 250.0f * static_cast<float>(i));
    payload.w6 = world::FloatWord(5600.0f + 300.0f * static_cast<float>(i));
    messages::Message m;
    m.sender = messages::kWorldReceiver;
    m.receiver = messages::kWorldReceiver;
    m.data = kShark;
    world::PostPlaceCommand(m, &payload);
  }
}

// The script values of a private copy of the first shark, hunting the first
// guest, over extreme action states, counts and owners; texts by keys that
// differ in case or name nothing, into a buffer whose old contents must
// survive an unknown key.
void DriveSharkValues(int count) {
  Manager* manager = game::GetContext().object_manager;
  const std::vector<Base*> sharks = manager ? object_manager::GetListByClass(manager, kShark) : std::vector<Base*>{};
  const std::vector<Base*> guests = manager ? object_manager::GetListByClass(manager, kGuest) : std::vector<Base*>{};
  const auto* first = sharks.empty() ? nullptr : dynamic_cast<const Shark*>(sharks.front());
  if (first == nullptr || guests.empty() || guests.front() == nullptr) {
    log::Write("autotest: FAILED shark values driver needs shark and guest");
    return;
  }
  Shark copy(first->name);
  // Without a script the copy's values can be read and set with no script program running.
  copy.script = nullptr;
  std::copy(std::begin(first->position), std::end(first->position), std::begin(copy.position));
  std::copy(std::begin(first->swim_rect), std::end(first->swim_rect), std::begin(copy.swim_rect));
  copy.alert_range = first->alert_range;
  copy.sniff_range = first->sniff_range;
  if (const ThingSprite* own = MainSprite(*first)) {
    copy.sprite.reset(NewSprite(own->SpriteName()));
    Turn(MainSprite(copy), DirectionOf(own));
  }
  messages::Message record;
  record.sender = -123;
  record.data = std::numeric_limits<std::int32_t>::max();
  copy.current_message = &record;
  copy.victim = static_cast<std::int32_t>(guests.front()->id);
  const std::int32_t values[] = {std::numeric_limits<std::int32_t>::min(), -1, 0, 1, 7,
                                 std::numeric_limits<std::int32_t>::max()};
  const auto handle = static_cast<int>(script::text::ScriptStringHandle("-17"));
  for (int pass = 0; pass < count; ++pass) {
    for (std::int32_t e : values) {
      copy.action_state = e;
      copy.guests_eaten = e;
      copy.owner_value = e;
      // 239 and 240 have no case in Shark's switch, so they exercise the way through Mover.
      for (int id : {0, 5, 56, 64, 245, 246, 247, 248, 271, 239, 240}) {
        script::ScriptValue out{};
        copy.GetValue(&out, id, 0x76543210L);
      }
      for (const char* key : {"SHARK_GUESTS_EATEN", "shark_guests_eaten", "SHARK_GUESTS_EATEN_", "", "INVALID_KEY"}) {
        char16_t text[256];
        std::memset(text, 0x77, sizeof text);
        copy.GetVariableText(key, text);
      }
      for (int id : {56, 64, 240}) {
        for (int tag : {script::kTruth, script::kInteger, script::kFloat}) copy.SetValue(id, 99, tag, e);
        copy.SetValue(id, 99, script::kText, handle);
      }
    }
  }
}

test::CallCounter g_spawn("objects.shark-spawn");
// Set up by a static initializer, so the drivers are in place without a call from elsewhere. It
// must stay below both counters, since objects in one source file are initialized in the order
// they are written.
[[maybe_unused]] const bool g_drivers_installed = [] {
  g_spawn.driver = DriveSharkSpawn;
  g_get_value.driver = DriveSharkValues;
  return true;
}();

}  // namespace

void RegisterSharkFactory() { SetObjectFactory(kShark, MakeShark); }

}  // namespace vux::object
