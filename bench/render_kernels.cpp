// Blit kernels on typical sprite sizes and a full 800 x 600 frame composition.
// Each kernel runs beside a plain loop that decodes the same runs into the
// same scene (checked equal before timing; what a kernel must beat) and a
// memcpy of the same bytes (the bound a kernel can reach). Pin to one core to
// compare: taskset -c 3 bench_render_kernels. Rates are frame pixels per
// second ("items").
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "blit_avx2.h"
#include "blit_wide.h"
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
  std::vector<std::uint8_t> ramp;  // beside the index bytes, rising through the frame
  vux::blit::DecodedFrame decoded;  // the opaque kernel's form of the frame, made once
  explicit Setup(int size) : sprite(MakeSprite(size, size * 3 / 2)) {
    rect = {kScreenW, 100, 100, sprite.w, sprite.h, 0, 0, sprite.w, sprite.h};
    vux::blit::DecodeFrame(sprite.indexed.data(), sprite.w, sprite.h, decoded);
    for (std::size_t i = 0; i < sprite.indexed.size(); ++i) ramp.push_back(static_cast<std::uint8_t>(i * 7 / 64));
  }
};

void Report(benchmark::State& state, const Setup& s) {
  state.SetItemsProcessed(state.iterations() * s.sprite.w * s.sprite.h);
  state.SetBytesProcessed(state.iterations() * s.sprite.w * s.sprite.h * 4);
}

// ---- Plain loops: whole frames, full resolution, written the obvious way -------

constexpr std::uint32_t kTopDepth = 0xFFFF0000u;

std::uint16_t PlainBlend(std::uint8_t index, std::uint16_t dst, const std::uint16_t* pal, vux::blit::Masks m) {
  const std::uint16_t p = pal[index & 63];
  auto half = [&](std::uint16_t c) { return static_cast<std::uint16_t>((c & m.half()) >> 1); };
  auto quarter = [&](std::uint16_t c) { return static_cast<std::uint16_t>((c & m.quarter()) >> 2); };
  switch (index >> 6) {
    case 0: return p;
    case 1: return static_cast<std::uint16_t>(half(p) + quarter(p) + quarter(dst));
    case 2: return static_cast<std::uint16_t>(half(p) + half(dst));
    default: return static_cast<std::uint16_t>(quarter(p) + half(dst) + quarter(dst));
  }
}

// Calls pixel(destination word, index byte, frame row) for every opaque pixel,
// and begin_row(frame row) before each row.
template <bool kShapeOnly, class Pixel, class BeginRow = void (*)(int)>
void PlainRuns(std::uint32_t* dst, const std::uint8_t* p, const vux::blit::RleRect& r, Pixel&& pixel,
               BeginRow&& begin_row = [](int) {}) {
  for (int row = 0; row < r.height; ++row) {
    begin_row(row);
    std::uint32_t* line = dst + (r.y + row) * r.pitch + r.x;
    for (int x = 0; x < r.width;) {
      const int c = static_cast<std::int8_t>(*p++);
      if (c <= 0) {
        x -= c;
        continue;
      }
      for (int k = 0; k < c; ++k) pixel(line[x + k], kShapeOnly ? 0 : p[k], row);
      if (!kShapeOnly) p += c;
      x += c;
    }
  }
}

void PlainOpaque(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* pal, const vux::blit::RleRect& r) {
  PlainRuns<false>(dst, frame, r, [&](std::uint32_t& d, std::uint8_t i, int) { d = kTopDepth | pal[i]; });
}

void PlainTranslucent(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* pal,
                      const vux::blit::RleRect& r, vux::blit::Masks m) {
  PlainRuns<false>(dst, frame, r, [&](std::uint32_t& d, std::uint8_t i, int) {
    d = kTopDepth | PlainBlend(i, static_cast<std::uint16_t>(d), pal, m);
  });
}

