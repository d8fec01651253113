// A night frame of 500 lit buildings drawn through the game's links: each
// expands its light frame into the renderer's light buffer, cuts the lights
// of the buildings behind it out under its mask, and draws a flag sprite;
// the sprites are looked up in a bank of 400. Every building stands in one
// 800 x 544 view, so every mask meets many lights.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/context.h"
#include "game/rand.h"
#include "host/building_links.h"
#include "objects_testsupport/building_work_fixtures.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render_testsupport/map_view_fixture.h"

namespace {

using namespace vux;

ui::SpriteAnim Anim(const char* name, int width, int height, int index, int hotspot_x, int hotspot_y,
                    bool shape_only = false) {
  std::vector<int> pixels(static_cast<std::size_t>(width * height), index);
  ui::SpriteAnim a = map_view_test::MakeAnim(width, height, pixels, hotspot_x, hotspot_y);
  a.name = name;
  if (shape_only) {
    // Rows of one opaque run without index bytes.
    a.shape_only = true;
    a.whole.assign(static_cast<std::size_t>(height), static_cast<std::uint8_t>(width));
  }
  return a;
}

void BM_NightFrameThroughTheLinks(benchmark::State& state) {
  object_test::WorkWorld w;
  game::SeedGameRand(3);
  ui::Renderer renderer;
  ui::MapView view;
  map_view_test::MakeRendererAndView(renderer, view);
  ui::SpriteBank bank;
  for (int i = 0; i < 392; ++i) {
    ui::Sprite filler = map_view_test::MakeSprite(1, {Anim("idle", 4, 4, 1, 0, 0)});
    filler.name = "filler_" + std::to_string(i);
    bank.sprites.push_back(std::move(filler));
  }
  static const char* const kKeys[] = {"LATEBAR", "STAFFBAR", "CAFE", "SNORKELHUT", "ICESTALL", "TOILET", "JETSKIHUT"};
  for (const char* key : kKeys) {
    ui::Sprite s = map_view_test::MakeSprite(5, {Anim("Image", 64, 64, 3, -32, -64), Anim("lightmap", 96, 80, 30, -48, -72),
                                                 Anim("pick", 64, 64, 0, -32, -64, true)});
    s.name = std::string("night_") + key;
    bank.sprites.push_back(std::move(s));
  }
  ui::Sprite flag = map_view_test::MakeSprite(1, {Anim("wave", 8, 6, 9, 0, -70)});
  flag.name = "flag";
  bank.sprites.push_back(std::move(flag));
  ui::SetSpriteBank(&bank);
  game::GetContext().renderer = &renderer;
  game::GetContext().map_view = &view;
  object::ObjectServices s = object::Services();
  s.world_to_screen = [](const float xyz[3], std::int32_t out[2]) {
    game::GetContext().map_view->WorldToScreen(xyz, out[0], out[1]);
  };
  object::SetObjectServices(s);
  host::InstallBuildingLinks();
  object::BuildingView v = object::GetBuildingView();
  v.light_effects = [] { return true; };  // the player's option
  object::SetBuildingView(v);

  // The catalog is the fixture's own: its definitions take the night sprites.
  std::vector<object::Building*> buildings;
  for (int i = 0; i < 500; ++i) {
    object::Building* b = w.Open(kKeys[i % 7], 64.0f + 28.0f * static_cast<float>(i % 25),
                                 160.0f + 48.0f * static_cast<float>(i / 25));
    auto& def = const_cast<tables::BuildingDef&>(*b->def);
    def.sprite = std::string("night_") + kKeys[i % 7];
    def.animations = {{"flag", {0, 0, 0, 0}, {0, 0, 0, 0}, false}};
    def.animation_count = 1;
    b->lights_on = 19.0f;
    b->lights_off = 6.0f;
    b->light_map_offset = 1;
    b->pick_offset = 2;
    buildings.push_back(b);
  }
  object_test::Day().day_time = 22.0f;
  for (object::Building* b : buildings) b->Draw();  // the bakes
  for (auto _ : state) {
    std::fill(renderer.light.begin(), renderer.light.end(), 0);
    for (object::Building* b : buildings) b->Draw();
    benchmark::DoNotOptimize(renderer.light.data());
  }
  std::size_t lit = 0;
  for (std::uint8_t level : renderer.light) lit += level != 0 ? 1 : 0;
  state.counters["buildings"] = static_cast<double>(buildings.size());
  state.counters["lit_pixels"] = static_cast<double>(lit);
  object::SetBuildingView({});
  object::SetBuildingLinks({});
  game::GetContext().renderer = nullptr;
  game::GetContext().map_view = nullptr;
  ui::SetSpriteBank(nullptr);
}
BENCHMARK(BM_NightFrameThroughTheLinks)->Unit(benchmark::kMicrosecond);

}  // namespace
