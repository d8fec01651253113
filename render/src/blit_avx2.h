#pragma once
// Run-length kernels at full resolution for x86-64 processors with AVX2 (chosen
// at run time), for where the AVX-512 forms of blit_wide.cpp are missing or
// switched off. Each run is drawn eight pixels a step: the palette looked up
// with scalar loads from a table (whole scene words for the opaque kernels,
// made once per draw, or two pixels' colours per entry, kept per thread for a
// palette drawn long enough; for the blending ones the palette's part of the
// blend, to which the part of the word under is added by the index's
// translucency bits) and not with a gather, which some processors' microcode
// makes several times slower; the run's last step read and written through a
// lane mask, so a run of any length costs a short fixed sequence and nothing
// past it is touched. The opaque kernel walks the run bytes of unclipped rows
// away from the frame's ends with a first step that reads ahead, so that most
// runs are two steps and no branch on their length. The depth kernel expands
// rows of runs to an index and a coverage byte per column first and then
// draws each row eight words a step, each word read and written once; its
// blend parts too are looked up two pixels an entry from a per-thread table
// once one palette has been drawn long enough.
// Same contracts and exact output as the scalar kernels in blit_kernels.cpp.
#include <cstdint>

#include "blit_wide.h"
#include "render/blit.h"

namespace vux::blit::avx2 {

// True when this processor runs the AVX2 kernels and they are not switched off.
bool Enabled();
// Switches the AVX2 kernels off (or back on where the processor has them), so
// that the scalar kernels can be checked and timed on any machine.
void SetEnabled(bool on);

void Ui(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& rect);
void Ui(std::uint32_t* dst, const DecodedFrame& frame, const std::uint16_t* palette, const RleRect& rect);
void Translucent(std::uint32_t* dst, const std::uint8_t* frame, const std::uint16_t* palette, const RleRect& rect,
                 Masks masks);
// Depth at full resolution for kinds 0 and 2; false (nothing drawn) for the
// others, left to the scalar kernels.
bool Depth(std::uint32_t* dst, const std::uint8_t* frame, const RleRect& rect, const wide::DepthArgs& args,
           DepthKind kind);
// Shadow at full resolution.
void Shadow(std::uint32_t* dst, const std::uint8_t* frame, const RleRect& rect, std::uint32_t depth, Masks masks);

}  // namespace vux::blit::avx2
