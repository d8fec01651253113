#pragma once
// The command loop: the one road by which player actions reach the World.
// Producers (the GUI's actions, modes and controls) submit commands at any
// time; once a frame the game's update runs one command tick that applies
// the queued commands in submission order, logs one line per command
// ("command: @<tick> applied <text>" or "... rejected <text> (<reason>)"),
// keeps the counters and tells at most one tick listener. Ticks are counted
// per world session (the in-world state with one and the same World); when a
// session ends or its World is replaced, commands still queued are dropped.
//
// ApplyCommand applies one command: it checks everything the command needs
// (a World, ids naming objects of the right type, catalog keys, value
// ranges, the build rules and the object's state) and rejects at the first
// failed check with a fixed lower-case reason, changing nothing; only then
// does it act, through the placement rules, the building, staff and object
// operations and the World's flags. The appliers sit beside the loop, one
// file per family: placing, buildings, staff, object controls, world flags.
// Main thread only.
//
// Reasons, by what is checked:
//  - any command: "no world" (no World, object manager, catalog or map);
//  - objects: "no such object id" (4294967295, or an id naming nothing),
//    "not a building", "building has no dialog" (its menu is "none"),
//    "building is being removed", "building is under construction or
//    demolition", "not a staff member" (types 7 to 12 only), "staff member
//    is being removed", "control not allowed for this object";
//  - placing: "no such building key", "building has no footprint",
//    "building locked by the tree", "building not allowed", "direction
//    outside 0..3", "origin off the map", "footprint does not fit", "not
//    enough cash", "no such scenery key", "paths and grass are painted, not
//    placed", "direction outside 0..7", "not a path or grass", "tile off the
//    map", "tile cannot take the surface", "nothing the dozer can remove";
//  - buildings: "building dialog has no sell button", "no such commodity
//    slot", "show slot outside 0..2", "building has no show schedule", "show
//    in progress", "no such beer key", "beer not offered", "no such show
//    key", "show not available", "building has no beach toggle";
//  - staff: "no such profession", "no home building in this world", "pack
//    has no such staff class", "no home building", "no free place in a home
//    building" (also when the home takes on no one), "staff member has no
//    home" (a home id naming no building), "shift hours outside 0..23",
//    "point off the map" (also a point that is not a finite number), "tile
//    cannot take the order", "no such target id";
//  - values: "value outside GUI range" (a NaN is outside every range),
//    "control takes 0..255", "speed level outside 0..2".
#include <cstdint>
#include <vector>

#include "commands/command.h"

namespace vux::object { class Building; class Staff; }
namespace vux::ui { class GuiWidget; }

namespace vux::game {

class Game;

struct ApplyResult {
  bool applied = false;
  const char* reason = "";  // static text; "" when applied
};

struct CommandLoopStats {
  bool in_world = false;
  std::uint32_t tick = 0;
  std::uint32_t applied = 0;
  std::uint32_t rejected = 0;
  std::uint32_t dropped = 0;
  std::uint32_t pending = 0;
  bool last_applied = false;
};

class TickListener {
 public:
  virtual ~TickListener() = default;
  virtual void OnSessionStart() = 0;
  virtual void OnSessionEnd(std::uint32_t tick) = 0;
  // The listener may change the list; the loop applies what it holds after.
  virtual void OnBeforeApply(std::uint32_t tick, std::vector<command::Command>& commands) = 0;
  virtual void OnApplied(std::uint32_t tick, const command::Command& command, bool applied) = 0;
};

void SubmitCommand(command::Command command);
// One tick; called by the game's update after the input update.
void RunCommandTick(Game* game, bool state_switched);
// Replaces any other listener; null removes it. Not owned.
void SetTickListener(TickListener* listener);
void ResetCommandLoopTotals();
CommandLoopStats GetCommandLoopStats();
// The World of the running session (null without one): the GUI's pending
// dialog refresh compares it.
const void* CommandLoopWorld();

ApplyResult ApplyCommand(const command::Command& command);
// The common check of a command's target building, in this order: "no such
// object id" (`out` null), "not a building" (`out` null), "building has no
// dialog", "building is being removed", "building is under construction or
// demolition". `out` is the building whenever the object is one.
ApplyResult LookupCommandBuilding(std::uint32_t id, object::Building*& out);
// The same for a staff member: "no such object id", "not a staff member",
// "staff member is being removed"; `out` is the member whenever it is one.
ApplyResult LookupCommandStaff(std::uint32_t id, object::Staff*& out);
// Whether a dialog definition's widgets offer the sell button: a button bound
// to the sell action, directly or inside a define (at any depth).
bool DialogHasSellButton(const std::vector<ui::GuiWidget*>& widgets);

}  // namespace vux::game
