// The map view on the fixture island: a full 800 x 600 world frame (sea with
// water masks, 500 buildings, 2,000 scenery items and 1,500 guests of 64 x 96
// spread over the island, darkening, overlays) at zoom levels 1 and 2,
// baking the island into its blocks, and re-baking one block mid-play.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "render/map_view.h"
#include "render/renderer.h"
#include "render_testsupport/map_view_fixture.h"

namespace {

namespace mvt = vux::map_view_test;

// Everything a world frame needs, kept together because its parts point into each other: the three
// lists hold addresses of elements of objects, each object points to a sprite instance, and each
// instance to one of the three sprites here. Moving the scene or resizing objects once it is
// filled would leave those pointers dangling.
struct Scene {
  vux::ui::Renderer r;
  vux::ui::MapView view;
  vux::ui::Sprite guest, building, scenery;
  std::vector<std::unique_ptr<vux::ui::SpriteInstance>> instances;
  std::vector<mvt::FakeObject> objects;
  std::vector<void*> buildings, others, guests;
};

std::vector<std::uint8_t> g_mask(128 * 128);
// The draw_object callback captures nothing and reaches the renderer and view through this. It
// stays null until MakeScene has built the scene.
Scene* g_scene = nullptr;

// Returns width * height values, row by row: (colour + x + y) % 64 inside the ellipse that fills
// the picture, -1 outside. Doubled distances from the centre keep the test in whole numbers. For
// 64 x 96, corner (0, 0) sums to 75,497,472, above the limit of 37,748,736, and gets -1; (0, 48)
// has dy 0 and meets the limit exactly, so with colour 5 it gets 53.
std::vector<int> Figure(int width, int height, int colour) {
  std::vector<int> p(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int dx = 2 * x - width;
      const int dy = 2 * y - height;
      p[static_cast<std::size_t>(y * width + x)] = dx * dx * height * height + dy * dy * width * width <=
                                                           width * width * height * height
                                                       ? (colour + x + y) % 64
                                                       : -1;
    }
  return p;
}

// Builds the scene on the first call and returns the same one afterwards, so a benchmark that
// changes its settings or the services has to put them back for the next.
Scene& MakeScene(int zoom_level) {
  static std::unique_ptr<Scene> scene;
  if (!scene) {
    scene = std::make_unique<Scene>();
    mvt::Install();
    vux::ui::SetMapPackDirectory(mvt::IslandPack());
    mvt::MakeRenderer(scene->r, 1);
    scene->view.Construct(nullptr, &scene->r, mvt::kIslandPath);
    scene->view.SetViewportSize(800, 600);
    scene->view.BuildTempMap(32, 32, 128, 1.0f);
    // This makes vertical stripes: one row down adds 128 * 7 + 1 = 897, a multiple of 3, so
    // columns 0, 3, 6 and so on hold 1 in every row and the others 0.
    for (std::size_t i = 0; i < g_mask.size(); ++i) g_mask[i] = static_cast<std::uint8_t>((i * 7 + i / 128) % 3 == 0);
    for (std::size_t i = 0; i < scene->view.blocks.size(); i += 2) scene->view.blocks[i].water = 1;
    vux::ui::MapViewServices s = vux::ui::GetMapViewServices();
    s.water_mask = [](std::int32_t, std::int32_t, std::int32_t has_water) -> const std::uint8_t* {
      return has_water == 1 ? g_mask.data() : nullptr;
    };
    s.draw_object = [](void* o) {
      auto* f = static_cast<mvt::FakeObject*>(o);
      f->sprite->DrawInWorld(g_scene->r, g_scene->view, f->position, 10.0f);
    };
    s.draw_overlay = [](void*) {};
    s.building_count = [] { return 0; };
    vux::ui::SetMapViewServices(s);
    scene->guest = mvt::MakeSprite(3, {mvt::MakeAnim(64, 96, Figure(64, 96, 5), -32, -96)});
    scene->scenery = mvt::MakeSprite(12, {mvt::MakeAnim(64, 96, Figure(64, 96, 20), -32, -96)});
    scene->building = mvt::MakeSprite(5, {mvt::MakeAnim(64, 96, Figure(64, 96, 40), -32, -96)});
    // 500 buildings, 2,000 scenery items, 1,500 guests on a fixed scatter.
    std::uint32_t seed = 12345;
    // The low 8 bits are dropped because the lowest bits of such a generator repeat after a few
    // steps. Results run from 0 to 3999, which puts x in 48 to 4047 and y, doubled, in 96 to 8094.
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % 4000u;
    };
    // Sized before the loop, as the lists filled below keep the elements' addresses.
    scene->objects.resize(4000);
    for (std::size_t i = 0; i < scene->objects.size(); ++i) {
      mvt::FakeObject& o = scene->objects[i];
      o.type = i < 500 ? 2 : (i < 2500 ? 1 : 3);
      o.position[0] = static_cast<float>(next() + 48);
      o.position[1] = static_cast<float>(2 * (next() + 48));
      scene->instances.push_back(std::make_unique<vux::ui::SpriteInstance>());
      o.sprite = scene->instances.back().get();
      o.sprite->sprite = o.type == 2 ? &scene->building : (o.type == 1 ? &scene->scenery : &scene->guest);
      (o.type == 2 ? scene->buildings : (o.type == 1 ? scene->others : scene->guests)).push_back(&o);
    }
    g_scene = scene.get();
  }
  // Set on every call, since the previous benchmark may have left another zoom level.
  scene->r.zoom_level = zoom_level;
  vux::renderer_ops::ZoomScale(zoom_level, scene->r.zoom_scale);
  scene->view.SetCameraPos(1600, 1600);
  scene->view.UnloadFarBlocks();
  return *scene;
}

