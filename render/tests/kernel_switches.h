#pragma once
// The renderer's switches between its kernel forms (AVX-512 "wide", AVX2 and
// scalar), internal to the library: declared here so that every form is
// checked on one machine.

namespace vux::blit::wide {
bool Enabled();
void SetEnabled(bool on);
void SetBytePermutes(bool on);
}  // namespace vux::blit::wide

namespace vux::blit::avx2 {
bool Enabled();
void SetEnabled(bool on);
}  // namespace vux::blit::avx2
