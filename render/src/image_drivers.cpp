// Harness drivers of the two image conversions: drawn pictures through the
// half-size chain and drawn palettes through the 16-bit palette build, each
// folded into a digest that the run logs.
#include <cstdint>
#include <vector>

#include "base/call_counter.h"
#include "base/image.h"
#include "base/log.h"
#include "drive_lcg.h"
#include "render/ui_images.h"

namespace vux::ui::images {
namespace {

using drive::Lcg;

test::CallCounter g_build_chain{"ui.image-build-half-size-chain"};

// 64-bit FNV-1a over bytes, from the image hash's start value.
struct Digest64 {
  std::uint64_t value = 0x14650FB0739D0383ull;
  void Add(std::uint8_t byte) { value = (value ^ byte) * 0x100000001B3ull; }
  void AddWords(const std::vector<std::uint16_t>& words) {
    for (const std::uint16_t word : words) {
      Add(static_cast<std::uint8_t>(word));
      Add(static_cast<std::uint8_t>(word >> 8));
    }
  }
  std::uint32_t Folded() const { return static_cast<std::uint32_t>(value ^ (value >> 32)); }
};

// A picture of width x height filled by a drawn pattern: drawn pixels, a
// gradient, or runs of repeated pixels.
std::vector<std::uint16_t> DrawPicture(Lcg& lcg, std::int32_t width, std::int32_t height) {
  std::vector<std::uint16_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  switch (lcg.Below(3)) {
    case 0:
      for (std::uint16_t& p : pixels) p = static_cast<std::uint16_t>(lcg.Next());
      break;
    case 1:
      for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint16_t>((i / static_cast<std::size_t>(width)) * 211u + 37u * i);
      break;
    default:
      for (std::size_t i = 0; i < pixels.size(); ++i) {
        const bool repeat = i > 0 && (lcg.Next() & 3u) != 0;
        pixels[i] = repeat ? pixels[i - 1] : static_cast<std::uint16_t>(lcg.Next());
      }
      break;
  }
  return pixels;
}

struct ChainCase {
  std::int32_t width = 0, height = 0, target_width = 0, target_height = 0;
};

// Sizes for which the chain halves to a height of at least 2.
ChainCase DrawChainCase(Lcg& lcg) {
  for (;;) {
    ChainCase c;
    c.width = static_cast<std::int32_t>(lcg.Below(69)) + 2;
    c.height = static_cast<std::int32_t>(lcg.Below(69)) + 2;
    const bool wide_bound = (lcg.Next() & 7u) == 0;
    c.target_width = static_cast<std::int32_t>(lcg.Below(wide_bound ? 80u : static_cast<std::uint32_t>(c.width))) + 2;
    std::int32_t w = c.width, h = c.height;
    while (w / 2 >= c.target_width) {
      w /= 2;
      h /= 2;
    }
    if (h < 2) continue;
    c.target_height =
        static_cast<std::int32_t>(lcg.Below(wide_bound ? 80u : static_cast<std::uint32_t>(c.height))) + 2;
    return c;
  }
}

void ChainDriver(int count) {
  Lcg lcg{9001};
  Digest64 digest;
  for (int n = 0; n < count; ++n) {
    const ChainCase c = DrawChainCase(lcg);
    const bool is555 = (lcg.Next() & 1u) != 0;
    const std::vector<std::uint16_t> source = DrawPicture(lcg, c.width, c.height);
    std::vector<std::uint16_t> target = DrawPicture(lcg, c.target_width, c.target_height);
    g_build_chain.Count();
    image::BuildHalfSizeChain(source.data(), c.width, c.height, target.data(), c.target_width, c.target_height,
                              is555);
    digest.AddWords(target);
  }
  log::Write("autotest: image-scale-drive chain hash=%u", digest.Folded());
}

void PaletteDriver(int count) {
  Lcg lcg{31337};
  Digest64 digest;
  for (int n = 0; n < count; ++n) {
    UiImage picture;
    Construct(picture, 1, 1, 8, true);
    for (std::uint8_t& byte : picture.palette) {
      lcg.Next();
      byte = static_cast<std::uint8_t>(lcg.state >> 16);
    }
    BuildPalette16(&picture, n % 2 == 1);
    digest.AddWords(picture.palette16);
    Destruct(picture);
  }
  log::Write("autotest: image-scale-drive palette hash=%u", digest.Folded());
}

}  // namespace

bool RegisterDrivers() {
  test::SetCallDriver("ui.image-build-half-size-chain", ChainDriver);
  test::SetCallDriver("ui.image-build-palette16", PaletteDriver);
  return true;
}

}  // namespace vux::ui::images
