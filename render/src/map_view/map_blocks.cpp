// The map view's baked blocks: the island record and its four-slot cache,
// building the mapping, mapping blocks in and out, and restoring pristine
// pixels. Every write is clipped to the island's 4096 x 4096 pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/fatal.h"
#include "base/log.h"
#include "content/map_pack.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "map_view/map_view_internal.h"
#include "platform/services.h"
#include "render/map_view.h"
#include "render/renderer.h"

namespace vux::ui {
namespace {

// Optional hooks of the surrounding program; each may be null and is tested before it is called.
MapViewServices g_services;

// The island last read stays for the next view of it (a load builds a new
// World and view of the same island): reading its pictures again is most of
// the cost of a new view. While a view holds it any view of the map shares
// it; once let go, only a view of the same pack takes it back.
struct IslandRecord {
  std::filesystem::path pack;
  // Set when a cache takes the record and cleared by MapCache::Close; the pictures themselves stay
  // in memory after that.
  bool held = false;
  std::string map_id;
  bool valid = false;
  std::string error;
  map_pack::IslandPlanes planes;
};
// Process-wide records that views held in other statics may still reach at
// exit: never destroyed.
IslandRecord& Island() {
  static auto* record = new IslandRecord;
  return *record;
}
// Counts the island records read, so a bake names the pictures it came from.
std::uint64_t& IslandGeneration() {
  // Raised before each read, so the first island read is generation 1.
  static std::uint64_t generation = 0;
  return generation;
}
std::filesystem::path& PackDir() {
  static auto* dir = new std::filesystem::path;
  return *dir;
}
// The baked island's mapping of a view that went: the next view of the same
// size (a load builds a new World) takes it over instead of faulting in and
// zeroing 64 MiB of fresh pages, which costs more than baking into them.
struct SpareMapping {
  // Owned by the record while it sits here; TakeMapping passes the ownership on.
  MemoryMapping* mapping = nullptr;
  std::uint32_t size = 0;
  // The BakeSource value of the last bake, or 0 for a mapping nothing was baked into.
  std::uint64_t baked_from = 0;
  // One byte per block, nonzero once the block was mapped for drawing and may differ from its
  // bake.
  std::vector<std::uint8_t> touched;
};
SpareMapping& Spare() {
  static auto* spare = new SpareMapping;
  return *spare;
}
// Must run before another mapping is put into the spare, or the old one would never be closed.
void DropSpare() {
  SpareMapping& spare = Spare();
  if (spare.mapping != nullptr) CloseMemoryMapping(spare.mapping);
  spare = {};
}
// A mapping of `bytes`: the spare one when it fits, else a new one (baked
// from nothing).
SpareMapping TakeMapping(std::uint32_t bytes) {
  SpareMapping& spare = Spare();
  if (spare.mapping != nullptr && spare.size == bytes) {
    SpareMapping kept = std::move(spare);
    // Moving the struct only copies the raw mapping pointer, so the spare has to be emptied or two
    // owners would close the same mapping.
    spare = {};
    return kept;
  }
  // A spare of another size is closed before the new mapping is created, so the two do not take up
  // memory together.
  DropSpare();
  return {CreateMemoryMapping(bytes), bytes, 0, {}};
}
// Headless runs have no mapping; each block points at this one buffer instead, so what is written
// to one shows in the others.
std::vector<std::uint32_t>& SharedBlock() {
  static auto* words = new std::vector<std::uint32_t>;
  return *words;
}

// Recorded by BuildTempMap during startup for GetStartupFade to read later.
struct StartupFade {
  bool set = false;
  float scale = 0.0f;
  bool flag = false;
} g_fade;

constexpr std::int32_t kMap = map_math::kMapSize;

}  // namespace

void SetMapViewServices(const MapViewServices& services) { g_services = services; }
const MapViewServices& GetMapViewServices() { return g_services; }
void SetMapPackDirectory(const std::filesystem::path& pack) { PackDir() = pack; }

namespace map_view_detail {
bool Headless() { return g_services.headless != nullptr && g_services.headless(); }
}  // namespace map_view_detail

// When nothing was recorded, scale and flag are left as the caller set them.
bool GetStartupFade(float& scale, bool& flag) {
  if (!g_fade.set) return false;
  scale = g_fade.scale;
  flag = g_fade.flag;
  return true;
}

// ---- MapCache ----

void MapCache::Construct(const char* path, bool rgb555) {
  rgb555_ = rgb555;
  headless_ = map_view_detail::Headless();
  next_ = 0;
  // Fetch fills a slot whenever it hands it out, except headless, where the
  // slots stay zero: kept buffers are cleared only after island pixels.
  for (Slot& s : slots_) {
    // Fetch rejects negative block numbers, so -1 marks a slot that can never match.
    s.column = s.row = -1;
    if (island_pixels_ || s.colour.size() != kBlock * kBlock) s.colour.assign(kBlock * kBlock, 0);
    if (island_pixels_ || s.depth.size() != kBlock * kBlock) s.depth.assign(kBlock * kBlock, 0);
  }
  island_pixels_ = false;
  if (headless_) return;
  const std::string shown = path != nullptr ? path : "";
  IslandRecord& island = Island();
  const std::string id = map_pack::BizMapId(shown);
  std::string error;
  if (id.empty()) {
    error = shown + ": not a map .biz path";
  } else if (!(island.valid && island.map_id == id && (island.held || island.pack == PackDir()))) {
    // The record is emptied and its generation raised before the read, so a mapping baked from the
    // earlier pictures no longer matches BakeSource and is baked anew in full.
    island = IslandRecord{};
    ++IslandGeneration();
    island.pack = PackDir();
    island.map_id = id;
    island.valid = map_pack::ReadIslandPlanes(PackDir(), id, island.planes, island.error);
    // Fetch and FillBlockRow index the planes without bounds checks, so both must have exactly
    // 4096 x 4096 entries to count as valid.
    const std::size_t want = static_cast<std::size_t>(kMap) * kMap;
    if (island.valid && (island.planes.color.size() != want || island.planes.depth.size() != want)) {
      island.valid = false;
      island.error = "island pictures are not 4096 x 4096";
    }
    if (!island.valid) error = island.error;
  }
  // Also marks a reused record as held, which lets later views of the same map share it whichever
  // pack directory is set.
  if (error.empty()) island.held = true;
  if (!error.empty()) game::FatalError("Couldn't load the island images of %s. %s", shown.c_str(), error.c_str());
}

std::int32_t MapCache::Fetch(std::int32_t column, std::int32_t row) {
  if (column < 0 || row < 0 || column >= kMap / kBlock || row >= kMap / kBlock) return -1;
  // A hit leaves next_ alone. Only misses move it, so slots are reused in the order they were
  // filled: after misses on four blocks, the fifth replaces the first.
  for (std::int32_t i = 0; i < kSlots; ++i)
    if (slots_[i].column == column && slots_[i].row == row) return i;
  const std::int32_t i = next_;
  next_ = (next_ + 1) % kSlots;
  Slot& s = slots_[i];
  s.column = column;
  s.row = row;
  const IslandRecord& island = Island();
  if (headless_) return i;  // the slots stay zero
  if (!island.valid) {
    std::fill(s.colour.begin(), s.colour.end(), 0);
    std::fill(s.depth.begin(), s.depth.end(), 0);
    return i;
  }
  // Remembers that the slots are no longer zero, so that the next Construct clears them.
  island_pixels_ = true;
  for (std::int32_t y = 0; y < kBlock; ++y) {
    // The plane is one picture of 4096 pixels a row, so a block's rows lie kMap entries apart and
    // are copied one at a time.
    const std::size_t src = static_cast<std::size_t>(row * kBlock + y) * kMap + static_cast<std::size_t>(column) * kBlock;
    std::uint16_t* colour = s.colour.data() + y * kBlock;
    std::memcpy(colour, island.planes.color.data() + src, kBlock * sizeof(std::uint16_t));
    std::memcpy(s.depth.data() + y * kBlock, island.planes.depth.data() + src, kBlock * sizeof(std::uint16_t));
    // The conversion is done on the slot's copy; the island record keeps its pixels as read, so
    // views of either format can share it.
    if (rgb555_)
      for (std::int32_t x = 0; x < kBlock; ++x) colour[x] = map_blocks::To555(colour[x]);
  }
  return i;
}

// The pointer leads into a slot and holds only until later misses reuse that slot. Asking for the
// depth of the same block straight afterwards finds the same slot and copies nothing.
const std::uint16_t* MapCache::GetColourBlock(std::int32_t column, std::int32_t row) {
  const std::int32_t i = Fetch(column, row);
  return i < 0 ? nullptr : slots_[i].colour.data();
}

const std::uint16_t* MapCache::GetDepthBlock(std::int32_t column, std::int32_t row) {
  const std::int32_t i = Fetch(column, row);
  return i < 0 ? nullptr : slots_[i].depth.data();
}

// Fills out with the whole block row `row`, left to right, each block as its colour plane followed
// by its depth plane. The buffer must hold 2 * kBlock * kMap 16-bit values. It is left untouched
// when headless, without a valid island or for a row outside the map.
void MapCache::LoadColumn(std::int32_t row, void* out) const {
  const IslandRecord& island = Island();
  if (headless_ || !island.valid || row < 0 || row >= kMap / kBlock) return;
  auto* words = static_cast<std::uint16_t*>(out);
  for (std::int32_t k = 0; k < kMap / kBlock; ++k) {
    std::uint16_t* colour = words + static_cast<std::size_t>(k) * 2 * kBlock * kBlock;
    std::uint16_t* depth = colour + kBlock * kBlock;
    for (std::int32_t y = 0; y < kBlock; ++y) {
      const std::size_t src = static_cast<std::size_t>(row * kBlock + y) * kMap + static_cast<std::size_t>(k) * kBlock;
      for (std::int32_t x = 0; x < kBlock; ++x) {
        const std::uint16_t c = island.planes.color[src + static_cast<std::size_t>(x)];
        colour[y * kBlock + x] = rgb555_ ? map_blocks::To555(c) : c;
        depth[y * kBlock + x] = island.planes.depth[src + static_cast<std::size_t>(x)];
      }
    }
  }
}

bool MapCache::Pixel(std::int32_t x, std::int32_t y, std::uint16_t* colour, std::uint16_t* depth) {
  const std::int32_t i = Fetch(x / kBlock, y / kBlock);
  // The sign test is needed besides Fetch's own: division truncates towards zero, so x = -1 would
  // ask for block 0 and then index before its first pixel.
  if (x < 0 || y < 0 || i < 0) return false;
  const std::size_t at = static_cast<std::size_t>((y % kBlock) * kBlock + x % kBlock);
  *colour = slots_[i].colour[at];
  *depth = slots_[i].depth[at];
  return true;
}

// Headless caches never took the record, so they must not release it for a view that did.
void MapCache::Close() {
  if (!headless_) Island().held = false;
}

// ---- MapView life ----

MapView::~MapView() { Destruct(); }

void MapView::Construct(void*, Renderer* r, const char* path) {
  game::GetContext().map_view = this;
  renderer = r;
  camera_x = camera_y = 0;
  camera_pos_x = camera_pos_y = velocity_x = velocity_y = input_x = input_y = 0;
  map_width = map_height = across = down = block_size = 0;
  viewport_x = viewport_y = 0;
  viewport_width = r != nullptr ? static_cast<std::uint32_t>(std::max(r->width, 0)) : 0;
  // The bottom 100 rows are left out of the map's viewport: a height of 600 gives 500, and
  // anything below 100 gives 0.
  viewport_height = r != nullptr ? static_cast<std::uint32_t>(std::max(r->height - 100, 0)) : 0;
  keep_mapping = 1;
  visible_guests = 0;
  last_rebuild_time = 0;
  camera_locked = tween_active = 0;
  if (!cache) cache = std::make_unique<MapCache>();  // a kept cache is constructed afresh, buffers and all
  // Without a renderer the pixels are taken as 555, the same rule BuildTempMap uses, so the cache
  // and the baked blocks agree on the format.
  cache->Construct(path, r == nullptr || r->is555 != 0);
  rebuild_queue.clear();
  depth_plane_offset = 0;
  depth_slant_offset = 16;
}

// Runs from the destructor as well as from direct calls. What it releases is set to null or
// emptied, so a second call does nothing.
void MapView::Destruct() {
  // The block views must go before the mapping is handed on; the next owner knows nothing of them.
  if (blocks_built) UnmapAllBlocks();
  if (mapping != nullptr) {
    DropSpare();
    // The touched marks travel with the mapping, which lets the next BuildTempMap bake just those
    // blocks again.
    Spare() = {mapping, mapping_size, baked_from, std::move(touched_blocks)};
    mapping = nullptr;
    mapping_size = 0;
    baked_from = 0;
    touched_blocks.clear();
  }
  if (cache) {
    cache->Close();
    cache.reset();
  }
  // A newer view may have registered itself meanwhile, and its entry must stay.
  if (game::GetContext().map_view == this) game::GetContext().map_view = nullptr;
}

// ---- Building ----

namespace {

// The bake's source: the island record, the block size, the pixel format.
std::uint64_t BakeSource(std::int32_t block_size, bool rgb555) {
  // Generation 3, block size 128 and 555 pixels give 196608 + 256 + 1 = 196865. A block size is at
  // least 1, so the result is never 0 and cannot match a mapping baked from nothing.
  return IslandGeneration() << 16 | static_cast<std::uint64_t>(block_size) << 1 | (rgb555 ? 1u : 0u);
}

// Bakes block row r plane row by plane row, so the pictures are read in
// order; with `only`, just the row's blocks it marks.
void FillBlockRow(const MapView& v, std::uint32_t* row_words, std::int32_t r, bool rgb555, const std::uint8_t* only) {
  const IslandRecord& island = Island();
  const auto size = static_cast<std::size_t>(v.block_size);
  const std::size_t words = size * size;
  for (std::size_t y = 0; y < size; ++y) {
    // Index of the first pixel of this picture row. It is right only if the blocks span the map
    // exactly, which BuildTempMap checks before it starts.
    const std::size_t src = (static_cast<std::size_t>(r) * size + y) * kMap;
    for (std::int32_t k = 0; k < v.across; ++k) {
      if (only != nullptr && only[k] == 0) continue;
      // In the mapping the pixels of a block lie together, size * size words per block, while in
      // the picture a row runs across the blocks.
      std::uint32_t* out = row_words + words * static_cast<std::size_t>(k) + y * size;
      if (!island.valid) {
        std::fill(out, out + size, 0u);
        continue;
      }
      const std::uint16_t* colour = island.planes.color.data() + src + static_cast<std::size_t>(k) * size;
      const std::uint16_t* depth = island.planes.depth.data() + src + static_cast<std::size_t>(k) * size;
      if (rgb555) {
        // Depth goes to the upper half. Red and green move down one bit, which drops green's
        // lowest, and blue stays: 0xFFFF becomes 0x7FFF.
        for (std::size_t x = 0; x < size; ++x)
          out[x] = static_cast<std::uint32_t>(depth[x]) << 16 |
                   static_cast<std::uint32_t>(((colour[x] >> 1) & 0xFFE0u) | (colour[x] & 0x1Fu));
      } else {
        map_blocks::InterleavePlanes(colour, depth, size, out);
      }
    }
  }
}

// Also called for rows that needed no baking, so the bar still reaches its end. With 32 blocks
// across, row 0 reports at 8, 16, 24 and 32.
void ShowProgress(const MapView& v, std::int32_t r, float scale) {
  if (g_services.loading_bar == nullptr) return;
  // After every 8th block overall.
  for (std::int32_t done = r * v.across + 1; done <= (r + 1) * v.across; ++done)
    if (done % 8 == 0) g_services.loading_bar(map_blocks::TempMapProgress(done, v.across * v.down, scale));
}

}  // namespace

bool MapView::BuildTempMap(std::int32_t across_in, std::int32_t down_in, std::int32_t size, float progress_scale) {
  // The products are taken in 64 bits, so oversized arguments cannot wrap round to 4096 and pass.
  if (size <= 0 || across_in <= 0 || down_in <= 0 || static_cast<std::int64_t>(across_in) * size != kMap ||
      static_cast<std::int64_t>(down_in) * size != kMap)
    fatal::UnhandledInput("MapView::BuildTempMap", "a block layout that does not cover the island");
  bool second = false;
  if (g_services.has_world != nullptr && g_services.has_world() && g_services.startup_flags != nullptr &&
      g_services.startup_flags(&second))
    g_fade = {true, progress_scale, second};
  // Views of the old layout are released while the block list still knows their addresses.
  if (blocks_built) UnmapAllBlocks();
  map_width = map_height = kMap;
  across = across_in;
  down = down_in;
  block_size = size;
  blocks.assign(static_cast<std::size_t>(across) * static_cast<std::size_t>(down), MapBlock{});
  // One zeroed block stands for the whole map, so the callers can draw as usual without 64 MiB
  // being set aside.
  if (map_view_detail::Headless()) {
    SharedBlock().assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0u);
    blocks_built = 1;
    return true;
  }
  // 4096 * 4096 * 4 is 67108864 bytes, which fits 32 bits.
  const std::uint32_t bytes = static_cast<std::uint32_t>(kMap) * kMap * 4u;
  if (mapping != nullptr) {
    // A view that still has its mapping keeps the pixels, including sprites baked into them;
    // nothing is restored here.
    if (keep_mapping && mapping_size == bytes) {
      log::Write("Map cache: unnamed pagefile mapping (%u bytes)", bytes);
      // The mapping is kept as it is; under another block size its marks
      // no longer say which blocks differ.
      if (touched_blocks.size() != blocks.size()) touched_blocks.assign(blocks.size(), 1);
      blocks_built = 1;
      return true;
    }
    CloseMemoryMapping(mapping);
    mapping = nullptr;
  }
  SpareMapping taken = TakeMapping(bytes);
  mapping = taken.mapping;
  if (mapping == nullptr) game::FatalError("Could not build the in-memory map cache");
  mapping_size = bytes;
  // The bake can take long, so the watchdog's limit is raised for its length and the earlier value
  // put back after the loop.
  const std::int32_t previous = g_services.set_watchdog != nullptr ? g_services.set_watchdog(120000) : 0;
  const bool rgb555 = renderer == nullptr || renderer->is555 != 0;
  // A mapping baked from the same source differs from it only in the blocks
  // mapped since.
  baked_from = BakeSource(size, rgb555);
  const bool only_touched = taken.baked_from == baked_from && taken.touched.size() == blocks.size();
  // The old marks are still held in taken.touched, so clearing the view's own does not lose the
  // list of blocks to bake.
  touched_blocks.assign(blocks.size(), 0);
  const std::uint32_t row_bytes = bytes / static_cast<std::uint32_t>(down);
  for (std::int32_t r = 0; r < down; ++r) {
    const std::uint8_t* only = only_touched ? taken.touched.data() + static_cast<std::size_t>(r) * across : nullptr;
    if (only == nullptr || std::any_of(only, only + across, [](std::uint8_t t) { return t != 0; })) {
      // One block row is mapped at a time, so the whole mapping is never in the address space at
      // once; with 32 rows each view is 2 MiB.
      void* view = MapMemoryView(mapping, 2, static_cast<std::uint32_t>(r) * row_bytes, row_bytes);
      if (view == nullptr) {
        CloseMemoryMapping(mapping);
        // Cleared so that Destruct cannot pass a closed mapping on as the spare.
        mapping = nullptr;
        game::FatalError("Could not build the in-memory map cache");
      }
      FillBlockRow(*this, static_cast<std::uint32_t*>(view), r, rgb555, only);
      UnmapMemoryView(view);
    }
    ShowProgress(*this, r, progress_scale);
  }
  if (g_services.set_watchdog != nullptr) g_services.set_watchdog(previous);
  log::Write("Map cache: unnamed pagefile mapping (%u bytes)", bytes);
  blocks_built = 1;
  return true;
}

