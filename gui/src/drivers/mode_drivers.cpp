// The map-mode drivers that enter a mode for a script: a place mode with the
// first or the cheapest priced item, a tool mode (send staff with the first
// staff member found), or any mode as a switch. The place modes' click
// drivers are in place_drivers.cpp, the tool modes' in tool_drivers.cpp.
#include <cstdint>
#include <limits>

#include "base/call_counter.h"
#include "base/log.h"
#include "content/world_params.h"
#include "game/context.h"
#include "gui/drivers.h"
#include "gui/manager.h"
#include "gui/placement.h"
#include "gui/services.h"
#include "mode_drivers_internal.h"
#include "objects/object.h"
#include "objects/object_queries.h"
#include "world/world.h"

namespace vux::gui {

// The cast yields null both without a manager and for a manager of another type, so one null test
// covers both cases in the drivers.
ui::GuiManager* mode_drivers::Gui() { return dynamic_cast<ui::GuiManager*>(CurrentManager()); }

namespace {

test::CallCounter g_place_live{"GuiModesPlaceLive"};
test::CallCounter g_place_enter{"GuiModesPlaceClickEnter"};
test::CallCounter g_switch{"GuiModeSwitch"};
test::CallCounter g_tool_enter{"GuiModeClickEnter"};

using mode_drivers::Gui;

// with_default lets PlaceLive also drop back to the default mode; PlaceClickEnter refuses it,
// because it has an item to place.
bool IsPlaceMode(int mode, bool with_default) {
  return mode == ui::kModeScenery || mode == ui::kModeBuilding || mode == ui::kModePavement ||
         mode == ui::kModeGrass || (with_default && mode == ui::kModeDefault);
}

void PlaceLive(int mode) {
  ui::GuiManager* gui = Gui();
  if (gui == nullptr || game::GetWorld() == nullptr || !IsPlaceMode(mode, true)) {
    log::Write("autotest: FAILED GuiModesPlaceLive invalid mode/gameplay");
    return;
  }
  // Slots 0 and 5 carry the chosen building and scenery index, as PlaceClickEnter fills them. They
  // are set before SetMode, so they are in place when the mode is entered; here both point at the
  // first entry.
  gui->SetContext(0, 0);
  gui->SetContext(5, 0);
  gui->SetMode(mode);
  g_place_live.Count();
}

// The scenery items a place mode can take: other than paths for scenery and
// buildings, pavement or grass for the two surface modes.
bool SuitsMode(const tables::SceneryDef& def, int mode) {
  const bool path = def.category == static_cast<std::int32_t>(tables::SceneryCategory::kPaths);
  if (mode == ui::kModePavement) return path && !IsGrass(def);
  if (mode == ui::kModeGrass) return path && IsGrass(def);
  return !path;
}

void PlaceClickEnter(int mode) {
  ui::GuiManager* gui = Gui();
  const world::World* world = game::GetWorld();
  const tables::WorldParams* params = world != nullptr ? world->world_params : nullptr;
  if (gui == nullptr || params == nullptr || !IsPlaceMode(mode, false)) {
    log::Write("autotest: FAILED GuiModesPlaceClickEnter invalid mode/gameplay");
    return;
  }
  int scenery = -1;
  for (std::size_t i = 0; i < params->scenery.size(); ++i) {
    const tables::SceneryDef& def = params->scenery[i];
    if (def.cost <= 0 || !SuitsMode(def, mode)) continue;
    // The test for -1 comes first, since it keeps the index from being used before a candidate
    // exists. The strict comparison keeps the earlier of equal prices: costs 50, 20, 20 give index
    // 1.
    if (scenery < 0 || def.cost < params->scenery[static_cast<std::size_t>(scenery)].cost)
      scenery = static_cast<int>(i);
  }
  int building = -1;
  long long smallest = std::numeric_limits<long long>::max();
  for (std::size_t i = 0; i < params->buildings.size(); ++i) {
    const tables::BuildingDef& def = params->buildings[i];
    // Buildings are picked by the smallest area, whatever they cost: 2 x 3 beats 4 x 4. Widening
    // the width before the multiplication makes the product a 64-bit one.
    const long long area = static_cast<long long>(def.width) * def.height;
    if (def.build_cost <= 0 || def.footprint == nullptr || def.width <= 0 || def.height <= 0 || area >= smallest)
      continue;
    smallest = area;
    building = static_cast<int>(i);
  }
  // Both items are required whatever the mode, because both slots are written below; a table
  // without a priced building also stops the scenery mode.
  if (scenery < 0 || building < 0) {
    log::Write("autotest: FAILED GuiModesPlaceClickEnter no priced definitions");
    return;
  }
  gui->SetContext(0, building);
  gui->SetContext(5, scenery);
  gui->SetMode(mode);
  g_place_enter.Count();
}

void ToolClickEnter(int mode) {
  ui::GuiManager* gui = Gui();
  object::Manager* objects = game::GetObjectManager();
  if (gui == nullptr || game::GetWorld() == nullptr || objects == nullptr) {
    log::Write("autotest: FAILED GuiModeClickEnter needs gameplay");
    return;
  }
  if (mode == ui::kModeSendStaff) {
    std::int32_t staff = -1;
    // The order of the types is the order of preference, and just the first member of each list is
    // looked at. A builder is taken ahead of a mechanic, for example.
    for (const int type : {object::kBuilder, object::kLifeguard, object::kCleaner, object::kMechanic, object::kRep,
                           object::kSecurityGuard}) {
      const auto members = object::object_manager::GetListByClass(objects, type);
      if (!members.empty() && members.front() != nullptr) {
        staff = static_cast<std::int32_t>(members.front()->id);
        break;
      }
    }
    if (staff < 0) {
      log::Write("autotest: FAILED GuiModeClickEnter found no staff member (spawn-builder first)");
      return;
    }
    // Slot 9 is filled ahead of SetMode, so the staff id is there when the mode is entered.
    gui->SetContext(9, staff);
  }
  gui->SetMode(mode);
  g_tool_enter.Count();
}

}  // namespace

// Defined outside the unnamed namespace, so it has external linkage. The mode number is passed on
// as it comes.
void RunSwitch(int mode) {
  ui::GuiManager* gui = Gui();
  if (gui == nullptr) {
    log::Write("autotest: FAILED gui-modes-switch needs gameplay (GuiManager)");
    return;
  }
  gui->SetMode(mode);
  g_switch.Count();
}

bool RegisterPlaceModeDrivers() {
  test::SetCallDriver(g_place_live.name, PlaceLive);
  test::SetCallDriver(g_place_enter.name, PlaceClickEnter);
  mode_drivers::RegisterPlaceClickDrivers();
  return true;
}

bool RegisterToolModeDrivers() {
  test::SetCallDriver(g_switch.name, RunSwitch);
  test::SetCallDriver(g_tool_enter.name, ToolClickEnter);
  mode_drivers::RegisterToolClickDrivers();
  return true;
}

}  // namespace vux::gui
