// Fuzzes the harness's music, sample and spatial commands and probes: fuzzed
// command words and numbers against a Sound on the dummy audio driver.
// Nothing may fault, and the selected channels' readers stay within the
// channel table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sound.h"
#include "audio/sound_bank.h"
#include "audio_testsupport/fixtures.h"
#include "automation/families.h"
#include "platform/audio_stream.h"

namespace {

// Indexed by an input byte modulo the table length, so inserting, removing or reordering names
// makes saved corpus inputs run different commands. With 44 names, byte 15 picks "music-play", and
// so does 59.
constexpr const char* kNames[] = {
    "samples-contract", "samples-report", "samples-mss-report", "samples-stop",  "samples-volume",
    "samples-disabled", "sample-select",  "sample-play",        "sample-volume", "sample-fade",
    "sample-out",       "sample-start",   "samples-tick",       "sample-other",  "sound-lifecycle-contract",
    "music-play", "music-pause", "music-report", "music-volume", "music-resume", "music-close", "music-mute",
    "music-unmute", "music-seek-end", "music-playlist", "music-night-playlist", "music-night",
    "music-playlist-tick", "music-disabled", "music-actions", "music-other",
    "spatial-play", "spatial-scaled", "spatial-owner", "spatial-start", "spatial-select", "spatial-listener",
    "spatial-contract", "spatial-expect-mix", "spatial-bank-refs", "spatial-shared-data", "spatial-mixed-report",
    "spatial-report", "spatial-other",
};
constexpr const char* kProbes[] = {"sample-active",   "sample-seconds", "sample-energy",    "samples-occupied",
                                   "music-index",     "music-seconds",  "music-active",     "music-paused",
                                   "music-energy",    "music-eof",      "music-panel-open", "spatial-active",
                                   "spatial-seconds", "spatial-out-left", "spatial-out-right", "spatial-occupied"};
// Only "waves_loop" and "arrested001" get a file from TheSound(); the others try a different
// letter case, a name with no file and an empty name.
constexpr const char* kSamples[] = {"waves_loop", "WAVES_LOOP", "vux_missing", "", "arrested001"};
constexpr const char* kWords[] = {"day1.mp3", "packs/base/music/night1.mp3", "missing.mp3", "mono", "stereo", "compare"};

// Empty until the initializer in TheSound() fills it, so TheSound() has to run before any argument
// is built from it.
std::string& TrackPath() {
  static std::string path;
  return path;
}

// A mono 16-bit WAV of a quarter second at 22050 Hz.
void WriteWave(const std::filesystem::path& path) {
  // Integer division gives 5512 frames, so the data is 11024 bytes and the RIFF size field is 36 +
  // 11024 = 11060.
  const std::uint32_t frames = 22050 / 4;
  const std::uint32_t data = frames * 2;
  // RIFF numbers are little-endian whatever the host's byte order: 22050 is 0x5622 and goes out as
  // 22 56 00 00.
  auto u32 = [](std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [](std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
  };
  std::string w = "RIFF";
  u32(w, 36 + data);
  w += "WAVEfmt ";
  u32(w, 16);
  // Format 1 is PCM, followed by one channel; the byte rate, block size and bit depth below must
  // agree with two bytes per frame.
  u16(w, 1);
  u16(w, 1);
  u32(w, 22050);
  u32(w, 22050 * 2);
  u16(w, 2);
  u16(w, 16);
  w += "data";
  u32(w, data);
  // The cast wraps modulo 65536, which makes a sawtooth: frame 675 holds 65475 and frame 676 holds
  // 36.
  for (std::uint32_t i = 0; i < frames; ++i) u16(w, static_cast<std::uint16_t>(i * 97));
  std::filesystem::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // caller goes on.
  std::ofstream(path, std::ios::binary) << w;
}

vux::audio::Sound& TheSound() {
  // Built once, on the first input, and never deleted: all inputs in the process share this Sound,
  // which is why the entry point resets it after each one.
  static vux::audio::Sound* sound = [] {
    // Has to come before Construct, so that no real audio device is opened; the 1 replaces a value
    // already in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vux_fuzz_media_commands";
    WriteWave(dir / "packs/base/sounds/waves_loop.wav");
    WriteWave(dir / "packs/base/sounds/arrested001.wav");
    std::filesystem::create_directories(dir / "packs/base/music");
    const std::vector<std::uint8_t> mp3 = vux::audio_testsupport::SilentMp3(10);
    for (const char* track : {"day1.mp3", "day2.mp3", "night1.mp3"})
      std::ofstream(dir / "packs/base/music" / track, std::ios::binary)
          .write(reinterpret_cast<const char*>(mp3.data()), static_cast<std::streamsize>(mp3.size()));
    // libFuzzer keeps its corpus relative to the current directory, so the
    // test playlist's pack-relative tracks are not found; "music-play" takes
    // this absolute one.
    TrackPath() = (dir / "packs/base/music/day1.mp3").string();
    vux::audio::ConfigureSamples(dir.u16string() + u"/");
    vux::platform::audio_stream::SetDeviceHeld(true);
    auto* s = new vux::audio::Sound;
    s->Construct(1);
    return s;
  }();
  return *sound;
}

// A number from the fuzzer's bytes: small integers, fractions and edges.
std::string Number(std::uint8_t b) {
  static const char* kEdges[] = {"-1", "0", "1", "23", "24", "-2147483649", "1e39", "nan", "-0.5", "0.02", "2", "abc"};
  // Bytes 0 to 127 give -64 to 63, and 128 to 199 give 0 to 2.21875 in steps of 1/32, so 144
  // becomes "0.500000". The rest pick an edge: 200 % 12 is 8, "-0.5".
  if (b < 128) return std::to_string(static_cast<int>(b) - 64);
  if (b < 200) return std::to_string(static_cast<double>(b - 128) / 32.0);
  return kEdges[b % std::size(kEdges)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vux::audio::Sound& sound = TheSound();
  std::size_t at = 0;
  // Past the end this yields 0, so a step begun on the last byte still completes: no arguments,
  // the first probe and an Update.
  auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
  for (int step = 0; step < 32 && at < size; ++step) {
    const std::uint8_t pick = next();
    const std::string name = kNames[pick % std::size(kNames)];
    // The contracts are long: only now and then.
    if ((name == "samples-contract" || name == "sound-lifecycle-contract" || name == "spatial-contract") &&
        (pick & 0xF0) != 0)
      continue;
    std::vector<std::string> args;
    const int count = next() % 7;
    for (int i = 0; i < count; ++i) {
      const std::uint8_t b = next();
      if ((name == "sample-play" || name == "spatial-play" || name == "spatial-scaled" ||
           name == "spatial-bank-refs") &&
          i == 0)
        args.push_back(kSamples[b % std::size(kSamples)]);
      else if (name == "music-play" && b >= 240)
        args.push_back(TrackPath());
      else if (b >= 250)
        args.push_back(kWords[b % std::size(kWords)]);
      else
        args.push_back(Number(b));
    }
    // The samples call is tried only when the music call returns false, and its own result is
    // dropped, so an unknown name does not end the run.
    if (!vux::test::ExecuteMusicCommand(name, args)) vux::test::ExecuteSamplesCommand(name, args);
    double value = 0;
    // Chosen independently of the command, so a probe may read state left by an earlier step.
    const std::string probe = kProbes[next() % std::size(kProbes)];
    if (!vux::test::ReadMusicProbe(probe, value)) vux::test::ReadSamplesProbe(probe, value);
    if (next() % 8 == 0) sound.Update(0.05f);
  }
  // Undoes what the commands may have changed on the shared Sound, so that a failure depends as
  // little as possible on the inputs before it.
  sound.StopAllSamples();
  sound.CloseStream();
  sound.Update(0);
  sound.enabled = true;
  sound.SetEffectsVolume(1);
  sound.Unmute();
  if (vux::audio::CurrentSound() != &sound) std::abort();
  return 0;
}
