// The sea's run-length coded animation masks.
#include "world/water_anim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/os.h"
#include "content/map_pack.h"
#include "game/fatal_error.h"
#include "world/map.h"

namespace vux::water_anim {

namespace {

// The header is the data length, then one offset and one run count for each frame, all 32-bit.
// With 15 frames that is 4 + 60 + 60 bytes, so the counts start at byte 64.
constexpr std::size_t kHeaderBytes = 4 + 4 * 2 * ui::kWaterFrames;  // 124
// A run is stored in a signed byte, and 127 is the longest that fits with either sign.
constexpr int kMaxRun = 127;
constexpr std::size_t kQuarterBytes = ui::kWaterMaskBytes / 4;

void* PlainAllocate(std::size_t size) { return std::malloc(size); }
void PlainRelease(void* pointer) { std::free(pointer); }

// Put together byte by byte, so the result does not depend on the byte order or alignment rules of
// the machine. The bytes 7C 00 00 00 give 124.
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Clearing the pointer means that a second call finds nothing to release. The allocator must be
// the one that the block came from.
void FreeData(ui::WaterAnim& anim, const Allocator& allocator) {
  if (anim.data != nullptr && allocator.release != nullptr) allocator.release(anim.data);
  anim.data = nullptr;
  anim.loaded = 0;
}

// Copies the run bytes into a block from the allocator and installs them.
bool Install(ui::WaterAnim& anim, const std::vector<std::uint8_t>& bytes, const std::int32_t (&offsets)[ui::kWaterFrames],
             const std::int32_t (&counts)[ui::kWaterFrames], const Allocator& allocator) {
  if (allocator.allocate == nullptr) return false;
  // Empty data still gets a block of one byte, because Update takes a null pointer to mean that
  // nothing is loaded.
  auto* block = static_cast<std::uint8_t*>(allocator.allocate(bytes.empty() ? 1 : bytes.size()));
  if (block == nullptr) return false;
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  // The old block goes only after the new one is allocated and filled, so a failed allocation
  // leaves the animation as it was.
  FreeData(anim, allocator);
  anim.data = block;
  std::memcpy(anim.frame_offsets, offsets, sizeof offsets);
  std::memcpy(anim.frame_run_counts, counts, sizeof counts);
  // No frame has this number, so the next Update with a valid frame fills the mask even if the
  // same frame was showing before.
  anim.current_frame = -1;
  anim.loaded = 1;
  return true;
}

// Positive runs are water and negative ones are not; 3 dry pixels and then 200 of water give -3,
// 127, 73. The frames lie side by side in the sheet, and a run carries on from the end of one mask
// row into the next.
void CodeFrame(std::span<const std::uint8_t> sheet, int frame, std::vector<std::uint8_t>& out) {
  int run = 0;
  bool water = false;
  for (int row = 0; row < ui::kWaterMaskRows; ++row) {
    const std::uint8_t* line = sheet.data() + static_cast<std::size_t>(row) * map_pack::kWaterSheetWidth +
                               static_cast<std::size_t>(frame) * ui::kWaterMaskWidth;
    for (int x = 0; x < ui::kWaterMaskWidth;) {
      const bool w = line[x] != 0;
      if (run > 0 && (w != water || run == kMaxRun)) {
        out.push_back(static_cast<std::uint8_t>(water ? run : -run));
        run = 0;
      }
      water = w;
      // The pixels like this one join the run at once, up to its longest.
      const int end = std::min(ui::kWaterMaskWidth, x + (kMaxRun - run));
      // The pixel at x always joins: a full run has just been written out, so there is room for at
      // least one more.
      int next = x + 1;
      while (next < end && (line[next] != 0) == w) ++next;
      run += next - x;
      x = next;
    }
  }
  // The loop writes a run only when another pixel follows it, so the last one is still open here.
  out.push_back(static_cast<std::uint8_t>(water ? run : -run));
}

// The mask bytes a frame's runs cover.
std::size_t RunTotal(const std::uint8_t* runs, std::size_t count) {
  std::size_t total = 0;
  // The byte has to be read as signed first: 253 stands for -3 and covers 3 mask bytes, not 253.
  for (std::size_t i = 0; i < count; ++i) total += static_cast<std::size_t>(std::abs(static_cast<std::int8_t>(runs[i])));
  return total;
}

// The mask covers two by two blocks and repeats across the map, so only odd or even matters.
// Column 3, row 2 gives quarter 1; column 2, row 3 gives quarter 2.
const std::uint8_t* Quarter(const ui::WaterAnim& anim, int block_column, int block_row) {
  const int quarter = (block_column & 1) + 2 * (block_row & 1);
  return anim.mask + static_cast<std::size_t>(quarter) * kQuarterBytes;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads the whole file when its size is exactly the header plus L; false otherwise.
bool ReadAnimFile(std::FILE* file, std::uint8_t (&header)[kHeaderBytes], std::vector<std::uint8_t>& data) {
  if (std::fread(header, 1, kHeaderBytes, file) != kHeaderBytes) return false;
  const std::uint32_t length = Le32(header);
  // Offsets and counts are kept as signed 32-bit values, so longer data could not be addressed.
  if (length > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return false;
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file);
  if (size < 0 || static_cast<std::uint64_t>(size) != kHeaderBytes + static_cast<std::uint64_t>(length)) return false;
  if (std::fseek(file, static_cast<long>(kHeaderBytes), SEEK_SET) != 0) return false;
  data.resize(length);
  return length == 0 || std::fread(data.data(), 1, length, file) == length;
}

// Offsets and counts within the data, and no frame covering more than the mask.
bool FramesFit(const std::uint8_t (&header)[kHeaderBytes], const std::vector<std::uint8_t>& data,
               std::int32_t (&offsets)[ui::kWaterFrames], std::int32_t (&counts)[ui::kWaterFrames]) {
  for (int i = 0; i < ui::kWaterFrames; ++i) {
    // Held in 64 bits so that the sum below cannot wrap: in 32 bits, 4294967295 + 2 would come out
    // as 1 and pass.
    const std::uint64_t offset = Le32(header + 4 + 4 * i);
    const std::uint64_t count = Le32(header + 64 + 4 * i);
    if (offset + count > data.size()) return false;
    // Runs after the bounds check because it reads the run bytes. A frame that covers less than
    // the mask is accepted.
    if (RunTotal(data.data() + offset, count) > ui::kWaterMaskBytes) return false;
    offsets[i] = static_cast<std::int32_t>(offset);
    counts[i] = static_cast<std::int32_t>(count);
  }
  return true;
}

}  // namespace

Allocator EngineAllocator() { return Allocator{PlainAllocate, PlainRelease}; }

// Overwrites the data pointer without releasing it, so an animation that holds a block must go
// through Release first. The mask is left as it is.
void Construct(ui::WaterAnim& anim) {
  anim.data = nullptr;
  std::memset(anim.frame_offsets, 0, sizeof anim.frame_offsets);
  std::memset(anim.frame_run_counts, 0, sizeof anim.frame_run_counts);
  anim.current_frame = -1;
  anim.loaded = 0;
  anim.enabled = 1;
}

// The caller provides the memory, which must be large enough and aligned for a WaterAnim, and
// remains its owner.
ui::WaterAnim* ConstructAt(void* memory) { return ::new (memory) ui::WaterAnim(); }

void Release(ui::WaterAnim& anim, const Allocator& allocator) { FreeData(anim, allocator); }

// Only GetMask looks at this; Update goes on filling the mask while the animation is disabled.
void SetEnabled(ui::WaterAnim& anim, std::uint8_t enabled) { anim.enabled = enabled; }

int FrameAt(float time) {
  const double product = static_cast<double>(time) * 7.5;
  // Converting a value outside the int range is undefined, so it is caught first; the negated form
  // catches NaN as well. -8 is the remainder that the lowest int leaves with 15 frames, and Update
  // turns down any negative frame.
  if (!(product > -2147483649.0 && product < 2147483648.0)) return -8;
  // At 7.5 frames per unit of time, the 15 frames repeat every 2 units: time 1 gives 7 and time 2
  // gives 0 again.
  return static_cast<int>(product) % ui::kWaterFrames;
}

// Returns true only when the mask was rewritten, so false also covers the ordinary case of the
// same frame still showing.
bool Update(ui::WaterAnim& anim, float time) {
  if (anim.loaded == 0 || anim.data == nullptr) return false;
  const int frame = FrameAt(time);
  if (frame < 0 || frame == anim.current_frame) return false;
  const std::uint8_t* runs = anim.data + anim.frame_offsets[frame];
  const auto count = static_cast<std::size_t>(anim.frame_run_counts[frame]);
  std::size_t at = 0;
  for (std::size_t i = 0; i < count && at < ui::kWaterMaskBytes; ++i) {
    const int run = static_cast<std::int8_t>(runs[i]);
    // Cuts the last run at the end of the mask. If the runs end early, the rest of the mask keeps
    // the bytes of the frame before.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::abs(run)), ui::kWaterMaskBytes - at);
    std::memset(anim.mask + at, run > 0 ? 1 : 0, n);
    at += n;
  }
  anim.current_frame = frame;
  return true;
}

// The result points into the animation itself, so it lasts only as long as that does, and its
// bytes change with the next Update that returns true.
const std::uint8_t* GetMask(const ui::WaterAnim& anim, int block_column, int block_row) {
  if (anim.loaded == 0 || anim.enabled == 0) return nullptr;
  return Quarter(anim, block_column, block_row);
}

const std::uint8_t* BlockMask(const ui::WaterAnim* anim, int block_column, int block_row, int has_water) {
  if (anim == nullptr || has_water != 1) return nullptr;
  return GetMask(*anim, block_column, block_row);
}

// A zero right or bottom means that no size was given, and then both are replaced. Left 10, top 20
// and zeros, with a size of 64 by 32, give right 74 and bottom 52.
SourceRect StartRect(const SourceRect& rect, std::uint32_t width, std::uint32_t height) {
  if (rect.right != 0 && rect.bottom != 0) return rect;
  return SourceRect{rect.left, rect.top, rect.left + width, rect.top + height};
}

bool LoadSheet(ui::WaterAnim& anim, std::span<const std::uint8_t> sheet, const Allocator& allocator) {
  // CodeFrame does no bounds checks of its own and relies on this exact size.
  if (sheet.size() != static_cast<std::size_t>(map_pack::kWaterSheetWidth) * map_pack::kWaterSheetHeight) {
    return false;
  }
  // Every World codes the pack's one sheet again: the last sheet's runs are
  // kept, with the sheet, and used when the bytes are the same.
  struct Coded {
    std::vector<std::uint8_t> sheet;
    std::vector<std::uint8_t> bytes;
    std::int32_t offsets[ui::kWaterFrames] = {};
    std::int32_t counts[ui::kWaterFrames] = {};
  };
  // Each thread has its own copy, so no lock is needed.
  thread_local Coded last;
  // The sizes are compared first, because memcmp would otherwise read beyond the still empty sheet
  // on the first call.
  if (last.sheet.size() != sheet.size() || std::memcmp(last.sheet.data(), sheet.data(), sheet.size()) != 0) {
    // Coded into a local and moved over when complete, so an exception on the way leaves the kept
    // sheet and its runs matching.
    Coded coded;
    for (int i = 0; i < ui::kWaterFrames; ++i) {
      coded.offsets[i] = static_cast<std::int32_t>(coded.bytes.size());
      CodeFrame(sheet, i, coded.bytes);
      coded.counts[i] = static_cast<std::int32_t>(coded.bytes.size()) - coded.offsets[i];
    }
    coded.sheet.assign(sheet.begin(), sheet.end());
    last = std::move(coded);
  }
  return Install(anim, last.bytes, last.offsets, last.counts, allocator);
}

bool Load(ui::WaterAnim& anim, const char* path, const Allocator& allocator, std::uint32_t* length) {
  std::string error;  // the callers report a failed load in their own words
  std::unique_ptr<std::FILE, FileCloser> file(os::OpenRegularFile(os::ResolvePath(path), os::kPictureLimit, error));
  if (!file) {
    // A file that cannot be opened only marks the animation as not loaded and keeps its block. A
    // file with bad contents, further down, has the block released as well.
    anim.loaded = 0;
    return false;
  }
  std::uint8_t header[kHeaderBytes];
  std::vector<std::uint8_t> data;
  std::int32_t offsets[ui::kWaterFrames] = {};
  std::int32_t counts[ui::kWaterFrames] = {};
  if (!ReadAnimFile(file.get(), header, data) || !FramesFit(header, data, offsets, counts) ||
      !Install(anim, data, offsets, counts, allocator)) {
    FreeData(anim, allocator);
    return false;
  }
  if (length != nullptr) *length = static_cast<std::uint32_t>(data.size());
  return true;
}

bool LoadPackSheet(ui::WaterAnim& anim, const char* name, const Allocator& allocator) {
  std::vector<std::uint8_t> sheet;
  std::string error;
  // The name is looked up in the map pack directory, and the error text from the read goes into
  // the message.
  if (!map_pack::ReadWaterSheet(map::PackDirectory(), name, sheet, error)) {
    anim.loaded = 0;
    game::FatalError("Couldn't load the water animation %s. %s", name, error.c_str());
  }
  return LoadSheet(anim, sheet, allocator);
}

}  // namespace vux::water_anim
