// The events manager: timetable, per-tick start and end, repetition and save.
#include "world/events.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include <nlohmann/json.hpp>

#include "base/call_counter.h"
#include "base/log.h"
#include "content/section_codec.h"
#include "events_internal.h"
#include "game/context.h"
#include "game/rand.h"
#include "world/messages.h"
#include "world/placement.h"
#include "world/save_fields.h"
#include "world/weather.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::disaster {
namespace {
// Keeps a table of timed events sorted by day and hour and plays it against the world clock.
// Update ends what has run out, then starts what has come due, then may shift the whole table
// forward for another round; the three steps share one Tick. Running events are held as indexes
// into the table, so inserting an event has to renumber them. Effects go out through the function
// pointers in g_links, posted messages and the weather runtime. Loading reads progress over a
// table that already exists, then re-applies running shortages and the accumulated day shift.
Links g_links;
}
void SetLinks(const Links& links) { g_links = links; }
const Links& GetLinks() { return g_links; }

// Durations and hours compare as numbers, so an event with a NaN duration is unequal even to its
// own copy.
bool operator==(const Event& a, const Event& b) {
  return a.kind == b.kind && std::memcmp(a.rect, b.rect, sizeof a.rect) == 0 && a.duration == b.duration &&
         a.hour == b.hour && a.day == b.day && a.scale == b.scale && a.value == b.value && a.beer == b.beer &&
         a.replacement_beer == b.replacement_beer && a.replacement_strength == b.replacement_strength &&
         a.target == b.target;
}

}  // namespace vux::disaster

