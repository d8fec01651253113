#include "render/palette_toning.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <cmath>
#include <cstddef>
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
// result depends only on what is keyed here, so a memo that holds the same
// key (whoever stored it) holds the right palette. The source colours and the
// two table rows are held as generations of the shared copies below that they
// matched; the plan as what it is made of (tone and brightness by their bits).
// The key fits one cache line, the first one: a drawn guest's memo is rarely
// in the cache.
struct alignas(64) TonedPaletteMemo {
  const std::uint16_t* source = nullptr;
  std::uint64_t source_generation = 0;
  std::uint64_t table_generation = 0;
  std::uint32_t tone_bits = 0;
  std::uint32_t brightness_bits = 0;
  std::int32_t tone_group = 0;  // 0 (never keyed: it has no plan) until filled
  std::int32_t palette_group = 0;
  std::int16_t from_row = 0;  // the plan's, for the table check
  std::int16_t to_row = 0;
  std::uint16_t mixes = 0;  // entries in the plan's ranges
  bool extra = false;
  std::uint8_t green_max = 0;
  std::uint16_t red_mask = 0;
  std::uint16_t green_mask = 0;
  std::uint16_t blue_mask = 0;
  std::int32_t red_shift = 0;
  std::int32_t green_bits = 0;
  std::array<std::uint16_t, 256> toned{};
};

namespace {

static_assert(offsetof(TonedPaletteMemo, toned) <= 64, "the key takes one cache line");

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

// The generation of the table copy once the two rows match it.
std::uint64_t TableGeneration(const PaletteModifiers& modifiers, std::int32_t from_row, std::int32_t to_row) {
  TableSeen& seen = g_table_seen;
  const auto row_bytes = 64 * sizeof(std::uint16_t);
  const auto seen_row = [](std::int32_t row) { return g_table_seen.table.data() + static_cast<std::size_t>(row) * 64; };
  if (seen.modifiers != &modifiers || seen.generation == 0 ||
      std::memcmp(seen_row(from_row), Row(modifiers, from_row), row_bytes) != 0 ||
      std::memcmp(seen_row(to_row), Row(modifiers, to_row), row_bytes) != 0) {
    seen.modifiers = &modifiers;
    seen.table = modifiers.table;
    ++seen.generation;
  }
  return seen.generation;
}

// The sprite palettes as the kept palettes were built from them: one copy of
// each source (by its address and length) shared by every instance drawn with
// it, so that a draw compares the source with a copy in the cache instead of
// with one in its own memo. A source that no longer matches its copy takes a
// new copy under a new generation, unique over all sources, so that no memo
// built from older colours (of this or of an earlier source at the address)
// holds it. Open addressing; when half full it starts empty again.
class SourcesSeen {
 public:
  // 0 for no colours at all (an empty palette may have no address).
  std::uint64_t Generation(const std::uint16_t* source, std::size_t n) {
    if (source == nullptr) return 0;
    std::size_t at = Hash(source);
    for (;; at = (at + 1) & (kSlots - 1)) {
      Slot& slot = slots_[at];
      if (slot.source == source) {
        std::uint16_t* copy = copies_[slot.copy].data();
        if (slot.n != n || std::memcmp(copy, source, n * sizeof(std::uint16_t)) != 0) {
          slot.n = n;
          std::copy_n(source, n, copy);
          slot.generation = ++generation_;
        }
        return slot.generation;
      }
      if (slot.source == nullptr) break;
    }
    if (copies_.size() >= kSlots / 2) {
      slots_.fill(Slot{});
      copies_.clear();
      at = Hash(source);
    }
    while (slots_[at].source != nullptr) at = (at + 1) & (kSlots - 1);
    Slot& slot = slots_[at];
    slot.source = source;
    slot.n = n;
    slot.copy = static_cast<std::uint32_t>(copies_.size());
    copies_.emplace_back();
    std::copy_n(source, n, copies_.back().data());
    slot.generation = ++generation_;
    return slot.generation;
  }

