// The stage-event family: the save commands that need no world, the clock,
// the save panel, a stage built on the map, and the show schedule of that
// stage driven slot by slot, each stage command followed by the schedule's
// state line. The observers trace the schedule through updates, slot changes
// and loads, and compare what a load restored with what was captured before
// the save.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "automation/families.h"
#include "automation/world_state.h"
#include "base/ascii.h"
#include "base/log.h"
#include "base/os.h"
#include "content/world_params.h"
#include "family_support.h"
#include "game/context.h"
#include "gui/actions.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "render/map_view.h"
#include "scripting/message.h"
#include "saves_internal.h"
#include "world/construction.h"
#include "world/world.h"

namespace vux::test {
namespace {

using Args = std::vector<std::string>;

// The family's names in the order the family tries them.
constexpr std::array<std::string_view, 25> kCommands = {
    "save-vux",      "load-slot",     "convert-save",   "load-vux-save",      "hour",       "save-panel",
    "save-confirm",  "event-build",   "event-load-index", "event-normalize",  "event-select", "event-synthetic",
    "event-rotate",  "event-visible", "event-cancel",   "event-advance",      "event-open", "event-delay",
    "event-check-actors", "event-tick", "event-focus",  "event-guests",       "event-expect", "event-slot",
    "event-state",
};

// The synthetic definition takes the last place of a list grown to 20.
constexpr std::size_t kSyntheticEvents = 20;
// Must stay one below kSyntheticEvents: Synthetic writes to this index right after resizing the
// list to that size.
constexpr std::int32_t kSyntheticIndex = 19;
constexpr std::int32_t kShowStartMessage = 58;

// What one building's events looked like at the last capture. The slot is held apart from the text
// because event-load-index can ask for another slot after the load, while the rest must still
// match exactly.
struct Captured {
  std::string text;  // the state text without the slot
  std::int32_t slot = 0;
};

std::map<std::int32_t, Captured> g_captured;  // by the stage events' owner id
// The slot a load must come back with, set by event-load-index. Any negative value means "the
// captured slot". It stays in force over later loads until ForgetBuildingEvents clears it.
std::int32_t g_expected_load_index = -1;
// The tick of the first poll of the running event-await; 0 means that no wait is running.
unsigned g_await_start = 0;
// The state text taken just before an update, for the comparison just after it. There is one
// string for all buildings, so each "after" call has to follow the "before" call of the same
// events.
std::string g_before_update;

void WrongArguments(const std::string& name) { log::Write("autotest: FAILED %s: wrong arguments", name.c_str()); }

void Contract(bool pass, const char* what) { log::Write("autotest: %s events contract %s", pass ? "PASS" : "FAILED", what); }

// A missing argument and one that is no number both answer false, so callers can read by index
// without checking the count first.
template <class T>
bool Read(const Args& args, std::size_t index, T& out) {
  return index < args.size() && WholeNumber(args[index], out);
}

// The first live building named "stage" in any letter case, or null. It is looked up again for
// each command and each await poll instead of being kept, since a load or a demolition can end the
// building.
object::Building* Stage() {
  for (object::Building* b : families::LiveBuildings()) {
    if (ascii::EqualsNoCase(b->name, "stage")) return b;
  }
  return nullptr;
}

void LogEventState(const char* what, const object::BuildingEvents& events) {
  log::Write("autotest: events %s %s", what, EventStateText(events, true).c_str());
}

// ---- world commands ----

void Hour(const std::string& name, const Args& args) {
  double hour = 0.0;
  if (!Read(args, 0, hour)) return WrongArguments(name);
  world::World& w = *game::GetWorld();
  // Days since the start as a fraction; game_time divided by it gives the length of one day in
  // game_time's own unit. On day 2 at 12:00 with game_time 1500, 2.5 days have passed and a day is
  // 600 long, so "hour 18" sets game_time to 2.75 * 600 = 1650. Both clocks are written, so they
  // keep agreeing.
  const double elapsed_days = static_cast<double>(w.game_day) + static_cast<double>(w.day_time) / 24.0;
  // The negated form also turns away NaN. At day 0, hour 0 there is no elapsed time to divide by,
  // so the clock stays as it is and nothing is logged.
  if (!(hour >= 0.0 && hour < 24.0) || !(elapsed_days > 0.0)) return;
  const double day_length = static_cast<double>(w.game_time) / elapsed_days;
  w.game_time = static_cast<float>((static_cast<double>(w.game_day) + hour / 24.0) * day_length);
  w.day_time = static_cast<float>(hour);
  log::Write("autotest: hour %.3f dayLength=%.3f", hour, day_length);
}

void BuildStage(const std::string& name, const Args& args) {
  int x = 0, y = 0;
  if (!Read(args, 0, x) || !Read(args, 1, y)) return WrongArguments(name);
  object::Building* b = SpawnBuilding("STAGE", x, y, 0);
  if (b == nullptr) return;
  // The start-up a finished construction runs, as the player's stage has it.
  b->state = 1;
  // State 1 is set only so that the exit hook runs as if the building were leaving it; the state
  // must be back at 0 before the building is opened.
  b->OnExitState();
  b->state = 0;
  object::BuildingOpen(b);
  log::Write("autotest: event-build id=%d", static_cast<int>(b->id));
}

// True when the command was one of the world commands and ran.
bool RunWorldCommand(const std::string& name, const Args& args, bool stage_exists) {
  // A known name with an unfitting argument count is not taken here but passes on to the stage
  // commands. It matches nothing there either, so with a stage present only the state line is
  // logged, and without one the command fails for want of a stage.
  if (name == "hour" && args.size() == 1) {
    Hour(name, args);
  } else if (name == "save-panel") {
    OpenSavePanel();
  } else if (name == "save-confirm") {
    // Captured before the save is confirmed, so that a later load has a state to be compared with.
    // It replaces whatever an earlier save captured.
    CaptureBuildingEvents();
    gui::gui_action_entries::SaveGameConfirm(0);
  } else if (name == "event-build" && args.size() == 2 && !stage_exists) {
    // Only without a stage, since Stage() returns just the first one and a second could not be
    // addressed. With a stage already there, event-build changes nothing and ends in the state
    // line.
    BuildStage(name, args);
  } else if (name == "event-load-index" && args.size() == 1) {
    std::int32_t index = 0;
    if (!Read(args, 0, index)) {
      WrongArguments(name);
    } else {
      g_expected_load_index = index;
    }
  } else {
    return false;
  }
  return true;
}

// ---- stage commands: each answers false for arguments that are no numbers ----

bool Normalize(object::Building& stage, object::BuildingEvents& events) {
  // Zeroes the stored counts but leaves the actor and guest lists alone. The state text and
  // event-expect go by the list sizes, so they don't change, while Delay takes a guest_count of 0
  // as "no guests".
  for (object::BuildingEventSlot& slot : events.slots) {
    slot.actor_count = 0;
    slot.guest_count = 0;
  }
  const world::World* w = game::GetWorld();
  if (w == nullptr || w->construction == nullptr) return true;
  for (const auto& job : w->construction->jobs) {
    // Jobs name their building by id. Only the work points of this stage's own jobs are moved to
    // 0,0.
    if (job == nullptr || job->building != static_cast<std::int32_t>(stage.id)) continue;
    for (construction::WorkPoint& point : job->work_points) point.x = point.y = 0;
  }
  return true;
}

// The place of the first event with this key in any letter case, or -1 without a match or without
// world parameters. SelectEvent reports the -1 as a failed contract.
std::int32_t EventIndex(const std::string& key) {
  const world::World* w = game::GetWorld();
  if (w == nullptr || w->world_params == nullptr) return -1;
  const std::vector<tables::EventDef>& events = w->world_params->events;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (ascii::EqualsNoCase(events[i].key, key)) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// The index is checked only from below, so callers must pass a place that exists in the event
// list: EventIndex finds one, and Synthetic has just grown the list to hold its own. On bad input
// neither the slot's event nor the current slot changes.
void SelectEvent(object::BuildingEvents& events, int slot, std::int32_t index) {
  if (slot < 0 || slot > 2 || index < 0) {
    Contract(false, "event-select arguments");
    return;
  }
  events.SetSlotEvent(slot, index);
  events.current = slot;
}

bool Select(const Args& args, object::BuildingEvents& events) {
  int slot = 0;
  if (!Read(args, 0, slot)) return false;
  SelectEvent(events, slot, EventIndex(args[1]));
  return true;
}

// False for a slot that is no number; `logged_state` false after the
// capacity failure, which ends without the state line.
bool Synthetic(const Args& args, object::BuildingEvents& events, bool& logged_state) {
  int slot = 0;
  if (!Read(args, 0, slot)) return false;
  world::World& w = *game::GetWorld();
  // The limit of 18 keeps the resize a growth and the synthetic place beyond the real events. One
  // run leaves 20 entries, so a second event-synthetic on the same parameters ends here.
  if (w.world_params == nullptr || w.world_params->events.size() > 18) {
    Contract(false, "synthetic event capacity");
    logged_state = false;
    return true;
  }
  // The list is indexed wherever it is used, never held by pointer, so it may
  // grow under the running world.
  std::vector<tables::EventDef>& list = w.world_params->events;
  // Copied by value before the resize, which may move the elements and leave a reference dangling.
  // With 5 events in the list, places 5 to 18 become default entries and place 19 becomes this
  // copy with its own id and key.
  const tables::EventDef first = list.empty() ? tables::EventDef{} : list.front();
  list.resize(kSyntheticEvents);
  list[kSyntheticIndex] = first;
  list[kSyntheticIndex].id = kSyntheticIndex;
  list[kSyntheticIndex].key = args[1];
  SelectEvent(events, slot, kSyntheticIndex);
  return true;
}

// Runs `action` with the stage's closed-during-hours flag as `flag` says
// (unchanged without one), restoring the flag afterwards.
template <class Action>
void WithClosedFlag(object::Building& stage, const int* flag, Action action) {
  const bool remembered = stage.user_closed;
  if (flag != nullptr) stage.user_closed = *flag != 0;
  action();
  stage.user_closed = remembered;
}

bool Delay(const Args& args, object::BuildingEvents& events) {
  float seconds = 0.0f;
  if (!Read(args, 0, seconds)) return false;
  messages::Message message{};
  // Starts at -1 so that the check below also holds without guests, when no receiver is to be
  // written into the message.
  message.sender = events.owner;
  message.receiver = -1;
  message.type = kShowStartMessage;
  events.PostToGuestsDelayed(&message, seconds);
  const object::BuildingEventSlot& slot = events.Current();
  // The contract is that posting leaves the last guest's id in the caller's message: with guests 7
  // and 9 the receiver must end as 9, with none as -1.
  const std::int32_t last = slot.guest_count == 0 || slot.guests.empty() ? -1 : slot.guests.back();
  Contract(message.receiver == last, "delayed-message-receiver-mutation");
  return true;
}

bool CheckActors(const Args& args, const object::BuildingEvents& events) {
  int count = 0, type = 0, visible = 0;
  if (!Read(args, 0, count) || !Read(args, 1, type) || !Read(args, 2, visible)) return false;
  const std::deque<std::int32_t>& actors = events.Current().actors;
  // A negative count is raised to 0 before the cast, where it would wrap to a huge size, and is
  // then refused by the second condition even when the list is empty.
  bool pass = actors.size() == static_cast<std::size_t>(std::max(count, 0)) && count >= 0;
  object::Manager* manager = game::GetObjectManager();
  for (std::int32_t id : actors) {
    const object::Base* actor =
        manager != nullptr && id >= 0 ? object::object_manager::ObjectById(manager, static_cast<unsigned>(id)) : nullptr;
    // An id that is negative or no longer has a living object fails the check, as does one actor
    // of the wrong type or visibility. An empty list with a count of 0 passes.
    if (actor == nullptr || actor->type != type || actor->visible != visible) pass = false;
  }
  Contract(pass, "actors-count-type-visibility");
  return true;
}

void Focus(const object::Building& stage) {
  ui::MapView* view = ui::GetMapView();
  if (view == nullptr) return;
  view->SetCameraPos(static_cast<std::int32_t>(stage.position[0]) - 400,
                     static_cast<std::int32_t>(stage.position[1]) - 450);
}

bool Guests(const Args& args, object::BuildingEvents& events) {
  int count = 0;
  if (!Read(args, 0, count)) return false;
  const object::Manager* manager = game::GetObjectManager();
  if (manager == nullptr) return true;
  // Raised to 0 before the cast, so a negative count adds nobody, and held to the guests present:
  // asking for 5 with 3 active gives 3. Null entries use up their place, so fewer may be added.
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(count, 0)), manager->active_guests.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (manager->active_guests[i] != nullptr) events.AddGuest(static_cast<std::int32_t>(manager->active_guests[i]->id));
  }
  return true;
}

bool Expect(const Args& args, const object::BuildingEvents& events) {
  // In the order slot, active flag, number of actors, number of guests, as MatchesEventState reads
  // them.
  int wanted[4] = {};
  for (std::size_t i = 0; i < 4; ++i) {
    if (!Read(args, i, wanted[i])) return false;
  }
  log::Write("autotest: %s event-expect", MatchesEventState(events, wanted) ? "PASS" : "FAILED");
  return true;
}

bool Slot(const Args& args, object::BuildingEvents& events) {
  int slot = 0;
  float start = 0.0f, duration = 0.0f;
  if (!Read(args, 0, slot) || !Read(args, 1, start) || !Read(args, 2, duration)) return false;
  // A slot outside 0 to 2 is left out without a failure; the state line that follows then shows
  // unchanged slots.
  if (slot >= 0 && slot <= 2) {
    events.slots[slot].start = start;
    events.slots[slot].duration = duration;
  }
  return true;
}

bool Flag(const Args& args, int& flag) { return Read(args, 0, flag); }

// Runs the stage command that fits the name and the argument count; false
// when the arguments that must be numbers are not. A name whose count fits
// nothing (and "event-state") does nothing here.
bool RunStageCommand(const std::string& name, const Args& args, object::Building& stage,
                     object::BuildingEvents& events, bool& logged_state) {
  const std::size_t n = args.size();
  int flag = 0;
  if (name == "event-normalize" && n == 0) return Normalize(stage, events);
  if (name == "event-select" && n == 2) return Select(args, events);
  if (name == "event-synthetic" && n == 2) return Synthetic(args, events, logged_state);
  if (name == "event-rotate" && n == 1) {
    // The stage's facing is its rotation, one of the four a building takes.
    if (!Flag(args, flag) || flag < 0 || flag > 3) return false;
    stage.rotation = flag;
    return true;
  }
  if (name == "event-visible" && n == 1) {
    if (!Flag(args, flag)) return false;
    flag != 0 ? events.ShowActors() : events.HideActors();
    return true;
  }
  if (name == "event-cancel" && n <= 1) {
    if (n == 1 && !Flag(args, flag)) return false;
    // Without an argument the null pointer leaves user_closed as it stands during the cancel. With
    // one, the cancel sees the given value and the stage gets its own back afterwards.
    WithClosedFlag(stage, n == 1 ? &flag : nullptr, [&] { events.CancelCurrent(); });
    return true;
  }
  if (name == "event-advance") {
    // No flag is forced here; the wrapper serves only to put user_closed back should the advance
    // change it.
    WithClosedFlag(stage, nullptr, [&] { events.AdvanceSlot(); });
    return true;
  }
  if (name == "event-open" && n == 1) {
    if (!Flag(args, flag)) return false;
    // The argument means "open", so the flag is its opposite. It is set before the open or close
    // call, and unlike in event-cancel it stays that way.
    stage.user_closed = flag == 0;
    flag != 0 ? object::BuildingOpen(&stage) : object::BuildingClose(&stage);
    return true;
  }
  if (name == "event-delay" && n == 1) return Delay(args, events);
  if (name == "event-check-actors" && n == 3) return CheckActors(args, events);
  if (name == "event-tick" && n == 0) {
    events.Update();
    return true;
  }
  if (name == "event-focus") {
    Focus(stage);
    return true;
  }
  if (name == "event-guests" && n == 1) return Guests(args, events);
  if (name == "event-expect" && n == 4) return Expect(args, events);
  if (name == "event-slot" && n == 3) return Slot(args, events);
  return true;
}

// ---- observers ----

void EventCallTrace(object::BuildingEventsCall call, object::BuildingEvents* events, bool after) {
  if (events == nullptr) return;
  if (call == object::kEventsAdvance) {
    LogEventState(after ? "advance-after" : "advance-before", *events);
  } else if (call == object::kEventsUpdate) {
    // An update is logged only when it changed the state text, so the many updates that alter
    // nothing leave no lines in the log.
    if (!after) {
      g_before_update = EventStateText(*events, true);
      return;
    }
    const std::string now = EventStateText(*events, true);
    if (now != g_before_update) log::Write("autotest: events update %s", now.c_str());
  }
}

void EventLoadTrace(object::BuildingEvents* events) {
  if (events == nullptr) return;
  LogEventState("load-after", *events);
  // Events whose owner was not captured get only the load-after line and no verdict.
  const auto captured = g_captured.find(events->owner);
  if (captured == g_captured.end()) return;
  // With slot 1 captured and "event-load-index 2" given, the load must come back at slot 2 with
  // all other text as captured; without that command it must come back at slot 1.
  const std::int32_t expected = g_expected_load_index >= 0 ? g_expected_load_index : captured->second.slot;
  const bool pass = captured->second.text == EventStateText(*events, false) && expected == events->current;
  log::Write("autotest: %s event save/load state comparison", pass ? "PASS" : "FAILED");
  log::Write("autotest: event index saved=%d loaded=%d expected=%d", static_cast<int>(captured->second.slot),
             static_cast<int>(events->current), static_cast<int>(expected));
}

}  // namespace