namespace vux::disaster::event_facade {
namespace {

test::CallCounter g_construct("events.manager-construct");
test::CallCounter g_destruct("events.manager-destruct");
test::CallCounter g_add("events.manager-add-event");
test::CallCounter g_update("events.manager-update");
test::CallCounter g_load("events.manager-load");
// Has no Count call here; its name is the slot that RegisterEventTestDrivers ties to
// LifecycleFixture.
test::CallCounter g_lifecycle("events.manager-lifecycle-fixture");

constexpr int kBuildingType = 2;
// Serves twice: it filters the object list when a shark event ends and goes out as the data of the
// placement message when one starts.
constexpr int kSharkType = 13;
constexpr int kSharkEventOver = 2;

world::World* CurrentWorld() { return game::GetContext().world; }

// Message-box texts live for the process: the GUI keeps the pointer while the box shows.
const char* KeepText(std::string text) {
  // A set keeps its nodes in place, so pointers handed out earlier survive later insertions. Equal
  // texts share one entry, so repeating a message does not grow it.
  static std::set<std::string> texts;
  return texts.insert(std::move(text)).first->c_str();
}

// The box text is the prefix joined to the key the link gives for the beer. Without a key or a
// message-box link nothing is shown.
void ShowBeerMessage(const char* prefix, std::int32_t beer) {
  const Links& l = GetLinks();
  const char* key = l.beer_key ? l.beer_key(beer) : nullptr;
  if (!key || !l.show_message_box) return;
  l.show_message_box("MessageOKBox", KeepText(std::string(prefix) + key));
}

void SetBeerAvailable(std::int32_t beer, bool available) {
  if (GetLinks().set_beer_available) GetLinks().set_beer_available(beer, available);
}

// Returns a copy of the ids, empty when the world, its object manager or one of the three link
// functions is absent. Negative ids are dropped before type_of is asked about them.
std::vector<std::int32_t> ObjectsOfType(int list, int type) {
  std::vector<std::int32_t> out;
  world::World* world = CurrentWorld();
  const world::ObjectLinks& objects = world::GetObjectLinks();
  if (!world || !world->object_manager || !objects.count || !objects.id_at || !objects.type_of) return out;
  const std::uint32_t count = objects.count(*world->object_manager, list);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int32_t id = objects.id_at(*world->object_manager, list, i);
    if (id >= 0 && objects.type_of(*world->object_manager, id) == type) out.push_back(id);
  }
  return out;
}

// The end of an event in double precision: a day past the 32-bit range never comes,
// and a NaN end has always passed.
bool Ended(const Event& e, std::uint32_t day, float hour) {
  // Hour 9.5 with duration 25 gives 34.5: one whole day is carried into f and 10.5 is left in g,
  // so the event ends the next day just after 10.5.
  double g = static_cast<double>(e.hour) + static_cast<double>(e.duration);
  if (std::isnan(g)) return true;
  double f = e.day;
  if (g >= 24.0) {
    const double whole = std::trunc(g / 24.0);
    f += whole;
    g -= 24.0 * whole;
  }
  // The hour test is strict: at exactly the end hour the event still runs. An infinite duration
  // makes f infinite, so neither half can hold and the event never ends.
  return f < day || (f == day && g < hour);
}

// The clock as read once per Update, plus object lists scanned at most once in it. The taken flags
// tell a list that was scanned and found empty from one not scanned yet.
struct Tick {
  std::uint32_t day = 0;
  float hour = 0.0f;
  bool sharks_taken = false;
  std::vector<std::int32_t> sharks;
  bool buildings_taken = false;
  std::vector<std::int32_t> buildings;
};

void EndEvent(Tick& tick, std::int32_t index, const Event& e) {
  world::World* world = CurrentWorld();
  switch (e.kind) {
    case kSharks: {
      if (!tick.sharks_taken) tick.sharks = ObjectsOfType(world::kOtherList, kSharkType);
      tick.sharks_taken = true;
      // Every shark in the list is told, whichever event placed it; the index in the message says
      // which event is over.
      for (std::int32_t shark : tick.sharks) {
        messages::Message m;
        m.sender = index;
        m.receiver = shark;
        m.type = kSharkEventOver;
        m.data = index;
        if (world && world->message_handler) messages::message_facade::Post(world->message_handler, m);
      }
      break;
    }
    case kWaterContamination:
      if (world) world->water_contamination = 0.0f;
      break;
    case kBeerShortage:
      // Only availability comes back here. Buildings that were switched to the replacement beer
      // keep it.
      SetBeerAvailable(e.beer, true);
      ShowBeerMessage("BEER_RESTORED_TYPE_", e.beer);
      break;
    case kLightning:
      weather::runtime::SetThunderLevel(game::GetContext().weather, 0);
      break;
    default:
      break;
  }
}

// Picks from the half-open range: from 10, to 14 and a random 7 give 10 + 7 % 4 = 13, and 14
// itself is not reached. The difference is taken in 64 bits because two int32 bounds can lie
// further apart than int32 holds.
std::int64_t RandomOffset(std::int32_t from, std::int32_t to) {
  const std::int64_t r = game::Rand();
  const std::int64_t side = std::int64_t{to} - from;
  // An empty side would divide by zero, so the random number is then added whole.
  return from + (side == 0 ? r : r % side);
}

// The event's scale is the number of sharks; zero or less places none. Each one takes two random
// numbers, x before y, and carries the event's index and rectangle along with its position.
void StartSharks(std::int32_t index, const Event& e) {
  for (std::int32_t i = 0; i < e.scale; ++i) {
    const std::int64_t x = RandomOffset(e.rect[0], e.rect[2]);
    const std::int64_t y = RandomOffset(e.rect[1], e.rect[3]);
    world::PlacementPayload payload;
    std::strcpy(payload.key, "Shark");
    payload.w0 = static_cast<std::uint32_t>(index);
    payload.w1 = static_cast<std::uint32_t>(e.rect[0]);
    payload.w2 = static_cast<std::uint32_t>(e.rect[1]);
    payload.w3 = static_cast<std::uint32_t>(e.rect[2]);
    payload.w4 = static_cast<std::uint32_t>(e.rect[3]);
    payload.w5 = world::FloatWord(static_cast<float>(x));
    payload.w6 = world::FloatWord(static_cast<float>(y));
    payload.w7 = world::FloatWord(0.0f);
    messages::Message m;
    m.sender = messages::kWorldReceiver;
    m.receiver = messages::kWorldReceiver;
    m.data = kSharkType;
    // A refused placement means the list is full: the rest would be refused too.
    if (!world::PostPlaceCommand(m, &payload)) break;
  }
}

void StartBeerShortage(Tick& tick, const Event& e) {
  // Several shortages may start in one tick, and they share this scan.
  if (!tick.buildings_taken) tick.buildings = ObjectsOfType(world::kBuildingList, kBuildingType);
  tick.buildings_taken = true;
  const Links& l = GetLinks();
  for (std::int32_t id : tick.buildings) {
    // The list is cached but the beer is asked for afresh, since an earlier shortage in the same
    // tick may have switched this building. Without a building_beer link no building is changed,
    // though the beer still becomes unavailable below.
    if (!l.building_beer || l.building_beer(id) != e.beer) continue;
    if (l.set_beer_type) l.set_beer_type(id, e.replacement_beer);
    if (l.set_beer_strength) l.set_beer_strength(id, e.replacement_strength);
  }
  SetBeerAvailable(e.beer, false);
  ShowBeerMessage("BEER_SHORTAGE_TYPE_", e.beer);
}

// Applies the effect by kind. A kind without a case does nothing here, yet StartDue still lists it
// as running until its end passes.
void StartEvent(Tick& tick, std::int32_t index, const Event& e) {
  weather::Weather* weather = game::GetContext().weather;
  switch (e.kind) {
    case kSharks: StartSharks(index, e); break;
    case kWaterContamination:
      if (CurrentWorld()) CurrentWorld()->water_contamination = e.value;
      break;
    case kBeerShortage: StartBeerShortage(tick, e); break;
    case kLightning:
      weather::runtime::SetThunderLevel(weather, e.scale);
      weather::runtime::SetLightningArea(weather, e.rect[0], e.rect[1], e.rect[2], e.rect[3]);
      break;
    case kStrike:
      // Without a target no building is chosen.
      if (e.target) weather::runtime::SetLightningTargetByName(weather, e.target->c_str());
      break;
    default:
      break;
  }
}

void EndRunning(Manager& m, Tick& tick) {
  std::int32_t d = 0;
  // Bounded by the stored count and by the list's real length, so a count larger than the list
  // cannot read past it.
  while (d < m.current_event_count && d < static_cast<std::int32_t>(m.current_events.size())) {
    const std::int32_t index = m.current_events[static_cast<std::size_t>(d)];
    // An index outside the table is stepped over and stays listed; there is no event to end for
    // it.
    if (index < 0 || index >= static_cast<std::int32_t>(m.events.size())) {
      ++d;
      continue;
    }
    const Event& e = m.events[static_cast<std::size_t>(index)];
    if (!Ended(e, tick.day, tick.hour)) {
      ++d;
      continue;
    }
    EndEvent(tick, index, e);
    // Fills the gap with the last entry, so the list's order is not kept. d must not advance,
    // because the entry just moved in has not been tested: with [4, 7, 9] and 4 over, the list
    // becomes [9, 7] and 9 is looked at next.
    m.current_events[static_cast<std::size_t>(d)] = m.current_events.back();
    m.current_events.pop_back();
    m.current_event_count -= 1;
  }
}

void StartDue(Manager& m, Tick& tick) {
  while (m.next_event < m.event_count && m.next_event < static_cast<std::int32_t>(m.events.size())) {
    const std::int32_t index = m.next_event;
    const Event& e = m.events[static_cast<std::size_t>(index)];
    // The table is sorted, so the first event not yet due ends the scan. An event from an earlier
    // day is due at any hour, which lets a clock that jumped ahead catch up in one tick. On its
    // own day the hour must be strictly past: an event at 9.125 does not start at 9.125.
    if (!(e.day < tick.day || (e.day == tick.day && tick.hour > e.hour))) break;
    StartEvent(tick, index, e);
    // A strike is over as soon as it is given. Listing it would only delay Repeat, which waits for
    // an empty list.
    if (e.kind != kStrike) {
      m.current_events.push_back(index);
      m.current_event_count += 1;
    }
    m.next_event += 1;
  }
}

// Begins a new round only once every event has started, every running one has ended and a period
// is set. With a period of 30, an event scripted for day 5 moves to 35 and then 65, while
// current_day_offset goes to 30 and then 60. That total is what LoadJson needs to rebuild the
// shifted days.
void Repeat(Manager& m) {
  if (m.next_event != m.event_count || m.day_offset == 0 || m.current_event_count != 0) return;
  // Added as unsigned so that an overflow wraps; a signed overflow would be undefined.
  m.current_day_offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(m.current_day_offset) +
                                                   static_cast<std::uint32_t>(m.day_offset));
  m.next_event = 0;
  for (Event& e : m.events) e.day += static_cast<std::uint32_t>(m.day_offset);
}

}  // namespace

