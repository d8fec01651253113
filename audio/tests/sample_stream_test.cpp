/*
 * Opens sample streams over short waves made in memory, then compares what comes out and what the
 * statistics report. Output is pulled through the platform handle while the device is held, so a
 * test decides how much is consumed; the stream is closed before the device is let go. Comparisons
 * of exact samples depend on a 48 kHz stereo device and are skipped on others.
 */
#include "audio/sample_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/audio_stream.h"

namespace vux::audio {
namespace {

namespace as = platform::audio_stream;

// The rate equals the one the comparisons expect of the device, so nothing is resampled. Samples
// are interleaved and not checked here, which lets a test pass half a frame.
Wave MakeWave(int channels, std::vector<std::int16_t> samples) {
  Wave wave;
  wave.channels = channels;
  wave.rate = 48000;
  wave.samples = std::move(samples);
  return wave;
}

// The stream's converted output, pulled the way the device pulls it. The
// device is held so that SDL's own thread takes nothing meanwhile.
class SampleStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { as::SetDeviceHeld(true); }
  void TearDown() override {
    stream_.Close();
    as::SetDeviceHeld(false);
  }
  bool DeviceIs48kStereo() {
    const as::Spec device = as::DeviceSpec();
    return device.rate == 48000 && device.channels == 2;
  }
  // A stereo frame of 16-bit samples takes four bytes, so 100 frames ask for 400. The answer is in
  // bytes and may be shorter; the result is cut to what arrived.
  std::vector<std::int16_t> PullFrames(std::int32_t frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
    const std::int32_t got = as::Pull(stream_.Handle(), out.data(), frames * 4);
    out.resize(static_cast<std::size_t>(got / 2));
    return out;
  }
  SampleStream stream_;
};

TEST_F(SampleStreamTest, SpatialStreamsDownMixToStereoWithTheGains) {
  struct Case {
    const char* name;
    int channels;
    std::vector<std::int16_t> samples;
    SpatialMix mix;
    std::vector<std::int16_t> expected;  // stereo frames
  };
  // Products are cut toward zero: -2001 * 0.5 = -1000.5 gives -1000 and 32767 * 0.25 = 8191.75
  // gives 8191. Stereo is averaged before the gains, so 3000 and 1001 give 2000.
  const std::vector<Case> cases = {
      {"mono", 1, {1000, -2001, 32767}, {0.5f, 0.25f, 10}, {500, 250, -1000, -500, 16383, 8191}},
      {"stereo averaged first", 2, {1000, -1000, 3000, 1001}, {1, 1, 0}, {0, 0, 2000, 2000}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(stream_.Open(MakeWave(c.channels, c.samples), false, 127, false, &c.mix)) << c.name;
    if (!DeviceIs48kStereo()) GTEST_SKIP() << "the device converts";
    EXPECT_EQ(PullFrames(100), c.expected) << c.name;
    const SampleStreamStats stats = stream_.Stats();
    EXPECT_EQ(stats.left_gain, c.mix.left) << c.name;
    EXPECT_EQ(stats.distance, c.mix.distance) << c.name;
  }
}

TEST_F(SampleStreamTest, ShortLoopWrapsInsideOneCallAndTheCallbackQueuesAtMostAQuarterSecond) {
  std::vector<std::int16_t> samples(20);  // ten stereo frames: the device takes them unconverted
  for (int i = 0; i < 20; ++i) samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i * 100 - 900);
  ASSERT_TRUE(stream_.Open(MakeWave(2, samples), true, 64, false, nullptr));
  EXPECT_EQ(stream_.Stats().frames_delivered, 4800u);  // primed with a tenth of a second
  if (!DeviceIs48kStereo()) GTEST_SKIP() << "the device converts";
  // The 4800 primed frames and a callback limited to 48000 / 4 = 12000 come back, 16800 frames in
  // place of 48000.
  const std::vector<std::int16_t> out = PullFrames(48000);  // SDL asks for a whole second
  ASSERT_EQ(out.size(), (4800u + 12000u) * 2);
  // Steps of 7 reach all ten loop positions, since 7 and 10 share no factor, and the samples all
  // differ, so a slipped wrap shows.
  for (std::size_t f = 0; f < out.size() / 2; f += 7) {
    EXPECT_EQ(out[f * 2], samples[(f % 10) * 2]) << f;
    EXPECT_EQ(out[f * 2 + 1], samples[(f % 10) * 2 + 1]) << f;
  }
  EXPECT_TRUE(stream_.Stats().playing);
}

TEST_F(SampleStreamTest, FinishedSamplePlaysUntilNothingIsQueued) {
  ASSERT_TRUE(stream_.Open(MakeWave(2, std::vector<std::int16_t>(2000, 5)), false, 127, false, nullptr));
  EXPECT_TRUE(stream_.Stats().playing);
  // The 1000 frames are fewer than the prime of 4800, so they are queued at once. The first pull
  // leaves 400, which still count as playing; the second takes them.
  PullFrames(600);
  EXPECT_TRUE(stream_.Stats().playing);
  PullFrames(600);
  const SampleStreamStats stats = stream_.Stats();
  EXPECT_FALSE(stats.playing);
  EXPECT_TRUE(stats.open);
  EXPECT_EQ(stats.frames_delivered, 1000u);
  EXPECT_NEAR(stats.position, 1000.0 / 48000, 1e-9);
  stream_.Start();  // back to the beginning
  EXPECT_TRUE(stream_.Stats().playing);
}

TEST_F(SampleStreamTest, VolumeClampsAndMuteKeepsTheStoredVolume) {
  ASSERT_TRUE(stream_.Open(MakeWave(1, std::vector<std::int16_t>(48000, 5)), false, 300, false, nullptr));
  EXPECT_EQ(stream_.Stats().volume, 127);
  stream_.Volume(200);
  EXPECT_EQ(stream_.Stats().volume, 127);
  stream_.Volume(-5);
  EXPECT_EQ(stream_.Stats().volume, 0);
  stream_.Volume(64);
  EXPECT_FLOAT_EQ(stream_.Stats().gain, 64.0f / 127);
  // Muting sets the gain to 0 and leaves the stored volume open to change, so 100 set meanwhile
  // counts as 100 / 127 after unmuting.
  stream_.Mute(true);
  EXPECT_EQ(stream_.Stats().gain, 0.0f);
  stream_.Volume(100);
  EXPECT_EQ(stream_.Stats().gain, 0.0f);
  stream_.Mute(false);
  EXPECT_FLOAT_EQ(stream_.Stats().gain, 100.0f / 127);
}

TEST_F(SampleStreamTest, ClosedAndRefusedStreamsReportZerosWithUnitGains) {
  EXPECT_FALSE(stream_.Open(MakeWave(1, {}), false, 100, false, nullptr));
  EXPECT_FALSE(stream_.Open(MakeWave(2, {1, 2, 3}), false, 100, false, nullptr));  // half a frame
  Wave too_fast = MakeWave(1, {1});
  too_fast.rate = 2147483647;  // SDL would take it; the prime alone would ask for 860 MB
  EXPECT_FALSE(stream_.Open(std::move(too_fast), false, 100, false, nullptr));
  const SampleStreamStats stats = stream_.Stats();
  EXPECT_FALSE(stats.open);
  EXPECT_FALSE(stats.playing);
  EXPECT_EQ(stats.volume, 0);
  EXPECT_EQ(stats.left_gain, 1.0f);
  EXPECT_EQ(stats.right_gain, 1.0f);
  EXPECT_EQ(stats.device, 0u);
  stream_.Volume(50);  // nothing to do on a closed stream
  EXPECT_EQ(stream_.Stats().volume, 0);
  // Channels run from 0 to 23; the numbers just outside give null.
  EXPECT_EQ(ChannelStream(24), nullptr);
  EXPECT_EQ(ChannelStream(-1), nullptr);
  EXPECT_NE(ChannelStream(23), nullptr);
}

}  // namespace
}  // namespace vux::audio
