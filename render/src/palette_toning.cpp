#include "render/palette_toning.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>
#include <string>

#include "base/call_counter.h"
#include "base/log.h"
#include "game/context.h"
#include "render/renderer.h"
#include "content/palette_modifiers.h"
#include "game/fatal_error.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"

namespace vux::palette_modifiers {
namespace {

struct RangeRow {
  std::int32_t tone_group;  // 3 stands for 3 and 4
  std::int32_t palette_group;
  std::int32_t count;
  std::int32_t extra_count;
  std::int32_t ranges[4][2];
};

// Ranges by tone group and palette group; the extra ones follow the plain ones.
constexpr RangeRow kRanges[] = {
    {1, 0, 3, 0, {{1, 24}, {40, 47}, {32, 39}}},
    {1, 1, 2, 0, {{1, 24}, {32, 39}}},
    {1, 2, 1, 0, {{1, 24}}},
    {2, 0, 4, 0, {{1, 24}, {48, 55}, {56, 63}, {32, 39}}},
    {2, 1, 3, 0, {{1, 24}, {56, 63}, {32, 39}}},
    {2, 2, 2, 0, {{1, 24}, {32, 39}}},
    {2, 3, 3, 0, {{1, 24}, {48, 55}, {56, 63}}},
    {2, 4, 2, 0, {{1, 24}, {56, 63}}},
    {2, 5, 1, 0, {{1, 24}}},
    {3, 0, 3, 1, {{1, 24}, {32, 39}, {48, 55}, {56, 63}}},
    {3, 1, 2, 2, {{1, 24}, {32, 39}, {48, 55}, {56, 63}}},
    {3, 2, 2, 1, {{1, 24}, {48, 55}, {56, 63}}},
    {3, 3, 1, 2, {{1, 24}, {48, 55}, {56, 63}}},
};

constexpr double kEpsilon = 1.1920929e-07;

}  // namespace

Plan MakePlan(std::int32_t tone_group, std::int32_t palette_group, float tone, float brightness, bool extra) {
  Plan plan;
  if (tone_group == 0) return plan;
  plan.valid = true;
  const std::int32_t base = tone_group == 1 ? 0 : tone_group == 2 ? 4 : 8;
  const bool up = static_cast<double>(tone) - 1.0 > kEpsilon;
  const bool dark = static_cast<double>(brightness) > kEpsilon;
  plan.from_row = base + (up ? 1 : 0);
  plan.to_row = dark ? base + 3 : plan.from_row + 1;
  plan.weight = 1.0f - (dark ? brightness : up ? static_cast<float>(static_cast<double>(tone) - 1.0) : tone);
  const std::int32_t group = tone_group == 4 ? 3 : tone_group;
  for (const RangeRow& row : kRanges) {
    if (row.tone_group != group || row.palette_group != palette_group) continue;
    plan.range_count = row.count + (extra ? row.extra_count : 0);
    for (std::int32_t i = 0; i < plan.range_count; ++i) plan.ranges[i] = {row.ranges[i][0], row.ranges[i][1]};
  }
  return plan;
}

}  // namespace vux::palette_modifiers

namespace vux::ui {
namespace {

test::CallCounter g_build{"ui.palette-modifiers"};
test::CallCounter g_mix{"ui.color16-mix"};

std::atomic<PaletteModifiers*> g_current{nullptr};

// Truncation towards zero, 0 outside the 64-bit range, then the low 8 bits.
std::uint32_t Channel(double value) {
  if (!std::isfinite(value) || std::fabs(value) >= 9223372036854775808.0) return 0;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(value)) & 0xFFu;
}

// The caller counts its mixes in g_mix, once per palette.
std::uint16_t Mix(std::uint16_t u, std::uint16_t v, float weight, const renderer_ops::PixelWords& words) {
  const double w = weight;
  auto blend = [w](std::uint32_t from, std::uint32_t to) { return (1.0 - w) * to + w * from; };
  const std::uint32_t blue = std::min<std::uint32_t>(Channel(blend(u & words.blue_mask, v & words.blue_mask)), 31);
  const std::uint32_t red = std::min<std::uint32_t>(
      Channel(blend((u & words.red_mask) >> words.red_shift, (v & words.red_mask) >> words.red_shift)), 31);
  const std::uint32_t green = std::min<std::uint32_t>(
      Channel(blend((u & words.green_mask) >> words.green_bits, (v & words.green_mask) >> words.green_bits)),
      words.green_max);
  return static_cast<std::uint16_t>(blue + (red << words.red_shift) + (green << words.green_bits));
}

}  // namespace

// The inputs of an instance's last toned palette and the palette itself. The
// result depends only on what is compared here, so a memo that holds the same
// inputs (whoever stored them) holds the right palette. The two table rows are
// held as the generation of the table copy below they matched. What the
// comparison reads comes first and in one piece (the source colours last, as
// only the palette's own size of them is compared).
struct TonedPaletteMemo {
  const std::uint16_t* source = nullptr;
  std::size_t source_size = 0;
  std::uint64_t table_generation = 0;
  palette_modifiers::Plan plan;
  renderer_ops::PixelWords words;
  std::array<std::uint16_t, 256> source_colours{};
  std::array<std::uint16_t, 256> toned{};
};

