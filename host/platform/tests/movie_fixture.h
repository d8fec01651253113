#pragma once
// A tiny MPEG-1 program stream made at test time with FFmpeg's encoders:
// `frames` frames of a moving gradient at 25 fps, with MPEG audio (a tone)
// when asked.
#include <string>

namespace vux::platform::testing {
bool EncodeTinyMovie(const std::string& path, int frames, int width, int height, bool with_audio);
}  // namespace vux::platform::testing
