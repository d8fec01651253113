/*
 * Backs the map view's services with a single in-memory world and builds small renderers, sprites
 * and a map pack for tests to draw with. Install resets that world and registers the services. A
 * test then fills the world through World(), runs the view, and reads back what the services
 * recorded there, such as draw counts, mask requests and path tiles. Uninstall takes the services
 * and report handlers away again. The Make functions build renderer, view and sprite data
 * independently of the installed services.
 */
#include "render_testsupport/map_view_fixture.h"

#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "base/fatal.h"
#include "content_testsupport/fixture_pack.h"
#include "render/renderer_ops.h"
#include "testsupport/temp_dir.h"

namespace vux::map_view_test {
namespace {

FakeWorld g_world;
FakeWorld& W() { return g_world; }

// The lambdas capture nothing and look at the shared world on each call, so values a test changes
// after Install take effect at the next call.
ui::MapViewServices Services() {
  ui::MapViewServices s;
  s.headless = [] { return W().headless; };
  s.has_world = [] { return W().world; };
  s.game_time = [] { return W().time; };
  s.startup_flags = [](bool* second) {
    *second = true;
    return W().startup;
  };
  s.has_grid = [] { return W().grid; };
  // The result points into the world's own heights, so resizing that vector invalidates a field
  // handed out earlier. With no heights, `out` is left untouched.
  s.height_field = [](ui::MapHeightField* out) {
    if (W().heights.empty()) return false;
    *out = {W().height_columns, W().height_rows, W().heights.data(), W().height_scale};
    return true;
  };
  s.tile_size = [] { return 64; };
  s.grid_size = [](std::uint32_t* c, std::uint32_t* r) { *c = *r = 128; };
  // Even columns sit half a tile (32) higher than odd ones, so 32 is added to y before dividing.
  // Point (64, 160) gives column 2 and row (160 + 32) / 64 = 3. The unsigned remainder wraps
  // negative tiles round the 128-wide grid: column -1 becomes 127.
  s.world_to_tile = [](float x, float y, std::uint32_t* c, std::uint32_t* r) {
    const std::int64_t column = vux::render_geometry::FloatToIntWrap(x) / 32;
    const std::int64_t row = (vux::render_geometry::FloatToIntWrap(y) + (column % 2 == 0 ? 32 : 0)) / 64;
    *c = static_cast<std::uint32_t>(column) % 128u;
    *r = static_cast<std::uint32_t>(row) % 128u;
  };
  // Only directions 0, 2, 3 and 6 move; any other value returns the starting cell. Adding 127
  // modulo 128 steps back by one, so row 0 goes to 127.
  s.neighbour = [](std::uint32_t c, std::uint32_t r, std::int32_t d, std::uint32_t* oc, std::uint32_t* orow) {
    *oc = c;
    *orow = r;
    if (d == 0) *orow = (r + 127) % 128;
    if (d == 6) *oc = (c + 127) % 128;
    if (d == 2) *oc = (c + 1) % 128;
    if (d == 3) {
      *oc = (c + 1) % 128;
      *orow = (r + 1) % 128;
    }
  };
  s.tile_point = [](std::uint32_t c, std::uint32_t r, std::int32_t mode, float* out) {
    out[0] = 32.0f * static_cast<float>(c);
    // Inverse of world_to_tile for mode 0: column 2, row 3 gives (64, 160). Mode 1 adds 63, which
    // is still inside the same 64-high tile.
    out[1] = 64.0f * static_cast<float>(r) - (c % 2 == 0 ? 32.0f : 0.0f) + (mode == 1 ? 63.0f : 0.0f);
    out[2] = 0.0f;
  };
  // Cells are stored row by row, so the vector must hold 128 * 128 entries. Coordinates past the
  // edge wrap.
  s.cell_flags = [](std::uint32_t c, std::uint32_t r) { return W().flags[(c % 128) + 128 * (r % 128)]; };
  s.cell_height = [](std::uint32_t c, std::uint32_t r) { return W().cell_heights[(c % 128) + 128 * (r % 128)]; };
  s.advance_water = [](float t) { W().water_time = t; };
  // Every request is logged as "column,row,has_water", including those answered with null. A mask
  // is returned only when has_water is exactly 1 and the test has supplied one.
  s.water_mask = [](std::int32_t column, std::int32_t row, std::int32_t has_water) -> const std::uint8_t* {
    W().mask_asks.push_back(std::to_string(column) + "," + std::to_string(row) + "," + std::to_string(has_water));
    return has_water == 1 && !W().mask.empty() ? W().mask.data() : nullptr;
  };
  // The object services cast without a check, so every object given to the view must be a
  // FakeObject.
  s.object_type = [](const ui::MapObject* o) { return static_cast<const FakeObject*>(o)->type; };
  s.object_shown = [](const ui::MapObject* o) { return static_cast<const FakeObject*>(o)->shown; };
  s.object_sprite = [](const ui::MapObject* o) { return static_cast<const FakeObject*>(o)->sprite; };
  s.object_position = [](const ui::MapObject* o, float* out) {
    const auto* f = static_cast<const FakeObject*>(o);
    out[0] = f->position[0];
    out[1] = f->position[1];
    out[2] = f->position[2];
  };
  s.draw_object = [](ui::MapObject* o) { ++static_cast<FakeObject*>(o)->draws; };
  s.draw_overlay = [](ui::MapObject* o) { ++static_cast<FakeObject*>(o)->overlays; };
  s.building_count = [] { return static_cast<std::int32_t>(W().buildings.size()); };
  // The index must lie between 0 and building_count minus 1.
  s.building_bake = [](std::int32_t i, ui::BuildingBake* out) {
    *out = W().buildings[static_cast<std::size_t>(i)];
    return true;
  };
  s.rebake_path_tiles = [](const screen::Rect& rect) { W().path_rebakes.push_back(rect); };
  s.set_path_tile = [](std::int32_t x, std::int32_t y, std::uint32_t flags) {
    W().path_tiles_set.push_back(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(flags));
    return true;
  };
  // Copies the three floats, so the caller's array need not outlive the call.
  s.set_listener = [](const float* p) { W().listener.assign(p, p + 3); };
  s.burnt_scenery = [](std::int32_t n, ui::BurntScenery* out) {
    if (n < 0 || static_cast<std::size_t>(n) >= W().burnt.size()) return false;
    *out = W().burnt[static_cast<std::size_t>(n)];
    return true;
  };
  s.remove_scenery = [](std::uint32_t id) { W().removed.push_back(id); };
  return s;
}

}  // namespace

FakeWorld& World() { return g_world; }

// Call this before setting up the world, since it discards earlier contents and recordings. The
// world is assigned in place, so references from World() stay valid. A fatal report then reaches
// the test as an UnhandledSeen exception holding "place: value".
void Install() {
  static const FakeWorld kFresh;
  g_world = kFresh;  // a copy keeps the buffers of the grid-sized vectors
  ui::SetMapViewServices(Services());
  fatal::SetReportHandlers({nullptr, [](const char* place, const char* value) {
                              throw UnhandledSeen(std::string(place) + ": " + value);
                            }});
}

// The world itself is kept, so its recordings can still be read afterwards.
void Uninstall() {
  ui::SetMapViewServices({});
  fatal::SetReportHandlers({});
}

void MakeRenderer(ui::Renderer& r, std::int32_t zoom_level) {
  r.width = 800;
  r.height = 600;
  r.scene.assign(800u * 600u, 0u);
  r.light.assign(800u * 600u, 0u);
  r.is555 = 1;
  r.words = renderer_ops::PixelWordsFor(true);
  r.gui_bar_height = 56;
  r.viewport[0] = 0;
  r.viewport[1] = 0;
  r.viewport[2] = 800;
  // 544 is the height of 600 less the 56 of the bar.
  r.viewport[3] = 544;
  r.zoom_level = zoom_level;
  renderer_ops::ZoomScale(zoom_level, r.zoom_scale);
}

void MakeRendererAndView(ui::Renderer& r, ui::MapView& view) {
  MakeRenderer(r);
  view.viewport_width = 800;
  view.viewport_height = 544;
  view.block_size = 128;
  // The view keeps a pointer, so the renderer must outlive its use.
  view.renderer = &r;
}

// Negative pixels are transparent; the others are colour indices stored as one byte. Each row is
// coded separately, as runs: an opaque run is its length followed by its pixels, a transparent run
// just its negated length. The row -1, -1, 5, 6 becomes 254, 2, 5, 6.
std::vector<std::uint8_t> Encode(std::int32_t width, std::int32_t height, const std::vector<int>& pixels) {
  std::vector<std::uint8_t> out;
  for (std::int32_t y = 0; y < height; ++y) {
    std::int32_t x = 0;
    while (x < width) {
      const bool opaque = pixels[static_cast<std::size_t>(y * width + x)] >= 0;
      std::int32_t n = 0;
      while (x + n < width && n < 127 && (pixels[static_cast<std::size_t>(y * width + x + n)] >= 0) == opaque) ++n;
      if (opaque) {
        out.push_back(static_cast<std::uint8_t>(n));
        for (std::int32_t k = 0; k < n; ++k)
          out.push_back(static_cast<std::uint8_t>(pixels[static_cast<std::size_t>(y * width + x + k)]));
      } else {
        out.push_back(static_cast<std::uint8_t>(-n));
      }
      x += n;
    }
  }
  return out;
}

ui::SpriteAnim MakeAnim(std::int32_t width, std::int32_t height, const std::vector<int>& pixels,
                        std::int32_t hotspot_x, std::int32_t hotspot_y) {
  ui::SpriteAnim a;
  a.name = "idle";
  a.frames_per_direction = 1;
  a.directions = 1;
  a.unique_frames = 1;
  a.width = static_cast<std::uint16_t>(width);
  a.height = static_cast<std::uint16_t>(height);
  a.hotspot_x = static_cast<std::int16_t>(hotspot_x);
  a.hotspot_y = static_cast<std::int16_t>(hotspot_y);
  a.frame_map = {0};
  // The single frame starts at the first encoded byte.
  a.offsets = {0};
  a.whole = Encode(width, height, pixels);
  a.whole_loaded = true;
  a.frames_available = true;
  a.tables_ready = true;
  return a;
}

ui::Sprite MakeSprite(std::int32_t kind, std::vector<ui::SpriteAnim> anims) {
  ui::Sprite s;
  s.name = "fixture";
  s.kind = kind;
  s.anims = std::move(anims);
  std::vector<std::uint16_t> palette(256);
  // Index i maps to i + 1, so index 0 gives 1 and no entry equals the zero that MakeRenderer fills
  // the scene with.
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint16_t>(i + 1);
  s.palettes = {palette};
  s.depth_extents = {10, 10, 10, 10};
  return s;
}

// Encoding the two 4096 x 4096 pictures takes seconds: every test process
// of a run shares one copy in the temporary directory, published whole by a
// rename.
const std::filesystem::path& IslandPack() {
  static const std::filesystem::path path = [] {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Named after samples of the pictures, so a changed fixture gets a new copy.
    std::uint32_t key = 2166136261u;
    // Both strides are odd, so the 64 points fall in 64 different columns and rows.
    for (int i = 0; i < 64; ++i) {
      const int x = (i * 977) % 4096;
      const int y = (i * 3181) % 4096;
      const auto c = testsupport::FixtureIslandColor(x, y);
      const std::uint32_t sample = testsupport::FixtureIslandDepth(x, y) ^ (c[0] << 16 | c[1] << 8 | c[2]);
      key = map_blocks::Fnv1a(key, &sample, sizeof sample);
    }
    const fs::path shared = fs::temp_directory_path() / ("vux_map_view_island_" + std::to_string(key));
    // The marker is written after the map, so finding it means the copy was finished.
    if (fs::exists(shared / "complete", ec)) return shared / "packs" / "base";
    // The process id keeps concurrent builders apart. Being a sibling of the shared folder, the
    // scratch folder can be moved by a plain rename.
    const fs::path scratch = fs::path(shared.string() + "." + std::to_string(::getpid()));
    fs::remove_all(scratch, ec);
    testsupport::FixturePack pack(scratch);
    testsupport::WriteMap(pack);
    std::ofstream(scratch / "complete") << "ok\n";
    fs::rename(scratch, shared, ec);
    // The rename fails when another process has published first; its finished copy is then used
    // and this one deleted. If no finished copy exists, the process falls back to its own scratch
    // pack.
    if (!ec || fs::exists(shared / "complete")) {
      fs::remove_all(scratch, ec);
      return shared / "packs" / "base";
    }
    return pack.dir();
  }();
  return path;
}

}  // namespace vux::map_view_test
