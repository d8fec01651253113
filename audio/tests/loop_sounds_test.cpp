/*
 * Tests looping and sprite sounds against a real Sound object, with object positions supplied by a
 * fake. The fixture writes small sample files to a temporary pack, builds the Sound and then the
 * LoopSounds on top of it. Tests move objects in g_objects, step time with UpdateFrame and
 * sound_.Update, and read the outcome from the loop list and the sound channels. Two tests skip
 * the fixture to cover a disabled object and a driver command run without a Sound.
 */
#include "audio/loop_sounds.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "audio/sound.h"
#include "audio_testsupport/fixtures.h"
#include "base/call_counter.h"
#include "platform/audio_stream.h"
#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

namespace vux::audio {
namespace {

namespace as = platform::audio_stream;

// Object id to x and y. Erasing an id makes FakePosition return false, which stands for an object
// that no longer exists.
std::map<std::int32_t, std::pair<float, float>> g_objects;

bool FakePosition(std::int32_t id, float& x, float& y) {
  const auto it = g_objects.find(id);
  if (it == g_objects.end()) return false;
  x = it->second.first;
  y = it->second.second;
  return true;
}

class LoopSoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<std::int16_t> second(48000, 1000);
    dir_.Write("packs/base/sounds/hum.wav", audio_testsupport::Pcm16(1, 48000, second));
    dir_.Write("packs/base/sounds/engine.wav", audio_testsupport::Pcm16(1, 48000, second));
    track_ = dir_.Write("music/a.mp3", audio_testsupport::SilentMp3(100)).string();
    // Comes after the files are written and before the Sound is built: a sound bank opened over
    // directories without a .wav file ends in a fatal error.
    ConfigureSamples(dir_.path().u16string() + u"/");
    as::SetDeviceHeld(true);
    sound_.Construct(1);
    ASSERT_TRUE(sound_.enabled);
    sound_.SetEffectsVolume(1);
    g_objects.clear();
    SetLoopSoundObjects(LoopSoundObjects{FakePosition});
    loops_.Construct(true);
  }
  // Tears down in reverse order, loops before the Sound they play on, and then clears the position
  // callback so that later tests do not inherit the fake.
  void TearDown() override {
    loops_.Destruct();
    sound_.Destruct();
    SetLoopSoundObjects(LoopSoundObjects{});
    as::SetDeviceHeld(false);
  }
  // Null when the channel is free. The tests call it afresh for each check because a channel
  // object can go away between updates.
  const SampleChannel* Channel(int c) const { return sound_.channels[static_cast<std::size_t>(c)].get(); }
  testsupport::TempDir dir_;
  std::string track_;
  Sound sound_;
  LoopSounds loops_;
};

TEST_F(LoopSoundsTest, LoopFollowsTheListenersDistance) {
  g_objects[5] = {100, 0};
  loops_.StartLoop("hum", 5, 1.0f, false);
  loops_.StartLoop("engine", 5, 0.2f, false);  // the first loop of an id stays
  ASSERT_EQ(loops_.loops.size(), 1u);
  loops_.UpdateFrame(0.1f);
  const int channel = loops_.loops[0].channel;
  ASSERT_EQ(channel, 0);
  EXPECT_TRUE(loops_.loops[0].playing);
  EXPECT_EQ(Channel(channel)->fade_target, 127);  // full scale, faded in
  EXPECT_EQ(Channel(channel)->fade_mode, 1);

  struct Step {
    float x;
    bool playing;
    int fade_mode;
    float target;
  };
  // At 500 the loop still plays with target 63, the whole part of 127 * 0.5. At 800 it is out of
  // hearing: marked as not playing and fading (mode 2) to 0.
  const std::vector<Step> steps = {{500, true, 1, 63}, {800, false, 2, 0}};
  for (const Step& s : steps) {
    g_objects[5] = {s.x, 0};
    loops_.UpdateFrame(0.05f);
    EXPECT_EQ(loops_.loops[0].playing, s.playing) << s.x;
    EXPECT_EQ(Channel(channel)->fade_mode, s.fade_mode) << s.x;
    EXPECT_EQ(Channel(channel)->fade_target, s.target) << s.x;
  }
  // 0.3 s of updates finish the fade-out and free the channel, while the loop's own entry stays in
  // the list and can start again.
  for (int i = 0; i < 3; ++i) sound_.Update(0.1f);
  EXPECT_EQ(Channel(channel), nullptr);
  g_objects[5] = {0, 100};  // back within hearing: restarted
  loops_.UpdateFrame(0.1f);
  EXPECT_TRUE(loops_.loops[0].playing);
  g_objects.erase(5);  // a missing object leaves the loop alone
  loops_.UpdateFrame(0.1f);
  EXPECT_TRUE(loops_.loops[0].playing);
  // The entry goes at once, but its sound is faded out rather than cut.
  loops_.StopLoop(5);
  EXPECT_TRUE(loops_.loops.empty());
  EXPECT_EQ(Channel(channel)->fade_mode, 2);
}