// Depth kind 0 at full resolution.
void PlainDepth(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* pal, const vux::blit::RleRect& r,
                std::uint32_t depth, int base_row, vux::blit::Masks m) {
  std::uint32_t row_depth = depth - 8u * static_cast<std::uint32_t>(base_row);
  PlainRuns<false>(
      dst, frame, r,
      [&](std::uint32_t& d, std::uint8_t i, int) {
        const std::uint32_t rd = row_depth & 0xFFFF;
        const std::uint32_t stored = d >> 16;
        if (rd < stored) return;
        d = (i >= 64 ? stored : rd) << 16 | PlainBlend(i, static_cast<std::uint16_t>(d), pal, m);
      },
      [&](int row) { row_depth += base_row + row >= 0 ? 16u : static_cast<std::uint32_t>(-8); });
}

void PlainShadow(std::uint32_t* dst, const std::uint8_t* frame, const vux::blit::RleRect& r, std::uint32_t depth,
                 vux::blit::Masks m) {
  PlainRuns<true>(dst, frame, r, [&](std::uint32_t& d, std::uint8_t, int row) {
    const auto z = static_cast<std::uint16_t>(depth + 16u * static_cast<std::uint32_t>(row + 1 - r.height));
    if (z < (d >> 16)) return;
    d = static_cast<std::uint32_t>(z) << 16 | ((d & m.half() & 0xFFFEu) >> 1);
  });
}

// Ramp on a whole frame (k = 0), not ghosted: the ramp byte beside each index
// byte gives the pixel's depth.
void PlainRamp(std::uint32_t* dst, const std::uint8_t* frame, const std::uint8_t* ramp, const std::uint16_t* pal,
               const vux::blit::RleRect& r, std::uint32_t depth, float scale) {
  const std::uint8_t* p = frame;
  for (int row = 0; row < r.height; ++row) {
    std::uint32_t* line = dst + (r.y + row) * r.pitch + r.x;
    for (int x = 0; x < r.width;) {
      const int c = static_cast<std::int8_t>(*p++);
      if (c <= 0) {
        x -= c;
        continue;
      }
      for (int k = 0; k < c; ++k) {
        const auto z = static_cast<std::int64_t>(ramp[p + k - frame] * static_cast<double>(scale) + depth);
        std::uint32_t& d = line[x + k];
        if (z < static_cast<std::int64_t>(d >> 16)) continue;
        d = static_cast<std::uint32_t>(z & 0xFFFF) << 16 | pal[p[k]];
      }
      p += c;
      x += c;
    }
  }
}

// ---- Kernel and plain loop pairs ------------------------------------------------

using Draw = std::function<void(Setup&)>;

struct Pair {
  Draw kernel, plain;
};

// As the game draws: from the decoded frame.
Pair OpaquePair() {
  return {[](Setup& s) { vux::blit::Ui(s.scene.data(), s.decoded, s.palette.data(), s.rect); },
          [](Setup& s) { PlainOpaque(s.scene.data(), s.sprite.indexed.data(), s.palette.data(), s.rect); }};
}
// Walking the run bytes themselves, as for a frame without its runs decoded.
Pair OpaqueRunsPair() {
  return {[](Setup& s) { vux::blit::Ui(s.scene.data(), s.sprite.indexed.data(), s.palette.data(), s.rect); },
          [](Setup& s) { PlainOpaque(s.scene.data(), s.sprite.indexed.data(), s.palette.data(), s.rect); }};
}
Pair TranslucentPair() {
  return {[](Setup& s) {
            vux::blit::Translucent(s.scene.data(), s.sprite.indexed.data(), s.palette.data(), s.rect, s.masks);
          },
          [](Setup& s) { PlainTranslucent(s.scene.data(), s.sprite.indexed.data(), s.palette.data(), s.rect, s.masks); }};
}
Pair DepthPair() {
  return {[](Setup& s) {
            vux::blit::Depth(s.scene.data(), s.sprite.indexed.data(), s.palette.data(), s.rect, 0x8000, -4, s.masks,
                             vux::blit::DepthKind::kPlain, false, 0x7FFF, nullptr, 0);
          },
          [](Setup& s) { PlainDepth(s.scene.data(), s.sprite.indexed.data(), s.palette.data(), s.rect, 0x8000, -4, s.masks); }};
}
Pair ShadowPair() {
  return {[](Setup& s) { vux::blit::Shadow(s.scene.data(), s.sprite.shape.data(), s.rect, 0x8000, s.masks, false); },
          [](Setup& s) { PlainShadow(s.scene.data(), s.sprite.shape.data(), s.rect, 0x8000, s.masks); }};
}

