#pragma once
// The hottest run-length kernels at full resolution on x86-64 with AVX-512
// BW/VL (chosen at run time). Each row is gathered from its runs into windows
// of 64 columns with one masked load per run, so neither the kind of a run
// nor its length costs a branch, and each window is then drawn with masked
// vector loads and stores; where the processor also has VBMI, the opaque
// kernels look their palette up with byte permutes. Same contracts and exact
// output as the portable kernels in blit_kernels.cpp.
#include <cstdint>

#include "render/blit.h"

namespace vux::blit::wide {

// True when this processor runs the wide kernels and they are not switched off.
bool Enabled();
// Switches the wide kernels off (or back on where the processor has them), so
// that the portable kernels can be checked on any machine.
void SetEnabled(bool on);
// The opaque kernels look the palette up with VBMI byte permutes where the
// processor has them; this switches them off (or back on where available) so
// that the word-permute path can be checked too.
void SetBytePermutes(bool on);

void Ui(std::uint16_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& rect);
void Ui(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& rect);
// The decoded forms need VBMI2 (byte expand) besides; the portable kernels
// draw them where it is missing.
bool DecodedEnabled();
void Ui(std::uint16_t* dst, const DecodedFrame& frame, const std::uint16_t* palette, const RleRect& rect);
void Ui(std::uint32_t* dst, const DecodedFrame& frame, const std::uint16_t* palette, const RleRect& rect);
void Translucent(std::uint16_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& rect,
                 Masks masks);
void Translucent(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& rect,
                 Masks masks);

// Depth at full resolution. `start` is the row depth before frame row 0 and
// `edges` whether run edges count (a whole frame), as blit_kernels.cpp works
// them out.
struct DepthArgs {
  const std::uint16_t* palette;
  std::uint32_t start;
  std::int32_t base_row;
  Masks masks;
  std::uint16_t keyline;
  std::uint8_t* light;
  std::int32_t light_pitch;
  bool edges;
};
void Depth(std::uint32_t* dst, const std::uint8_t* frame, const RleRect& rect, const DepthArgs& args, DepthKind kind);

// Shadow at full resolution.
void Shadow(std::uint32_t* dst, const std::uint8_t* frame, const RleRect& rect, std::uint32_t depth, Masks masks);

}  // namespace vux::blit::wide