std::uint32_t* MapView::LoadBlock(std::int32_t column, std::int32_t row) {
  if (!blocks_built || column < 0 || row < 0 || column >= across || row >= down) return nullptr;
  MapBlock& b = blocks[static_cast<std::size_t>(map_blocks::BlockIndex(across, column, row))];
  // Repeated calls return the same address until the block is unmapped, which BlockCursor relies
  // on.
  if (b.mapped && b.pixels != nullptr) return b.pixels;
  if (map_view_detail::Headless()) {
    b.pixels = SharedBlock().data();
  } else {
    if (mapping == nullptr) return nullptr;
    const map_blocks::Span span = map_blocks::SpanOf(across, block_size, column, row);
    b.pixels = static_cast<std::uint32_t*>(MapMemoryView(mapping, 2, static_cast<std::uint32_t>(span.offset),
                                                         static_cast<std::uint32_t>(span.length)));
    // Whoever maps a block may draw into it.
    const auto index = static_cast<std::size_t>(map_blocks::BlockIndex(across, column, row));
    // The mark is set on mapping, not on writing, because writes through the pointer cannot be
    // seen. It may name unchanged blocks but misses no drawn one.
    if (b.pixels != nullptr && index < touched_blocks.size()) touched_blocks[index] = 1;
  }
  // A failed mapping leaves the block unmapped, so the next call tries again.
  b.mapped = b.pixels != nullptr;
  return b.pixels;
}