Pair RampPair() {
  return {[](Setup& s) {
            vux::blit::Ramp(s.scene.data(), s.sprite.indexed.data(), s.ramp.data(), s.palette.data(), s.rect,
                            0x7F00, 1.5f, s.masks, false, false);
          },
          [](Setup& s) {
            PlainRamp(s.scene.data(), s.sprite.indexed.data(), s.ramp.data(), s.palette.data(), s.rect, 0x7F00,
                      1.5f);
          }};
}

// The plain loop must draw exactly what the kernel draws, twice over (the
// second pass sees the first pass's depths), or its time says nothing.
bool SameScene(const Pair& pair, int size) {
  Setup a(size), b(size);
  for (int i = 0; i < 2; ++i) {
    pair.kernel(a);
    pair.plain(b);
  }
  return a.scene == b.scene;
}

// kKernel: as the game draws (wide kernels where the processor has them);
// kPortable: the kernels every processor runs (AVX2 forms where it has them);
// kScalar: without either; kPlain: the plain loop.
enum class Form { kKernel, kPortable, kScalar, kPlain };

void Run(benchmark::State& state, const Pair& pair, Form form) {
  const int size = static_cast<int>(state.range(0));
  const bool wide = vux::blit::wide::Enabled();
  const bool avx2 = vux::blit::avx2::Enabled();
  if (form == Form::kPortable || form == Form::kScalar) vux::blit::wide::SetEnabled(false);
  if (form == Form::kScalar) vux::blit::avx2::SetEnabled(false);
  const char* label = form == Form::kKernel && wide ? "wide" : form == Form::kPortable && avx2 ? "avx2" : "";
  if (!SameScene(pair, size)) {
    state.SkipWithError("the plain loop draws a different scene");
  } else {
    Setup s(size);
    const Draw& draw = form == Form::kPlain ? pair.plain : pair.kernel;
    for (auto _ : state) {
      draw(s);
      benchmark::ClobberMemory();
    }
    Report(state, s);
  }
  vux::blit::wide::SetEnabled(wide);
  vux::blit::avx2::SetEnabled(avx2);
  state.SetLabel(label);
}

