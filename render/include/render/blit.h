#pragma once
// The renderer's per-pixel loops: run-length sprite frames, 8-bit bitmaps and
// animated water drawn into the 32-bit scene (colour in bits 0-15, depth in
// 16-31, larger depth nearer), a 16-bit surface or a byte buffer.
//
// Run-length frames. A frame is width x height pixels stored row after row
// without an index. Each row is a sequence of signed control bytes: c <= 0
// skips -c transparent pixels (0 consumes one byte and draws nothing); c > 0
// is c opaque pixels followed by their c palette-index bytes, except in
// shape-only frames (the pack's "shadow" and "pick" planes), whose opaque runs
// carry no index bytes. The runs of a row add up to exactly the width.
//
// The kernels trust their frames and rectangles so that they stay branch-light:
//  - every frame must have passed ValidateFrame once, when it was loaded;
//  - every rectangle must have passed ClipRle / ClipBitmap / ClipWater against
//    the real size of the target (and source), which keeps every write inside
//    the target on all four sides; a kernel given such a rectangle never
//    writes outside it.
// Index bytes select palette[index] (256 entries) except in the blending
// kernels (Translucent, Depth), where the low 6 bits select one of 64 colours
// and the top two bits the translucency (Blend). Palettes are never written.
//
// The opaque UI kernel also takes a frame decoded once (DecodeFrame), which
// it draws at close to the speed of a plain copy.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vux::blit {

// All int32. The clip rectangle is in frame coordinates (columns clip_left to
// clip_right - 1, rows clip_top to clip_bottom - 1); destination x and y are
// where the clip rectangle's top-left pixel lands, in full-scale coordinates
// (half-resolution kernels halve them).
struct RleRect {
  std::int32_t pitch = 0;  // destination pixels per row
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;   // frame
  std::int32_t height = 0;  // frame
  std::int32_t clip_left = 0;
  std::int32_t clip_top = 0;
  std::int32_t clip_right = 0;
  std::int32_t clip_bottom = 0;
};