// Both loops sit at the origin, so distance plays no part and only the flag and the music volume
// decide.
TEST_F(LoopSoundsTest, MusicSilencesLoopsWithoutTheOverMusicFlag) {
  g_objects[1] = {0, 0};
  g_objects[2] = {0, 0};
  loops_.StartLoop("hum", 1, 1.0f, false);
  loops_.StartLoop("engine", 2, 1.0f, true);
  sound_.SetMusicVolume(0.5f);
  ASSERT_TRUE(sound_.PlayStream(track_.c_str()));
  loops_.UpdateFrame(0.1f);
  EXPECT_FALSE(loops_.loops[0].playing);
  EXPECT_TRUE(loops_.loops[1].playing);
  // The stream is still open here; turning the music down to 0.05 is enough to bring the loop
  // back.
  sound_.SetMusicVolume(0.05f);
  loops_.UpdateFrame(0.1f);
  EXPECT_TRUE(loops_.loops[0].playing);
  sound_.SetMusicVolume(0.5f);
  loops_.UpdateFrame(0.1f);
  EXPECT_FALSE(loops_.loops[0].playing);
  EXPECT_EQ(Channel(loops_.loops[0].channel)->fade_mode, 2);
}

// Both loops end up holding channel number 0, so stopping the silent one must not fade out the
// sound that really plays there.
TEST_F(LoopSoundsTest, LoopWhoseSampleIsMissingNeverTouchesAnotherSound) {
  g_objects[1] = {0, 0};
  g_objects[2] = {0, 0};
  loops_.StartLoop("nosuch", 1, 1.0f, false);
  loops_.UpdateFrame(0.1f);
  EXPECT_EQ(loops_.loops[0].channel, 0);  // the sound object hands out the channel...
  EXPECT_FALSE(loops_.loops[0].playing);  // ...but nothing plays on it
  loops_.StartLoop("hum", 2, 1.0f, false);
  loops_.UpdateFrame(0.1f);
  ASSERT_EQ(loops_.loops[1].channel, 0);
  ASSERT_TRUE(loops_.loops[1].playing);
  // With the fade-in over, fade_mode is 0, so the check after StopLoop can tell an untouched
  // channel from one fading out (2).
  sound_.Update(0.2f);  // hum's fade-in ends
  loops_.StopLoop(1);
  EXPECT_EQ(Channel(0)->fade_mode, 0);  // hum keeps playing
  EXPECT_EQ(sound_.FindChannel("hum"), 0);
}