// The new manager becomes the current one at once. The context only points at it, and it lives
// until it is passed to Destroy.
Manager* Create() {
  g_construct.Count();
  auto* m = new Manager();
  game::GetContext().events_manager = m;
  return m;
}

void Destroy(Manager* manager) {
  g_destruct.Count();
  // Cleared only if it points at this manager, so destroying an older one leaves a newer current
  // one in place.
  if (game::GetContext().events_manager == manager) game::GetContext().events_manager = nullptr;
  delete manager;
}

Manager* Current() { return game::GetContext().events_manager; }
void SetCurrent(Manager* manager) { game::GetContext().events_manager = manager; }

// Inserts before the first strictly later event, so events with the same day and hour keep the
// order they were added in. Positions held elsewhere in the manager are then moved to fit.
void AddEvent(Manager* manager, Event event) {
  g_add.Count();
  if (!manager) return;
  auto& events = manager->events;
  std::size_t point = events.size();
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (event.day < events[i].day || (event.day == events[i].day && event.hour < events[i].hour)) {
      point = i;
      break;
    }
  }
  events.insert(events.begin() + static_cast<std::ptrdiff_t>(point), std::move(event));
  const auto at = static_cast<std::int32_t>(point);
  // With next_event 3 and an insertion at 1, it becomes 4, so the event that was next stays next.
  // The new one then lies behind the pointer and does not start in this round. An insertion
  // exactly at next_event leaves the pointer alone, and the new event is the next to start.
  if (manager->next_event > at) manager->next_event += 1;
  for (std::int32_t& index : manager->current_events) {
    // Entries at or after the insertion point moved up by one, so their indexes must follow to
    // keep naming the same events.
    if (index >= at) index += 1;
  }
  manager->event_count += 1;
}