void MapView::UnmapBlocks() {
  const bool headless = map_view_detail::Headless();
  for (MapBlock& b : blocks) {
    // Headless blocks point into the shared buffer, which is no memory view and must not be
    // unmapped.
    if (b.mapped && !headless && b.pixels != nullptr) UnmapMemoryView(b.pixels);
    b.mapped = 0;
    b.pixels = nullptr;
  }
}

// The mapping and its touched marks are kept, since BuildTempMap and Destruct still need them.
// Pointers taken from LoadBlock or WordAt end here.
void MapView::UnmapAllBlocks() {
  UnmapBlocks();
  map_width = map_height = across = down = block_size = 0;
  camera_x = camera_y = 0;
  blocks_built = 0;
  blocks.clear();
}

void MapView::UnloadFarBlocks() {
  if (!blocks_built || block_size <= 0) return;
  const float s = map_blocks::MapPixelsPerScreenPixel(renderer != nullptr ? renderer->zoom_level : 1);
  auto block_of = [&](double v, std::int32_t limit) {
    // Floor keeps a camera at -10 in block -1, where a cast alone would give 0. The clamp to
    // -1..limit makes the cast valid for distant cameras, and a window wholly beside the map
    // selects no block.
    const double b = std::floor(v / block_size);
    return static_cast<std::int32_t>(std::clamp(b, -1.0, static_cast<double>(limit)));
  };
  const std::int32_t c0 = block_of(camera_x, across);
  const std::int32_t r0 = block_of(camera_y, down);
  // With 128-pixel blocks, camera_x 300, 800 columns and scale 1, the window runs from column 2 to
  // column 8, both included.
  const std::int32_t c1 = block_of(camera_x + static_cast<double>(viewport_width) * s, across);
  const std::int32_t r1 = block_of(camera_y + static_cast<double>(viewport_height) * s, down);
  const bool headless = map_view_detail::Headless();
  for (std::int32_t r = 0; r < down; ++r) {
    for (std::int32_t c = 0; c < across; ++c) {
      if (c >= c0 && c <= c1 && r >= r0 && r <= r1) {
        // Blocks in the window are mapped ahead of drawing, which also marks them as touched.
        LoadBlock(c, r);
        continue;
      }
      MapBlock& b = blocks[static_cast<std::size_t>(map_blocks::BlockIndex(across, c, r))];
      if (!b.mapped) continue;
      if (!headless && b.pixels != nullptr) UnmapMemoryView(b.pixels);
      b.mapped = 0;
      b.pixels = nullptr;
    }
  }
}

