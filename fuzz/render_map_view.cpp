// The map view driven by the input on a small headless island (every block
// shares one buffer, so any write outside 0..4095 lands outside it): self-check
// words and numbers, saved rebuild queues, arbitrary height fields, camera
// moves, bakes, restores and previews anywhere, rebuilds at any game time.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/map_view.h"
#include "render/renderer.h"
#include "render_testsupport/map_view_fixture.h"

namespace {

namespace mvt = vux::map_view_test;

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool Done() const { return at >= size; }
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  std::int32_t Int() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return static_cast<std::int32_t>(v);
  }
  // Mostly around the island, sometimes anywhere.
  std::int32_t Coord() {
    const std::uint8_t kind = Byte();
    if (kind < 200) return static_cast<std::int32_t>((Byte() << 8 | Byte()) % 4400) - 150;
    return Int();
  }
  float Float() {
    const std::uint8_t kind = Byte();
    if (kind < 200) return static_cast<float>(Coord());
    const std::uint32_t bits = static_cast<std::uint32_t>(Int());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
};

vux::ui::Sprite MakeSprite(Reader& in, bool building) {
  const int width = 1 + in.Byte() % 80;
  const int height = 1 + in.Byte() % 80;
  const int hx = static_cast<std::int8_t>(in.Byte());
  const int hy = static_cast<std::int8_t>(in.Byte()) * 2;
  std::vector<int> colours(static_cast<std::size_t>(width * height));
  std::vector<int> steps(colours.size());
  const std::uint8_t seed = in.Byte();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const std::uint8_t v = static_cast<std::uint8_t>(seed * 31 + i * 17 + (i >> 3));
    colours[i] = v % 5 == 0 ? -1 : v;
    steps[i] = colours[i] < 0 ? -1 : static_cast<int>(v % 60);
  }
  std::vector<vux::ui::SpriteAnim> anims = {mvt::MakeAnim(width, height, colours, hx, hy)};
  if (building) anims.push_back(mvt::MakeAnim(width, height, steps, hx, hy));
  vux::ui::Sprite s = mvt::MakeSprite(building ? 5 : 1 + in.Byte() % 4, std::move(anims));
  s.depth_extents = {in.Byte(), in.Byte(), in.Byte(), in.Byte()};
  return s;
}

std::string Arg(Reader& in) {
  switch (in.Byte() % 4) {
    case 0: return std::to_string(in.Coord());
    case 1: return std::to_string(in.Int());
    case 2: return std::to_string(static_cast<long long>(in.Int()) * 65536LL);
    default: {
      std::string s;
      for (int n = in.Byte() % 6; n > 0; --n) s.push_back(static_cast<char>(in.Byte()));
      return s;
    }
  }
}