// The span points at a constant array with static storage, so callers may keep it.
std::span<const std::string_view> BuildingEventCommandNames() { return kCommands; }

// Serves both the log and the save/load comparison, so a field added here is also compared after a
// load. The comparison passes false for `with_slot` and checks the slot by itself.
std::string EventStateText(const object::BuildingEvents& events, bool with_slot) {
  std::ostringstream out;
  out << "owner=" << events.owner;
  if (with_slot) out << " slot=" << events.current;
  out << " active=" << (events.active ? 1 : 0);
  for (int i = 0; i < 3; ++i) {
    const object::BuildingEventSlot& s = events.slots[i];
    // Numbers print with the stream's default six significant digits, so 1234.5678 becomes 1234.57
    // and smaller differences go unnoticed in comparisons.
    out << " [" << i << " event=" << s.event << " start=" << s.start << " duration=" << s.duration
        << " price=" << s.price << " actors=" << s.actors.size() << ":";
    for (std::int32_t id : s.actors) out << id << ",";
    out << " guests=" << s.guests.size() << ":";
    for (std::int32_t id : s.guests) out << id << ",";
    out << "]";
  }
  return out.str();
}

bool MatchesEventState(const object::BuildingEvents& events, const int (&wanted)[4]) {
  // The range check must come before the current slot is used as an index below.
  if (events.current < 0 || events.current > 2 || events.current != wanted[0]) return false;
  // Negative counts would turn into huge sizes in the casts below. An example of `wanted` is {1,
  // 1, 3, 0}: slot 1 current, active, three actors, no guests. The active flag must be exactly 0
  // or 1 to match.
  if (wanted[2] < 0 || wanted[3] < 0) return false;
  const object::BuildingEventSlot& s = events.slots[events.current];
  return (events.active ? 1 : 0) == wanted[1] && s.actors.size() == static_cast<std::size_t>(wanted[2]) &&
         s.guests.size() == static_cast<std::size_t>(wanted[3]);
}

