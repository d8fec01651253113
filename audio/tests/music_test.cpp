/*
 * Tests the MP3 decoder on its own and then music playback through Sound. The decoder tests feed
 * generated silent MP3 data from memory and check formats, frame counts, seeking and refused
 * input. The playback tests use a fixture that holds the audio device, mixes periods by hand and
 * captures log lines, so progress depends on calls to Mix rather than on real time. The last test
 * pins down how a volume from 0 to 1 becomes a whole step up to 127.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/mp3_decoder.h"
#include "audio/sound.h"
#include "audio_testsupport/fixtures.h"
#include "base/log.h"
#include "platform/audio_stream.h"
#include "testsupport/temp_dir.h"

namespace vux::audio {
namespace {

namespace as = platform::audio_stream;

TEST(Mp3Decoder, DecodesSilentFramesToFloatZeros) {
  struct Case {
    int rate;
    int channels;
  };
  for (const Case c : {Case{48000, 2}, Case{44100, 1}}) {
    const std::vector<std::uint8_t> mp3 = audio_testsupport::SilentMp3(40, c.rate, c.channels);
    Mp3Decoder decoder;
    ASSERT_TRUE(decoder.OpenMemory(mp3.data(), mp3.size())) << c.rate;
    EXPECT_EQ(decoder.Rate(), c.rate);
    EXPECT_EQ(decoder.Channels(), c.channels);
    // Each MPEG frame here holds 1152 samples per channel, so 40 of them give 46080.
    EXPECT_EQ(decoder.TotalFrames(), 40 * 1152);
    // Filled with 1.0 so that the zeros found later must have been written by the decoder. Sized
    // for two channels at the largest read.
    std::vector<float> buffer(Mp3Decoder::kMaxReadFrames * 2, 1.0f);
    std::int64_t total = 0;
    for (;;) {
      // The request is far larger than the buffer; only the decoder's own cap of kMaxReadFrames
      // keeps the write inside it.
      const std::int64_t n = decoder.ReadFrames(buffer.data(), 100000);  // asks for more than a read gives
      ASSERT_LE(n, Mp3Decoder::kMaxReadFrames);
      if (n == 0) break;
      for (std::int64_t i = 0; i < n * c.channels; ++i) ASSERT_EQ(buffer[static_cast<std::size_t>(i)], 0.0f);
      total += n;
    }
    EXPECT_EQ(total, decoder.TotalFrames());
    // Frame 39 of 40 starts at 44928, which leaves exactly one frame of 1152 to read.
    ASSERT_TRUE(decoder.Seek(1152 * 39));
    EXPECT_EQ(decoder.ReadFrames(buffer.data(), 4096), 1152);
  }
}

// The output format is fixed by the first frame: later frames of another
// rate or channel count come out in that format, never larger reads.
TEST(Mp3Decoder, FormatChangeMidFileKeepsTheOpenedFormat) {
  std::vector<std::uint8_t> mp3 = audio_testsupport::SilentMp3(10, 44100, 1);
  const std::vector<std::uint8_t> stereo = audio_testsupport::SilentMp3(30, 48000, 2);
  mp3.insert(mp3.end(), stereo.begin(), stereo.end());
  Mp3Decoder decoder;
  ASSERT_TRUE(decoder.OpenMemory(mp3.data(), mp3.size()));
  ASSERT_EQ(decoder.Channels(), 1);
  // Room for 4096 mono frames and a guard behind them.
  std::vector<float> buffer(Mp3Decoder::kMaxReadFrames + 64, 7.0f);
  std::int64_t total = 0;
  // Ends on a read of 0. The guard value just behind the mono room is checked after each read:
  // stereo output of a full read would overwrite it.
  while (const std::int64_t n = decoder.ReadFrames(buffer.data(), Mp3Decoder::kMaxReadFrames)) {
    total += n;
    ASSERT_EQ(buffer[Mp3Decoder::kMaxReadFrames], 7.0f);
  }
  EXPECT_EQ(decoder.Channels(), 1);
  EXPECT_GE(total, 10 * 1152);
  // 30 * 1152 frames at 48000 Hz become 31752 at 44100 Hz. With the 11520 mono frames and one
  // frame of slack the bound is 44424.
  EXPECT_LE(total, 10 * 1152 + 30 * 1152 * 44100 / 48000 + 1152);  // the stereo part resampled to mono 44.1 kHz
}

TEST(Mp3Decoder, RefusesWhatIsNoMpegAudio) {
  Mp3Decoder decoder;
  const std::vector<std::uint8_t> text(5000, 'a');
  EXPECT_FALSE(decoder.OpenMemory(text.data(), text.size()));
  EXPECT_FALSE(decoder.OpenMemory(nullptr, 0));
  EXPECT_FALSE(decoder.OpenFile("/nonexistent/track.mp3"));
  EXPECT_FALSE(decoder.OpenFile(nullptr));
  float out[8];
  // After the failed opens the decoder must stay harmless to call: reads give 0 and seeks fail.
  EXPECT_EQ(decoder.ReadFrames(out, 4), 0);
  EXPECT_FALSE(decoder.Seek(0));
}

// The log tap is a plain function with no context argument, so it reaches the running test's lines
// through this pointer. Null means messages are dropped.
std::vector<std::string>* g_lines = nullptr;
void Tap(const char* message) {
  if (g_lines) g_lines->push_back(message);
}

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("packs/base/sounds/click.wav", audio_testsupport::Pcm16(1, 48000, {1, 2}));
    track_ = dir_.Write("music/track.mp3", audio_testsupport::SilentMp3(100)).string();  // 2.4 s
    ConfigureSamples(dir_.path().u16string() + u"/");
    as::SetDeviceHeld(true);
    g_lines = &lines_;
    // Set before the Sound is built and removed after it is destroyed, so messages from both are
    // captured while lines_ still exists.
    log::SetTap(Tap);
    sound_.Construct(1);
    ASSERT_TRUE(sound_.enabled);
    sound_.SetMusicVolume(1);
  }
  void TearDown() override {
    // Undoes a mute that a test may have left on before the Sound goes away.
    sound_.Unmute();
    sound_.Destruct();
    log::SetTap(nullptr);
    g_lines = nullptr;
    as::SetDeviceHeld(false);
  }
  void Mix(int periods) {
    std::vector<std::int16_t> out(960 * 8);
    // The size is passed in bytes, two for each 16-bit sample.
    for (int i = 0; i < periods; ++i) as::MixPeriod(out.data(), static_cast<std::int32_t>(out.size() * 2));
  }
  // Compares whole lines, so a changed number or path in a message makes the check fail.
  bool Logged(const std::string& line) const {
    for (const std::string& l : lines_) {
      if (l == line) return true;
    }
    return false;
  }
  testsupport::TempDir dir_;
  std::string track_;
  std::vector<std::string> lines_;
  Sound sound_;
};

TEST_F(MusicTest, PlaysPausesInPlaceAndDrainsAfterASeekPastTheEnd) {
  EXPECT_FALSE(sound_.PlayStream(nullptr));
  EXPECT_TRUE(Logged("music: cannot play (null)"));
  EXPECT_FALSE(sound_.PlayStream((dir_ / "missing.mp3").c_str()));
  ASSERT_TRUE(sound_.PlayStream(track_.c_str()));
  EXPECT_TRUE(Logged("music: " + track_ + " via SDL/dr_mp3 (48000 Hz, 2 channels, 2.400 s)"));
  MusicStreamStats stats = GetMusicStats();
  // 48000 Hz / 10 = 4800 frames, decoded before any Mix call.
  EXPECT_EQ(stats.frames_decoded, 4800u);  // the prime: a tenth of a second
  EXPECT_DOUBLE_EQ(stats.length, 2.4);
  EXPECT_TRUE(sound_.IsStreamActive());

  sound_.PauseStream();
  EXPECT_TRUE(sound_.IsStreamStopped());
  // A paused stream counts as both stopped and active; the active state ends only when it runs out
  // or is closed.
  EXPECT_TRUE(sound_.IsStreamActive());
  Mix(20);
  EXPECT_EQ(GetMusicStats().frames_decoded, 4800u);  // a paused stream is not pulled
  sound_.ResumeStream();
  EXPECT_FALSE(sound_.IsStreamStopped());
  Mix(20);
  stats = GetMusicStats();
  EXPECT_GT(stats.frames_decoded, 4800u);
  EXPECT_GT(stats.position, 0.0);

  EXPECT_FALSE(SeekMusicForTest(-1));
  EXPECT_TRUE(SeekMusicForTest(1000));  // clamped to the length
  // 2.4 s * 48000 Hz = 115200. The counter jumps with the seek, although those frames were not
  // played.
  EXPECT_EQ(GetMusicStats().frames_decoded, 115200u);
  // Reaching the end by seeking is not yet the end of playback: mixing has to drain the stream
  // before `ended` is set.
  Mix(10);
  stats = GetMusicStats();
  EXPECT_TRUE(stats.ended);
  EXPECT_FALSE(stats.playing);
  EXPECT_FALSE(sound_.IsStreamActive());
  EXPECT_NE(sound_.music, nullptr);  // the handle stays until closed
  sound_.CloseStream();
  EXPECT_EQ(sound_.music, nullptr);
  EXPECT_FALSE(GetMusicStats().open);
}

TEST_F(MusicTest, MuteSurvivesReopeningAndLowVolumesPlaySilent) {
  ASSERT_TRUE(sound_.PlayStream(track_.c_str()));
  EXPECT_EQ(GetMusicStats().gain, 1.0f);
  sound_.Mute();
  EXPECT_EQ(GetMusicStats().gain, 0.0f);
  // Opens the track again while muted; the new stream must start at gain 0 and regain its volume
  // on Unmute.
  ASSERT_TRUE(sound_.PlayStream(track_.c_str()));
  EXPECT_EQ(GetMusicStats().gain, 0.0f);
  sound_.Unmute();
  EXPECT_EQ(GetMusicStats().gain, 1.0f);
  sound_.SetMusicVolume(0.01f);
  // The requested volume is kept as given, while the mapped one drops to 0: 0.01 * 127 is 1.27,
  // cut to 1, which is below 3.
  EXPECT_EQ(sound_.music_volume, 0.01f);
  EXPECT_EQ(GetMusicStats().volume, 0);
  EXPECT_EQ(GetMusicStats().gain, 0.0f);
  sound_.SetMusicVolume(0.5f);
  EXPECT_EQ(GetMusicStats().volume, 63);
  sound_.ShutdownMusic();
  EXPECT_FALSE(sound_.IsStreamActive());
}

TEST(MapVolume, TruncatesClampsAndSilencesBelowThree) {
  struct Case {
    float in;
    int out;
  };
  // The cases sit around the threshold: 0.02 * 127 = 2.54 is cut to 2 and silenced, 0.0237 * 127
  // is just over 3 and stays 3. Values outside 0 to 1 are clamped, so 5 gives 127 and -1 gives 0.
  for (const Case c : {Case{0.02f, 0}, Case{1, 127}, Case{5, 127}, Case{-1, 0}, Case{0.5f, 63}, Case{0.0237f, 3}}) {
    EXPECT_EQ(MapVolume(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace vux::audio