namespace {

// The toning table as the kept palettes were built from it, one copy for all
// of them: a drawn palette's two rows are compared with this copy, which stays
// in the cache, instead of with copies of its own. A row that no longer
// matches takes the copy anew under a new generation, which every kept
// palette then fails to hold.
struct TableSeen {
  const PaletteModifiers* modifiers = nullptr;
  std::array<std::uint16_t, 12 * 64> table{};
  std::uint64_t generation = 0;
};
TableSeen g_table_seen;

const std::uint16_t* Row(const PaletteModifiers& modifiers, std::int32_t row) {
  return modifiers.table.data() + static_cast<std::size_t>(row) * 64;
}

// The generation of the table copy once the plan's two rows match it.
std::uint64_t TableGeneration(const PaletteModifiers& modifiers, const palette_modifiers::Plan& plan) {
  TableSeen& seen = g_table_seen;
  const auto row_bytes = 64 * sizeof(std::uint16_t);
  const auto seen_row = [](std::int32_t row) { return g_table_seen.table.data() + static_cast<std::size_t>(row) * 64; };
  if (seen.modifiers != &modifiers || seen.generation == 0 ||
      std::memcmp(seen_row(plan.from_row), Row(modifiers, plan.from_row), row_bytes) != 0 ||
      std::memcmp(seen_row(plan.to_row), Row(modifiers, plan.to_row), row_bytes) != 0) {
    seen.modifiers = &modifiers;
    seen.table = modifiers.table;
    ++seen.generation;
  }
  return seen.generation;
}

bool SamePlan(const palette_modifiers::Plan& a, const palette_modifiers::Plan& b) {
  return a.valid == b.valid && a.from_row == b.from_row && a.to_row == b.to_row &&
         std::bit_cast<std::uint32_t>(a.weight) == std::bit_cast<std::uint32_t>(b.weight) &&
         a.range_count == b.range_count && a.ranges == b.ranges;
}

bool SameWords(const renderer_ops::PixelWords& a, const renderer_ops::PixelWords& b) {
  return a.red_mask == b.red_mask && a.green_mask == b.green_mask && a.blue_mask == b.blue_mask &&
         a.red_shift == b.red_shift && a.green_bits == b.green_bits && a.green_max == b.green_max;
}

bool Holds(const TonedPaletteMemo& memo, const std::vector<std::uint16_t>& source, std::size_t n,
           const palette_modifiers::Plan& plan, const renderer_ops::PixelWords& words, std::uint64_t generation) {
  return memo.source == source.data() && memo.source_size == n && memo.table_generation == generation &&
         SamePlan(memo.plan, plan) && SameWords(memo.words, words) &&
         std::memcmp(memo.source_colours.data(), source.data(), n * sizeof(std::uint16_t)) == 0;
}

void Fill(TonedPaletteMemo& memo, const std::vector<std::uint16_t>& source, std::size_t n,
          const palette_modifiers::Plan& plan, const renderer_ops::PixelWords& words,
          const PaletteModifiers& modifiers, std::uint64_t generation) {
  memo.source = source.data();
  memo.source_size = n;
  memo.table_generation = generation;
  std::copy_n(source.begin(), n, memo.source_colours.begin());
  memo.plan = plan;
  memo.words = words;
  const std::uint16_t* from = Row(modifiers, plan.from_row);
  const std::uint16_t* to = Row(modifiers, plan.to_row);
  memo.toned.fill(0);
  std::copy_n(source.begin(), n, memo.toned.begin());
  for (std::int32_t r = 0; r < plan.range_count; ++r)
    for (std::int32_t i = plan.ranges[r][0]; i <= plan.ranges[r][1]; ++i)
      memo.toned[static_cast<std::size_t>(i)] =
          Mix(from[static_cast<std::size_t>(i)], to[static_cast<std::size_t>(i)], plan.weight, words);
}

// Asks for the memo's compared lines and the toned colours a 64-colour kernel
// reads all at once: a drawn guest's memo is rarely in the cache, and the
// comparison would otherwise wait for its lines one after another.
void PrefetchMemo(const TonedPaletteMemo& memo, std::size_t n) {
  const auto* line = reinterpret_cast<const char*>(&memo);
  const auto* end = reinterpret_cast<const char*>(memo.source_colours.data() + n);
  for (; line < end; line += 64) __builtin_prefetch(line);
  __builtin_prefetch(memo.toned.data());
  __builtin_prefetch(memo.toned.data() + 32);
}

// The instance's toned palette, built again only when its inputs changed:
// characters keep their tone from frame to frame.
const std::uint16_t* Build(PaletteModifiers* modifiers, const SpriteInstance& instance, float tone, float brightness,
                           bool extra, const renderer_ops::PixelWords& words) {
  g_build.calls.fetch_add(1, std::memory_order_relaxed);
  if (modifiers == nullptr || instance.sprite == nullptr) return nullptr;
  const Sprite& sprite = *instance.sprite;
  if (instance.palette < 0 || static_cast<std::size_t>(instance.palette) >= sprite.palettes.size()) return nullptr;
  const auto& source = sprite.palettes[static_cast<std::size_t>(instance.palette)];
  const std::size_t n = std::min<std::size_t>(source.size(), 256);
  if (instance.toned_memo) PrefetchMemo(*instance.toned_memo, n);
  const palette_modifiers::Plan plan =
      palette_modifiers::MakePlan(sprite.tone_group, instance.palette / 10, tone, brightness, extra);
  if (!plan.valid) return nullptr;
  if (!instance.toned_memo) instance.toned_memo = std::make_shared<TonedPaletteMemo>();
  TonedPaletteMemo& memo = *instance.toned_memo;
  const std::uint64_t generation = TableGeneration(*modifiers, plan);
  if (!Holds(memo, source, n, plan, words, generation)) Fill(memo, source, n, plan, words, *modifiers, generation);
  // Every entry of the ranges counts as blended, kept or built anew; one
  // atomic add per palette: a guest's palette takes some forty mixes.
  std::uint64_t mixes = 0;
  for (std::int32_t r = 0; r < plan.range_count; ++r)
    mixes += static_cast<std::uint64_t>(std::max(plan.ranges[r][1] - plan.ranges[r][0] + 1, 0));
  g_mix.calls.fetch_add(mixes, std::memory_order_relaxed);
  return memo.toned.data();
}

struct Lcg {
  std::uint32_t state;
  std::uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

float DriveValue(Lcg& lcg) {
  static const float kEdges[] = {0.0f,  0.999f, 1.0f,   1.0000001f, 1.0001f,
                                 2.0f,  10.0f,  -1.0f,  1e-30f,     std::numeric_limits<float>::quiet_NaN()};
  if (lcg.Next() % 2 == 0) return kEdges[lcg.Next() % std::size(kEdges)];
  return static_cast<float>(lcg.Next() % 30000) / 10000.0f;
}

void BuildDriver(int cases) {
  PaletteModifiers* modifiers = CurrentPaletteModifiers();
  const Renderer* renderer = game::GetContext().renderer;
  if (modifiers == nullptr || renderer == nullptr) return;
  const auto saved = modifiers->table;
  Lcg lcg{23};
  Sprite scratch;
  scratch.kind = 3;
  scratch.palettes.assign(100, std::vector<std::uint16_t>(64, 0));
  SpriteInstance instance;
  instance.sprite = &scratch;
  const int count = std::max(cases, 1);
  for (int i = 0; i < count; ++i) {
    if (lcg.Next() % 2 == 0)
      for (auto& colour : modifiers->table) colour = static_cast<std::uint16_t>(lcg.Next());
    else
      modifiers->table = saved;
    for (auto& colour : scratch.palettes[lcg.Next() % 100]) colour = static_cast<std::uint16_t>(lcg.Next());
    scratch.tone_group = lcg.Next() % 8 == 0 ? static_cast<std::int32_t>(lcg.Next() % 9) - 2
                                             : static_cast<std::int32_t>(lcg.Next() % 4) + 1;
    instance.palette = static_cast<std::int32_t>(lcg.Next() % 100);
    const float tone = DriveValue(lcg);
    const float brightness = DriveValue(lcg);
    BuildTonedPaletteWithExtra(modifiers, instance, tone, brightness, lcg.Next() % 2, renderer->words);
  }
  modifiers->table = saved;
  log::Write("autotest: palette-modifiers-build-drive cases=%d", count);
}

}  // namespace

void RegisterPaletteDrivers() { test::SetCallDriver("ui.palette-modifiers", BuildDriver); }

PaletteModifiers* ConstructPaletteModifiers(PaletteModifiers& modifiers, const std::filesystem::path& pack_dir,
                                            bool is555) {
  SetPaletteModifiers(&modifiers);
  std::string error;
  if (!palette_modifiers::LoadPack(pack_dir, !is555, modifiers.table.data(), error))
    game::FatalError("Palette modifiers: %s. Import the game data again", error.c_str());
  return &modifiers;
}

PaletteModifiers* CurrentPaletteModifiers() { return g_current.load(); }
void SetPaletteModifiers(PaletteModifiers* modifiers) { g_current.store(modifiers); }

const std::uint16_t* BuildTonedPalette(PaletteModifiers* modifiers, const SpriteInstance& instance, float tone,
                                       float brightness, const renderer_ops::PixelWords& words) {
  return Build(modifiers, instance, tone, brightness, false, words);
}

const std::uint16_t* BuildTonedPaletteWithExtra(PaletteModifiers* modifiers, const SpriteInstance& instance,
                                                float tone, float brightness, unsigned extra,
                                                const renderer_ops::PixelWords& words) {
  return Build(modifiers, instance, tone, brightness, (extra & 0xFFu) != 0, words);
}

}  // namespace vux::ui
