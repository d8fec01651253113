/*
 * Exercises the sound system against WAV files written to a temporary directory, from starting a
 * sample to the teardown reports. The fixture writes the files, points the sample bank at them and
 * holds the device before it constructs the Sound, so a playing sample advances only when a test
 * pulls its stream. Tests act through Sound and read the outcome from GetSampleStats, the channels
 * array and the bank's user counts. The last two tests build their own Sound: one captures log
 * lines through a global tap, the other runs with sound disabled.
 */
#include "audio/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "audio_testsupport/fixtures.h"
#include "base/log.h"
#include "game/context.h"
#include "platform/audio_stream.h"
#include "testsupport/temp_dir.h"

namespace vux::audio {
namespace {

namespace as = platform::audio_stream;

// A pack with a few one-second samples at the device rate; the device is
// held so that only the test drains streams.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<std::int16_t> second(48000, 1000);
    dir_.Write("packs/base/sounds/newmessage.wav", audio_testsupport::Pcm16(1, 48000, second));
    dir_.Write("packs/base/sounds/Click.wav", audio_testsupport::Pcm16(1, 48000, second));
    // 200 values over two channels are 100 frames, about 2 ms, so this sample ends long before the
    // one-second ones.
    dir_.Write("packs/base/sounds/blip.wav", audio_testsupport::Pcm16(2, 48000, std::vector<std::int16_t>(200, 9)));
    // Starts like a WAVE file but does not decode, so the bank has an entry for it and playing it
    // still fails.
    dir_.Write("packs/base/sounds/broken.wav", "RIFF....WAVEjunk");
    ConfigureSamples(dir_.path().u16string() + u"/");
    as::SetDeviceHeld(true);
    sound_.Construct(1);
    // A fatal failure here keeps the test body from running on a disabled Sound.
    ASSERT_TRUE(sound_.enabled) << "the dummy audio driver should be usable";
    sound_.SetEffectsVolume(1);
  }
  void TearDown() override {
    sound_.Destruct();
    as::SetDeviceHeld(false);
  }
  // Pulls 20 blocks of 192000 bytes, each one second of 16-bit stereo at 48000 Hz, which is enough
  // to end a short one-shot sample. Only this channel's stream moves on, and the channel must be
  // open because its stream is dereferenced.
  void Drain(int channel) {
    std::vector<std::int16_t> out(48000 * 2);
    for (int i = 0; i < 20; ++i) as::Pull(ChannelStream(channel)->Handle(), out.data(), 48000 * 4);
  }
  testsupport::TempDir dir_;
  Sound sound_;
};

// Fifteen long samples and one short one fill plain channels 0 to 15, so the next play gets -1.
// Draining ends only channel 15, and its slot stays taken until Update clears it.
TEST_F(SoundTest, SeventeenthPlainPlayIsRefusedUntilUpdateRetiresAFinishedChannel) {
  for (int i = 0; i < 15; ++i) ASSERT_EQ(sound_.Play("Click", 0, 0), i);
  ASSERT_EQ(sound_.Play("blip", 0, 0), 15);
  EXPECT_EQ(sound_.Play("Click", 0, 0), -1);
  Drain(15);
  EXPECT_FALSE(GetSampleStats(15).playing);
  EXPECT_EQ(sound_.Play("Click", 0, 0), -1);  // finished, but still holding its slot
  // No time has to pass: a step of 0 is enough to retire a finished channel.
  sound_.Update(0);
  EXPECT_EQ(sound_.channels[15], nullptr);
  EXPECT_EQ(sound_.Play("Click", 0, 0), 15);
  EXPECT_EQ(sound_.Play3D("Click", sound_.listener, 0, 3), 16);  // the spatial channels are separate
}

