/*
 * Tests how audio streams mix, queue and refuse bad input by calling MixPeriod and Pull directly.
 * FillConstant feeds each stream one repeated sample value, which lets the expected mix be worked
 * out by hand. The fixture holds the device for the length of each of its tests, while the refusal
 * test runs without it.
 */
#include "platform/audio_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vux::platform::audio_stream {
namespace {

struct Source {
  std::int16_t value = 0;
  int calls = 0;
  std::int32_t last_additional = 0;
};

void FillConstant(void* user, Stream* stream, std::int32_t additional, std::int32_t) {
  auto* source = static_cast<Source*>(user);
  ++source->calls;
  source->last_additional = additional;
  // The size additional is in bytes and a sample takes two, so 1920 bytes become 960 samples. The
  // vector dies on return, so PutData must have copied them by then.
  std::vector<std::int16_t> samples(static_cast<std::size_t>(additional / 2), source->value);
  PutData(stream, samples.data(), additional);
}

class AudioStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDeviceHeld(true); }
  void TearDown() override { SetDeviceHeld(false); }
};

TEST_F(AudioStreamTest, MixesResumedStreamsWithGainAndSaturation) {
  const Spec device_like{48000, 2, Format::kS16};
  Source loud{30000};
  Source quiet{10000};
  Stream* a = OpenDeviceStream(device_like, FillConstant, &loud);
  Stream* b = OpenDeviceStream(device_like, FillConstant, &quiet);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const Spec device = DeviceSpec();
  ASSERT_GT(device.rate, 0);
  // The exact values below assume that no rate or channel conversion takes place.
  if (device.rate != 48000 || device.channels != 2) GTEST_SKIP() << "device format differs";

  // Filling with 1 proves that silence is really written and not just left over. The 960 samples
  // are 480 stereo frames, or 10 ms at 48 kHz.
  std::vector<std::int16_t> out(960, 1);
  MixPeriod(out.data(), 960 * 2);  // both start paused: silence, no callback
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(loud.calls, 0);

  ASSERT_TRUE(Resume(a));
  ASSERT_TRUE(Resume(b));
  MixPeriod(out.data(), 960 * 2);
  EXPECT_EQ(out[0], 32767);  // 30000 + 10000 saturates
  EXPECT_EQ(out[959], 32767);
  EXPECT_EQ(loud.last_additional, 960 * 2);

  SetGain(a, 0.5f);
  // A negative gain is stored as 0, so the next mix is 30000 * 0.5 + 10000 * 0 = 15000.
  SetGain(b, -1.0f);
  EXPECT_EQ(Gain(b), 0.0f);
  MixPeriod(out.data(), 960 * 2);
  EXPECT_EQ(out[10], 15000);

  Pause(a);
  EXPECT_TRUE(IsPaused(a));
  MixPeriod(out.data(), 960 * 2);
  EXPECT_EQ(out[10], 0);

  Destroy(a);
  EXPECT_GT(DeviceSpec().rate, 0);  // b still holds the device
  Destroy(b);
  EXPECT_EQ(DeviceSpec().rate, 0);
}

TEST_F(AudioStreamTest, QueuedDataDrainsThroughPull) {
  Stream* s = OpenDeviceStream(Spec{22050, 1, Format::kS16}, nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  std::vector<std::int16_t> samples(2205, 1000);
  ASSERT_TRUE(PutData(s, samples.data(), static_cast<std::int32_t>(samples.size() * 2)));
  ASSERT_TRUE(Flush(s));
  EXPECT_GT(Queued(s), 0);
  EXPECT_GT(Available(s), 0);
  std::vector<std::int16_t> out(4096);
  std::int32_t total = 0;
  // The limit of 100 rounds ends the loop even if Available never reaches zero. Each pull offers
  // 8192 bytes, the full 4096 samples of out.
  for (int i = 0; i < 100 && Available(s) > 0; ++i) total += Pull(s, out.data(), 8192);
  EXPECT_GT(total, 0);
  EXPECT_EQ(Queued(s), 0);
  EXPECT_FALSE(PutData(s, samples.data(), -2));
  Clear(s);
  Destroy(s);
}

TEST(AudioStream, RefusesUnusableSpecsAndNullStreams) {
  EXPECT_EQ(OpenDeviceStream(Spec{0, 2, Format::kS16}, nullptr, nullptr), nullptr);
  EXPECT_EQ(OpenDeviceStream(Spec{48000, 0, Format::kS16}, nullptr, nullptr), nullptr);
  EXPECT_FALSE(PutData(nullptr, nullptr, 0));
  EXPECT_EQ(Queued(nullptr), 0);
  EXPECT_FALSE(Resume(nullptr));
  Destroy(nullptr);
}

}  // namespace
}  // namespace vux::platform::audio_stream
