// The tool modes' click drivers: centre the camera on a bare patch of land,
// aim the synthetic cursor at a tile the tool should act on (or refuse), and
// check what the click did: the dozer's removal and its income, the default
// mode's drag and follow, the send-staff order, the camera's photo.
#include <cmath>
#include <cstdint>
#include <string>

#include "base/call_counter.h"
#include "base/log.h"
#include "game/context.h"
#include "gui/manager.h"
#include "gui/modes.h"
#include "gui/placement.h"
#include "mode_drivers_internal.h"
#include "objects/manager.h"
#include "platform/input.h"
#include "render/renderer.h"
#include "world/map.h"
#include "world/world.h"

namespace vux::gui {
namespace {

using mode_drivers::Gui;
using mode_drivers::ScreenHit;

// The names given here are also the keys under which the three drivers are registered at the end
// of the file.
test::CallCounter g_focus{"GuiModeClickFocus"};
test::CallCounter g_aim{"GuiModeClickAim"};
test::CallCounter g_check{"GuiModeClickCheck"};

// What Aim saw before the click, kept so that Check can compare the world after it.
struct ToolAim {
  bool valid = false;
  int mode = 0, variant = 0;
  map::Tile tile;
  std::uint32_t flags = 0;  // before the aim added anything
  float income = 0.0f, demolish_income = 0.0f;
  float point[3] = {};
  // Stays -1 unless the aim is the follow variant, which stores the id of the first active guest.
  std::int32_t followed = -1;
};

// Holds one aim at a time. Aim writes it only once it has succeeded, and Check clears valid, so
// another aimed Check needs a fresh Aim first.
ToolAim g_tool_aim;
// The release aim (arg 41) overwrites g_tool_aim, so the press point from arg 40 has to live
// outside it for Check to confirm that the drag kept it.
float g_press_point[3] = {};  // kept from the default mode's press aim

void Focus(int) {
  const map::Grid* grid = game::GetContext().map_grid;
  if (grid == nullptr || game::GetWorld() == nullptr) {
    log::Write("autotest: FAILED GuiModeClickFocus needs gameplay");
    return;
  }
  // Scans row by row and keeps two tiles clear of every edge: with a height of 10, y runs from 2
  // to 7. Writing y + 3 <= height rather than y <= height - 3 keeps the unsigned arithmetic from
  // wrapping on a tiny map.
  for (std::uint32_t y = 2; y + 3 <= grid->height; ++y) {
    // The mask test wants bits 0x80000000 and 0x1 set while 0x10000000, 0x7000 and 0x10 are clear;
    // other bits are ignored.
    for (std::uint32_t x = 2; x + 3 <= grid->width; ++x) {
      // Bare walkable land: walkable, land, no path, grass or building bits.
      if ((grid->CellAt(x, y).flags & 0x90007011u) != 0x80000001u || !mode_drivers::IsTileAreaEmpty(x, y)) continue;
      // The first match wins, and returning here keeps the failure record below for a map with no
      // match.
      mode_drivers::CentreCameraOn(map::Tile{x, y});
      g_focus.Count();
      return;
    }
  }
  g_focus.Record(false, "no bare walkable patch on the map");
}

// Decides whether a tile suits the mode and variant. It reads the world and grid without null
// checks, so Aim must have verified both before it starts the search.
bool Wanted(int mode, int variant, const ScreenHit& hit) {
  world::World* world = game::GetWorld();
  const map::Grid* grid = game::GetContext().map_grid;
  const std::uint32_t flags = grid->CellAt(hit.tile.column, hit.tile.row).flags;
  const bool empty = mode_drivers::IsTileAreaEmpty(hit.tile.column, hit.tile.row);
  // The dozer tile must have nothing removable yet. Variant 0 then gets its own removable bit from
  // Aim, and the other variants click on a tile that should yield nothing.
  if (mode == ui::kModeDozer)
    return (flags & 0x1u) != 0 && empty && (flags & 0x10007000u) == 0 &&
           !DozerCanRemoveAt(*world, hit.tile.column, hit.tile.row);
  // Variant 0 looks for a tile where the order should be accepted: bit 0x80000000 set, 0x10 clear
  // and nobody there. Other variants want that high bit clear, so the order is refused.
  if (mode == ui::kModeSendStaff)
    return variant == 0 ? (flags & 0x80000010u) == 0x80000000u && empty : (flags & 0x80000000u) == 0;
  return (flags & 0x1u) != 0 && empty;
}

// The argument packs the mode in the tens and the variant in the units: 41 is mode 4, variant 1,
// and 100 is mode 10, variant 0. The mode must already be entered, since Aim only verifies it and
// never switches.
void Aim(int count) {
  const int mode = count / 10;
  const int variant = count % 10;
  ui::GuiManager* gui = Gui();
  world::World* world = game::GetWorld();
  map::Grid* grid = game::GetContext().map_grid;
  const ui::Renderer* renderer = game::GetContext().renderer;
  if (gui == nullptr || world == nullptr || grid == nullptr || renderer == nullptr || count < 0 ||
      gui->CurrentMode() != mode || renderer->zoom_scale != 1.0f) {
    log::Write("autotest: FAILED GuiModeClickAim needs gameplay, the mode entered and zoom scale 1");
    return;
  }
  ToolAim aim;
  aim.mode = mode;
  aim.variant = variant;
  // Both totals are read before the click, because Check judges the click by how far they moved.
  aim.income = world->income_today;
  aim.demolish_income = world->demolition_income_today;
  // Following needs no particular tile: the guest is set as followed here and the cursor goes to a
  // fixed point. Check 42 then expects the click to have dropped the guest.
  if (mode == ui::kModeDefault && variant == 2) {
    const object::Manager* objects = game::GetObjectManager();
    if (objects == nullptr || objects->active_guests.empty() || objects->active_guests.front() == nullptr) {
      g_aim.Record(false, "no guest to follow");
      return;
    }
    aim.followed = static_cast<std::int32_t>(objects->active_guests.front()->id);
    gui->SetFollowedObject(aim.followed);
    aim.valid = true;
    g_tool_aim = aim;
    platform::SetSyntheticCursor(400, 300);
    g_aim.Count();
    return;
  }
  ScreenHit hit;
  // The drag's release searches around a point 160 pixels right of where the press search starts,
  // so that the cursor has a distance to travel between the two.
  const int centre_x = mode == ui::kModeDefault && variant == 1 ? 560 : 400;
  if (!mode_drivers::NearestScreenPoint(centre_x, 300, [&](const ScreenHit& h) { return Wanted(mode, variant, h); },
                                        hit)) {
    g_aim.Record(false, "no tile for arg " + std::to_string(count));
    return;
  }
  // A reference, not a copy: setting a bit through it below changes the live map.
  map::GridCell& cell = grid->CellAt(hit.tile.column, hit.tile.row);
  aim.tile = hit.tile;
  // Must be read before the dozer bit is added. Check expects the tile to return to exactly these
  // flags, which proves that the click removed the bit.
  aim.flags = cell.flags;
  // Something for the dozer to remove.
  if (mode == ui::kModeDozer && variant == 0) cell.flags |= 0x1000u;
  for (int i = 0; i < 3; ++i) aim.point[i] = hit.point[i];
  if (mode == ui::kModeDefault && variant == 0)
    for (int i = 0; i < 3; ++i) g_press_point[i] = hit.point[i];
  aim.valid = true;
  g_tool_aim = aim;
  platform::SetSyntheticCursor(hit.x, hit.y);
  g_aim.Count();
}

// Compares each axis separately with a tolerance of 0.01, so rounding in the picked point does not
// count as a difference.
bool SamePoint(const float* a, const float* b) {
  for (int i = 0; i < 3; ++i)
    if (std::fabs(a[i] - b[i]) > 0.01f) return false;
  return true;
}

// Takes the same argument as the Aim before it and rejects a mismatch. Arguments 20 to 29, the
// camera, need no aim because they only look at the mode and the photo flag.
void Check(int count) {
  ui::GuiManager* gui = Gui();
  world::World* world = game::GetWorld();
  const map::Grid* grid = game::GetContext().map_grid;
  if (gui == nullptr || world == nullptr || grid == nullptr) {
    log::Write("autotest: FAILED GuiModeClickCheck needs gameplay");
    return;
  }
  const bool camera = count >= 20 && count <= 29;
  ToolAim& aim = g_tool_aim;
  if (!camera && (!aim.valid || count != aim.mode * 10 + aim.variant)) {
    log::Write("autotest: FAILED GuiModeClickCheck without a matching Aim");
    return;
  }
  std::string failed;
  // Collects the names of failed expectations instead of stopping at the first, so one record
  // lists them all.
  const auto check = [&failed](bool ok, const char* name) {
    if (!ok) failed += std::string(name) + " ";
  };
  const int now = gui->CurrentMode();
  // The casts below give null when another mode is active. Each use tests for that first, so a
  // wrong mode is reported as a failed check and not dereferenced.
  const ui::GuiMode* object = gui->ModeObject();
  if (camera) {
    check(now == ui::kModeDefault, "mode");
    check(gui->PhotoRequested(), "photo flag");
  } else if (count >= 100 && count <= 109) {
    check(now == ui::kModeDozer, "mode");
    check(grid->CellAt(aim.tile.column, aim.tile.row).flags == aim.flags, "tile flags");
    // Compared exactly: dozer money belongs in the demolition total alone, and ordinary income
    // must not move at all.
    check(world->income_today == aim.income, "income");
    // Variant 0 earns 5 for the removal: a total of 12 before the click must read 17 after it. The
    // other variants must leave it at 12.
    check(std::fabs(world->demolition_income_today - (aim.demolish_income + (aim.variant == 0 ? 5.0f : 0.0f))) < 0.01f,
          "demolish income");
    const auto* dozer = dynamic_cast<const ui::GuiModeDozer*>(object);
    check(dozer != nullptr && dozer->Tile() == aim.tile, "tile under the cursor");
    check(dozer != nullptr && dozer->OverMap(), "over the map");
    check(dozer != nullptr && !dozer->Removable(), "removable after the click");
  } else if (count == 40 || count == 41) {
    check(now == ui::kModeDefault, "mode");
    const auto* pick = dynamic_cast<const ui::GuiModeDefault*>(object);
    // 40 is checked while the button is still down, 41 after the release. The bar flag is expected
    // off during the drag and on again afterwards.
    if (count == 40) {
      check(pick != nullptr && pick->Pressed(), "pressed");
      check(pick != nullptr && pick->Dragging(), "dragging");
      check(pick != nullptr && SamePoint(pick->PressPoint(), aim.point), "press point");
      check(!gui->RadarClickMove(), "bar flag during the drag");
    } else {
      check(pick != nullptr && !pick->Pressed() && !pick->Dragging(), "drag ended");
      check(pick != nullptr && SamePoint(pick->ReleasePoint(), aim.point), "release point");
      check(pick != nullptr && SamePoint(pick->PressPoint(), g_press_point), "press point kept");
      check(gui->RadarClickMove(), "bar flag after the release");
    }
  } else if (count == 42) {
    check(gui->FollowedObject() == -1, "followed object dropped");
  } else if (count == 90) {
    check(now == ui::kModeDefault, "mode (order sent)");
  } else if (count >= 91 && count <= 99) {
    // A refused order leaves the send-staff mode active, whereas an accepted one (90) falls back
    // to the default mode.
    check(now == ui::kModeSendStaff, "mode (order refused)");
    const auto* send = dynamic_cast<const ui::GuiModeSendStaff*>(object);
    check(send != nullptr && send->Tile() == aim.tile, "tile under the cursor");
    check(send != nullptr && !send->CanDirectHere(), "cannot direct");
    check(send != nullptr && send->OverMap(), "over the map");
  }
  // Uses up the aim whatever the outcome, even after a camera check.
  aim.valid = false;
  g_check.Record(failed.empty(),
                 "arg=" + std::to_string(count) + " failed: " + failed + "gui mode " + std::to_string(now));
}

}  // namespace

void mode_drivers::RegisterToolClickDrivers() {
  test::SetCallDriver(g_focus.name, Focus);
  test::SetCallDriver(g_aim.name, Aim);
  test::SetCallDriver(g_check.name, Check);
}

}  // namespace vux::gui
