/*
 * Queues player commands and applies them once per tick to the world in play. SubmitCommand only
 * appends to the queue; RunCommandTick takes the queue whole, sends each command through
 * ApplyCommand to its applier, and reports the outcome to the counters, the log, the message line
 * and the listener. The same tick function decides where a session begins and ends, and a session
 * that ends loses whatever is still queued. Appliers reach the world through the small accessors
 * and the two lookup functions, which rely on the context check in ApplyCommand. Queue, listener,
 * session and counters share the one g_loop.
 */
#include "host/command_loop.h"

#include <string>
#include <utility>
#include <variant>

#include "base/ascii.h"
#include "base/log.h"
#include "command_appliers.h"
#include "commands/command_text.h"
#include "content/world_params.h"
#include "game/context.h"
#include "gui/manager.h"
#include "host/game.h"
#include "host/game_services.h"
#include "host/pending_load.h"
#include "objects/building.h"
#include "objects/object_queries.h"
#include "objects/staff.h"
#include "render/text_table.h"
#include "world/map.h"
#include "world/world.h"

namespace vux::game {
namespace {

struct Loop {
  std::vector<command::Command> pending;
  TickListener* listener = nullptr;
  // Compared by address to notice that the context holds a different world; it is not dereferenced
  // here and owns nothing.
  const void* session_world = nullptr;
  CommandLoopStats stats;
};
Loop g_loop;

void DropPending() {
  // The queue is moved out first, so g_loop.pending is already empty while the dropped commands
  // are destroyed, last one first.
  std::vector<command::Command> dropped = std::move(g_loop.pending);
  g_loop.pending.clear();
  const auto count = static_cast<std::uint32_t>(dropped.size());
  while (!dropped.empty()) dropped.pop_back();
  if (count > 0) log::Write("command: dropped %u pending command(s) at a world transition", count);
  g_loop.stats.dropped += count;
  g_loop.stats.pending = 0;
}

// A tick that switches state counts as outside even when it enters the world, so the session
// starts on the first tick after the switch.
bool OutsideSession(Game* game, bool state_switched) {
  if (game == nullptr || game->current_state != game->states.states[kInWorld]) return true;
  if (GetContext().world == nullptr || state_switched) return true;
  return ui::LoadPendingFor(*game);
}

// A refused command says why on the message line, where the player looks:
// the text of "COMMAND_REFUSED_<REASON>" (the reason in capitals, words
// joined by "_") in the language in use, or the reason itself where the
// texts have no such key.
void ShowRefusal(const char* reason) {
  Game* game = GetContext().game;
  ui::GuiManager* gui = game != nullptr ? game->gui_manager.get() : nullptr;
  if (gui == nullptr || reason == nullptr || *reason == 0) return;
  // For example, "no such object id" looks up COMMAND_REFUSED_NO_SUCH_OBJECT_ID. Rewording a
  // reason therefore changes its text key.
  std::string key = "COMMAND_REFUSED_";
  for (const char* c = reason; *c != 0; ++c) {
    const char up = ascii::ToUpper(*c);
    key += (up >= 'A' && up <= 'Z') || (up >= '0' && up <= '9') ? up : '_';
  }
  if (ui::text_table::Current() != nullptr && ui::text_table::FindKey(key.c_str()) >= 0) {
    gui->ShowNotice(ui::text_table::Lookup(key.c_str()));
    return;
  }
  std::u16string text;
  // Each byte goes through unsigned char, so one above 127 does not become a sign-extended UTF-16
  // unit.
  for (const char* c = reason; *c != 0; ++c) text += static_cast<char16_t>(static_cast<unsigned char>(*c));
  if (!text.empty()) text[0] = static_cast<char16_t>(ascii::ToUpper(static_cast<char>(text[0])));
  gui->ShowNotice(text.c_str());
}

}  // namespace

namespace appliers {

world::World& CurrentWorld() { return *GetContext().world; }
const tables::WorldParams& Params() { return *GetContext().world->world_params; }
const map::Grid& Grid() { return *GetContext().map_grid; }

object::Base* ExistingObject(std::uint32_t id) {
  if (id == object::kNoObject) return nullptr;
  object::Base* found = object::object_manager::ObjectById(GetContext().object_manager, id);
  return found != nullptr && found->id == id ? found : nullptr;
}

bool OnMap(std::int32_t x, std::int32_t y) {
  const map::Grid& grid = Grid();
  // The signs are tested before the casts; a cast -1 would otherwise be compared as 4294967295.
  return x >= 0 && y >= 0 && static_cast<std::uint32_t>(x) < grid.width && static_cast<std::uint32_t>(y) < grid.height;
}

}  // namespace appliers

ApplyResult ApplyCommand(const command::Command& command) {
  const Context& context = GetContext();
  if (context.world == nullptr || context.object_manager == nullptr || context.world->world_params == nullptr ||
      context.map_grid == nullptr)
    return appliers::Reject("no world");
  // The overload is chosen at compile time, so a new command record does not build until it has an
  // Apply.
  return std::visit([](const auto& c) { return appliers::Apply(c); }, command);
}

// Callers must test the result, not the pointer: out is null for the first two refusals, but stays
// set when the building has no dialog, is being removed or has a job.
ApplyResult LookupCommandBuilding(std::uint32_t id, object::Building*& out) {
  out = nullptr;
  object::Base* found = appliers::ExistingObject(id);
  if (found == nullptr) return appliers::Reject("no such object id");
  out = found->type == object::kBuilding ? dynamic_cast<object::Building*>(found) : nullptr;
  if (out == nullptr) return appliers::Reject("not a building");
  if (out->def == nullptr || ascii::EqualsNoCase(out->def->menu, "none")) return appliers::Reject("building has no dialog");
  if (out->waiting_for_death != 0) return appliers::Reject("building is being removed");
  if (object::building_api::HasBuildJob(out) || object::building_api::HasDemolishJob(out))
    return appliers::Reject("building is under construction or demolition");
  return appliers::Accept();
}

ApplyResult LookupCommandStaff(std::uint32_t id, object::Staff*& out) {
  out = nullptr;
  object::Base* found = appliers::ExistingObject(id);
  if (found == nullptr) return appliers::Reject("no such object id");
  // Staff types are taken as one unbroken run of values, so a new staff type has to lie between
  // these two ends.
  const bool staff_type = found->type >= object::kLifeguard && found->type <= object::kSecurityGuard;
  out = staff_type ? dynamic_cast<object::Staff*>(found) : nullptr;
  if (out == nullptr) return appliers::Reject("not a staff member");
  if (out->waiting_for_death != 0) return appliers::Reject("staff member is being removed");
  return appliers::Accept();
}

// Nothing is checked at this point; a command that cannot be carried out is refused when its tick
// runs.
void SubmitCommand(command::Command command) {
  g_loop.pending.push_back(std::move(command));
  ++g_loop.stats.pending;
}

void RunCommandTick(Game* game, bool state_switched) {
  CommandLoopStats& stats = g_loop.stats;
  if (OutsideSession(game, state_switched)) {
    DropPending();
    // in_world is cleared right after, so the listener hears of the end once, however many ticks
    // pass outside.
    if (stats.in_world && g_loop.listener != nullptr) g_loop.listener->OnSessionEnd(stats.tick);
    stats.in_world = false;
    g_loop.session_world = nullptr;
    return;
  }
  // The world can also be replaced with no outside tick in between. The old session is then
  // closed, with its last tick number, before the new one starts at tick 0.
  if (!stats.in_world || GetContext().world != g_loop.session_world) {
    if (stats.in_world) {
      DropPending();
      if (g_loop.listener != nullptr) g_loop.listener->OnSessionEnd(stats.tick);
    }
    stats.in_world = true;
    stats.tick = 0;
    g_loop.session_world = GetContext().world;
    if (g_loop.listener != nullptr) g_loop.listener->OnSessionStart();
  }
  // Taking the queue by move keeps the loop's list fixed: a command submitted by an applier or the
  // listener lands in the emptied queue and waits for the next tick.
  std::vector<command::Command> commands = std::move(g_loop.pending);
  g_loop.pending.clear();
  if (g_loop.listener != nullptr) g_loop.listener->OnBeforeApply(stats.tick, commands);
  for (const command::Command& command : commands) {
    const ApplyResult result = ApplyCommand(command);
    const std::string text = command::Format(command);
    if (result.applied) {
      ++stats.applied;
      log::Write("command: @%u applied %s", stats.tick, text.c_str());
    } else {
      ++stats.rejected;
      log::Write("command: @%u rejected %s (%s)", stats.tick, text.c_str(), result.reason);
      ShowRefusal(result.reason);
    }
    stats.last_applied = result.applied;
    if (g_loop.listener != nullptr) g_loop.listener->OnApplied(stats.tick, command, result.applied);
  }
  stats.pending = 0;
  ++stats.tick;
}

void SetTickListener(TickListener* listener) { g_loop.listener = listener; }

// The tick number, the pending count and the session stay as they are, so this can be called in
// the middle of a session.
void ResetCommandLoopTotals() {
  g_loop.stats.applied = g_loop.stats.rejected = g_loop.stats.dropped = 0;
  g_loop.stats.last_applied = false;
}

CommandLoopStats GetCommandLoopStats() { return g_loop.stats; }
const void* CommandLoopWorld() { return g_loop.session_world; }

}  // namespace vux::game