// Reports the decoded frame's memory beside the run bytes it is made from.
void BM_Opaque(benchmark::State& state) {
  Run(state, OpaquePair(), Form::kKernel);
  const Setup s(static_cast<int>(state.range(0)));
  state.counters["frame_bytes"] = static_cast<double>(s.sprite.indexed.size());
  state.counters["decoded_bytes"] = static_cast<double>(s.decoded.index.size() + 8 * s.decoded.covered.size() +
                                                        4 * s.decoded.row_start.size());
}
void BM_OpaquePortable(benchmark::State& state) { Run(state, OpaquePair(), Form::kPortable); }
void BM_OpaqueScalar(benchmark::State& state) { Run(state, OpaquePair(), Form::kScalar); }
void BM_OpaquePlain(benchmark::State& state) { Run(state, OpaquePair(), Form::kPlain); }
void BM_OpaqueRuns(benchmark::State& state) { Run(state, OpaqueRunsPair(), Form::kKernel); }
void BM_OpaqueRunsPortable(benchmark::State& state) { Run(state, OpaqueRunsPair(), Form::kPortable); }
void BM_OpaqueRunsScalar(benchmark::State& state) { Run(state, OpaqueRunsPair(), Form::kScalar); }
void BM_Translucent(benchmark::State& state) { Run(state, TranslucentPair(), Form::kKernel); }
void BM_TranslucentPortable(benchmark::State& state) { Run(state, TranslucentPair(), Form::kPortable); }
void BM_TranslucentScalar(benchmark::State& state) { Run(state, TranslucentPair(), Form::kScalar); }
void BM_TranslucentPlain(benchmark::State& state) { Run(state, TranslucentPair(), Form::kPlain); }
void BM_Depth(benchmark::State& state) { Run(state, DepthPair(), Form::kKernel); }
void BM_DepthPortable(benchmark::State& state) { Run(state, DepthPair(), Form::kPortable); }
void BM_DepthPlain(benchmark::State& state) { Run(state, DepthPair(), Form::kPlain); }
void BM_Ramp(benchmark::State& state) { Run(state, RampPair(), Form::kKernel); }
void BM_RampPlain(benchmark::State& state) { Run(state, RampPair(), Form::kPlain); }
void BM_Shadow(benchmark::State& state) { Run(state, ShadowPair(), Form::kKernel); }
void BM_ShadowPortable(benchmark::State& state) { Run(state, ShadowPair(), Form::kPortable); }
void BM_ShadowScalar(benchmark::State& state) { Run(state, ShadowPair(), Form::kScalar); }
void BM_ShadowPlain(benchmark::State& state) { Run(state, ShadowPair(), Form::kPlain); }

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

// A 128 x 128 sea block copied to the scene with foam, as the map view draws
// the sea; about one word in eight carries foam or a mark.
void BM_WaterBlock(benchmark::State& state) {
  constexpr int kBlock = 128;
  std::vector<std::uint32_t> block(kBlock * kBlock), scene(kScreenW * kScreenH, 0x01000000u);
  std::vector<std::uint8_t> mask(block.size());
  std::uint32_t seed = 777;
  for (std::size_t i = 0; i < block.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    block[i] = (seed >> 8) & ((seed >> 4) % 16 == 0 ? 0x1FFFFu : 0xFFFFu);
    mask[i] = (seed >> 20) % 8 == 0 ? static_cast<std::uint8_t>(1 + (seed >> 24) % 4) : 0;
  }
  const vux::blit::Masks masks = vux::blit::MakeMasks(0x7BDE, 0x739C);
  const vux::blit::WaterColors colours = vux::blit::MakeWaterColors(0x2104, 0x4208, 0x630C);
  for (auto _ : state) {
    for (int y = 0; y + kBlock <= kScreenH; y += kBlock)
      for (int x = 0; x + kBlock <= kScreenW; x += kBlock) {
        const vux::blit::WaterRect rect{kBlock, 0, 0, kBlock, kBlock, kScreenW, x, y};
        vux::blit::Water(scene.data(), block.data(), mask.data(), rect, masks, colours, false);
      }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (kScreenW / kBlock) * (kScreenH / kBlock) * kBlock * kBlock);
}

}  // namespace

BENCHMARK(BM_Opaque)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_OpaquePortable)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_OpaqueScalar)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_OpaquePlain)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_OpaqueRuns)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_OpaqueRunsPortable)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_OpaqueRunsScalar)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_MemcpySpriteRows)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_Translucent)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_TranslucentPortable)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_TranslucentScalar)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_TranslucentPlain)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_Depth)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_DepthPortable)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_DepthPlain)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_Ramp)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_RampPlain)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_Shadow)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_ShadowPortable)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_ShadowScalar)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_ShadowPlain)->Arg(32)->Arg(64)->Arg(128);
BENCHMARK(BM_FrameComposition);
BENCHMARK(BM_MemcpyFrame);
BENCHMARK(BM_WorldFrame);
BENCHMARK(BM_WaterBlock);
