/*
 * Gives game objects their shared behaviour: a name, a position kept in step with the map's cell
 * lists, script values read and written by number, messages, and drawing through a sprite. What is
 * needed from the rest of the game comes through the table set by SetObjectServices or through the
 * game context, and the code here falls back to a fixed value where a service or the map is
 * absent. ReceiveCommonMessage changes state through HasState, OnExitState and OnEnterState, which
 * a derived class has to supply because the base versions stop with an error. Prop adds an Update
 * that succeeds and two claim queries.
 */
#include <algorithm>
#include <cstring>

#include "base/call_counter.h"
#include "base/fatal.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "objects/object.h"
#include "objects_internal.h"
#include "scripting/script_text.h"
#include "world/map.h"
#include "world/messages.h"

namespace vux::object {
namespace {

test::CallCounter g_accessors("objects.base-accessors");
test::CallCounter g_draw("objects.base-draw");
test::CallCounter g_construct("objects.base-construct");
test::CallCounter g_destruct("objects.base-destruct");
test::CallCounter g_get_value("objects.base-get-value");
test::CallCounter g_default_methods("objects.default-methods");

// Marked noreturn, so the bool slots below can end in it without a return value.
[[noreturn]] void Trap(const char* place) { fatal::UnhandledInput(place, "pure virtual slot called"); }

// The operand is the address of a 32-bit number, read as unsigned. A draw of 17 with a bound of 5
// gives 2; a bound of 0 gives 0 instead of dividing by zero, and still uses up one draw.
std::uint32_t RandomBelow(long operand) {
  const auto n = static_cast<std::uint32_t>(*reinterpret_cast<const std::int32_t*>(operand));
  const auto r = static_cast<std::uint32_t>(game::Rand());
  return n == 0 ? 0u : r % n;
}

}  // namespace

namespace {
ObjectServices g_object_services;  // SetObjectServices writes it
}  // namespace

// Replaces the whole table, so a service left empty in the new one is gone, and callers fall back
// as if it had not been set.
void SetObjectServices(const ObjectServices& services) { g_object_services = services; }
const ObjectServices& Services() { return g_object_services; }

namespace detail {

float GameTime() { return Services().game_time ? Services().game_time() : 0.0f; }

float TerrainHeight(float x, float y) {
  if (!Services().terrain_height) return 0.0f;
  // Positions come from scripts too: a coordinate past the int range reads the ground at 0.
  return Services().terrain_height(WholeOrZero(x), WholeOrZero(y));
}

// x and y must lie in the cell the id is filed under; in another cell nothing is found and nothing
// changes. Repeated entries of the id go together.
void RemoveFromCell(std::uint32_t id, float x, float y) {
  map::Grid* grid = game::GetContext().map_grid;
  if (grid == nullptr || grid->cells.empty()) return;
  auto& ids = grid->GetCellAtWorldPoint(x, y).object_ids;
  ids.erase(std::remove(ids.begin(), ids.end(), static_cast<std::int32_t>(id)), ids.end());
}

}  // namespace detail

Base::Base(const char* object_name) {
  ++g_construct.calls;
  const char* text = object_name ? object_name : "";
  // A name as long as the capacity is refused too, because strcpy also writes the closing zero.
  if (std::strlen(text) >= kNameCapacity) game::FatalError("Object name is too long: \"%s\"", text);
  std::strcpy(name, text);
}

Base::~Base() {
  ++g_destruct.calls;
  sprite.reset();
  // Uses the position as it is now, so the id must be filed in that cell for the entry to go.
  detail::RemoveFromCell(id, position[0], position[1]);
}

bool Base::HasState(unsigned) { Trap("HasState"); }
bool Base::OnEnterState(unsigned) { Trap("OnEnterState"); }
bool Base::Update() { Trap("Update"); }
bool Base::OnExitState() { Trap("OnExitState"); }
bool Base::ReceiveMessage(messages::Message*) { Trap("ReceiveMessage"); }

void Base::GetVariableText(const char* variable, char16_t*) {
  game::FatalError("Script variable \"%s\" is not defined for objects of type %d", variable ? variable : "",
                   static_cast<int>(type));
}
// Reading a variable the object does not have is fatal, but writing one is ignored.
void Base::SetVariable(const char*, const void*) {}

void Base::Send(messages::Message message) {
  if (messages::Handler* h = messages::message_facade::Current()) messages::message_facade::Post(*h, message);
}
void Base::SendDelayed(messages::Message message, float delay) {
  if (messages::Handler* h = messages::message_facade::Current())
    messages::message_facade::PostDelayed(*h, message, delay);
}

float Base::PlayAnimation(const char*, unsigned, int, unsigned, const char*) { return 0.0f; }

// The result is a type tag with a 32-bit payload. Whether operand is a number or an address
// depends on value_id: 54 takes it as text, and 227, 228 and 232 read four bytes through it.
void Base::GetValue(script::ScriptValue* out, int value_id, long operand) {
  g_get_value.Count();
  using script::ScriptValue;
  switch (value_id) {
    case 54: *out = {script::kText, script::text::ScriptStringHandle(reinterpret_cast<const char*>(operand))}; return;
    case 88: *out = {2, static_cast<std::uint32_t>(Services().weather_state ? Services().weather_state() : 1)}; return;
    case 89: *out = {2, 3}; return;
    case 184: *out = {0, requires_attention}; return;
    // Reads as 0 while the world starts up and as 1 afterwards, or when the service is not there.
    case 225: *out = {0, (Services().world_startup && Services().world_startup()) ? 0u : 1u}; return;
    case 226: *out = {2, id}; return;
    case 227: *out = {2, RandomBelow(operand)}; return;
    case 228: {
      // True once in n draws: with n 4, a draw of 8 gives 1 and a draw of 9 gives 0. An n of 0
      // gives 1, tested first so that the remainder is not taken.
      const auto n = static_cast<std::uint32_t>(*reinterpret_cast<const std::int32_t*>(operand));
      const auto r = static_cast<std::uint32_t>(game::Rand());
      *out = {0, (n == 0 || r % n == 0) ? 1u : 0u};
      return;
    }
    case 229: *out = {2, 0xFFFFFFFFu}; return;
    case 230: *out = {0, 1}; return;
    case 231: *out = {0, 0}; return;
    case 232: {
      std::uint32_t bits = 0;
      // The four bytes are copied as they stand; no number conversion takes place.
      std::memcpy(&bits, reinterpret_cast<const void*>(operand), sizeof bits);
      *out = {3, bits};
      return;
    }
    case 233: *out = {2, state}; return;
    case 234: *out = {3, script::FloatPayload(Services().day_time ? Services().day_time() : 0.0f)}; return;
    case 243: *out = {2, static_cast<std::uint32_t>(draw_offset_x)}; return;
    case 244: *out = {2, static_cast<std::uint32_t>(draw_offset_y)}; return;
    // An id without a case is handed back as its own type tag with the operand, cut to 32 bits, as
    // payload.
    default: *out = {value_id, static_cast<std::uint32_t>(operand)}; return;
  }
}

void Base::SetValue(int value_id, long, int, int payload) {
  // Only the low byte reaches the flags below, so a payload of 256 clears them.
  const auto low = static_cast<std::uint8_t>(payload);
  switch (value_id) {
    case 74: waiting_for_death = low; return;
    case 184: requires_attention = low; return;
    case 195:
    case 196: {
      float xyz[3] = {position[0], position[1], position[2]};
      // Here the payload is an unsigned whole number, unlike the draw offsets below, whose payload
      // holds the bits of a float. The other axis keeps its value, and SetPosition files the
      // object anew.
      xyz[value_id == 195 ? 0 : 1] = static_cast<float>(static_cast<std::uint32_t>(payload));
      SetPosition(xyz);
      return;
    }
    case 243: SetDrawOffsetX(DrawOffsetOf(payload)); return;
    case 244: SetDrawOffsetY(DrawOffsetOf(payload)); return;
    default: return;
  }
}

void Base::CallFunction(int) {}

std::int32_t Base::DrawOffsetOf(int payload) {
  // A script float outside the int range (or not a number) gives no offset.
  return detail::WholeOrZero(script::PayloadFloat(static_cast<std::uint32_t>(payload)));
}

// The anchor moves with the offset: first the old shift is undone, then the
// new one applied.
void Base::SetDrawOffsetX(std::int32_t v) {
  ObjectSprite::Animation anim;
  // With no animation to shift, the offset is only remembered.
  if (!sprite || !sprite->CurrentAnimation(anim)) {
    draw_offset_x = v;
    return;
  }
  if (draw_offset_x != 0) sprite->SetAnchor(draw_offset_x + sprite->DrawOffsetX(), anim.anchor_y);
  draw_offset_x = v;
  // Read again because the anchor may just have been set, and anchor_y has to be passed on
  // unchanged.
  sprite->CurrentAnimation(anim);
  sprite->SetAnchor(sprite->DrawOffsetX() - v, anim.anchor_y);
}

void Base::SetDrawOffsetY(std::int32_t v) {
  ObjectSprite::Animation anim;
  // Undoes the old shift and applies the new one at once: anchor 36 with old offset 4 and new
  // offset 6 becomes 36 + 4 - 6 = 34.
  if (sprite && sprite->CurrentAnimation(anim)) sprite->SetAnchor(anim.anchor_x, anim.anchor_y + draw_offset_y - v);
  draw_offset_y = v;
}

void Base::SetPosition(const float xyz[3]) {
  map::Grid* grid = game::GetContext().map_grid;
  if (grid != nullptr && !grid->cells.empty()) {
    auto& ids = grid->GetCellAtWorldPoint(xyz[0], xyz[1]).object_ids;
    const auto me = static_cast<std::int32_t>(id);
    // The hint is the slot where the id was last seen in its cell's list. Other objects leaving
    // can shift the list, and a move changes the cell, so it is checked before it is believed;
    // when it holds, no search is needed.
    if (cell_slot_hint_ >= ids.size() || ids[cell_slot_hint_] != me) {
      const auto found = std::find(ids.begin(), ids.end(), me);
      if (found != ids.end()) {
        cell_slot_hint_ = static_cast<std::size_t>(found - ids.begin());
      } else {
        // position must still be the old one here, as it names the cell to leave. That is why the
        // coordinates are written only at the end.
        detail::RemoveFromCell(id, position[0], position[1]);
        // The lookup again: removing cannot move the cell, but keep it obvious.
        auto& cell = grid->GetCellAtWorldPoint(xyz[0], xyz[1]).object_ids;
        cell.push_back(me);
        cell_slot_hint_ = cell.size() - 1;
      }
    }
  }
  position[0] = xyz[0];
  position[1] = xyz[1];
  // The height comes from the ground; the caller's xyz[2] is not used.
  position[2] = detail::TerrainHeight(xyz[0], xyz[1]);
}

void Base::Draw() {
  ++g_draw.calls;
  if (sprite) sprite->DrawInWorld(position, detail::GameTime());
}
void Base::DrawOverlay() {}
int Base::GetOverlayOffset() { return 0; }
void Base::OnSelect(unsigned, unsigned) {}
void Base::ReduceSelectionToHover() {}
void Base::ClearSelection() {}
bool Base::IsSelectable() { return true; }
const char* Base::GetName() { return name; }

// Handles message 4, a new owner, and message 3, a new state. False means neither, which leaves
// the message to the caller.
bool Base::ReceiveCommonMessage(messages::Message* m) {
  if (m->type == 4) {
    // Owner values 0 to 5 are refused; the comparison is unsigned, so negative data does not count
    // among them.
    if (static_cast<std::uint32_t>(m->data) <= 5) game::FatalError("An owner change named an object that cannot own others");
    owner = static_cast<std::uint8_t>(m->data);
    return true;
  }
  if (m->type != 3) return false;
  const auto s = static_cast<std::uint32_t>(m->data);
  if (!HasState(s)) game::FatalError("State %u is not supported (object type %d, sender %d)", s, type, m->sender);
  if (!OnExitState()) game::FatalError("Leaving the current state failed");
  // Set between the two calls, so OnExitState still sees the old state and OnEnterState already
  // sees the new one.
  state = s;
  if (!OnEnterState(s)) game::FatalError("Entering state %d failed (object type %d, sender %d)", m->data, type, m->sender);
  return true;
}

// Writes the number alone: unlike message 3, it runs neither the support check nor the exit and
// enter steps.
void Base::SetState(unsigned value) {
  ++g_accessors.calls;
  state = value;
}

// Unlike SetPosition this takes z as given and leaves the cell lists as they are.
void Base::SetWorldPosition(float x, float y, float z) {
  position[0] = x;
  position[1] = y;
  position[2] = z;
}

void Base::GetPosition(float out[3]) const {
  ++g_accessors.calls;
  std::copy(position, position + 3, out);
}

void Base::GetTilePosition(int out[2]) const {
  ++g_accessors.calls;
  // Without a map the answer is tile 0, 0, which a caller cannot tell from the real first tile.
  out[0] = out[1] = 0;
  const map::Grid* grid = game::GetContext().map_grid;
  if (grid == nullptr) return;
  const map::Tile t = grid->WorldPointToTile(position[0], position[1]);
  out[0] = static_cast<int>(t.column);
  out[1] = static_cast<int>(t.row);
}

// ---- Prop ----

namespace {
test::CallCounter g_static("objects.static-object");
}

namespace detail {
void CountStaticObject() { ++g_static.calls; }
}  // namespace detail

Prop::Prop(const char* object_name) : Base(object_name) { ++g_static.calls; }

bool Prop::Update() {
  ++g_static.calls;
  debug_break = 0;
  return true;
}

bool Prop::ReceiveMessage(messages::Message* message) {
  ++g_static.calls;
  return ReceiveCommonMessage(message);
}

// State 4 counts as claimed in both queries, whatever the flags say.
bool Prop::IsCleanerClaimed() const { return cleaner_claimed != 0 || state == 4; }
bool Prop::IsMechanicClaimed() const { return mechanic_claimed != 0 || state == 4; }

}  // namespace vux::object