bool ExecuteBuildingEventCommand(const std::string& name, const Args& args) {
  // False only for names outside the table. A listed name counts as handled from here on, even
  // when it fails, and the failure is told in the log.
  if (std::find(kCommands.begin(), kCommands.end(), name) == kCommands.end()) return false;
  // 1. the save commands, which need no world
  if (args.size() == 1 && name == "save-vux") return SaveVux(args[0]), true;
  if (args.size() == 1 && name == "load-slot") return LoadSaveSlot(args[0], false), true;
  if (args.size() == 2 && name == "convert-save") return ConvertSave(args[0], args[1]), true;
  if (args.size() == 1 && name == "load-vux-save") return LoadVuxSave(args[0]), true;
  // 2.-3. the world commands
  if (game::GetWorld() == nullptr) {
    log::Write("autotest: FAILED %s requires a world", name.c_str());
    return true;
  }
  object::Building* stage = Stage();
  // World commands can change the buildings, so `stage` is not used again once one of them has
  // run.
  if (RunWorldCommand(name, args, stage != nullptr)) return true;
  // 4.-6. the stage commands, each followed by the state line
  if (stage == nullptr) {
    log::Write("autotest: FAILED %s requires a stage", name.c_str());
    return true;
  }
  if (stage->events == nullptr) {
    log::Write("autotest: FAILED stage has no events");
    return true;
  }
  bool logged_state = true;
  // Arguments that don't parse end the command without a state line.
  if (!RunStageCommand(name, args, *stage, *stage->events, logged_state)) {
    WrongArguments(name);
    return true;
  }
  // The command may have replaced the stage's events (none of today's do).
  if (logged_state && stage->events != nullptr) LogEventState(name.c_str(), *stage->events);
  return true;
}

