#pragma once
// Real media files for the demo installation, encoded with FFmpeg's
// libavcodec and written with libavformat into memory: an MPEG-1 program
// stream for the intro movie and MP3 tracks of tunes made of sine tones.
// Independent players and ffprobe accept them.
#include <cstdint>
#include <string>
#include <vector>

namespace vux::testsupport {

// A 2-second 160 x 120 MPEG-1 video at 25 frames a second (a sunrise over
// the sea) in an MPEG program stream. Empty with `error` set when the
// encoder or the muxer is missing.
std::vector<std::uint8_t> DemoIntroMovie(std::string& error);

// Track `number` (0 or 1) of the demo's music: a few seconds of a tune as a
// 44.1 kHz mono MP3 at 64 kbit/s. Empty with `error` set when no MP3
// encoder is there.
std::vector<std::uint8_t> DemoMusicTrack(int number, std::string& error);

}  // namespace vux::testsupport
