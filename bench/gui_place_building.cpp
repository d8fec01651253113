// The building place mode's DrawWorld for the largest footprint (23 x 23 and
// its ring): the footprint test with an outline per tile, every frame of
// placing.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/world_params.h"
#include "gui/manager.h"
#include "gui/modes.h"
#include "world/map.h"
#include "world/world.h"
#include "world_testsupport/jobs_world.h"

namespace {

// These are globals because the service lambdas below capture nothing.
vux::world::World* g_world = nullptr;
int g_outlines = 0;

void BM_PlaceBuildingDrawWorld(benchmark::State& state) {
  g_world = vux::testsupport::CreateJobsWorld();
  vux::tables::BuildingDef def;
  def.key = "bar";
  def.width = def.height = vux::tables::BuildingFootprint::kMaxSize;
  def.footprint = std::make_shared<vux::tables::BuildingFootprint>();
  def.footprint->width = def.footprint->height = def.width;
  // Fills the whole first cell grid with land, so every tile of the footprint carries a code to
  // test.
  for (auto& row : def.footprint->cells[0])
    for (auto& code : row) code = vux::map::cell::kLand;
  g_world->world_params->buildings.push_back(def);
  vux::ui::GuiManager gui;
  // The definition was appended last, so its index is the size minus one; this has to follow the
  // push_back.
  gui.SetContext(0, static_cast<int>(g_world->world_params->buildings.size() - 1));
  vux::gui::GuiModeServices services;
  services.world = [] { return g_world; };
  // Every screen position maps to tile 50, 50, so the coordinates passed to OnMouse do not choose
  // the tile and each frame tests the same ground.
  services.screen_to_tile = [](int, int, vux::map::Tile& tile, float point[3]) {
    tile = vux::map::Tile{50, 50};
    point[0] = point[1] = point[2] = 0.0f;
    return true;
  };
  services.outline_tile = [](std::uint32_t, std::uint32_t, bool) { ++g_outlines; };
  vux::gui::SetGuiModeServices(services);
  std::unique_ptr<vux::ui::GuiMode> mode(vux::gui::ConstructMode(vux::ui::kModeBuilding, &gui));
  mode->Enter();
  mode->OnMouse(400, 300, 0, 0);
  for (auto _ : state) {
    mode->DrawWorld();
    benchmark::DoNotOptimize(g_outlines);
  }
  mode->Exit();
  // The services go before the world, so the callback can't hand out a destroyed one. The links
  // are cleared last and are still set while Destroy runs.
  vux::gui::SetGuiModeServices({});
  vux::world::Destroy(g_world);
  vux::world::SetHostLinks({});
  vux::world::SetObjectLinks({});
}
BENCHMARK(BM_PlaceBuildingDrawWorld)->Unit(benchmark::kMicrosecond);

}  // namespace
