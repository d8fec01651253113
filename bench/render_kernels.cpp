// Blit kernels on typical sprite sizes and a full 800 x 600 frame composition,
// each beside a plain memcpy of the same bytes (the bound a kernel can reach).
// Rates are frame pixels per second ("items").
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/blit.h"
#include "render/renderer.h"
#include "render/renderer_ops.h"

namespace {

struct Sprite {
  int w, h;
  std::vector<std::uint8_t> indexed, shape;
};

// About three quarters covered, in runs of up to 24 pixels; as in the game's
// characters most indices are opaque, the last pixel of a run translucent.
Sprite MakeSprite(int w, int h) {
  Sprite s{w, h, {}, {}};
  std::uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    int x = 0;
    while (x < w) {
      seed = seed * 1103515245u + 12345u;
      const int n = std::min<int>(1 + static_cast<int>((seed >> 16) % 24), w - x);
      if ((seed >> 8) % 4 != 0) {
        s.indexed.push_back(static_cast<std::uint8_t>(n));
        s.shape.push_back(static_cast<std::uint8_t>(n));
        for (int k = 0; k < n; ++k) {
          const auto colour = static_cast<std::uint8_t>(((seed >> (k % 8)) + k) & 63);
          s.indexed.push_back(k == n - 1 ? static_cast<std::uint8_t>(colour | 0x80) : colour);
        }
      } else {
        s.indexed.push_back(static_cast<std::uint8_t>(-n));
        s.shape.push_back(static_cast<std::uint8_t>(-n));
      }
      x += n;
    }
  }
  return s;
}

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

struct Setup {
  Sprite sprite;
  std::vector<std::uint32_t> scene = std::vector<std::uint32_t>(kScreenW * kScreenH, 0x01000000u);
  std::vector<std::uint16_t> palette = std::vector<std::uint16_t>(256, 0x1234);
  vux::blit::RleRect rect;
  vux::blit::Masks masks = vux::renderer_ops::PixelWordsFor(true).masks();
  explicit Setup(int size) : sprite(MakeSprite(size, size * 3 / 2)) {
    rect = {kScreenW, 100, 100, sprite.w, sprite.h, 0, 0, sprite.w, sprite.h};
  }
};

void Report(benchmark::State& state, const Setup& s) {
  state.SetItemsProcessed(state.iterations() * s.sprite.w * s.sprite.h);
  state.SetBytesProcessed(state.iterations() * s.sprite.w * s.sprite.h * 4);
}

void BM_Opaque(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    vux::blit::Ui(s.scene.data(), s.sprite.indexed.data(), s.palette.data(), s.rect);
    benchmark::ClobberMemory();
  }
  Report(state, s);
}

void BM_Translucent(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    vux::blit::Translucent(s.scene.data(), s.sprite.indexed.data(), s.palette.data(), s.rect, s.masks);
    benchmark::ClobberMemory();
  }
  Report(state, s);
}

void BM_Depth(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    vux::blit::Depth(s.scene.data(), s.sprite.indexed.data(), s.palette.data(), s.rect, 0x8000, -4, s.masks,
                     vux::blit::DepthKind::kPlain, false, 0x7FFF, nullptr, 0);
    benchmark::ClobberMemory();
  }
  Report(state, s);
}

void BM_Shadow(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    vux::blit::Shadow(s.scene.data(), s.sprite.shape.data(), s.rect, 0x8000, s.masks, false);
    benchmark::ClobberMemory();
  }
  Report(state, s);
}

// The bound: copying the same number of 32-bit words row by row.
void BM_MemcpySpriteRows(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  std::vector<std::uint32_t> source(static_cast<std::size_t>(s.sprite.w), 0x12345678u);
  for (auto _ : state) {
    for (int y = 0; y < s.sprite.h; ++y)
      std::memcpy(s.scene.data() + (100 + y) * kScreenW + 100, source.data(), source.size() * 4);
    benchmark::ClobberMemory();
  }
  Report(state, s);
}

vux::ui::Renderer& Screen() {
  static vux::ui::Renderer* r = [] {
    auto* made = new vux::ui::Renderer;
    made->windowed = 1;
    vux::ui::renderer::CreateDisplay(*made, nullptr, true, kScreenW, kScreenH, 16);
    vux::ui::renderer::ChangeResolution(*made, kScreenW, kScreenH);
    made->host.headless = true;
    return made;
  }();
  return *r;
}

// Scene to back buffer and the presentation step, as each frame ends.
void BM_FrameComposition(benchmark::State& state) {
  vux::ui::Renderer& r = Screen();
  for (auto _ : state) {
    vux::ui::renderer::PresentWorld(r);
    vux::ui::renderer::Present(r);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kScreenW * kScreenH);
  state.SetBytesProcessed(state.iterations() * kScreenW * kScreenH * 2);
}

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<std::uint16_t> a(kScreenW * kScreenH, 1), b(kScreenW * kScreenH);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 2);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kScreenW * kScreenH);
  state.SetBytesProcessed(state.iterations() * kScreenW * kScreenH * 2);
}

// A frame of world drawing: the screen covered about twice by 64 x 96
// characters through the depth kernel, then composed and presented.
void BM_WorldFrame(benchmark::State& state) {
  vux::ui::Renderer& r = Screen();
  const Sprite sprite = MakeSprite(64, 96);
  const std::vector<std::uint16_t> palette(256, 0x1234);
  const vux::blit::Masks masks = r.words.masks();
  for (auto _ : state) {
    for (int y = 0; y + 96 <= kScreenH; y += 48)
      for (int x = 0; x + 64 <= kScreenW; x += 64) {
        const vux::blit::RleRect rect{kScreenW, x, y, 64, 96, 0, 0, 64, 96};
        vux::blit::Depth(r.scene.data(), sprite.indexed.data(), palette.data(), rect, 0x8000, -4, masks,
                         vux::blit::DepthKind::kPlain, false, 0x7FFF, nullptr, 0);
      }
    vux::ui::renderer::PresentWorld(r);
    vux::ui::renderer::Present(r);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());  // frames
}

}  // namespace

BENCHMARK(BM_Opaque)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_Translucent)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_Depth)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_Shadow)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_MemcpySpriteRows)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_FrameComposition);
BENCHMARK(BM_MemcpyFrame);
BENCHMARK(BM_WorldFrame);
