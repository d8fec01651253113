/*
 * Runs the three daily shows of a building. Update compares the clock with the current slot: it
 * starts the show while the stage is open, tells the performers when its time is over, and sends
 * the building message 59 when a closed stage has missed it. That message leads the building to
 * call AdvanceSlot, which dismisses the guests and moves to the next slot. Performers and guests
 * enter the current slot through AddActor and AddGuest, and LoadSaved rebuilds the same state from
 * a save.
 */
#include <algorithm>
#include <cstring>

#include "base/ascii.h"
#include "base/log.h"
#include "building_internal.h"
#include "game/context.h"
#include "game/rand.h"
#include "objects/building.h"
#include "world/map.h"
#include "world/placement.h"

namespace vux::object {
namespace {

using namespace building_detail;

void (*g_load_observer)(BuildingEvents*) = nullptr;
// The bool is false on the call before the work and true on the call after it, so a method that
// reports here must not return early in between.
void (*g_call_observer)(BuildingEventsCall, BuildingEvents*, bool) = nullptr;

// With the common length of 2.5 the slots run 9 to 11.5, 13 to 15.5 and 16 to 18.5. They are in
// rising order and do not overlap, which SlotByTime relies on.
constexpr float kStarts[3] = {9.0f, 13.0f, 16.0f};
constexpr float kShowLength = 2.5f;

struct PerformerKind {
  const char* key;
  int type;
  int count;
  bool random_variant;
};
constexpr PerformerKind kPerformers[] = {
    {"SINGING", kSinger, 1, false},     {"CABARET", kCabaret, 1, true},     {"CATWALK", kCatwalk, 3, false},
    {"WEIGHTLIFTER", kWeightLifter, 3, false}, {"WETTSHIRT", kWetTShirt, 4, false}, {"AEROBICS", kAerobic, 1, true},
};

// Matches the event's key without regard to case. Null is an ordinary answer: a show whose key is
// not in the table still starts, but no performers are requested for it.
const PerformerKind* PerformersOf(std::int32_t event) {
  const tables::EventDef* e = EventAt(event);
  if (e == nullptr) return nullptr;
  for (const PerformerKind& k : kPerformers)
    if (ascii::EqualsNoCase(e->key, k.key)) return &k;
  return nullptr;
}

std::int32_t FirstAvailableEvent() {
  const tables::WorldParams* p = Params();
  for (std::size_t i = 0; p != nullptr && i < p->events.size(); ++i)
    if (p->events[i].available) return static_cast<std::int32_t>(i);
  return -1;
}

// An unknown event, or -1, empties the slot to event -1 with zero price, cost and intensities.
// Times and the lists of people are left alone, so the event can be swapped by itself.
void FillFromEvent(BuildingEventSlot& slot, std::int32_t event, float scale) {
  const tables::EventDef* e = EventAt(event);
  slot.event = e != nullptr ? event : -1;
  slot.price = e != nullptr ? e->price : 0.0f;
  slot.cost = e != nullptr ? e->cost : 0.0f;
  slot.male_intensity = e != nullptr ? e->intensity_men * scale : 0.0f;
  slot.female_intensity = e != nullptr ? e->intensity_women * scale : 0.0f;
}

// Picks the first slot that is not over yet. At 12.0 slot 0 has ended at 11.5 and 12.0 is before
// 13, so the answer is 1; at 19.0 every slot is over and it wraps to 0.
int SlotByTime(const BuildingEvents& ev, float t) {
  for (int i = 0; i < 3; ++i) {
    const BuildingEventSlot& s = ev.slots[i];
    if (t <= s.start || t < s.start + s.duration) return i;
  }
  return 0;
}

// Posts `type` to the first `count` ids of the list (at most its length).
void PostToIds(std::int32_t owner, const std::deque<std::int32_t>& ids, std::int32_t count, int type, int flags,
               float delay, bool jitter) {
  // A negative count is caught before the cast, which would otherwise turn it into a huge unsigned
  // number.
  const std::size_t n = count < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(count), ids.size());
  for (std::size_t i = 0; i < n; ++i) {
    float d = delay;
    // A Rand result of 0 gives delay - 0.3 and 32767 gives delay + 0.3, so the receivers do not
    // all react at the same moment.
    if (jitter) d = delay + 0.6f * static_cast<float>(game::Rand()) / 32767.0f - 0.3f;
    if (d <= 0.0f && !jitter) Post(owner, ids[i], type, flags, 0);
    else PostDelayed(owner, ids[i], type, flags, 0, d);
  }
}

void RequestPerformers(const BuildingEvents& ev, const Building& stage) {
  const PerformerKind* kind = PerformersOf(ev.Current().event);
  const map::Grid* g = game::GetContext().map_grid;
  if (kind == nullptr) return;
  int tile[2];
  stage.GetTilePosition(tile);
  // The building's own position serves when there is no map grid; otherwise the point is worked
  // out from the footprint and the rotation, masked to 0 to 3.
  float xy[2] = {stage.position[0], stage.position[1]};
  if (g != nullptr) {
    const auto p = g->GetFootprintOffsetPoint(static_cast<std::uint32_t>(tile[0]), static_cast<std::uint32_t>(tile[1]),
                                              stage.def->width, stage.def->height, -122.0f, -286.0f,
                                              static_cast<unsigned>(stage.rotation & 3));
    xy[0] = p.first;
    xy[1] = p.second;
  }
  for (int i = 0; i < kind->count; ++i) {
    world::PerformerPlacement place;
    // Without a random variant the performers get consecutive ones: a CATWALK show places three,
    // with variants 0, 1 and 2.
    place.variant = kind->random_variant ? static_cast<std::uint32_t>(game::Rand() % 2) : static_cast<std::uint32_t>(i);
    place.x = xy[0];
    place.y = xy[1];
    place.stage = static_cast<std::uint32_t>(ev.owner);
    messages::Message m{ev.owner, -2, 0, 0, kind->type};
    world::PostPlaceCommand(m, &place);
  }
}

}  // namespace

