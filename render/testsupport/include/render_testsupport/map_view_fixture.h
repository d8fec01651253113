#pragma once
// Map view tests: a fake world behind MapViewServices (grid, clock, objects,
// path tiles), a plain 800 x 600 renderer, hand-made run-length sprites and
// the fixture island written once per process.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/map_view.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"

namespace vux::map_view_test {

struct UnhandledSeen : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct FakeObject {
  std::int32_t type = 3;
  bool shown = true;
  float position[3] = {0, 0, 0};
  ui::SpriteInstance* sprite = nullptr;
  int draws = 0;
  int overlays = 0;
};

struct FakeWorld {
  bool world = true;
  bool headless = false;
  bool grid = true;
  bool startup = false;
  float time = 0.0f;
  std::vector<std::uint32_t> flags = std::vector<std::uint32_t>(128 * 128, 0);
  std::vector<std::uint16_t> cell_heights = std::vector<std::uint16_t>(128 * 128, 0);
  std::vector<std::uint8_t> heights;
  std::int32_t height_columns = 0, height_rows = 0;
  float height_scale = 0.0f;
  std::vector<screen::Rect> path_rebakes;
  std::vector<ui::BuildingBake> buildings;
  std::vector<float> listener;
  std::vector<std::string> path_tiles_set;
  std::vector<ui::BurntScenery> burnt;
  std::vector<std::uint32_t> removed;
  float water_time = -1.0f;
  std::vector<std::uint8_t> mask;  // the water mask of marked blocks; empty: none
  std::vector<std::string> mask_asks;  // "column,row,has_water"
};

// The fake the services answer from; reset by Install().
FakeWorld& World();
// Installs services over World() (reset to defaults) and a handler that
// turns UnhandledInput into UnhandledSeen.
void Install();
void Uninstall();

// 800 x 600, RGB555, viewport 800 x 544 at zoom level 1; scene zeroed.
void MakeRenderer(ui::Renderer& r, std::int32_t zoom_level = 1);
// MakeRenderer, and an 800 x 544 view of 128-pixel blocks drawing into it
// (not constructed: no island).
void MakeRendererAndView(ui::Renderer& r, ui::MapView& view);

// Run-length frame of a w x h picture; -1 is transparent, else the index byte.
std::vector<std::uint8_t> Encode(std::int32_t width, std::int32_t height, const std::vector<int>& pixels);
// A one-frame animation holding the picture.
ui::SpriteAnim MakeAnim(std::int32_t width, std::int32_t height, const std::vector<int>& pixels,
                        std::int32_t hotspot_x, std::int32_t hotspot_y);
// A sprite of `kind` with palette 0 of 256 colours (entry i = i + 1).
ui::Sprite MakeSprite(std::int32_t kind, std::vector<ui::SpriteAnim> anims);

// The fixture pack's directory with isle_a's island pictures, made once.
const std::filesystem::path& IslandPack();
inline constexpr const char* kIslandPath = "Data\\Maps\\isle_a.biz";

}  // namespace vux::map_view_test