// An 8-bit source rectangle of width x height at (src_x, src_y) copied to
// (dst_x, dst_y). Pitches: source in bytes, destination in pixels.
struct BitmapRect {
  std::int32_t src_pitch = 0;
  std::int32_t dst_pitch = 0;
  std::int32_t src_x = 0;
  std::int32_t src_y = 0;
  std::int32_t dst_x = 0;
  std::int32_t dst_y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Water words: a width x height rectangle of the source (pitch in words, the
// mask shares it) copied to (dst_x, dst_y).
struct WaterRect {
  std::int32_t src_pitch = 0;
  std::int32_t src_x = 0;
  std::int32_t src_y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t dst_pitch = 0;
  std::int32_t dst_x = 0;
  std::int32_t dst_y = 0;
};

// Half mask (bits 0-15) and quarter mask (bits 16-31) of the pixel format:
// RGB555 0x7BDE / 0x739C, RGB565 0xF7DE / 0xE79C.
struct Masks {
  std::uint32_t packed = 0;
  std::uint16_t half() const { return static_cast<std::uint16_t>(packed); }
  std::uint16_t quarter() const { return static_cast<std::uint16_t>(packed >> 16); }
};
Masks MakeMasks(std::uint16_t half_mask, std::uint16_t quarter_mask);

// Quarter white (bits 0-15), half white (16-31), three-quarter white (32-47).
struct WaterColors {
  std::uint64_t packed = 0;
  std::uint16_t quarter() const { return static_cast<std::uint16_t>(packed); }
  std::uint16_t half() const { return static_cast<std::uint16_t>(packed >> 16); }
  std::uint16_t three_quarter() const { return static_cast<std::uint16_t>(packed >> 32); }
};
WaterColors MakeWaterColors(std::uint16_t quarter_white, std::uint16_t half_white, std::uint16_t three_quarter_white);

// 0 plain, 1 keyline (the outline of a hidden sprite shows), 2 depth from the
// frame height, 3 lit (also marks the light buffer).
enum class DepthKind : int { kPlain = 0, kKeyline = 1, kType12 = 2, kLit = 3 };

enum class FrameLayout : int { kIndexed = 0, kShapeOnly = 1 };

// ---- Loading-time checks ------------------------------------------------------

// Checks one frame at the start of `bytes`: width and height 1 to 16384, every
// row's runs add up to exactly the width, and every byte lies inside `bytes`.
// Returns the frame's length in bytes, or 0 with `error` set:
// "frame size out of range", "frame row <r> runs past the width <w>",
// "frame row <r> runs past the data".
std::size_t ValidateFrame(std::span<const std::uint8_t> bytes, std::int32_t width, std::int32_t height,
                          FrameLayout layout, std::string& error);

// ---- Decoded frames ----------------------------------------------------------------

// An indexed frame decoded once for the opaque kernels: which columns each row
// covers, as masks of 64 columns, and the index bytes of the covered pixels
// packed row by row. The kernels then neither walk the run bytes (each run's
// length must be read before the next run can be found, which bounds the run
// walk at several times a plain copy) nor pass over the rows above a clip,
// and place 64 columns at a time. It costs about one byte per covered pixel,
// as the frame itself, plus 8 bytes per 64 columns and 4 per row.
struct DecodedFrame {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t words = 0;  // masks per row, (width + 63) / 64
  // height x words masks, then one zero word: bit c of mask w of a row is
  // column 64 w + c.
  std::vector<std::uint64_t> covered;
  std::vector<std::uint32_t> row_start;  // each row's first byte in `index`
  // The covered pixels' index bytes, then 64 zero bytes that let the kernels
  // read 64 bytes from any row position.
  std::vector<std::uint8_t> index;
};

// Decodes an indexed frame that passed ValidateFrame for width x height
// (anything else is undefined), replacing `out`.
void DecodeFrame(const std::uint8_t* frame, std::int32_t width, std::int32_t height, DecodedFrame& out);

// ---- Clipping against the real target -------------------------------------------

// Cuts the clip rectangle to the frame and then to a target of target_width x
// target_height pixels (for half-resolution kernels pass the target's own,
// halved size and half_res = true), moving x and y with it. False when nothing
// stays visible; the rectangle is then unspecified.
bool ClipRle(RleRect& rect, std::int32_t target_width, std::int32_t target_height, bool half_res = false);
// Cuts the copy to the source's and the destination's sizes. For the 16-bit
// Bitmap pass dst_y = 0 (that kernel starts at the destination's row 0).
bool ClipBitmap(BitmapRect& rect, std::int32_t src_width, std::int32_t src_height, std::int32_t dst_width,
                std::int32_t dst_height);
// Cuts a water copy to the source's and destination's sizes (full-resolution
// coordinates are taken as 16-bit values first, as Water reads them).
bool ClipWater(WaterRect& rect, std::int32_t src_width, std::int32_t src_height, std::int32_t dst_width,
               std::int32_t dst_height, bool half_res);

// ---- Kernels ----------------------------------------------------------------------
// Frames Indexed unless said otherwise. "Whole" means the clip covers the whole
// frame. Half resolution: a frame pixel is drawn when its full-scale
// destination column and row are both even, at half those coordinates.

// p = palette[index & 63]; 0-63: p; 64-127: 3/4 p + 1/4 dst; 128-191: half and
// half; 192-255: 1/4 p + 3/4 dst (halves and quarters through the masks).
std::uint16_t Blend(std::uint8_t index, std::uint16_t dst, const std::uint16_t* palette, Masks masks);

// palette[index]; the 32-bit form writes the whole word with depth 0xFFFF.
void Ui(std::uint16_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& rect);
void Ui(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& rect);
// The same from the frame decoded (the rectangle's width and height are the
// decoded frame's): the exact output of the forms above.
void Ui(std::uint16_t* dst, const DecodedFrame& frame, const std::uint16_t* palette, const RleRect& rect);
void Ui(std::uint32_t* dst, const DecodedFrame& frame, const std::uint16_t* palette, const RleRect& rect);
// Blend with the destination; the 32-bit form writes depth 0xFFFF.
void Translucent(std::uint16_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& rect,
                 Masks masks);
void Translucent(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& rect,
                 Masks masks);
// palette[index]: drawn whole it writes only the colour half, clipped it
// writes the whole word with depth 0xFFFF.
void Type2(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& rect);

// The world's sprite kernel. Row depth starts at depth - 8 x base_row (kind 2:
// depth - 16 x frame height; kind 0 at half resolution first adds 8 when frame
// row 0's destination row, y - clip_top, is odd) and before each frame row i (skipped rows included)
// moves +16 (kind 2, or base_row + i >= 0) or -8, wrapping in 16 bits. A pixel
// is drawn when the row depth is not smaller than the stored depth; its colour
// is Blend with the stored colour. Written depth: the row depth for kinds 1 and
// 3; kinds 0 and 2 keep the old depth for translucent indices (64 and up), and
// at half resolution kind 0 writes the row depth only on rows with
// base_row + i < 0. Kind 1 on a whole frame at full resolution: a hidden first
// or last pixel of a run becomes `keyline` with depth 0. Kind 3 writes the light
// byte at the same position (pitch light_pitch): 4 for the first and last pixel
// of a run of a whole frame at full resolution, otherwise 2; `light` must cover
// the target. Other kinds: nothing is drawn.
void Depth(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& rect,
           std::uint32_t depth, std::int32_t base_row, Masks masks, DepthKind kind, bool half_res,
           std::uint16_t keyline, std::uint8_t* light, std::int32_t light_pitch);

// `ramp` runs in step with the frame bytes (one ramp byte per frame byte). A
// pixel's depth is trunc((ramp + k) x scale + depth) with k = 0 for a whole
// frame, else 1; drawn when not smaller than the stored depth (the low 16 bits
// are stored) with palette[index], or with ghost half the destination plus
// half palette[index].
void Ramp(std::uint32_t* dst, const std::uint8_t* frame, const std::uint8_t* ramp, const std::uint16_t* palette,
          const RleRect& rect, std::uint32_t depth, float scale, Masks masks, bool ghost, bool half_res);

// Shape-only frame. Every covered pixel of frame row i gets the depth
// depth + 16 x (i + 1 - height) (16-bit) and, when that is not smaller than the
// stored depth, the colour (c & half mask & 0xFFFE) >> 1.
void Shadow(std::uint32_t* dst, const std::uint8_t* frame, const RleRect& rect, std::uint32_t depth, Masks masks,
            bool half_res);

// Water words with foam: with a mask and bit 16 of the source word h clear,
// mask byte 1: f + q + quarter white, 2: f + half white, 3: q + three-quarter
// white, 4: 0xFFFF (f = half h, q = quarter h); the high half keeps h's bits
// 17-31 at full resolution and is 0 at half resolution. Otherwise h is copied.
// Half resolution takes every second row and column of the source.
void Water(std::uint32_t* dst, const std::uint32_t* src, const std::uint8_t* mask, const WaterRect& rect,
           Masks masks, WaterColors colors, bool half_res);

// Raises each covered destination byte to pixel byte - 24 where that is larger.
void RleToBytes(std::uint8_t* dst, const std::uint8_t* frame, const RleRect& rect, bool half_res);
// Shape-only frame: 0 at every covered pixel.
void RleClear(std::uint8_t* dst, const std::uint8_t* frame, const RleRect& rect);
// Not run-length: `src` is a plain byte image of pitch rect.width; each
// destination byte of the clip becomes the larger of it and the source byte.
void MaxBytes(std::uint8_t* dst, const std::uint8_t* src, const RleRect& rect);

// Colour half = palette[index] & mask, depth kept; index 0 skipped when keyed.
void Bitmap(std::uint32_t* dst, const std::uint8_t* src, const std::uint16_t* palette, const BitmapRect& rect,
            bool keyed, std::uint16_t mask);
// palette[index] for index != 0; rows start at the destination's row 0
// (dst_y is not applied).
void Bitmap(std::uint16_t* dst, const std::uint8_t* src, const std::uint16_t* palette, const BitmapRect& rect);

}  // namespace vux::blit
