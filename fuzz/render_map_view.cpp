// The map view driven by the input on a small headless island (every block
// shares one buffer, so any write outside 0..4095 lands outside it): self-check
// words and numbers, saved rebuild queues, arbitrary height fields, camera
// moves, bakes, restores and previews anywhere, rebuilds at any game time.
//
// Every input stays cheap: a 192 x 144 screen, mostly 128-pixel blocks, and
// rectangles of a few blocks at most (corners anywhere, extremes included,
// but never the whole island).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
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
  // A corner anywhere, or one of the extremes of the pixel arithmetic.
  std::int32_t Corner() {
    static constexpr std::int32_t kEdges[] = {std::numeric_limits<std::int32_t>::min(), -1, 0, 4095, 4096,
                                              std::numeric_limits<std::int32_t>::max()};
    const std::uint8_t kind = Byte();
    return kind < 240 ? Coord() : kEdges[kind % 6];
  }
  // At most 96 pixels across each way (a restore works on whole blocks of up
  // to 512 pixels), possibly inside out; the far corner wraps past the int range.
  vux::screen::Rect Rect() {
    const std::int32_t x = Corner(), y = Corner();
    const auto wrap = [](std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); };
    return {x, y, wrap(std::int64_t{x} + Byte() % 112 - 16), wrap(std::int64_t{y} + Byte() % 112 - 16)};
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

// The arguments of a self-check word. A restore rectangle is of the bounded
// kind, sometimes with one argument that is no number (a whole island's
// restore costs hundreds of milliseconds); other words take anything.
std::vector<std::string> Args(Reader& in, const std::string& word) {
  std::vector<std::string> args;
  if (word == "restore-rect") {
    const vux::screen::Rect r = in.Rect();
    args = {std::to_string(r.left), std::to_string(r.top), std::to_string(r.right), std::to_string(r.bottom)};
    static const char* const kNotNumbers[] = {"", "12x", "99999999999999999999", "-", "0x10"};
    if (in.Byte() % 8 == 0) args[in.Byte() % 4] = kNotNumbers[in.Byte() % 5];
    return args;
  }
  for (int n = in.Byte() % 6; n > 0; --n) args.push_back(Arg(in));
  return args;
}

void SmallRenderer(vux::ui::Renderer& r) {
  r.width = 192;
  r.height = 144;
  r.scene.assign(192u * 144u, 0u);
  r.light.assign(192u * 144u, 0u);
  r.is555 = 1;
  r.words = vux::renderer_ops::PixelWordsFor(true);
  r.gui_bar_height = 24;
  r.viewport[0] = r.viewport[1] = 0;
  r.viewport[2] = 192;
  r.viewport[3] = 120;
  r.zoom_level = 1;
  vux::renderer_ops::ZoomScale(1, r.zoom_scale);
}

void Run(Reader& in, vux::ui::MapView& view, vux::ui::Renderer& r) {
  static const auto tile_shape = mvt::Encode(62, 33, std::vector<int>(62 * 33, 3));
  static const char* const kWords[] = {"restore-rect", "path-tile", "remove-scenery", "restore"};
  for (int steps = 0; steps < 64 && !in.Done(); ++steps) {
    switch (in.Byte() % 10) {
      case 0: {
        const std::string word = kWords[in.Byte() % 4];
        vux::ui::ExecuteMapRestoreCommand(word, Args(in, word));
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
        vux::ui::BakeBuildingRect(view, s, in.Rect(), p, in.Byte() % 70 - 4, in.Byte() % 40 - 4);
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
        vux::ui::BakeBuilding(view, s, in.Rect(), p, in.Byte() % 5, in.Byte() % 5);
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
        view.QueueBlockRebuild(in.Byte() % 40 - 4, in.Byte() % 40 - 4, in.Byte() % 3, in.Byte() % 3);
        view.ProcessRebuildQueue(in.Float());
        break;
      }
      case 8: {
        view.RestoreTileBackground(in.Coord(), in.Coord(), reinterpret_cast<const signed char*>(tile_shape.data()));
        const vux::screen::Rect r = in.Rect();
        const vux::map_restore::PixelRect rect{r.left, r.top, r.right, r.bottom};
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
  SmallRenderer(r);
  Reader in{data, size};
  // Mostly 128-pixel blocks: laying out 512-pixel ones clears a megabyte.
  static const int kSizes[] = {128, 128, 128, 128, 128, 128, 256, 512};
  const int block = kSizes[in.Byte() % 8];
  static vux::ui::MapView view;  // kept for its buffers; constructed afresh for every input
  view.Construct(nullptr, &r, mvt::kIslandPath);
  view.SetViewportSize(192, 144);
  view.BuildTempMap(4096 / block, 4096 / block, block, 1.0f);
  try {
    Run(in, view, r);
  } catch (const mvt::UnhandledSeen&) {
    __builtin_trap();  // a layout or world fault from valid calls
  }
  return 0;
}
