/*
 * Gives the guest code its common ground: the clock, world parameters, messages, object and
 * commodity lookups, texts and opinion limits. The outside world is reached through optional
 * service callbacks, and a helper whose callback is absent falls back to a neutral value such as
 * 0, null or an empty text. Lookups check their ids and slots before indexing, so callers test the
 * result for null and not the input. Messages a guest sends itself are built by one helper and
 * posted by another, which lets the caller fill further fields in between.
 */
#include <cstring>

#include "content/world_params.h"
#include "game/context.h"
#include "game/rand.h"
#include "guest_internal.h"
#include "objects/building.h"
#include "objects/object_queries.h"
#include "render/text_table.h"
#include "world/messages.h"

namespace vux::object {
namespace {
GuestServices g_services;
}  // namespace

void SetGuestServices(const GuestServices& services) { g_services = services; }
const GuestServices& GetGuestServices() { return g_services; }

Base* FindObjectById(std::int32_t id) {
  Manager* m = game::GetContext().object_manager;
  // A negative id must be turned away before the cast: -1 would become 4294967295 as an unsigned
  // id.
  if (m == nullptr || id < 0) return nullptr;
  return object_manager::ObjectById(m, static_cast<unsigned>(id));
}

// Goes from slot to commodity id to key. The slot must lie within both the stored list and the
// definition's own slot count. The returned pointer aims into the parameter table, so it must not
// be freed or kept past a change of that table.
const char* GuestCommodityName(const tables::BuildingDef& def, int slot) {
  const tables::WorldParams* p = guest_detail::Params();
  if (p == nullptr || slot < 0 || static_cast<std::size_t>(slot) >= def.slot_commodities.size() ||
      slot >= def.commodity_slot_count)
    return nullptr;
  const std::int32_t id = def.slot_commodities[static_cast<std::size_t>(slot)];
  if (id < 0 || static_cast<std::size_t>(id) >= p->commodities.size()) return nullptr;
  return p->commodities[static_cast<std::size_t>(id)].key.c_str();
}

namespace guest_detail {

float GameTime() { return Services().game_time ? Services().game_time() : 0.0f; }
float DeltaTime() { return Services().delta_time ? Services().delta_time() : 0.0f; }
float DayTime() { return Services().day_time ? Services().day_time() : 0.0f; }
std::int32_t GameDay() { return Services().game_day ? Services().game_day() : 0; }
const tables::WorldParams* Params() { return Services().world_params ? Services().world_params() : nullptr; }

// Takes one Rand value per call, so an extra call shifts later draws. The ends may come in either
// order: a = 4, b = 2 with a value of 0 gives 4, and with 32767 gives 2.
float DrawUniform(float a, float b) {
  const double r = game::Rand();
  return static_cast<float>(static_cast<double>(a) + (static_cast<double>(b) - a) * r / 32767.0);
}

void Post(const messages::Message& message) {
  if (messages::Handler* h = messages::message_facade::Current()) messages::message_facade::Post(*h, message);
}

void PostDelayed(const messages::Message& message, float delay) {
  if (messages::Handler* h = messages::message_facade::Current())
    messages::message_facade::PostDelayed(*h, message, delay);
}

messages::Message MessageToSelf(const Guest& guest, int type, int data) {
  messages::Message m;
  m.sender = static_cast<std::int32_t>(guest.id);
  m.receiver = static_cast<std::int32_t>(guest.id);
  m.type = type;
  m.data = data;
  return m;
}

std::int32_t WholeCoordinate(float value) {
  // Written as a negated range test so that NaN, which fails both comparisons, also gives 0.
  // Converting a float outside the range of the integer is undefined, so the test has to come
  // first.
  if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
  return static_cast<std::int32_t>(value);
}

void PostMoveToSelf(const Guest& guest, int type, float x, float y) {
  messages::Message m = MessageToSelf(guest, type, WholeCoordinate(y));
  m.flags = WholeCoordinate(x);
  Post(m);
}

Building* BuildingById(std::int32_t id) {
  Base* o = FindObjectById(id);
  // The type tag is tested before the cast, so an id that names another kind of object gives null
  // like an unknown id.
  return o != nullptr && o->type == kBuilding ? dynamic_cast<Building*>(o) : nullptr;
}

int TextId(const char* key) {
  if (g_services.find_text) return g_services.find_text(key);
  return ui::text_table::Current() != nullptr ? ui::text_table::FindKey(key) : -1;
}

const char16_t* TextOfId(int id) {
  const char16_t* text = nullptr;
  if (g_services.text_of) text = g_services.text_of(id);
  else if (ui::text_table::Current() != nullptr) text = ui::text_table::GetString(id);
  return text != nullptr ? text : u"";
}

const char16_t* TextOfKey(const char* key) {
  // With find_text set, the key goes through its id, so this text agrees with TextId followed by
  // TextOfId. The direct lookup serves only without it.
  if (g_services.find_text) return TextOfId(g_services.find_text(key));
  const char16_t* text = Services().lookup_text ? Services().lookup_text(key) : nullptr;
  return text != nullptr ? text : u"";
}

void CopyAnimationName(char (&out)[kAnimationNameSize], const char* text) {
  if (text == nullptr) text = "";
  // A field copied onto itself is left as it is.
  if (text == out) return;
  const std::size_t n = strnlen(text, kAnimationNameSize - 1);
  // The source may overlap the field, hence memmove. At most size - 1 characters are taken, so at
  // least one zero follows: "D_STAND" fills 7 of 40 bytes and the other 33 become zero.
  std::memmove(out, text, n);
  // The whole field is written, so a saved name carries no stale bytes.
  std::memset(out + n, 0, kAnimationNameSize - n);
}

namespace {
// Null for a guest without a definition or an opinion outside the table. Gain and Loss then give
// 0, and the opinion does not move.
const tables::Range* Effect(const Guest& guest, int opinion) {
  if (guest.def == nullptr || opinion < 0 || static_cast<std::size_t>(opinion) >= guest.def->opinion_effects.size())
    return nullptr;
  return &guest.def->opinion_effects[static_cast<std::size_t>(opinion)];
}
}  // namespace

float Gain(const Guest& guest, int opinion) {
  const tables::Range* r = Effect(guest, opinion);
  return r ? r->low : 0.0f;
}
float Loss(const Guest& guest, int opinion) {
  const tables::Range* r = Effect(guest, opinion);
  return r ? r->high : 0.0f;
}
// Tolerances lie in pairs, low before high: opinion 3 uses entries 6 and 7. The index is not
// checked here, so the caller must pass a valid opinion.
float LowTolerance(const Guest& guest, int opinion) { return guest.tolerance[2 * opinion]; }
float HighTolerance(const Guest& guest, int opinion) { return guest.tolerance[2 * opinion + 1]; }

const char* CommodityOfBuilding(const Guest& guest, const Building* building) {
  if (building == nullptr || building->def == nullptr) return nullptr;
  return GuestCommodityName(*building->def, guest.desired_commodity_slot);
}

const char* CommodityOfDefinition(const Guest& guest, std::int32_t def_id) {
  const tables::WorldParams* p = Params();
  if (p == nullptr || def_id < 0 || static_cast<std::size_t>(def_id) >= p->buildings.size()) return nullptr;
  return GuestCommodityName(p->buildings[static_cast<std::size_t>(def_id)], guest.desired_commodity_slot);
}

void CopyText(char16_t* out, std::size_t capacity, const char16_t* text) {
  if (out == nullptr || capacity == 0) return;
  std::size_t n = 0;
  // Room for the terminator is kept back: a capacity of 4 takes three units, and a capacity of 1
  // gives an empty text.
  if (text != nullptr)
    while (n + 1 < capacity && text[n] != 0) {
      out[n] = text[n];
      ++n;
    }
  out[n] = 0;
}

void ShowBadBubble(Guest& guest) {
  if (guest.thought_bubble) guest.thought_bubble->SetFrame(1);
  guest.mood_icon_time = 2.0f;
}

}  // namespace guest_detail
}  // namespace vux::object