void Update(Manager* manager) {
  g_update.Count();
  if (!manager) return;
  Tick tick;
  // Without a world the tick stays at day 0, hour 0.
  if (world::World* world = CurrentWorld()) {
    tick.day = static_cast<std::uint32_t>(world->game_day);
    tick.hour = world->day_time;
  }
  // Ending goes before starting, so an event whose end is already past when it starts still runs
  // until the next Update. Repeat goes last because it needs the list and next_event as both steps
  // leave them.
  EndRunning(*manager, tick);
  StartDue(*manager, tick);
  Repeat(*manager);
}

// Carries on after a bad value and puts counts and indexes back in range, so a refused section
// still leaves them fitting the table. It returns false if anything failed; other fields keep what
// was read.
bool ReadJson(Manager* manager, const nlohmann::json& section, std::string& error) {
  world_save::SectionReader reader("EventManager", nullptr, section, error);
  if (!manager || reader.Failed()) return false;
  Manager& m = *manager;
  // Table size and old count are taken first, because reading the fields overwrites event_count.
  const std::int32_t table = static_cast<std::int32_t>(m.events.size());
  const std::int32_t event_count = m.event_count;
  world_save::FieldReader fields(reader, world_save::ReadRules::kSection);
  EventsSaveFields(m, fields);
  // Every count and index must fit the table the scenario rebuilt.
  if (m.event_count != table) {
    reader.Fail("event_count: differs from the " + std::to_string(table) + " scripted events");
    m.event_count = event_count;
  }
  // next_event equal to event_count is valid and means that everything has started.
  if (m.next_event < 0 || m.next_event > m.event_count) {
    reader.Fail("next_event: outside the timetable");
    m.next_event = 0;
  }
  const std::size_t listed = m.current_events.size();
  std::erase_if(m.current_events, [&m](std::int32_t index) { return index < 0 || index >= m.event_count; });
  if (m.current_events.size() != listed) reader.Fail("current_events[]: outside the timetable");
  // Compared with the length before the erase above, so a bad index is not reported a second time
  // as a wrong count. The count is then set to what remains.
  if (m.current_event_count != static_cast<std::int32_t>(listed)) {
    reader.Fail("current_event_count: differs from the list's length");
  }
  m.current_event_count = static_cast<std::int32_t>(m.current_events.size());
  return !reader.Failed();
}

