// Run-length frames and UI images from arbitrary bytes, drawn clipped by every
// kernel into buffers of exactly their size: any write outside is an ASan report.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "render/blit.h"
#include "render/pixel_primitives.h"
#include "render/renderer.h"
#include "render/ui_images.h"

namespace {

namespace pp = vux::ui::pixel_primitives;
using vux::blit::FrameLayout;

// A cursor over the input shared by every helper here, so the order of the Int calls fixes which
// bytes decide what, and inserting or moving one changes the meaning of all later bytes.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // Takes two bytes, high byte first, and folds them into lo..hi, both ends included. Once the
  // input has run out the missing bytes count as zero, so short inputs still give values in range.
  // Bytes 01 00 make 256, and Int(-80, 80) turns that into -80 + 256 % 161 = 15.
  std::int32_t Int(std::int32_t lo, std::int32_t hi) {
    std::uint32_t v = 0;
    for (int i = 0; i < 2; ++i) v = v << 8 | (at_ < size_ ? data_[at_++] : 0);
    return lo + static_cast<std::int32_t>(v % static_cast<std::uint32_t>(hi - lo + 1));
  }
  // What is left after the Int calls so far, without consuming it. The cursor never passes the
  // end, so the length cannot wrap below zero; the span borrows the input and may be empty.
  std::span<const std::uint8_t> Rest() const { return {data_ + at_, size_ - at_}; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Both sizes are odd, so halving them for the zoomed-out targets rounds down to 18 x 11.
constexpr std::int32_t kW = 37;
constexpr std::int32_t kH = 23;

// Made on the first call and then kept for the whole process, so drawing state in the renderer
// carries over from one input to the next.
vux::ui::Renderer& SmallRenderer() {
  static vux::ui::Renderer* r = [] {
    auto* made = new vux::ui::Renderer;
    made->windowed = 1;
    vux::ui::renderer::CreateDisplay(*made, nullptr, true, kW, kH, 16);
    vux::ui::renderer::ChangeResolution(*made, kW, kH);
    return made;
  }();
  return *r;
}

// Reads position and clip box independently of each other and of the target size. A frame may lie
// wholly off the 37 x 23 target (x = 80), and the clip box may be inside out or reach past the
// edges, up to 90; the kernels have to cope with all of it.
pp::Placement Place(Reader& in, std::int32_t width, std::int32_t height) {
  pp::Placement p;
  p.width = width;
  p.height = height;
  p.x = in.Int(-80, 80);
  p.y = in.Int(-80, 80);
  p.clip_left = in.Int(-20, 90);
  p.clip_top = in.Int(-20, 90);
  p.clip_right = in.Int(-20, 90);
  p.clip_bottom = in.Int(-20, 90);
  return p;
}

// The frame decoded draws exactly what its run bytes draw.
void DrawDecoded(const std::vector<std::uint8_t>& frame, std::int32_t width, std::int32_t height,
                 const pp::Placement& p, const std::vector<std::uint16_t>& palette,
                 const std::vector<std::uint32_t>& scene, const std::vector<std::uint16_t>& surface) {
  vux::blit::DecodedFrame decoded;
  vux::blit::DecodeFrame(frame.data(), width, height, decoded);
  // Each pair starts from identical copies, so a difference afterwards can only come from the
  // source form. The caller's buffers stay untouched. The kernels get the run bytes as a bare
  // pointer with no length, so the frame must have passed validation first.
  std::vector<std::uint32_t> runs32 = scene, decoded32 = scene;
  std::vector<std::uint16_t> runs16 = surface, decoded16 = surface;
  pp::Ui32({runs32.data(), kW, kW, kH}, frame.data(), palette.data(), p);
  pp::Ui32({decoded32.data(), kW, kW, kH}, decoded, palette.data(), p);
  pp::Ui16({runs16.data(), kW, kW, kH}, frame.data(), palette.data(), p);
  pp::Ui16({decoded16.data(), kW, kW, kH}, decoded, palette.data(), p);
  if (runs32 != decoded32 || runs16 != decoded16) {
    std::fprintf(stderr, "decoded frame draws differently\n");
    std::abort();
  }
}

// The size and placement take the first 16 bytes and the rest is the picture data. The same bytes
// are tried as an indexed frame, as a shape-only frame and as a plain bitmap; the three checks are
// independent, so one input can go through several of them, each drawing over what the earlier
// kernels left.
void DrawFrames(Reader& in) {
  const std::int32_t width = in.Int(1, 70);
  const std::int32_t height = in.Int(1, 40);
  const pp::Placement p = Place(in, width, height);
  const std::span<const std::uint8_t> rest = in.Rest();
  // Exact-size copies so that reading past the frame is a report too.
  const std::vector<std::uint8_t> bytes(rest.begin(), rest.end());
  std::string error;
  vux::ui::Renderer& r = SmallRenderer();
  // One entry for each of the 256 values a byte can hold, so no pixel index can run past the
  // palette.
  std::vector<std::uint16_t> palette(256, 0x1234);
  std::vector<std::uint32_t> scene(static_cast<std::size_t>(kW * kH), 0x00400000u);
  std::vector<std::uint16_t> surface(static_cast<std::size_t>(kW * kH));
  std::vector<std::uint8_t> light(static_cast<std::size_t>(kW * kH));
  const pp::Target32 t32{scene.data(), kW, kW, kH};
  // The same buffer with the row step still 37, but only the top-left 18 x 11 pixels count as the
  // target.
  const pp::Target32 half32{scene.data(), kW, kW / 2, kH / 2};
  const pp::Target16 t16{surface.data(), kW, kW, kH};
  const pp::Target8 t8{light.data(), kW, kW, kH};
  // The result is the number of bytes the frame occupies, with zero meaning it was refused. The
  // copy below is cut to that length, so trailing input is not part of the frame.
  const std::size_t indexed = vux::blit::ValidateFrame(bytes, width, height, FrameLayout::kIndexed, error);
  if (indexed != 0) {
    const std::vector<std::uint8_t> frame(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(indexed));
    // The ramp is passed without a length too; it is made as long as the run bytes.
    const std::vector<std::uint8_t> ramp(frame.size(), 3);
    DrawDecoded(frame, width, height, p, palette, scene, surface);
    pp::Ui16(t16, frame.data(), palette.data(), p);
    pp::Ui32(t32, frame.data(), palette.data(), p);
    pp::Translucent16(r, t16, frame.data(), palette.data(), p);
    pp::Translucent32(r, t32, frame.data(), palette.data(), p);
    pp::Type2(t32, frame.data(), palette.data(), p);
    for (bool half : {false, true}) {
      for (auto kind : {vux::blit::DepthKind::kPlain, vux::blit::DepthKind::kKeyline, vux::blit::DepthKind::kType12,
                        vux::blit::DepthKind::kLit})
        pp::DepthFromContext(r, r.scene.empty() ? t32 : pp::SceneTarget(r), frame.data(), palette.data(), p, 900, -3,
                             kind, half);
      pp::DepthFromContext(r, half ? half32 : t32, frame.data(), palette.data(), p, 900, 2,
                           vux::blit::DepthKind::kPlain, half);
    }
    pp::DepthRamp32(r, t32, frame.data(), ramp.data(), palette.data(), p, 500, 1.5f);
    pp::DepthRampGhostZoomOut32(r, half32, frame.data(), ramp.data(), palette.data(), p, 500, -2.0f);
    pp::RleToBytes8(t8, frame.data(), p);
    pp::RleToBytes8ZoomOut({light.data(), kW, kW / 2, kH / 2}, frame.data(), p);
  }
  const std::size_t shape = vux::blit::ValidateFrame(bytes, width, height, FrameLayout::kShapeOnly, error);
  if (shape != 0) {
    const std::vector<std::uint8_t> frame(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(shape));
    pp::Shadow32(r, t32, frame.data(), p, 700);
    pp::ShadowZoomOut32(r, half32, frame.data(), p, 700);
    pp::RleCopy32(t8, frame.data(), p.x, p.y, width, height, {p.clip_left, p.clip_top, p.clip_right, p.clip_bottom});
  }
  // Needs at most 70 * 40 = 2800 bytes. Width and height are at least 1, so an empty rest never
  // gets in here.
  if (bytes.size() >= static_cast<std::size_t>(width * height)) {
    const std::vector<std::uint8_t> plain(bytes.begin(), bytes.begin() + width * height);
    pp::MaxBytes8(t8, plain.data(), p);
    const pp::BitmapSource src{plain.data(), width, height};
    pp::Bitmap8KeyedMasked32(t32, src, palette.data(), p.clip_left, p.clip_top, p.x, p.y, p.clip_right, p.clip_bottom,
                             0x7BDE);
    pp::Bitmap8Keyed16(t16, src, palette.data(), p.clip_left, p.clip_top, p.x, p.clip_right, p.clip_bottom);
    // Widens each byte to a 32-bit element of its own, giving width * height water values of
    // 0..255.
    std::vector<std::uint32_t> water(plain.begin(), plain.end());
    pp::WaterFullRes(r, t32, water.data(), plain.data(), width, height, p.clip_left, p.clip_top, p.x, p.y,
                     p.clip_right, p.clip_bottom);
    pp::WaterHalfRes(r, half32, water.data(), plain.data(), width, height, p.clip_left, p.clip_top, p.x, p.y,
                     p.clip_right, p.clip_bottom);
  }
}

// The point, rectangle and kind take 14 bytes, and everything after them becomes the image file.
// The braced lists are evaluated left to right, which keeps the byte order fixed.
void DrawImage(Reader& in, bool tga) {
  const std::int32_t point[2] = {in.Int(-60, 60), in.Int(-60, 60)};
  const std::int32_t rect[4] = {in.Int(-20, 60), in.Int(-20, 60), in.Int(-20, 60), in.Int(-20, 60)};
  const std::int32_t kind = in.Int(0, 3);
  const std::span<const std::uint8_t> rest = in.Rest();
  const char* path = tga ? "fuzz_render_image.tga" : "fuzz_render_image.tif";
  // The loaders take a path, so the bytes go through a real file.
  if (std::FILE* f = std::fopen(path, "wb")) {
    std::fwrite(rest.data(), 1, rest.size(), f);
    std::fclose(f);
  }
  auto image = tga ? vux::ui::images::LoadTga(path) : vux::ui::images::LoadTiff(path);
  // Removed before the null check, so a file the loader refuses is not left behind either.
  std::remove(path);
  if (image == nullptr) return;
  vux::ui::images::BuildPalette16(image.get(), true);
  vux::ui::Renderer& r = SmallRenderer();
  vux::ui::renderer::SetActiveSurface(r, 0);
  // The first two entries are both 0 and differ only in the flag passed below, which is 1 for kind
  // 1 alone.
  static const std::int32_t kKinds[] = {0, 0, 10, 11};
  vux::ui::renderer::DrawImage(r, point, rect, image.get(), kKinds[kind], kind == 1 ? 1u : 0u, 0x7BDE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Reader in(data + 1, size - 1);
  // Two of the four remainders go to frames, so they get half of the first-byte values and TGA and
  // TIFF a quarter each.
  switch (data[0] % 4) {
    case 0:
    case 1:
      DrawFrames(in);
      break;
    case 2:
      DrawImage(in, true);
      break;
    default:
      DrawImage(in, false);
      break;
  }
  return 0;
}