// Fills the caller's object if one is given, or allocates one that DestroyBuildingEvents can
// delete. All slots begin with the first available event, or empty if there is none.
BuildingEvents* CreateBuildingEvents(BuildingEvents* memory, int owner) {
  BuildingEvents* ev = memory != nullptr ? memory : new BuildingEvents();
  ev->owner = owner;
  ev->active = false;
  ev->intensity_scale = 1.0f;
  const std::int32_t event = FirstAvailableEvent();
  for (int i = 0; i < 3; ++i) {
    ev->slots[i].start = kStarts[i];
    ev->slots[i].duration = kShowLength;
    FillFromEvent(ev->slots[i], event, ev->intensity_scale);
  }
  ev->current = SlotByTime(*ev, DayTime());
  return ev;
}

void DestroyBuildingEvents(BuildingEvents* events) { delete events; }

void SetBuildingEventsLoadObserver(void (*observer)(BuildingEvents*)) { g_load_observer = observer; }
void SetBuildingEventsCallObserver(void (*observer)(BuildingEventsCall, BuildingEvents*, bool)) {
  g_call_observer = observer;
}

void BuildingEvents::Update() {
  if (g_call_observer) g_call_observer(kEventsUpdate, this, false);
  const float t = DayTime();
  BuildingEventSlot& s = slots[current];
  const float end = s.start + s.duration;
  const Building* stage = BuildingById(owner);
  if (active) {
    // The performers are told once, because their list is emptied here. The show stays active
    // until AdvanceSlot runs.
    if (end < t) {
      PostToIds(owner, s.actors, s.actor_count, 59, 0, 0.0f, false);
      s.actors.clear();
      s.actor_count = 0;
    }
  } else if (stage != nullptr && stage->open_status == 0) {
    if (s.start < t && t < end) {
      s.actor_count = 0;
      RequestPerformers(*this, *stage);
      PostToIds(owner, s.guests, s.guest_count, 58, 0, 2.0f, false);
      active = true;
    }
  } else if (t - s.start < 5.0f && end < t) {
    // The limit of 5 stops the message from running through the whole day. At 19.0 slot 2 has
    // ended at 18.5 and is skipped; slot 0 is next, and 19 - 9 = 10 keeps it waiting for the next
    // day.
    Post(owner, owner, 59, 0, 0);
  }
  if (g_call_observer) g_call_observer(kEventsUpdate, this, true);
}

void BuildingEvents::AdvanceSlot() {
  if (g_call_observer) g_call_observer(kEventsAdvance, this, false);
  BuildingEventSlot& s = slots[current];
  PostToIds(owner, s.guests, s.guest_count, 59, 0, 2.0f, false);
  s.guests.clear();
  s.guest_count = 0;
  current = (current + 1) % 3;
  active = false;
  if (g_call_observer) g_call_observer(kEventsAdvance, this, true);
}