// Expects a table with its scripted days, since the saved offset is added on top; loading twice
// into the same table would shift it twice.
bool LoadJson(Manager* manager, const nlohmann::json& section, std::string& error) {
  g_load.Count();
  error.clear();
  if (!manager || !ReadJson(manager, section, error)) return false;
  Manager& m = *manager;
  for (std::int32_t index : m.current_events) {
    const Event& e = m.events[static_cast<std::size_t>(index)];
    // Availability is not part of the events' own state, so running shortages are applied again,
    // without a message and without touching buildings.
    if (e.kind == kBeerShortage) SetBeerAvailable(e.beer, false);
  }
  for (std::int32_t i = 0; i < m.event_count; ++i) {
    // A scripted day 5 with a saved offset of 60 becomes 65, where Repeat had left it.
    m.events[static_cast<std::size_t>(i)].day += static_cast<std::uint32_t>(m.current_day_offset);
  }
  return true;
}

namespace {

// Forty running entries over the scripted events, a repeat period and a pushed timetable.
void LifecycleFixture(int) {
  Manager* m = Current();
  if (!m || !CurrentWorld() || m->event_count <= 0 || m->events.empty()) {
    log::Write("autotest: FAILED event lifecycle driver needs scripted events");
    return;
  }
  const std::int32_t count = std::min<std::int32_t>(m->event_count, static_cast<std::int32_t>(m->events.size()));
  m->current_events.clear();
  for (std::int32_t i = 0; i < 40; ++i) {
    // With fewer than forty events the same index is listed several times: of 7 events, index 0
    // appears 6 times.
    m->current_events.push_back(i % count);
    const Event& e = m->events[static_cast<std::size_t>(i % count)];
    if (e.kind == kBeerShortage) SetBeerAvailable(e.beer, false);
  }
  m->current_event_count = 40;
  m->next_event = m->event_count;
  m->day_offset = 2;
  // Must equal the shift given to the days below, because LoadJson rebuilds days by adding this
  // offset to the scripted ones.
  m->current_day_offset = 3;
  for (Event& e : m->events) e.day += 3;
  log::Write("autotest: event lifecycle fixture active=%zu events=%d offset=%d", m->current_events.size(),
             m->event_count, m->current_day_offset);
}

}  // namespace

}  // namespace vux::disaster::event_facade

namespace vux::disaster {

// The strings must match the names given to the counters above, as they are the only tie between
// driver and counter.
bool RegisterEventTestDrivers() {
  test::SetCallDriver("events.manager-update", detail::DriveBurst);
  test::SetCallDriver("events.manager-lifecycle-fixture", event_facade::LifecycleFixture);
  return true;
}

}  // namespace vux::disaster