void Frame(Scene& s) {
  s.view.ResetViewport();
  s.view.DrawSea();
  s.view.DrawObjects(s.buildings.data(), static_cast<std::int32_t>(s.buildings.size()), 0);
  s.view.DrawObjects(s.others.data(), static_cast<std::int32_t>(s.others.size()), 0);
  s.view.DrawObjects(s.guests.data(), static_cast<std::int32_t>(s.guests.size()), 0);
  s.view.DarkenByDepth();
  // The second pass walks the same three lists with this flag up; it must drop to 0 again or the
  // next frame's first pass would start with it set.
  s.r.overlay_pass = 1;
  s.view.RenderVisibleObjects(s.buildings.data(), static_cast<std::int32_t>(s.buildings.size()));
  s.view.RenderVisibleObjects(s.others.data(), static_cast<std::int32_t>(s.others.size()));
  s.view.RenderVisibleObjects(s.guests.data(), static_cast<std::int32_t>(s.guests.size()));
  s.r.overlay_pass = 0;
  s.view.DrawTileHighlight(60, 30, 0x7C00u);
}

void BM_WorldFrame(benchmark::State& state) {
  Scene& s = MakeScene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Frame(s);
    benchmark::DoNotOptimize(s.r.scene.data());
  }
  state.counters["guests_drawn"] = s.view.visible_guests;
}
BENCHMARK(BM_WorldFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_BuildTempMap(benchmark::State& state) {
  Scene& s = MakeScene(1);
  s.view.keep_mapping = 0;  // bake every time, as the first start of a scenario does
  for (auto _ : state) {
    s.view.BuildTempMap(32, 32, 128, 1.0f);
    benchmark::DoNotOptimize(s.view.mapping);
  }
  // The scene is shared, so later users get the setting back.
  s.view.keep_mapping = 1;
  // 32 blocks of 128 pixels make 4096 a side; at 4 bytes each that is 67,108,864 bytes per bake.
  state.SetBytesProcessed(state.iterations() * 4096LL * 4096 * 4);
}
BENCHMARK(BM_BuildTempMap)->Unit(benchmark::kMillisecond);

void BM_RebuildBlock(benchmark::State& state) {
  Scene& s = MakeScene(1);
  // Three buildings of 64 x 96 standing in block (12, 12) and its edges.
  static std::vector<vux::ui::BuildingBake> bakes;
  static vux::ui::Sprite house = mvt::MakeSprite(
      5, {mvt::MakeAnim(64, 96, Figure(64, 96, 40), -32, -96), mvt::MakeAnim(64, 96, Figure(64, 96, 9), -32, -96)});
  static vux::ui::SpriteInstance houses[3];
  const float spots[3][2] = {{1560, 3300}, {1620, 3200}, {1700, 3260}};
  // The library may call this function several times while it settles the iteration count; without
  // clearing, the static list would grow to six entries on the second call.
  bakes.clear();
  for (int i = 0; i < 3; ++i) {
    houses[i].sprite = &house;
    bakes.push_back({&houses[i], {spots[i][0], spots[i][1], 0.0f}, 2, 3, false});
  }
  vux::ui::MapViewServices services = vux::ui::GetMapViewServices();
  services.building_count = [] { return static_cast<std::int32_t>(bakes.size()); };
  services.building_bake = [](std::int32_t i, vux::ui::BuildingBake* out) {
    *out = bakes[static_cast<std::size_t>(i)];
    return true;
  };
  vux::ui::SetMapViewServices(services);
  // With 32 blocks to a row, this is index 396.
  for (auto _ : state) s.view.RebuildBlock(12 + 32 * 12);
  // A count of 0 keeps the three houses out of any later bake, even though building_bake stays
  // installed.
  services.building_count = [] { return 0; };
  vux::ui::SetMapViewServices(services);
}
BENCHMARK(BM_RebuildBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
