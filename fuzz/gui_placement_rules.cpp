// The placement rules on arbitrary cell words, definitions (sizes, footprint
// codes, key lengths) and tiles, inside and outside the map: no read outside
// the grid or the footprint, the cash only falls by what was bought, and a
// tile outside the grid is never changed or reported as fitting.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/world_params.h"
#include "game/fatal_error.h"
#include "gui/placement.h"
#include "testsupport/fuzz_input.h"
#include "world/map.h"
#include "world/world.h"
#include "world_testsupport/jobs_world.h"

namespace {

using vux::testsupport::FuzzInput;

// Runs up to 64 steps per input on one small resort, each step applying a placement rule to a tile
// and a made-up definition. Step compares the rule's answer with Inside: a tile off the grid must
// never fit or be removed. Cell words, purchases and removals carry over from step to step, and
// Resort puts its snapshot back before the next input. The game's fatal errors arrive as this
// exception, which ends the input quietly.
struct Fatal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Resort {
  // Must stay the first member: the two snapshots below are copied from it, and members are
  // initialized in order of declaration.
  vux::world::World* world = vux::testsupport::CreateJobsWorld();
  std::vector<vux::map::GridCell> cells = world->map_grid->cells;
  vux::testsupport::FakeObjects objects = vux::testsupport::Fakes(*world);
  void Reset() {
    world->map_grid->cells = cells;
    vux::testsupport::Fakes(*world) = objects;  // purchases add objects
    world->player->cash = 1000.0f;
  }
};

// Bytes from 250 up wrap to -6..-1 as signed values: 250 % 16 is 10, giving 0xFFFFFFFA. Bytes
// below 140 stand for themselves, and the rest land in 128..135, so 141 gives 133.
std::uint32_t TakeCoordinate(FuzzInput& in) {
  const auto b = in.Take<std::uint8_t>();
  if (b >= 250) return 0xFFFFFFF0u + b % 16;  // far outside, also "negative"
  return b < 140 ? b : 128u + b % 8;          // inside, or just past the edge
}

vux::tables::BuildingDef TakeBuilding(FuzzInput& in) {
  vux::tables::BuildingDef def;
  def.key = in.Take<std::uint8_t>() < 250 ? "bar" : std::string(64 + in.Take<std::uint8_t>() % 8, 'k');
  // The remainder keeps the sign of the byte, so sizes run from -25 to 25.
  def.width = in.Take<std::int8_t>() % 26;
  def.height = in.Take<std::int8_t>() % 26;
  def.build_cost = in.Take<std::int16_t>();
  def.build_on = in.Take<std::int32_t>();
  if (in.Take<std::uint8_t>() % 8 != 0) {
    def.footprint = std::make_shared<vux::tables::BuildingFootprint>();
    // One byte value in four gives the footprint a raw size from -128 to 127, which may disagree
    // with the definition and exceed the 25 rows and columns filled below.
    def.footprint->width = in.Take<std::uint8_t>() % 4 == 0 ? in.Take<std::int8_t>() : def.width;
    def.footprint->height = in.Take<std::uint8_t>() % 4 == 0 ? in.Take<std::int8_t>() : def.height;
    for (int n = in.Take<std::uint8_t>() % 32; n > 0; --n) {
      const auto r = in.Take<std::uint8_t>() % 25, c = in.Take<std::uint8_t>() % 25;
      def.footprint->cells[0][r][c] = in.Take<std::uint32_t>();
    }
  }
  return def;
}

vux::tables::SceneryDef TakeScenery(FuzzInput& in) {
  vux::tables::SceneryDef def;
  def.key = in.Take<std::uint8_t>() < 250 ? "bench" : std::string(32 + in.Take<std::uint8_t>() % 8, 's');
  def.name = "bench";
  def.width = in.Take<std::int8_t>() % 9;
  def.height = in.Take<std::int8_t>() % 9;
  def.cost = in.Take<std::int16_t>();
  def.build_on = in.Take<std::int32_t>();
  def.path_flag = in.Take<std::uint8_t>() % 2;
  return def;
}

bool Inside(const vux::world::World& world, std::uint32_t x, std::uint32_t y) {
  return x < world.map_grid->width && y < world.map_grid->height;
}

void Step(Resort& r, FuzzInput& in) {
  vux::world::World& world = *r.world;
  // Zeroed so that the day's totals do not build up over the steps.
  world.costs_today = world.construction_cost_today = world.scenery_cost_today = 0.0f;
  const std::uint8_t op = in.Take<std::uint8_t>();
  const std::uint32_t x = TakeCoordinate(in), y = TakeCoordinate(in);
  const bool inside = Inside(world, x, y);
  switch (op % 6) {
    case 0:
      // The flag word is read from the input only for a tile inside, so an outside tile uses fewer
      // bytes.
      if (Inside(world, x, y)) world.map_grid->CellAt(x, y).flags = in.Take<std::uint32_t>();
      break;
    case 1: {
      const vux::tables::BuildingDef def = TakeBuilding(in);
      const int rotation = in.Take<std::int8_t>() % 6;
      const bool fits = vux::gui::BuildingFits(world, def, x, y, rotation);
      // Checks one direction only: a tile inside may be refused for any reason, but one outside
      // must not fit.
      Check(inside || !fits);
      // A negative price could raise the cash and trip the check below, so such definitions are
      // only asked about. A price of 0 leaves the cash equal, hence <=.
      if (fits && def.build_cost >= 0) {
        const float cash = world.player->cash;
        if (vux::gui::BuyBuilding(world, def, x, y, rotation)) Check(world.player->cash <= cash);
      }
      break;
    }
    case 2: {
      const vux::tables::SceneryDef def = TakeScenery(in);
      const int direction = in.Take<std::uint8_t>() % 8;
      const bool fits = vux::gui::SceneryFits(world, def, x, y, direction);
      Check(inside || !fits);
      break;
    }
    case 3: {
      const vux::tables::SceneryDef def = TakeScenery(in);
      const bool fits = vux::gui::SurfaceFits(world, def, x, y);
      Check(inside || !fits);
      // Painted only when the cash covers the cost, which can reach 32767 against a starting 1000.
      if (fits && world.player->cash >= static_cast<float>(def.cost)) vux::gui::PaintSurfaceTile(world, def, x, y);
      break;
    }
    default: {
      const bool can = vux::gui::DozerCanRemoveAt(world, x, y);
      Check(inside || !can);
      // Tried even when the question above said no, so a refusal inside the removal is exercised
      // too.
      const bool removed = vux::gui::DozerRemoveAt(world, x, y);
      Check(inside || !removed);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool trapped = [] {
    // The hook must throw and not return, so that control gets back to the catch below; the static
    // initializer installs it once, before the resort is built.
    vux::game::SetFatalErrorTrap([](const char* m) { throw Fatal(m); });
    return true;
  }();
  (void)trapped;
  static Resort resort;
  // Done at the start because a Fatal can leave the previous input's step half finished.
  resort.Reset();
  FuzzInput in(data, size);
  int steps = 0;
  try {
    while (in.More() && steps++ < 64) Step(resort, in);
  } catch (const Fatal&) {
    // A game-ending catalog error of the World's own lookup: not ours.
  }
  return 0;
}
