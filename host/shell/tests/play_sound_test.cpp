// The demo resort with its sound on: what the game plays reaches the audio
// device as one unbroken stream (SDL's disk driver records it to a file),
// and the sea, crowd and cricket loops of the in-world state play once the
// pack has their samples.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "audio/scripted_sound.h"
#include "audio/sound.h"
#include "demo_game_fixture.h"
#include "host/audio_steps.h"
#include "host/command_loop.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "platform/audio_stream.h"
#include "render/map_view.h"
#include "testsupport/temp_dir.h"

namespace {

using namespace vux::game;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An environment variable set for the test and put back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The demo's game parameters turn the sound on and its sound bank holds the
// sea, crowd and cricket loops.
class PlaySoundTest : public vux::game::testing::DemoGameTest {
 protected:
  void AdjustPack(const fs::path& pack) override {
    const std::string text = ReadText(pack / "rules" / "game_parameters.json");
    ASSERT_NE(text.find("\"sound_enabled\": true"), std::string::npos) << text;
  }
};

// The disk driver writes every period it plays: the file's length is the
// time the device ran, and a device opened afresh starts a new file.
class DiskSoundTest : public PlaySoundTest {
 protected:
  void SetUp() override {
    driver_.emplace("SDL_AUDIODRIVER", "disk");
    file_.emplace("SDL_DISKAUDIOFILE", (out_.path() / "played.raw").string());
    PlaySoundTest::SetUp();
    opened_ = Clock::now();
  }
  void TearDown() override {
    PlaySoundTest::TearDown();
    file_.reset();
    driver_.reset();
  }
  vux::testsupport::TempDir out_;
  std::optional<ScopedEnv> driver_, file_;
  Clock::time_point opened_;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

TEST_F(DiskSoundTest, TwentySecondsOfPlayWriteTwentySecondsOfAudioWithTheMusicThroughout) {
  ASSERT_NE(GetContext().sound, nullptr);
  ASSERT_TRUE(GetContext().sound->enabled) << "the disk driver has a playback device";
  ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  const double entered = Seconds(Clock::now() - opened_);
  // The playlist moves from track to track as each ends, several times:
  // twenty seconds on the island, however long the way there took.
  while (Seconds(Clock::now() - opened_) < entered + 20.0) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double played = Seconds(Clock::now() - opened_);
  const vux::platform::audio_stream::Spec device = vux::platform::audio_stream::DeviceSpec();
  ASSERT_GT(device.rate, 0);
  const std::string pcm = ReadText(out_.path() / "played.raw");
  const double bytes_per_second = static_cast<double>(device.rate) * device.channels * 2;
  const double written = static_cast<double>(pcm.size()) / bytes_per_second;
  // The driver sleeps whole milliseconds a period, so it runs a little fast.
  EXPECT_GT(written, played * 0.85) << "written " << written << " s of " << played << " s";
  EXPECT_LT(written, played * 1.15) << "written " << written << " s of " << played << " s";
  // Hardly a quarter second without sound from a second after the music
  // began: a device that lost the music is silent throughout, while a loaded
  // machine may stall a frame at a track change for that long.
  const auto* samples = reinterpret_cast<const std::int16_t*>(pcm.data());
  const std::size_t count = pcm.size() / 2;
  const auto second = static_cast<std::size_t>(device.rate * device.channels);
  const std::size_t window = second / 4;
  const std::size_t end = count > second / 2 ? count - second / 2 : 0;
  int silent = 0, windows = 0;
  for (std::size_t start = static_cast<std::size_t>((entered + 1.0) * static_cast<double>(second));
       start + window <= end; start += window) {
    bool any = false;
    for (std::size_t i = start; i < start + window && !any; ++i) any = samples[i] != 0;
    silent += any ? 0 : 1;
    ++windows;
  }
  EXPECT_GT(windows, 60);
  EXPECT_LE(silent, windows / 10) << "quarter seconds of silence among " << windows;
}

// The World's sound script gives the crowd's loudness; the in-world state
// starts the three loops silent, then fades the sea in with the view's sea.
class AmbienceTest : public PlaySoundTest {
 protected:
  void SetUp() override {
    PlaySoundTest::SetUp();
    ASSERT_TRUE(vux::audio::ConfigureScriptedSound(dir_.path().u16string() + u"/"));
    vux::host::InstallScriptedSoundLinks();
  }
  void TearDown() override {
    PlaySoundTest::TearDown();
    vux::audio::SetScriptedSoundWorld({});
  }
  static float Volume(int channel) { return static_cast<float>(vux::audio::GetSampleStats(channel).volume); }
};

TEST_F(AmbienceTest, TheSeaCrowdAndCricketLoopsPlayWhenThePackHasThem) {
  ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  const vux::audio::Sound& sound = *GetContext().sound;
  ASSERT_TRUE(sound.enabled);
  const vux::audio::ScriptedSound* script = vux::audio::CurrentScriptedSound();
  ASSERT_NE(script, nullptr) << "the World reads the pack's sound script";
  EXPECT_EQ(script->tables.crowd_max_number, 40.0f);
  int channels[3] = {};
  int i = 0;
  for (const char* loop : {"waves_loop", "crowdbig", "cricket_loop"}) {
    channels[i] = sound.FindChannel(loop);
    ASSERT_GE(channels[i], 0) << loop;
    const auto stats = vux::audio::GetSampleStats(channels[i]);
    EXPECT_TRUE(stats.open && stats.playing && stats.loop) << loop;
    ++i;
  }
  Frames(20);
  EXPECT_GT(Volume(channels[0]), 0.0f) << "the sea fades in with the view";
  // Guests in view raise the crowd.
  SubmitCommand(vux::command::SetGameSpeed{2});
  bool crowd = false;
  for (int frame = 0; frame < 6000 && !crowd; ++frame) {
    Frames(1);
    crowd = GetContext().map_view->visible_guests > 0 && Volume(channels[1]) > 0.0f;
    if (frame % 50 == 0) {
      for (vux::object::Base* guest : GetContext().world->object_manager->active_guests) {
        if (guest == nullptr || guest->visible == 0 || guest->state == 0) continue;
        GetContext().map_view->ScrollToWorldPoint(guest->position[0], guest->position[1], 0.0, 0.0f);
        break;
      }
    }
  }
  EXPECT_TRUE(crowd) << "guests in view never raised the crowd";
}

}  // namespace