// Polled until it answers: 0 means still waiting, 1 means finished, whether passed or failed. The
// log tells which.
int AwaitBuildingEventState(const Args& args) {
  // A tick of 0 is raised to 1, because 0 stands for "no wait running".
  if (g_await_start == 0) g_await_start = std::max(1u, os::TickMs());
  int wanted[4] = {};
  bool numbers = args.size() >= 4;
  for (std::size_t i = 0; numbers && i < 4; ++i) numbers = WholeNumber(args[i], wanted[i]);
  unsigned timeout = 0;
  // The timeout counts only as a readable fifth argument. Without it the first poll that doesn't
  // match fails at once.
  const bool timed = args.size() == 5 && WholeNumber(args[4], timeout);
  // Looked up anew on each poll, so a wait can outlast a load that replaces the stage. A missing
  // world or stage counts as "not yet" until the timeout.
  const object::Building* stage = game::GetWorld() != nullptr ? Stage() : nullptr;
  const object::BuildingEvents* events = stage != nullptr ? stage->events : nullptr;
  if (numbers && events != nullptr && MatchesEventState(*events, wanted)) {
    log::Write("autotest: PASS event-await");
    LogEventState("await", *events);
    g_await_start = 0;
    return 1;
  }
  // Unsigned subtraction stays right when the tick counter wraps: from 4294967290 to 10 it gives
  // 16 ms.
  if (numbers && timed && os::TickMs() - g_await_start < timeout) return 0;
  log::Write("autotest: FAILED event-await");
  if (events != nullptr) LogEventState("await", *events);
  // Cleared on every finish, so that the next event-await starts its own timeout.
  g_await_start = 0;
  return 1;
}

bool RegisterBuildingEventTrace() {
  object::SetBuildingEventsCallObserver(EventCallTrace);
  object::SetBuildingEventsLoadObserver(EventLoadTrace);
  return true;
}

void CaptureBuildingEvents() {
  // Emptied first, so that buildings gone since the last save leave no stale state to compare
  // with.
  g_captured.clear();
  for (const object::Building* b : families::LiveBuildings()) {
    if (b->events != nullptr) g_captured[b->events->owner] = {EventStateText(*b->events, false), b->events->current};
  }
}

// Later loads are then only logged, not judged, until the next capture.
void ForgetBuildingEvents() {
  g_captured.clear();
  g_expected_load_index = -1;
}

// The observers stay registered, and g_before_update needs no reset because each update overwrites
// it before reading it.
void ResetBuildingEvents() {
  ResetHarnessSaveSlot();
  ForgetBuildingEvents();
  g_await_start = 0;
}

}  // namespace vux::test