// Walks one sprite sound through each outcome: dropped for distance, played, kept waiting while
// its group is full, dropped after waiting too long, and replaced by a newer request.
TEST_F(LoopSoundsTest, SpriteSoundsWaitForTheirGroupAndAreDroppedOutOfRange) {
  const float near_pos[3] = {10, 0, 0};
  const float far_pos[3] = {0, 751, 0};
  loops_.PlaySpriteSound("hum", far_pos, 1, 1, -1);
  loops_.UpdateFrame(0);
  EXPECT_TRUE(loops_.sprite_sounds.empty());
  EXPECT_EQ(sound_.CountOwnerSamples(-1), 0);

  loops_.PlaySpriteSound("hum", near_pos, 1, 1, 4);
  loops_.UpdateFrame(0);
  EXPECT_EQ(sound_.CountOwnerSamples(4), 1);
  loops_.PlaySpriteSound("engine", near_pos, 1, 1, 4);  // the group plays its limit: waits
  loops_.UpdateFrame(0.1f);
  ASSERT_EQ(loops_.sprite_sounds.size(), 1u);
  EXPECT_TRUE(loops_.sprite_sounds[0].waiting);
  // The waiting entry survives this frame although 0.1 + 0.2 is already above 0.25; it is gone
  // after the next one.
  loops_.UpdateFrame(0.2f);
  EXPECT_EQ(loops_.sprite_sounds.size(), 1u);
  loops_.UpdateFrame(0.1f);  // 0.25 s passed
  EXPECT_TRUE(loops_.sprite_sounds.empty());

  loops_.PlaySpriteSound("engine", near_pos, 1, 1, 4);
  loops_.UpdateFrame(0.1f);
  loops_.PlaySpriteSound("a-sample-name-of-forty-characters-long!!", near_pos, 1, 1, 4);  // drops the waiting one
  ASSERT_EQ(loops_.sprite_sounds.size(), 1u);
  // The stored name keeps the first 31 of the 40 characters.
  EXPECT_EQ(std::string(loops_.sprite_sounds[0].name), "a-sample-name-of-forty-characte");
}

// A disabled object still becomes the current one on Construct and withdraws on Destruct, but its
// start and play calls store nothing.
TEST(LoopSoundsDisabled, DoNothingAndRegisterThemselves) {
  LoopSounds loops;
  loops.Construct(false);
  EXPECT_EQ(CurrentLoopSounds(), &loops);
  loops.StartLoop("hum", 1, 1, false);
  const float here[3] = {0, 0, 0};
  loops.PlaySpriteSound("hum", here, 1, 1, -1);
  EXPECT_TRUE(loops.loops.empty());
  EXPECT_TRUE(loops.sprite_sounds.empty());
  loops.Destruct();
  EXPECT_EQ(CurrentLoopSounds(), nullptr);
}

std::int32_t EightBuildings(std::int32_t* out, std::int32_t max) {
  for (std::int32_t i = 0; i < max; ++i) out[i] = 100 + i;
  return 8;
}

// Runs the driver command under its own log capture and returns the first line, or an empty string
// if nothing was logged, so a silent run fails the comparison instead of reading past the end.
std::string DriveLoops(int count) {
  testsupport::LogCapture log;
  EXPECT_TRUE(test::ExecuteCallCounterCommand("call-drive", {"ui.loop-sounds", std::to_string(count)}));
  return log.lines().empty() ? std::string() : log.lines().front();
}

// Each case adds 2 per id and 3; the game's own object stays current.
TEST_F(LoopSoundsTest, DriverCountsTwoPerIdAndThreeACase) {
  ASSERT_TRUE(ConfigureLoopSounds());
  sound_.listener[0] = 10;
  // One id per case without a building list: 3 * (2 * 1 + 3) = 15.
  EXPECT_EQ(DriveLoops(3), "autotest: call-drive ui.loop-sounds 3 calls-delta=15");
  EXPECT_EQ(CurrentLoopSounds(), &loops_);
  SetLoopSoundObjects(LoopSoundObjects{FakePosition, EightBuildings});
  // 34 over two cases is 17 each, or 2 * 7 + 3, so seven ids are counted although the fake returns
  // 8.
  EXPECT_EQ(DriveLoops(2), "autotest: call-drive ui.loop-sounds 2 calls-delta=34");
  EXPECT_EQ(CurrentLoopSounds(), &loops_);
  EXPECT_TRUE(loops_.loops.empty());
}

TEST(LoopSoundsDriver, WithoutASoundRunsNoCase) {
  ASSERT_TRUE(ConfigureLoopSounds());
  // Relies on earlier fixtures having destroyed their Sound. The command still returns true; the
  // failure shows only in the log, followed by a delta of 0.
  ASSERT_EQ(CurrentSound(), nullptr);
  testsupport::LogCapture log;
  EXPECT_TRUE(test::ExecuteCallCounterCommand("call-drive", {"ui.loop-sounds", "4"}));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"autotest: FAILED call-drive ui.loop-sounds: Sound not constructed",
                                                   "autotest: call-drive ui.loop-sounds 4 calls-delta=0"}));
}

}  // namespace
}  // namespace vux::audio