void Run(Reader& in, vux::ui::MapView& view, vux::ui::Renderer& r) {
  std::vector<int> tile_pixels(62 * 33, 3);
  const auto tile_shape = mvt::Encode(62, 33, tile_pixels);
  static const char* const kWords[] = {"restore-rect", "path-tile", "remove-scenery", "restore"};
  for (int steps = 0; steps < 64 && !in.Done(); ++steps) {
    switch (in.Byte() % 10) {
      case 0: {
        const std::string word = kWords[in.Byte() % 4];
        std::vector<std::string> args;
        for (int n = in.Byte() % 6; n > 0; --n) args.push_back(Arg(in));
        vux::ui::ExecuteMapRestoreCommand(word, args);
        break;
      }
      case 1: {
        std::vector<std::int32_t> saved;
        for (int n = in.Byte() % 8; n > 0; --n) saved.push_back(in.Byte() < 128 ? in.Byte() * 4 : in.Int());
        mvt::World().time = in.Float();
        view.RestoreAfterLoad(saved);
        break;
      }
      case 2: {
        auto& w = mvt::World();
        w.height_columns = in.Byte() % 6;
        w.height_rows = in.Byte() % 6;
        w.heights.assign(static_cast<std::size_t>(w.height_columns * w.height_rows), 0);
        for (auto& h : w.heights) h = in.Byte();
        w.height_scale = in.Float();
        const float p[3] = {in.Float(), in.Float(), 0.0f};
        std::int32_t s[2] = {in.Coord(), in.Coord()};
        float out[3];
        view.GetTerrainHeight(in.Coord(), in.Coord());
        view.GetDepth(p);
        view.ScreenToWorldPoint(out, s);
        view.WorldToScreen(p, s);
        break;
      }
      case 3: {
        auto sprite = MakeSprite(in, false);
        vux::ui::SpriteInstance s;
        s.sprite = &sprite;
        const float p[3] = {in.Float(), in.Float(), 0.0f};
        vux::ui::BakeMasked(view, s, p);
        const vux::screen::Rect rect{in.Coord(), in.Coord(), in.Coord(), in.Coord()};
        vux::ui::BakeBuildingRect(view, s, rect, p, in.Byte() % 70 - 4, in.Byte() % 40 - 4);
        vux::ui::DrawGroundTile(view, s, p, in.Byte() % 4, in.Byte() % 4);
        break;
      }
      case 4: {
        auto sprite = MakeSprite(in, true);
        vux::ui::SpriteInstance s;
        s.sprite = &sprite;
        s.dir = in.Byte() % 6 - 1;
        const float p[3] = {in.Float(), in.Float(), 0.0f};
        vux::ui::BakeGhost(view, s, p, in.Byte() % 5, in.Byte() % 5);
        const vux::screen::Rect rect{in.Coord(), in.Coord(), in.Coord(), in.Coord()};
        vux::ui::BakeBuilding(view, s, rect, p, in.Byte() % 5, in.Byte() % 5);
        break;
      }
      case 5: {
        auto sprite = MakeSprite(in, in.Byte() % 4 != 0);
        vux::ui::SpriteInstance s;
        s.sprite = &sprite;
        const float p[3] = {in.Float(), in.Float(), 0.0f};
        r.zoom_level = in.Byte() % 3;
        vux::renderer_ops::ZoomScale(r.zoom_level, r.zoom_scale);
        vux::ui::DrawBuildingPreview(view, s, p, in.Byte() % 4, in.Byte() % 4, in.Byte() % 2 != 0);
        vux::ui::DrawBuildingPreviewAlt(view, s, p, in.Byte() % 4, in.Byte() % 4, in.Float(), in.Byte() % 2 != 0);
        break;
      }
      case 6: {
        view.camera_x = in.Coord();
        view.camera_y = in.Coord();
        view.AddCameraVelocity(in.Float(), in.Float());
        if (in.Byte() % 2 != 0) view.SetCameraPos(in.Coord(), in.Coord());
        mvt::World().time = in.Float();
        view.UpdateCamera();
        view.DrawSea();
        view.DarkenByDepth();
        view.DrawTileHighlight(static_cast<std::uint32_t>(in.Int()), static_cast<std::uint32_t>(in.Int()), 0x1F);
        view.GetVisibleTileRange();
        break;
      }
      case 7: {
        view.QueueBlockRebuild(in.Byte() % 40 - 4, in.Byte() % 40 - 4, in.Byte() % 10, in.Byte() % 10);
        view.ProcessRebuildQueue(in.Float());
        break;
      }
      case 8: {
        view.RestoreTileBackground(in.Coord(), in.Coord(), reinterpret_cast<const signed char*>(tile_shape.data()));
        const vux::map_restore::PixelRect rect{in.Coord(), in.Coord(), in.Coord(), in.Coord()};
        view.RestoreBackgroundRect(&rect);
        break;
      }
      default: {
        const float p[3] = {in.Float(), in.Float(), 0.0f};
        view.IsVisibleAgainstBuilding(p, in.Float());
        view.ScrollToWorldPoint(in.Float(), in.Float(), 0.0, in.Byte() % 2 != 0 ? 0.0f : 1.0f);
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mvt::Install();
  mvt::World().headless = true;
  static vux::ui::Renderer r;
  mvt::MakeRenderer(r, 1);
  Reader in{data, size};
  static const int kSizes[] = {128, 256, 512};
  const int block = kSizes[in.Byte() % 3];
  vux::ui::MapView view;
  view.Construct(nullptr, &r, mvt::kIslandPath);
  view.SetViewportSize(800, 600);
  view.BuildTempMap(4096 / block, 4096 / block, block, 1.0f);
  try {
    Run(in, view, r);
  } catch (const mvt::UnhandledSeen&) {
    __builtin_trap();  // a layout or world fault from valid calls
  }
  view.Destruct();
  return 0;
}
