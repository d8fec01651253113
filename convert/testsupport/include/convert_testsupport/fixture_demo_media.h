#pragma once
// Real media files for the demo installation: the intro movie and the music
// encoded with FFmpeg's libavcodec (MPEG-1 video in an MPEG program stream,
// MP3 through LAME) into memory, and the sound effects as 16-bit WAV files,
// all synthesised by code. Independent players and ffprobe accept them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vux::testsupport {

// A 4-second 320 x 240 MPEG-1 video at 25 frames a second (the sun rising
// over the sea, the demo's name appearing) in an MPEG program stream. Empty
// with `error` set when the encoder or the muxer is missing.
std::vector<std::uint8_t> DemoIntroMovie(std::string& error);

// Tune `number` (0 to 2) of the demo's music: a minute or more as a 22.05 kHz
// mono MP3 at 48 kbit/s. Empty with `error` set when no MP3 encoder is there.
std::vector<std::uint8_t> DemoMusicTrack(int number, std::string& error);

// The samples of tune `number` (0 a pop tune, 1 a calypso, 2 a night tune)
// at `rate` Hz, between -1 and 1.
std::vector<float> DemoTuneSamples(int number, int rate);

// The demo's sound effects by name (the sound bank's keys): 16-bit mono WAV
// files at 22050 Hz; the loops ("..._loop", "crowdbig", "hum", "engine",
// "coachloop") wrap without a click.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> DemoSoundSamples();

}  // namespace vux::testsupport