// Breaks the show off without moving to the next slot. Performers are marked for removal instead
// of getting message 59, and the guests' flag tells them whether the user or a power cut closed
// the building during its hours.
void BuildingEvents::CancelCurrent() {
  BuildingEventSlot& s = slots[current];
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(s.actor_count, 0)), s.actors.size());
  for (std::size_t i = 0; i < n; ++i)
    if (Base* actor = ObjectById(s.actors[i])) actor->waiting_for_death = 1;
  s.actors.clear();
  s.actor_count = 0;
  const int flags = BuildingIsUserOrPowerClosedDuringHours(BuildingById(owner)) ? 1 : 0;
  PostToIds(owner, s.guests, s.guest_count, 59, flags, 0.0f, false);
  s.guests.clear();
  s.guest_count = 0;
  active = false;
}

void BuildingEvents::ShowActors() {
  for (std::int32_t id : slots[current].actors)
    if (Base* actor = ObjectById(id)) actor->visible = 1;
}

void BuildingEvents::HideActors() {
  for (std::int32_t id : slots[current].actors)
    if (Base* actor = ObjectById(id)) actor->visible = 0;
}

void BuildingEvents::AddActor(std::int32_t id) {
  slots[current].actors.push_back(id);
  ++slots[current].actor_count;
}

void BuildingEvents::AddGuest(std::int32_t id) {
  slots[current].guests.push_back(id);
  ++slots[current].guest_count;
}

// Event -1 clears the slot; any other event outside the catalog is ignored. The price goes back to
// the catalog's.
void BuildingEvents::SetSlotEvent(int slot, int event) {
  if (slot < 0 || slot > 2 || (event != -1 && EventAt(event) == nullptr)) return;
  FillFromEvent(slots[slot], event, intensity_scale);
}

void BuildingEvents::PostToGuestsDelayed(messages::Message* message, float delay) {
  // Each guest's id is written into the caller's message before its copy is
  // posted: the caller is left holding the last guest's id, as callers expect.
  for (std::int32_t guest : slots[current].guests) {
    message->receiver = guest;
    messages::Message copy = *message;
    const float d = delay + 0.6f * static_cast<float>(game::Rand()) / 32767.0f - 0.3f;
    if (messages::Handler* h = messages::message_facade::Current())
      messages::message_facade::PostDelayed(*h, copy, d);
  }
}

void BuildingEvents::LoadSaved(const world_save::BuildingEventsJson& record) {
  const int created = current;
  owner = record.owner;
  active = record.active;
  for (int i = 0; i < 3; ++i) {
    const world_save::BuildingEventsSlotJson& saved = record.slots[i];
    BuildingEventSlot& s = slots[i];
    FillFromEvent(s, saved.event, intensity_scale);
    s.actor_count = saved.actor_count;
    s.actors.assign(saved.actors.begin(), saved.actors.end());
    s.guest_count = saved.guest_count;
    s.guests.assign(saved.guests.begin(), saved.guests.end());
    s.start = saved.start;
    s.duration = saved.duration;
    // Must follow FillFromEvent, which has just put the catalog price here. Cost and intensities
    // are not restored but come from the catalog.
    s.price = saved.price;
  }
  if (game::GetContext().world != nullptr || Services().day_time != nullptr) {
    int chosen = -1;
    // A running show is recognised by the slot that holds people, whatever the clock says; the
    // clock decides only when no show is active or nobody is listed.
    for (int i = 0; active && i < 3 && chosen < 0; ++i)
      if (!slots[i].actors.empty() || !slots[i].guests.empty()) chosen = i;
    if (chosen < 0) chosen = SlotByTime(*this, DayTime());
    current = chosen;
    if (current != created) log::Write("building events: restored slot index %d -> %d", created, current);
  }
  if (g_load_observer) g_load_observer(this);
}

std::int32_t BuildingEvents::GetActiveEventId() const { return active ? slots[current].event : -1; }

std::int32_t BuildingEvents::GetSlotEventId(int slot) const {
  return slot >= 0 && slot <= 2 ? slots[slot].event : -1;
}

bool BuildingEvents::IsSlotActive(int slot) const { return active && slot == current; }

}  // namespace vux::object