std::uint32_t* MapView::WordAt(std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || x >= map_width || y >= map_height || block_size <= 0) return nullptr;
  std::uint32_t* block = LoadBlock(x / block_size, y / block_size);
  if (block == nullptr) return nullptr;
  return block + static_cast<std::size_t>(y % block_size) * static_cast<std::size_t>(block_size) +
         static_cast<std::size_t>(x % block_size);
}

// ---- Restoring ----

namespace map_view_detail {

// Calls fn(words, colours, depths, n) for runs of pixels of the rectangle
// (clipped to the map) that stay inside one view block and one cache block.
template <class Fn>
void ForEachRun(MapView& v, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, Fn fn) {
  if (v.cache == nullptr || v.block_size <= 0) return;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, v.map_width);
  y1 = std::min(y1, v.map_height);
  if (x0 >= x1 || y0 >= y1) return;
  constexpr std::int32_t kC = MapCache::kBlock;
  // Cache block by cache block, so each is fetched once.
  for (std::int32_t by = y0 / kC; by <= (y1 - 1) / kC; ++by) {
    for (std::int32_t bx = x0 / kC; bx <= (x1 - 1) / kC; ++bx) {
      // The second call finds the slot the first one filled, so both pointers belong to one slot.
      // They stay good during the loops because nothing there fetches another block.
      const std::uint16_t* colour = v.cache->GetColourBlock(bx, by);
      const std::uint16_t* depth = v.cache->GetDepthBlock(bx, by);
      if (colour == nullptr || depth == nullptr) continue;
      const std::int32_t left = std::max(x0, bx * kC);
      const std::int32_t right = std::min(x1, (bx + 1) * kC);
      for (std::int32_t y = std::max(y0, by * kC); y < std::min(y1, (by + 1) * kC); ++y) {
        for (std::int32_t x = left; x < right;) {
          // Cuts the run at the next view block, as the words are contiguous only within one. With
          // 128-pixel blocks, x = 100 to 300 becomes 100..128, 128..256 and 256..300.
          const std::int32_t end = std::min(right, (x / v.block_size + 1) * v.block_size);
          std::uint32_t* words = v.WordAt(x, y);
          if (words != nullptr) {
            const std::size_t at = static_cast<std::size_t>((y % kC) * kC + x % kC);
            fn(words, colour + at, depth + at, end - x);
          }
          x = end;
        }
      }
    }
  }
}

}  // namespace map_view_detail

