// The place modes' click drivers: turn the preview by the wheel, centre the
// camera on a tile the active place mode accepts, aim the synthetic cursor at
// a wanted tile (recording what a click there should change), check what the
// click did against the aim, and pick another scenery item by its sprite.
// The variant that clicks without cash sets the player's cash to 0 at the
// aim; whatever ends that aim (its check, a newer aim, the next script) puts
// the cash back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/call_counter.h"
#include "base/log.h"
#include "content/world_params.h"
#include "game/context.h"
#include "gui/drivers.h"
#include "gui/manager.h"
#include "gui/modes.h"
#include "gui/placement.h"
#include "mode_drivers_internal.h"
#include "objects/manager.h"
#include "platform/input.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"
#include "world/map.h"
#include "world/world.h"

namespace vux::gui {
namespace {

using mode_drivers::Gui;
using ui::MapView;
using ui::Renderer;
using ui::SpriteInstance;

test::CallCounter g_wheel{"GuiModesPlaceLiveWheel"};
test::CallCounter g_focus{"GuiModesPlaceClickFocus"};
test::CallCounter g_aim{"GuiModesPlaceClickAim"};
test::CallCounter g_check{"GuiModesPlaceClickCheck"};
test::CallCounter g_pick{"GuiModesPlaceSceneryPick"};
test::CallCounter g_picked{"GuiModesPlaceSceneryPicked"};

// The active place mode: its object and what its chosen item costs.
struct ActivePlace {
  int mode = 0;
  ui::GuiManager* gui = nullptr;
  ui::GuiModePlaceBase* object = nullptr;
  const tables::BuildingDef* building = nullptr;  // mode 5
  const tables::SceneryDef* scenery = nullptr;    // modes 1, 7, 8
  // Stays 0 when the mode has no definition chosen, which Check reads as nothing to be placed.
  double price = 0.0;
  SpriteInstance* preview = nullptr;
};

// Fills out on success alone. The drivers call this anew for each command, so the pointers are
// borrowed for that one call.
bool FindActivePlaceMode(int mode, ActivePlace& out) {
  ui::GuiManager* gui = Gui();
  if (gui == nullptr || gui->CurrentMode() != mode) return false;
  auto* object = dynamic_cast<ui::GuiModePlaceBase*>(gui->ModeObject());
  if (object == nullptr) return false;
  // The members not listed take their defaults, which clears the definitions, price and preview of
  // an earlier use.
  out = ActivePlace{mode, gui, object};
  if (auto* building = dynamic_cast<ui::GuiModePlaceBuilding*>(object)) {
    out.building = building->Definition();
    out.price = out.building != nullptr ? out.building->build_cost : 0.0;
  } else if (auto* scenery = dynamic_cast<ui::GuiModePlaceScenery*>(object)) {
    out.scenery = scenery->Definition();
  } else if (auto* surface = dynamic_cast<ui::GuiModePlaceSurface*>(object)) {
    out.scenery = surface->Definition();
  }
  if (out.scenery != nullptr) out.price = out.scenery->cost;
  out.preview = object->Preview();
  return true;
}

// No bounds check: the tile has to be on the grid already.
std::uint32_t FlagsAt(const map::Grid& grid, map::Tile tile) { return grid.CellAt(tile.column, tile.row).flags; }

// Whether the active place mode could place its item with the pointer on
// `tile` (a building or scenery item anchored as the mode anchors it).
bool PlaceModeFitsAt(const ActivePlace& active, map::Tile tile, std::uint32_t& flags) {
  world::World* world = game::GetWorld();
  const map::Grid* grid = game::GetContext().map_grid;
  if (world == nullptr || grid == nullptr || tile.column >= grid->width || tile.row >= grid->height) return false;
  // Written before the fit is tested, so a refusing tile reports its flags too; Aim needs that for
  // variant 1. Off the map flags is left as it was.
  flags = FlagsAt(*grid, tile);
  const int direction = active.object->Direction();
  if (active.building != nullptr) {
    // The item's origin need not be the pointer's tile: size and direction enter into it, so the
    // fit is tested at the anchor.
    const map::Tile anchor =
        SceneryAnchorTile(*grid, tile, active.building->width, active.building->height, direction);
    return BuildingFits(*world, *active.building, anchor.column, anchor.row, direction);
  }
  if (active.scenery == nullptr) return false;
  if (active.mode == ui::kModePavement || active.mode == ui::kModeGrass)
    return SurfaceFits(*world, *active.scenery, tile.column, tile.row);
  const map::Tile anchor = SceneryAnchorTile(*grid, tile, active.scenery->width, active.scenery->height, direction);
  return SceneryFits(*world, *active.scenery, anchor.column, anchor.row, direction);
}

float* PlayerCash() {
  world::World* world = game::GetWorld();
  return world != nullptr && world->player != nullptr ? &world->player->cash : nullptr;
}

// ---- the aim ----

struct PlaceAim {
  bool valid = false;
  // Both come from the script's number: 25 means mode 5 and variant 2.
  int mode = 0, variant = 0;
  map::Tile tile;
  std::uint32_t flags = 0;
  int screen_x = 0, screen_y = 0;
  double price = 0.0;
  float cash = 0.0f, costs = 0.0f, scenery_costs = 0.0f, construct_costs = 0.0f;
  std::int32_t constructed = 0;
  std::size_t buildings = 0, others = 0;
  int direction = 0;
  // Scenery: the origin tile under the point and the mode's last placement.
  map::Tile origin;
  map::Tile last_placement;
  bool placed_before = false;
  // Variant 2: the cash the aim zeroed, owed back until the aim ends.
  bool owes_cash = false;
  float cash_before = 0.0f;
};

PlaceAim g_place_aim;

void RepayCash(PlaceAim& aim) {
  // The flag falls first, so a second call does nothing. The old sum replaces the current cash
  // rather than being added to it, and without a player the debt is simply forgotten.
  if (!aim.owes_cash) return;
  aim.owes_cash = false;
  if (float* cash = PlayerCash()) *cash = aim.cash_before;
}

void Wheel(int count) {
  const int mode = Gui() != nullptr ? Gui()->CurrentMode() : 0;
  ActivePlace active;
  if ((mode != ui::kModeScenery && mode != ui::kModeBuilding) || count < 1 || count > 3 ||
      !FindActivePlaceMode(mode, active) || active.preview == nullptr) {
    log::Write("autotest: FAILED GuiModesPlaceLiveWheel invalid mode/input");
    return;
  }
  // 1 turns forward, 2 turns back, and 3 sends a wheel event without movement.
  const int delta = count == 1 ? 240 : count == 2 ? -240 : 0;
  const int n = active.object->DirectionCount();
  const int d = active.object->Direction();
  // The size of the delta does not matter, and a delta of 0 also counts as a step back. With four
  // directions, 3 goes forward to 0, 0 goes back to 3, and 2 with delta 0 becomes 1. The min below
  // brings a direction beyond the count down to n - 1.
  int expected = delta > 0 ? (d + 1) % n : d - 1;
  if (expected < 0) expected = n - 1;
  expected = std::min(expected, n - 1);
  const bool accepted = active.object->OnMouseWheel(-31, 4096, delta);
  g_wheel.Record(accepted && active.object->Direction() == expected, "live wheel=" + std::to_string(delta));
}

void Focus(int mode) {
  ActivePlace active;
  const map::Grid* grid = game::GetContext().map_grid;
  if (game::GetWorld() == nullptr || grid == nullptr || !FindActivePlaceMode(mode, active)) {
    log::Write("autotest: FAILED GuiModesPlaceClickFocus needs gameplay and the mode entered");
    return;
  }
  // The scan runs row by row from tile 0,0, and the first tile that fits ends it. The flags it
  // collects are not used here.
  for (std::uint32_t y = 0; y < grid->height; ++y) {
    for (std::uint32_t x = 0; x < grid->width; ++x) {
      std::uint32_t flags = 0;
      if (PlaceModeFitsAt(active, map::Tile{x, y}, flags)) {
        mode_drivers::CentreCameraOn(map::Tile{x, y});
        g_focus.Count();
        return;
      }
    }
  }
  g_focus.Record(false, "no accepting tile on the map for mode=" + std::to_string(mode));
}

void Aim(int count) {
  const int mode = count % 10;
  const int variant = count / 10;
  ActivePlace active;
  const Renderer* renderer = game::GetContext().renderer;
  world::World* world = game::GetWorld();
  const object::Manager* objects = game::GetObjectManager();
  if (count < 0 || count > 49 || world == nullptr || objects == nullptr || renderer == nullptr ||
      renderer->zoom_scale != 1.0f || !FindActivePlaceMode(mode, active)) {
    log::Write("autotest: FAILED GuiModesPlaceClickAim needs gameplay, the mode entered and zoom scale 1");
    return;
  }
  mode_drivers::ScreenHit best;
  std::uint32_t best_flags = 0;
  const auto wanted = [&](const mode_drivers::ScreenHit& hit) {
    std::uint32_t flags = 0;
    // Variant 1 looks for a tile that refuses the item, the other variants for one that accepts
    // it; comparing with != flips the test for variant 1.
    return PlaceModeFitsAt(active, hit.tile, flags) != (variant == 1);
  };
  if (!mode_drivers::NearestScreenPoint(400, 300, wanted, best)) {
    g_aim.Record(false, "no tile for mode=" + std::to_string(mode) + " variant=" + std::to_string(variant));
    return;
  }
  PlaceModeFitsAt(active, best.tile, best_flags);
  // A newer aim ends the older one: its zeroed cash comes back first.
  RepayCash(g_place_aim);
  PlaceAim aim;
  // From zeroing the cash until the record is stored in g_place_aim there must be no early return,
  // or the amount owed would be lost with the local aim.
  if (variant == 2) {
    if (float* cash = PlayerCash()) {
      aim.owes_cash = true;
      aim.cash_before = *cash;
      *cash = 0.0f;
    }
  }
  aim.valid = true;
  aim.mode = mode;
  aim.variant = variant;
  aim.tile = best.tile;
  aim.flags = best_flags;
  aim.screen_x = best.x;
  aim.screen_y = best.y;
  aim.price = active.price;
  // Read after the zeroing, so in variant 2 this is 0 and Check compares against 0; the real sum
  // is in cash_before.
  const float* cash = PlayerCash();
  aim.cash = cash != nullptr ? *cash : 0.0f;
  aim.costs = world->costs_today;
  aim.scenery_costs = world->scenery_cost_today;
  aim.construct_costs = world->construction_cost_today;
  aim.constructed = world->buildings_constructed;
  aim.buildings = objects->active_buildings.size();
  aim.others = objects->active_others.size();
  aim.direction = active.object->Direction();
  if (const auto* scenery = dynamic_cast<const ui::GuiModePlaceScenery*>(active.object);
      scenery != nullptr && active.scenery != nullptr && game::GetContext().map_grid != nullptr) {
    aim.origin = SceneryAnchorTile(*game::GetContext().map_grid, best.tile, active.scenery->width,
                                   active.scenery->height, aim.direction);
    aim.placed_before = scenery->LastPlacement(aim.last_placement);
  }
  g_place_aim = aim;
  platform::SetSyntheticCursor(best.x, best.y);
  g_aim.Count();
}

bool Near(double value, double expected) { return std::fabs(value - expected) < 0.01; }

void Check(int count) {
  ui::GuiManager* gui = Gui();
  world::World* world = game::GetWorld();
  const object::Manager* objects = game::GetObjectManager();
  const map::Grid* grid = game::GetContext().map_grid;
  PlaceAim& aim = g_place_aim;
  // A number that differs from the one given to Aim is refused, and the aim stays open with any
  // cash it owes; a later matching Check or a new aim settles it.
  if (gui == nullptr || world == nullptr || objects == nullptr || grid == nullptr || !aim.valid ||
      aim.mode != count % 10 || aim.variant != count / 10 || count < 0) {
    log::Write("autotest: FAILED GuiModesPlaceClickCheck without a matching Aim");
    return;
  }
  const int mode = aim.mode;
  const int variant = aim.variant;
  // A placement is expected in variants 0 and 4, and just for an item with a price. Variant 1
  // aimed at a refusing tile, variant 2 has no cash, and variant 3 tests the direction instead;
  // for these the expected price becomes 0 and the cost checks below demand unchanged numbers.
  const bool placed = (variant == 0 || variant == 4) && aim.price > 0.0;
  const double price = placed ? aim.price : 0.0;
  std::string failed;
  const auto check = [&failed](bool ok, const char* name) {
    if (!ok) failed += std::string(name) + " ";
  };
  const std::uint32_t flags = FlagsAt(*grid, aim.tile);
  if (mode == ui::kModePavement || mode == ui::kModeGrass) {
    // The new bits are combined with the old flags by OR, so bits that were set already do not
    // disturb the comparison. Tile flags 0x80 become 0x10000080 for pavement and 0x7080 for grass.
    const std::uint32_t added = placed ? (mode == ui::kModeGrass ? 0x7000u : 0x10000080u) : 0u;
    check(flags == (aim.flags | added), "tile flags");
  }
  const float* cash = PlayerCash();
  const float cash_now = cash != nullptr ? *cash : 0.0f;
  check(Near(cash_now, aim.cash - price), "cash");
  check(Near(world->costs_today, aim.costs + price), "costs today");
  // The daily total takes the price in every mode; it is then split by mode, so pavement and grass
  // count as scenery and a building as construction. With cash 1000 and price 250, cash must be
  // 750 and the matching totals 250 higher.
  check(Near(world->scenery_cost_today, aim.scenery_costs + (mode != ui::kModeBuilding ? price : 0.0)),
        "scenery costs");
  check(Near(world->construction_cost_today, aim.construct_costs + (mode == ui::kModeBuilding ? price : 0.0)),
        "construct costs");
  const int built = placed && mode == ui::kModeBuilding ? 1 : 0;
  check(world->buildings_constructed == aim.constructed + built, "buildings constructed");
  if (mode == ui::kModeBuilding) check(objects->active_buildings.size() == aim.buildings + built, "building objects");
  int expected_mode = mode;
  // Building is the one mode expected to end: after variants 0 and 2 the GUI is back in the
  // default mode, after 1, 3 and 4 it is still in building mode.
  if (mode == ui::kModeBuilding) expected_mode = variant == 0 || variant == 2 ? ui::kModeDefault : ui::kModeBuilding;
  check(gui->CurrentMode() == expected_mode, "mode");
  if (mode == ui::kModeScenery) {
    check(objects->active_others.size() == aim.others + (placed ? 1 : 0), "scenery objects");
    if (const auto* scenery = dynamic_cast<const ui::GuiModePlaceScenery*>(gui->ModeObject())) {
      map::Tile under;
      check(scenery->CursorTile(under) && under == aim.tile, "tile under the cursor");
      map::Tile last;
      const bool any = scenery->LastPlacement(last);
      // After a placement the last one must be the aimed origin. Otherwise nothing may have
      // changed: either there was none before and is none now, or the same tile is still reported.
      check(placed ? any && last == aim.origin : any == aim.placed_before && (!any || last == aim.last_placement),
            "last placement");
    }
  }
  // Variant 3 expects one step forward since the aim, with wrap: direction 3 of 4 becomes 0.
  if (variant == 3 && (mode == ui::kModeScenery || mode == ui::kModeBuilding)) {
    ActivePlace active;
    const bool still = FindActivePlaceMode(mode, active);
    if (still) check(active.object->Direction() == (aim.direction + 1) % active.object->DirectionCount(), "direction");
  }
  // Comes after the cash comparison, which needs the amount the click left behind; the log line
  // uses the copy in cash_now.
  RepayCash(aim);
  if (!failed.empty()) {
    char line[401];
    std::snprintf(line, sizeof line,
                  "click check mode=%d variant=%d tile=%u,%u view=%d,%d cost=%d flags %08x -> %08x cash %g -> %g "
                  "built %d -> %d buildings %zu -> %zu gui mode %d",
                  mode, variant, aim.tile.column, aim.tile.row, aim.screen_x, aim.screen_y,
                  static_cast<int>(aim.price), aim.flags, flags, double{aim.cash}, double{cash_now}, aim.constructed,
                  world->buildings_constructed, aim.buildings, objects->active_buildings.size(), gui->CurrentMode());
    log::Write("autotest: %s", line);
  }
  aim.valid = false;
  g_check.Record(failed.empty(), "mode=" + std::to_string(mode) + " variant=" + std::to_string(variant) +
                                     " failed: " + failed);
}

// ---- scenery pick ----

struct SceneryPick {
  bool made = false;
  int id = -1;
  std::string replaced;  // the preview's sprite before the pick
};

SceneryPick g_pick_record;

std::string PreviewSprite(const SpriteInstance* preview) {
  return preview != nullptr && preview->sprite != nullptr ? preview->sprite->name : std::string();
}

void Pick(int step) {
  ActivePlace active;
  const world::World* world = game::GetWorld();
  const tables::WorldParams* params = world != nullptr ? world->world_params : nullptr;
  auto* mode = FindActivePlaceMode(ui::kModeScenery, active) ? dynamic_cast<ui::GuiModePlaceScenery*>(active.object)
                                                              : nullptr;
  if (mode == nullptr || params == nullptr || step < 1) {
    log::Write("autotest: FAILED GuiModesPlaceSceneryPick needs the scenery mode and a step");
    return;
  }
  // No scenery at all: nothing to step through (and no modulo by zero).
  const long long n = static_cast<long long>(params->scenery.size());
  const std::string current = mode->Definition() != nullptr ? mode->Definition()->sprite : std::string();
  // At most n tries. A step that shares a factor with n revisits the same ids: with 10 items and
  // step 5 from id 0 the loop sees 5 and 0 alone, and may end without a match.
  for (long long i = 1; i <= n; ++i) {
    // The modulo wraps past the end: from id 8 of 10, step 3 leads to 1. The added n keeps the
    // result from being negative.
    const long long id = ((mode->ChosenId() + i * step) % n + n) % n;
    const tables::SceneryDef& def = params->scenery[static_cast<std::size_t>(id)];
    // Picked demands that the sprite changes, so items sharing the current one are passed over.
    if (def.sprite == current) continue;
    g_pick_record = SceneryPick{true, static_cast<int>(id), PreviewSprite(active.preview)};
    // A nonzero direction is planted here, because Picked expects to find it back at 0 after the
    // new choice.
    if (active.preview != nullptr) active.preview->dir = 1;
    active.gui->SetContext(5, static_cast<int>(id));
    g_pick.Count();
    return;
  }
  g_pick.Record(false, "no scenery with another sprite");
}

void Picked(int) {
  ActivePlace active;
  const world::World* world = game::GetWorld();
  const tables::WorldParams* params = world != nullptr ? world->world_params : nullptr;
  auto* mode = FindActivePlaceMode(ui::kModeScenery, active) ? dynamic_cast<ui::GuiModePlaceScenery*>(active.object)
                                                              : nullptr;
  if (mode == nullptr || params == nullptr || !g_pick_record.made) {
    log::Write("autotest: FAILED GuiModesPlaceSceneryPicked needs the scenery mode after Pick");
    return;
  }
  const int id = g_pick_record.id;
  const tables::SceneryDef* picked =
      id >= 0 && static_cast<std::size_t>(id) < params->scenery.size() ? &params->scenery[static_cast<std::size_t>(id)]
                                                                        : nullptr;
  std::string failed;
  if (mode->ChosenId() != id) failed += "id ";
  // Compared by address, so an equal copy of the definition would fail.
  if (picked == nullptr || mode->Definition() != picked) failed += "definition ";
  if (active.preview == nullptr || active.preview->dir != 0) failed += "direction ";
  if (active.preview == nullptr || PreviewSprite(active.preview) == g_pick_record.replaced) failed += "sprite ";
  const std::string preview = active.preview != nullptr ? PreviewSprite(active.preview) : "(null)";
  g_picked.Record(failed.empty(), "id=" + std::to_string(id) + " failed: " + failed +
                                      " sprite=" + (picked != nullptr ? picked->sprite : std::string()) +
                                      " preview=" + preview);
}

}  // namespace

// Gives back the cash of an aim that was never checked, and does nothing when none is owed.
void EndModeDriverAims() { RepayCash(g_place_aim); }

namespace mode_drivers {

bool ScreenTile(int x, int y, ScreenHit& hit) {
  const GuiModeServices& services = GetGuiModeServices();
  const map::Grid* grid = game::GetContext().map_grid;
  hit.x = x;
  hit.y = y;
  // The bounds are tested last, because the hook is what fills in the tile.
  return services.screen_to_tile != nullptr && grid != nullptr && services.screen_to_tile(x, y, hit.tile, hit.point) &&
         hit.tile.column < grid->width && hit.tile.row < grid->height;
}

bool NearestScreenPoint(int cx, int cy, const std::function<bool(const ScreenHit&)>& wanted, ScreenHit& out) {
  bool found = false;
  long long best = 0;
  for (int y = 120; y <= 420; y += 6) {
    for (int x = 200; x <= 596; x += 6) {
      ScreenHit hit;
      // The wanted test runs for on-map points alone, up to 51 x 67 of them, so it can rely on a
      // tile inside the grid.
      if (!ScreenTile(x, y, hit) || !wanted(hit)) continue;
      // Squared distances order the points like real ones, so no root is needed. Around 400, 300
      // the closest grid point is 398, 300 with distance 4; 404, 300 has 16.
      const long long distance = static_cast<long long>(x - cx) * (x - cx) + static_cast<long long>(y - cy) * (y - cy);
      if (found && distance >= best) continue;
      found = true;
      best = distance;
      out = hit;
    }
  }
  return found;
}

void CentreCameraOn(map::Tile tile) {
  MapView* view = game::GetContext().map_view;
  if (view == nullptr) return;
  const std::uint32_t at[2] = {tile.column, tile.row};
  std::int32_t screen[2] = {};
  view->TileToScreen(screen, at);
  // Subtracting 400 and 300 puts the tile at that screen point: a tile at 1000, 700 gives camera
  // 600, 400.
  view->SetCameraPos(screen[0] - 400, screen[1] - 300);
}

bool IsTileAreaEmpty(std::uint32_t x, std::uint32_t y) {
  const map::Grid* grid = game::GetContext().map_grid;
  // Runs ahead of the loops because y - 1 and x - 1 are unsigned and would wrap at 0. On a grid 10
  // wide, x from 1 to 8 is accepted.
  if (grid == nullptr || x < 1 || y < 1 || x + 1 >= grid->width || y + 1 >= grid->height) return false;
  for (std::uint32_t row = y - 1; row <= y + 1; ++row)
    for (std::uint32_t column = x - 1; column <= x + 1; ++column)
      if (!grid->CellAt(column, row).object_ids.empty()) return false;
  return true;
}

void RegisterPlaceClickDrivers() {
  test::SetCallDriver(g_wheel.name, Wheel);
  test::SetCallDriver(g_focus.name, Focus);
  test::SetCallDriver(g_aim.name, Aim);
  test::SetCallDriver(g_check.name, Check);
  test::SetCallDriver(g_pick.name, Pick);
  test::SetCallDriver(g_picked.name, Picked);
}

}  // namespace mode_drivers
}  // namespace vux::gui