TEST_F(SoundTest, MissingOrBrokenSamplesReturnTheChannelAndStoreNothing) {
  // A sample that cannot be loaded still answers with the channel picked for it, not with the -1
  // of a full set. Only the null entry in channels shows that nothing plays.
  EXPECT_EQ(sound_.Play("nothing", 0, 0), 0);
  EXPECT_EQ(sound_.channels[0], nullptr);
  EXPECT_EQ(sound_.Play("broken", 0, 0), 0);
  EXPECT_EQ(sound_.channels[0], nullptr);
  int users = -1;
  unsigned size = 0;
  ASSERT_TRUE(FindCurrentBankEntry("BROKEN.WAV", users, size));
  EXPECT_EQ(users, 0);  // the failed play gave its reference back
  EXPECT_EQ(sound_.Play3D("Click", nullptr, 0, 1), 16);
  EXPECT_EQ(sound_.channels[16], nullptr);
  EXPECT_FALSE(FindCurrentBankEntry("Click", users, size));  // no ".wav" added
}

TEST_F(SoundTest, SpatialMixFollowsDistanceAndPan) {
  struct Case {
    float x, y, near_d, far_d;
    float left, right;
  };
  // At 500, half way from 250 to 750, the gain is 0.5, and a source straight to the right puts it
  // all on the right side. An offset along y alone does not pan, so both sides stay equal.
  const std::vector<Case> cases = {
      {0, 0, 250, 750, 1, 1},          // at the listener
      {500, 0, 250, 750, 0, 0.5f},     // right, half way
      {-500, 0, 250, 750, 0.5f, 0},    // left
      {0, 750, 250, 750, 0, 0},        // at the far distance
      {0, 200, 250, 100, 1, 1},        // far below near acts as near
      {0, 300, 250, 100, 0, 0},
  };
  const float listener[3] = {0, 0, 0};
  for (const Case& c : cases) {
    const float source[3] = {c.x, c.y, 0};
    const SpatialMix mix = ComputeSpatialMix(source, listener, c.near_d, c.far_d);
    EXPECT_NEAR(mix.left, c.left, 1e-6) << c.x << "," << c.y;
    EXPECT_NEAR(mix.right, c.right, 1e-6) << c.x << "," << c.y;
  }
  const float nowhere[3] = {std::numeric_limits<float>::infinity(), 0, 0};
  const SpatialMix none = ComputeSpatialMix(nowhere, listener, 250, 750);
  // The sum also catches a NaN in any of the three, since NaN never equals 0.
  EXPECT_EQ(none.left + none.right + none.distance, 0.0f);

  const float right[3] = {500, 0, 0};
  const int channel = sound_.Play3D("Click", right, 2, 7);
  ASSERT_EQ(channel, 16);
  EXPECT_NEAR(GetSampleStats(channel).right_gain, 0.5f, 1e-6);
  EXPECT_EQ(GetSampleStats(channel).left_gain, 0.0f);
  EXPECT_TRUE(GetSampleStats(channel).loop);
  EXPECT_EQ(sound_.CountOwnerSamples(7), 1);
  // This is the source's own position, so the distance drops to 0 and the gain rises to 1 without
  // an Update.
  const float moved[3] = {500, 0, 0};
  sound_.SetListenerPosition(moved);
  EXPECT_EQ(GetSampleStats(channel).right_gain, 1.0f);
}