// Undoes whatever was baked into one block by writing both its colours and its depths back from
// the cache.
void MapView::LoadBlockPair(std::int32_t column, std::int32_t row) {
  if (LoadBlock(column, row) == nullptr) return;
  const map_restore::PixelRect rect{column * block_size, row * block_size, (column + 1) * block_size,
                                    (row + 1) * block_size};
  RestoreBackgroundRect(&rect);
}

// Takes the rectangle as half-open and clips it to the map. Stored depths are replaced too, so
// sprites baked there vanish completely.
void MapView::RestoreBackgroundRect(const map_restore::PixelRect* rect) {
  if (rect == nullptr || !blocks_built) return;
  map_view_detail::ForEachRun(*this, rect->x0, rect->y0, rect->x1, rect->y1,
                              [](std::uint32_t* w, const std::uint16_t* c, const std::uint16_t* d, std::int32_t n) {
                                map_blocks::InterleavePlanes(c, d, static_cast<std::size_t>(n), w);
                              });
}

void MapView::RestoreTileBackground(std::int32_t x, std::int32_t y, const signed char* shape) {
  if (shape == nullptr || !blocks_built || cache == nullptr) return;
  std::size_t i = 0;
  for (std::int32_t row = 0; row < 33; ++row) {
    for (std::int32_t col = 0; col < 62;) {
      // The shape uses the run-length form of the sprite frames: a negative count skips columns,
      // and a positive one is followed by that many bytes. Each row's counts must add up to 62, as
      // nothing checks the length.
      const signed char c = shape[i++];
      if (c < 0) {
        col += -c;
      } else if (c > 0) {
        for (std::int32_t k = 0; k < c; ++k) {
          const std::int64_t px = std::int64_t{x} + col + k;
          const std::int64_t py = std::int64_t{y} + row;
          // Pixels off the map are passed over one by one, so the position in the shape stays
          // right for the rest of the row.
          if (px < 0 || py < 0 || px >= map_width || py >= map_height) continue;
          std::uint32_t* word = WordAt(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py));
          std::uint16_t colour = 0;
          std::uint16_t depth = 0;
          // Colour is put back only where the depth is still the island's own. That removes ground
          // tiles, which leave the depth alone, and spares sprite pixels baked with another depth.
          if (word != nullptr && cache->Pixel(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py), &colour, &depth) &&
              (*word >> 16) == depth)
            *word = (*word & 0xFFFF0000u) | colour;
        }
        col += c;
        // Steps over the index bytes, whose values are not needed here; only the outline of the
        // shape counts.
        i += static_cast<std::size_t>(c);
      }
    }
  }
}

void MapView::RestoreTileBackgroundRect(std::int32_t column, std::int32_t row, std::int32_t x, std::int32_t y,
                                        const signed char* shape) {
  // Turns a position within a block into map pixels: column 2 of 128-pixel blocks with x = 5 gives
  // 261. The sum is made in 64 bits and saturated, so it cannot wrap back onto the map.
  RestoreTileBackground(map_view_detail::Saturate(std::int64_t{column} * block_size + x),
                        map_view_detail::Saturate(std::int64_t{row} * block_size + y), shape);
}

}  // namespace vux::ui
