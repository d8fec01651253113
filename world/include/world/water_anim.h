#pragma once
// The sea's animation: fifteen 1-bit masks, run-length coded, that decide
// pixel by pixel where the water colours replace the baked island picture in
// each map block that touches water. The current frame is unpacked into a
// 128 x 512 byte mask made of four 128 x 128 quarter masks, one per block
// parity: rows 0-127 even column and even row, 128-255 odd column and even
// row, 256-383 even column and odd row, 384-511 odd column and odd row.
//
// Run-length code: one signed byte per run; n > 0 stands for n mask bytes of
// 1, -n for n bytes of 0; a frame's runs cover the mask in row order.
//
// Water animation file (little-endian): data length L (uint32), 15 frame
// offsets (uint32), 15 frame run counts (uint32), then L run bytes.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vux::ui {

inline constexpr int kWaterFrames = 15;
inline constexpr std::size_t kWaterMaskBytes = 65536;
inline constexpr int kWaterMaskWidth = 128;
inline constexpr int kWaterMaskRows = 512;

struct WaterAnim {
  std::uint8_t* data = nullptr;  // run bytes of all frames, from the caller's allocator
  std::int32_t frame_offsets[kWaterFrames] = {};
  std::int32_t frame_run_counts[kWaterFrames] = {};
  std::uint8_t mask[kWaterMaskBytes] = {};
  std::int32_t current_frame = -1;
  std::uint8_t loaded = 0;
  std::uint8_t enabled = 1;
};

}  // namespace vux::ui

namespace vux::water_anim {

struct Allocator {
  void* (*allocate)(std::size_t size) = nullptr;
  void (*release)(void* pointer) = nullptr;
};

// Plain allocation and release.
Allocator EngineAllocator();

// No data, not loaded, enabled, current frame -1.
void Construct(ui::WaterAnim& anim);
ui::WaterAnim* ConstructAt(void* memory);
// Frees the data with the allocator and marks the record unloaded.
void Release(ui::WaterAnim& anim, const Allocator& allocator);

void SetEnabled(ui::WaterAnim& anim, std::uint8_t enabled);

// trunc(time x 7.5) remainder 15, with the sign of the product (negative times
// give 0 or negative frames); a product outside the int32 range gives -8.
int FrameAt(float time);

// Unpacks the frame for `time` into the mask when it is loaded, the frame is
// not negative and differs from the current one; true when it did.
bool Update(ui::WaterAnim& anim, float time);

// The quarter mask of a block's parity; null unless loaded and enabled.
const std::uint8_t* GetMask(const ui::WaterAnim& anim, int block_column, int block_row);
// As GetMask, but null also for a null record or has_water other than 1.
const std::uint8_t* BlockMask(const ui::WaterAnim* anim, int block_column, int block_row, int has_water);

struct SourceRect {
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
};
// The rectangle when right and bottom are both non-zero, else the image's size at (left, top).
SourceRect StartRect(const SourceRect& rect, std::uint32_t width, std::uint32_t height);

// Codes the 1920 x 512 water sheet (frame i is columns 128 i .. 128 i + 127;
// 0 is dry, anything else water) into the record, freeing the old data first,
// and sets loaded. False, with the record untouched, when the sheet is not
// 1920 x 512 bytes or the allocator gives nothing.
bool LoadSheet(ui::WaterAnim& anim, std::span<const std::uint8_t> sheet, const Allocator& allocator);

// Reads a water animation file (the path resolved without ASCII case). False,
// with the old data freed and loaded cleared, when the file cannot be opened,
// its size is not 124 + L, an offset + count lies outside the L bytes, a
// frame's runs cover more than the mask, or the allocator gives nothing. On
// success sets loaded and reports L through `length` when given.
bool Load(ui::WaterAnim& anim, const char* path, const Allocator& allocator, std::uint32_t* length = nullptr);

// Loads the pack's water sheet named by the scenario's legacy water path (from
// vux::map::PackDirectory()). When the sheet cannot be read, clears loaded and
// ends the game through FatalError "Couldn't load the water animation %s. %s"
// with the name and the reader's message.
bool LoadPackSheet(ui::WaterAnim& anim, const char* name, const Allocator& allocator);

}  // namespace vux::water_anim