TEST_F(SoundTest, EffectsVolumeMapsAndReachesPlainChannels) {
  struct Case {
    float volume;
    float stored;
    int mapped;
  };
  // The volume is clamped to 0..1, with NaN as 0, then multiplied by 127 and truncated; results
  // below 3 become silence. So 0.023 (2.92) maps to 0 and 0.024 (3.05) to 3, while the stored
  // volume keeps the small value.
  const std::vector<Case> cases = {
      {0.02f, 0.02f, 0}, {2, 1, 127}, {-1, 0, 0}, {std::nanf(""), 0, 0}, {0.5f, 0.5f, 63}, {0.023f, 0.023f, 0},
      {0.024f, 0.024f, 3},
  };
  for (const Case& c : cases) {
    sound_.SetEffectsVolume(c.volume);
    EXPECT_EQ(sound_.GetEffectsVolume(), c.stored) << c.volume;
    EXPECT_EQ(sound_.default_volume, c.mapped) << c.volume;
  }
  sound_.SetEffectsVolume(1);
  const int plain = sound_.Play("Click", 0, 0);
  const int scaled = sound_.PlayScaled("Click", 0.5f, 0, 0);
  EXPECT_EQ(GetSampleStats(plain).volume, 127);
  EXPECT_EQ(GetSampleStats(scaled).volume, 63);
  // Open channels follow at once and keep their own scale: 127 x 0.5 x 0.5 = 31.75, truncated to
  // 31.
  sound_.SetEffectsVolume(0.5f);
  EXPECT_EQ(GetSampleStats(plain).volume, 63);
  EXPECT_EQ(GetSampleStats(scaled).volume, 31);
  // The effects volume of 0.5 still applies: 127 x 0.5 x 0.1 = 6.35, so 6.
  sound_.SetChannelVolume(plain, 0.1f);
  EXPECT_EQ(GetSampleStats(plain).volume, 6);
}

TEST_F(SoundTest, FadeOutClosesInTheThirdUpdateAndFadeInRises) {
  const int channel = sound_.Play("Click", 2, 0);
  sound_.FadeChannelOut(channel, 0.25f);
  sound_.Update(0.1f);
  EXPECT_EQ(GetSampleStats(channel).volume, 76);  // 127 - 127 x 0.4, truncated
  sound_.Update(0.1f);
  EXPECT_EQ(GetSampleStats(channel).volume, 25);
  ASSERT_NE(sound_.channels[static_cast<std::size_t>(channel)], nullptr);
  // The elapsed time is now 0.3 s, past the 0.25 s fade, so the channel is closed and its slot
  // freed.
  sound_.Update(0.1f);
  EXPECT_EQ(sound_.channels[static_cast<std::size_t>(channel)], nullptr);
  EXPECT_FALSE(GetSampleStats(channel).open);

  // The last argument is a fade-in time. Half of it gives 63.5, truncated to 63; the next step
  // overshoots to 0.55 s and stops at 127.
  const int rising = sound_.Play("Click", 2, 0.5f);
  EXPECT_EQ(GetSampleStats(rising).volume, 0);
  sound_.Update(0.25f);
  EXPECT_EQ(GetSampleStats(rising).volume, 63);
  sound_.Update(0.3f);
  EXPECT_EQ(GetSampleStats(rising).volume, 127);
  sound_.FadeChannelTo(rising, 0.5f, 0.1f);
  sound_.FadeChannelTo(99, 0.5f, 0.1f);  // ignored
  sound_.Update(0.2f);
  EXPECT_EQ(GetSampleStats(rising).volume, 63);
}

// Times from scripts may be anything: a fade never leaves 0..127.
TEST_F(SoundTest, FadesDrivenByNonFiniteOrHugeTimesStayInRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each value serves as the fade's length and as the elapsed time, then is negated so that time
  // also runs backwards.
  for (const float time : {nan, inf, -inf, 1e30f, -1e30f}) {
    const int channel = sound_.Play("Click", 2, 1);
    ASSERT_GE(channel, 0);
    sound_.FadeChannelTo(channel, 0.5f, time);
    sound_.UpdateFades(time);
    sound_.UpdateFades(-time);
    const int volume = GetSampleStats(channel).volume;
    EXPECT_TRUE(volume >= 0 && volume <= 127) << time;
    sound_.StopAllSamples();
  }
}