 private:
  static constexpr std::size_t kSlots = 1024;
  struct Slot {
    const std::uint16_t* source = nullptr;
    std::size_t n = 0;
    std::uint64_t generation = 0;
    std::uint32_t copy = 0;
  };
  static std::size_t Hash(const std::uint16_t* source) {
    const auto bits = reinterpret_cast<std::uintptr_t>(source);
    return static_cast<std::size_t>((bits >> 4) * 0x9E3779B97F4A7C15ull >> 54) & (kSlots - 1);
  }
  std::array<Slot, kSlots> slots_{};
  std::vector<std::array<std::uint16_t, 256>> copies_;
  std::uint64_t generation_ = 0;
};
SourcesSeen g_sources_seen;

struct Key {
  const std::uint16_t* source;
  std::uint64_t source_generation;
  std::uint32_t tone_bits;
  std::uint32_t brightness_bits;
  std::int32_t tone_group;
  std::int32_t palette_group;
  bool extra;
};

bool Holds(const TonedPaletteMemo& memo, const Key& key, const renderer_ops::PixelWords& words) {
  return memo.source == key.source && memo.source_generation == key.source_generation &&
         memo.tone_bits == key.tone_bits && memo.brightness_bits == key.brightness_bits &&
         memo.tone_group == key.tone_group && memo.palette_group == key.palette_group && memo.extra == key.extra &&
         memo.red_mask == words.red_mask && memo.green_mask == words.green_mask &&
         memo.blue_mask == words.blue_mask && memo.red_shift == words.red_shift &&
         memo.green_bits == words.green_bits && memo.green_max == words.green_max;
}

void Fill(TonedPaletteMemo& memo, const Key& key, const std::vector<std::uint16_t>& source, std::size_t n,
          const palette_modifiers::Plan& plan, const renderer_ops::PixelWords& words,
          const PaletteModifiers& modifiers, std::uint64_t table_generation) {
  memo.source = key.source;
  memo.source_generation = key.source_generation;
  memo.table_generation = table_generation;
  memo.tone_bits = key.tone_bits;
  memo.brightness_bits = key.brightness_bits;
  memo.tone_group = key.tone_group;
  memo.palette_group = key.palette_group;
  memo.extra = key.extra;
  memo.from_row = static_cast<std::int16_t>(plan.from_row);
  memo.to_row = static_cast<std::int16_t>(plan.to_row);
  std::uint32_t mixes = 0;
  for (std::int32_t r = 0; r < plan.range_count; ++r)
    mixes += static_cast<std::uint32_t>(std::max(plan.ranges[r][1] - plan.ranges[r][0] + 1, 0));
  memo.mixes = static_cast<std::uint16_t>(mixes);
  memo.red_mask = words.red_mask;
  memo.green_mask = words.green_mask;
  memo.blue_mask = words.blue_mask;
  memo.red_shift = words.red_shift;
  memo.green_bits = words.green_bits;
  memo.green_max = words.green_max;
  const std::uint16_t* from = Row(modifiers, plan.from_row);
  const std::uint16_t* to = Row(modifiers, plan.to_row);
  memo.toned.fill(0);
  std::copy_n(source.begin(), n, memo.toned.begin());
  for (std::int32_t r = 0; r < plan.range_count; ++r)
    for (std::int32_t i = plan.ranges[r][0]; i <= plan.ranges[r][1]; ++i)
      memo.toned[static_cast<std::size_t>(i)] =
          Mix(from[static_cast<std::size_t>(i)], to[static_cast<std::size_t>(i)], plan.weight, words);
}

// Asks for the memo's key and the toned colours a 64-colour kernel reads all
// at once, before the checks that wait for them.
void PrefetchMemo(const TonedPaletteMemo& memo) {
  __builtin_prefetch(&memo);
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
  if (instance.toned_memo) PrefetchMemo(*instance.toned_memo);
  // A plan is made (valid) for every tone group but 0.
  if (sprite.tone_group == 0) return nullptr;
  const Key key{source.data(),
                g_sources_seen.Generation(source.data(), n),
                std::bit_cast<std::uint32_t>(tone),
                std::bit_cast<std::uint32_t>(brightness),
                sprite.tone_group,
                instance.palette / 10,
                extra};
  if (!instance.toned_memo) instance.toned_memo = std::make_shared<TonedPaletteMemo>();
  TonedPaletteMemo& memo = *instance.toned_memo;
  if (!Holds(memo, key, words) ||
      memo.table_generation != TableGeneration(*modifiers, memo.from_row, memo.to_row)) {
    const palette_modifiers::Plan plan = palette_modifiers::MakePlan(key.tone_group, key.palette_group, tone,
                                                                     brightness, extra);
    Fill(memo, key, source, n, plan, words, *modifiers, TableGeneration(*modifiers, plan.from_row, plan.to_row));
  }
  // Every entry of the ranges counts as blended, kept or built anew; one
  // atomic add per palette: a guest's palette takes some forty mixes.
  g_mix.calls.fetch_add(memo.mixes, std::memory_order_relaxed);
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
