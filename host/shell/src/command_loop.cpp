#include "host/command_loop.h"

#include <utility>
#include <variant>

#include "base/ascii.h"
#include "base/log.h"
#include "commands/command_text.h"
#include "content/world_params.h"
#include "game/context.h"
#include "gui/placement.h"
#include "host/game.h"
#include "host/game_services.h"
#include "world/map.h"
#include "world/world.h"

namespace vux::game {
namespace {

struct Loop {
  std::vector<command::Command> pending;
  TickListener* listener = nullptr;
  const void* session_world = nullptr;
  CommandLoopStats stats;
};
Loop g_loop;

void DropPending() {
  std::vector<command::Command> dropped = std::move(g_loop.pending);
  g_loop.pending.clear();
  const auto count = static_cast<std::uint32_t>(dropped.size());
  while (!dropped.empty()) dropped.pop_back();
  if (count > 0) log::Write("command: dropped %u pending command(s) at a world transition", count);
  g_loop.stats.dropped += count;
  g_loop.stats.pending = 0;
}

bool OutsideSession(Game* game, bool state_switched) {
  if (game == nullptr || game->current_state != game->states.states[kInWorld]) return true;
  if (GetContext().world == nullptr || state_switched) return true;
  return Services().LoadPending(game);
}

// ---- Appliers ------------------------------------------------------------------

ApplyResult Accept() { return {true, ""}; }
ApplyResult Reject(const char* reason) { return {false, reason}; }

world::World& CurrentWorld() { return *GetContext().world; }
const tables::WorldParams& Params() { return *GetContext().world->world_params; }

template <typename Def>
const Def* ByKey(const std::vector<Def>& defs, const std::string& key, int& index) {
  for (std::size_t i = 0; i < defs.size(); ++i) {
    if (ascii::EqualsNoCase(defs[i].key, key)) {
      index = static_cast<int>(i);
      return &defs[i];
    }
  }
  return nullptr;
}

bool OnMap(std::int32_t x, std::int32_t y) {
  const map::Grid& grid = *GetContext().map_grid;
  return x >= 0 && y >= 0 && static_cast<std::uint32_t>(x) < grid.width && static_cast<std::uint32_t>(y) < grid.height;
}

ApplyResult Apply(const command::PlaceBuilding& c) {
  int index = -1;
  const tables::BuildingDef* def = ByKey(Params().buildings, c.key, index);
  if (def == nullptr) return Reject("no such building key");
  if (def->footprint == nullptr) return Reject("building has no footprint");
  world::World& world = CurrentWorld();
  if (world.BuildingLockedByTree(index)) return Reject("building locked by the tree");
  if (!world.BuildingAllowed(index)) return Reject("building not allowed");
  if (static_cast<std::uint32_t>(c.dir) > 3) return Reject("direction outside 0..3");
  if (!OnMap(c.x, c.y)) return Reject("origin off the map");
  const auto x = static_cast<std::uint32_t>(c.x), y = static_cast<std::uint32_t>(c.y);
  if (!gui::BuildingFits(world, *def, x, y, c.dir)) return Reject("footprint does not fit");
  if (!gui::BuyBuilding(world, *def, x, y, c.dir)) return Reject("not enough cash");
  return Accept();
}

ApplyResult Apply(const command::PlaceScenery& c) {
  int index = -1;
  const tables::SceneryDef* def = ByKey(Params().scenery, c.key, index);
  if (def == nullptr) return Reject("no such scenery key");
  if (def->path_flag == 1) return Reject("paths and grass are painted, not placed");
  if (static_cast<std::uint32_t>(c.dir) > 7) return Reject("direction outside 0..7");
  if (!OnMap(c.x, c.y)) return Reject("origin off the map");
  world::World& world = CurrentWorld();
  const auto x = static_cast<std::uint32_t>(c.x), y = static_cast<std::uint32_t>(c.y);
  if (!gui::SceneryFits(world, *def, x, y, c.dir)) return Reject("footprint does not fit");
  if (!gui::BuyScenery(world, *def, x, y, c.dir)) return Reject("not enough cash");
  return Accept();
}

ApplyResult Apply(const command::PaintSurface& c) {
  int index = -1;
  const tables::SceneryDef* def = ByKey(Params().scenery, c.key, index);
  if (def == nullptr) return Reject("no such scenery key");
  if (def->path_flag != 1) return Reject("not a path or grass");
  if (!OnMap(c.x, c.y)) return Reject("tile off the map");
  world::World& world = CurrentWorld();
  const auto x = static_cast<std::uint32_t>(c.x), y = static_cast<std::uint32_t>(c.y);
  if (!gui::SurfaceFits(world, *def, x, y)) return Reject("tile cannot take the surface");
  const double cash = world.player != nullptr ? static_cast<double>(world.player->cash) : 0.0;
  if (cash < static_cast<double>(def->cost)) return Reject("not enough cash");
  gui::PaintSurfaceTile(world, *def, x, y);
  return Accept();
}

ApplyResult Apply(const command::Dozer& c) {
  if (!OnMap(c.x, c.y)) return Reject("tile off the map");
  world::World& world = CurrentWorld();
  const auto x = static_cast<std::uint32_t>(c.x), y = static_cast<std::uint32_t>(c.y);
  if (!gui::DozerCanRemoveAt(world, x, y)) return Reject("nothing the dozer can remove");
  gui::DozerRemoveAt(world, x, y);
  return Accept();
}

ApplyResult Apply(const command::ResumeGame&) {
  world::World& world = CurrentWorld();
  world.paused = false;
  world.forced_paused = false;
  return Accept();
}

ApplyResult Apply(const command::SetGameSpeed& c) {
  if (static_cast<std::uint32_t>(c.level) > 2) return Reject("speed level outside 0..2");
  world::SetGameSpeedLevel(CurrentWorld(), c.level);
  return Accept();
}

// A forced pause (a script's or a dialog's) stays; only the player's flag moves.
ApplyResult Apply(const command::SetPaused& c) {
  CurrentWorld().paused = c.paused;
  return Accept();
}

template <typename Other>
ApplyResult Apply(const Other&) {
  return Reject("no applier in this build");
}

}  // namespace

ApplyResult ApplyCommand(const command::Command& command) {
  const Context& context = GetContext();
  if (context.world == nullptr || context.object_manager == nullptr || context.world->world_params == nullptr ||
      context.map_grid == nullptr)
    return Reject("no world");
  return std::visit([](const auto& c) { return Apply(c); }, command);
}

void SubmitCommand(command::Command command) {
  g_loop.pending.push_back(std::move(command));
  ++g_loop.stats.pending;
}

void RunCommandTick(Game* game, bool state_switched) {
  CommandLoopStats& stats = g_loop.stats;
  if (OutsideSession(game, state_switched)) {
    DropPending();
    if (stats.in_world && g_loop.listener != nullptr) g_loop.listener->OnSessionEnd(stats.tick);
    stats.in_world = false;
    g_loop.session_world = nullptr;
    return;
  }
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
    }
    stats.last_applied = result.applied;
    if (g_loop.listener != nullptr) g_loop.listener->OnApplied(stats.tick, command, result.applied);
  }
  stats.pending = 0;
  ++stats.tick;
}

void SetTickListener(TickListener* listener) { g_loop.listener = listener; }

void ResetCommandLoopTotals() {
  g_loop.stats.applied = g_loop.stats.rejected = g_loop.stats.dropped = 0;
  g_loop.stats.last_applied = false;
}

CommandLoopStats GetCommandLoopStats() { return g_loop.stats; }
const void* CommandLoopWorld() { return g_loop.session_world; }

}  // namespace vux::game