TEST_F(SoundTest, FindChannelIgnoresCaseAndStopAllEmptiesEverything) {
  const int channel = sound_.Play("newmessage", 2, 0);
  EXPECT_EQ(sound_.FindChannel("NewMessage"), channel);
  EXPECT_EQ(sound_.FindChannel("Nothing"), -1);
  EXPECT_TRUE(sound_.ChannelHolds(channel, "NEWMESSAGE"));
  EXPECT_TRUE(sound_.HasSample("CLICK"));
  EXPECT_FALSE(sound_.HasSample("click.wav"));
  sound_.Mute();
  EXPECT_EQ(GetSampleStats(channel).gain, 0.0f);
  // Muting also covers samples started while muted. It acts on the gain, and Unmute brings that
  // back to 1.
  const int muted_start = sound_.Play("Click", 2, 0);
  EXPECT_EQ(GetSampleStats(muted_start).gain, 0.0f);
  sound_.Unmute();
  EXPECT_EQ(GetSampleStats(muted_start).gain, 1.0f);
  sound_.StopAllSamples();
  EXPECT_EQ(sound_.FindChannel("NewMessage"), -1);
  EXPECT_FALSE(GetSampleStats(channel).open);
  int users = -1;
  unsigned size = 0;
  ASSERT_TRUE(FindCurrentBankEntry("newmessage.WAV", users, size));
  // Stopping gave the reference back, yet the entry itself stays in the bank.
  EXPECT_EQ(users, 0);
  EXPECT_EQ(GetSampleStats(24).left_gain, 1.0f);
}

// Tap is a plain function and cannot capture, so the destination vector is passed through this
// global; while it is null, messages are dropped.
std::vector<std::string>* g_lines = nullptr;
void Tap(const char* message) {
  if (g_lines && std::string(message).rfind("autotest: ", 0) == 0) g_lines->push_back(message);
}

TEST(SoundTeardown, ScriptedRunsReportThatEveryStreamClosed) {
  testsupport::TempDir dir;
  dir.Write("packs/base/sounds/click.wav", audio_testsupport::Pcm16(1, 48000, std::vector<std::int16_t>(4800, 1)));
  dir.Write("music/a.mp3", audio_testsupport::SilentMp3(10));
  ConfigureSamples(dir.path().u16string() + u"/");
  Sound sound;
  sound.Construct(1);
  sound.SetEffectsVolume(1);
  sound.SetMusicVolume(1);
  ASSERT_EQ(sound.Play("click", 2, 0), 0);
  ASSERT_TRUE(sound.PlayStream((dir / "music/a.mp3").c_str()));
  std::vector<std::string> lines;
  g_lines = &lines;
  vux::log::SetTap(Tap);
  setenv("VUX_SCRIPT", "teardown", 1);
  sound.Destruct();
  unsetenv("VUX_SCRIPT");
  // The tap is removed before g_lines is cleared and before lines goes out of scope, so no log
  // call writes to a dead vector.
  vux::log::SetTap(nullptr);
  g_lines = nullptr;
  EXPECT_EQ(lines, (std::vector<std::string>{"autotest: PASS samples-cleanup closed=1",
                                             "autotest: PASS music-cleanup open=0 audio-init=0"}));
}

// A Sound constructed with 0 still registers as the current one and still answers HasSample, but
// plays are refused with -1.
TEST(SoundDisabled, AnswersWithNothingDoneButKeepsTheBank) {
  testsupport::TempDir dir;
  dir.Write("packs/base/sounds/click.wav", audio_testsupport::Pcm16(1, 48000, {1, 2, 3}));
  ConfigureSamples(dir.path().u16string() + u"/");
  Sound sound;
  sound.Construct(0);
  EXPECT_EQ(CurrentSound(), &sound);
  EXPECT_FALSE(sound.enabled);
  EXPECT_EQ(sound.Play("click", 0, 0), -1);
  const float here[3] = {0, 0, 0};
  EXPECT_EQ(sound.Play3D("click", here, 0, 1), -1);
  EXPECT_EQ(sound.FindChannel("click"), -1);
  EXPECT_TRUE(sound.HasSample("click"));
  EXPECT_FALSE(sound.PlayStream("x.mp3"));
  sound.SetMusicVolume(5);
  // The music volume is clamped to 1 and stored even while sound is disabled.
  EXPECT_EQ(sound.music_volume, 1.0f);
  sound.Destruct();
  EXPECT_EQ(CurrentSound(), nullptr);
}

}  // namespace
}  // namespace vux::audio
