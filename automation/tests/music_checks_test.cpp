// The "music-*" family against a Sound on the dummy audio driver, in a game
// directory whose selected pack holds the fixture tracks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "automation/families.h"
#include "sound_family_fixture.h"

namespace vux::test {
namespace {

namespace fs = std::filesystem;

// The tracks go into another pack than "base": the fixture tracks must come
// from the selected pack's music folder.
class MusicChecksTest : public SoundFamilyTest {
 protected:
  void SetUp() override {
    old_directory_ = fs::current_path();
    fs::current_path(dir_.path());
    setenv("VUX_PACK", "alt", 1);
    for (const char* name : {"day1.mp3", "day2.mp3", "night1.mp3"})
      dir_.Write(std::string("packs/alt/music/") + name, audio_testsupport::SilentMp3(40));
    dir_.Write("short.mp3", audio_testsupport::SilentMp3(2));  // 0.048 s
    ASSERT_NO_FATAL_FAILURE(StartSound({"click"}, 1000));
    sound_.SetMusicVolume(1);
  }
  void TearDown() override {
    SoundFamilyTest::TearDown();
    unsetenv("VUX_PACK");
    fs::current_path(old_directory_);
  }
  Lines Run(const std::string& name, const Lines& args = {}) {
    return SoundFamilyTest::Run(ExecuteMusicCommand, name, args);
  }
  static double Probe(const std::string& name) {
    double value = -1;
    EXPECT_TRUE(ReadMusicProbe(name, value)) << name;
    return value;
  }
  fs::path old_directory_;
};

TEST_F(MusicChecksTest, StreamCommandsReportAndSeek) {
  EXPECT_EQ(Run("music-play", {"short.mp3"}), Lines{"autotest: music-play success=1"});
  EXPECT_EQ(Probe("music-active"), 1);
  // Under 0.2 s the seek goes to the start, and succeeds.
  EXPECT_EQ(Run("music-seek-end"), Lines{"autotest: PASS music-seek-end"});
  EXPECT_EQ(Probe("music-seconds"), 0);
  EXPECT_TRUE(Run("music-pause", {"ignored"}).empty());
  EXPECT_EQ(Probe("music-paused"), 1);
  const Lines report = Run("music-report");
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].rfind("autotest: music open=1 active=1 paused=1 seconds=0.000000 duration=0.048000 ", 0), 0u)
      << report[0];
  EXPECT_NE(report[0].find(" volume=127 stored=1.000000 "), std::string::npos) << report[0];
  EXPECT_NE(report[0].find(" pause-delta=0.000000 index=0"), std::string::npos) << report[0];
  EXPECT_TRUE(Run("music-volume", {"0.5"}).empty());
  EXPECT_EQ(sound_.music_volume, 0.5f);
  EXPECT_TRUE(Run("music-close").empty());
  EXPECT_EQ(Probe("music-active"), 0);
  EXPECT_EQ(Run("music-seek-end"), Lines{"autotest: FAILED music-seek-end"});
  EXPECT_EQ(Run("music-play", {"missing.mp3"}), Lines{"autotest: music-play success=0"});

  EXPECT_TRUE(Run("music-disabled", {"1"}).empty());
  EXPECT_FALSE(sound_.enabled);
  EXPECT_EQ(Run("music-play", {"short.mp3"}), Lines{"autotest: music-play success=0"});
  EXPECT_TRUE(Run("music-disabled", {"0"}).empty());
  EXPECT_TRUE(sound_.enabled);

  for (const auto& [name, args] : std::vector<std::pair<std::string, Lines>>{
           {"music-play", {}}, {"music-night", {}}, {"music-disabled", {"1", "2"}}, {"music-volume", {}},
           {"music-nothing", {}}})
    EXPECT_EQ(Run(name, args), Lines{"unrecognized"}) << name;
  double value = 0;
  EXPECT_FALSE(ReadMusicProbe("samples-occupied", value));
  EXPECT_FALSE(ReadMusicProbe("music-unknown", value));
  EXPECT_EQ(Probe("music-panel-open"), 0);  // no game
}

TEST_F(MusicChecksTest, TestPlaylistsPlayTheSelectedPacksTracksAndSwitchAtNight) {
  EXPECT_EQ(Run("music-playlist"), Lines{"autotest: music-playlist success=1"});
  EXPECT_EQ(Probe("music-index"), 0);
  EXPECT_EQ(Probe("music-active"), 1);
  // The track ends: a tick steps on to the second day track.
  Run("music-close");
  Run("music-playlist-tick");
  EXPECT_EQ(Probe("music-index"), 1);

  EXPECT_EQ(Run("music-night-playlist"), Lines{"autotest: music-night-playlist success=1"});
  EXPECT_EQ(Probe("music-index"), 0);
  // Night with the manual flag clear: the filter turns to night and the day
  // track's index is kept to come back to.
  EXPECT_EQ(Run("music-night", {"1", "0", "1"}), Lines{"autotest: music-night filter=1 index=1 last=0"});
  EXPECT_EQ(Run("music-night", {"0"}), Lines{"autotest: music-night filter=0 index=0 last=1"});
  // With the manual flag set the player ignores the time of day.
  EXPECT_EQ(Run("music-night", {"1", "1", "1"}), Lines{"autotest: music-night filter=0 index=0 last=1"});
}

TEST(MusicChecks, WithoutASoundEachMusicNameIsOneFailure) {
  ASSERT_EQ(audio::CurrentSound(), nullptr);
  testsupport::LogCapture log;
  EXPECT_TRUE(ExecuteMusicCommand("music-report", {}));
  EXPECT_TRUE(ExecuteMusicCommand("music-anything", {"1", "2"}));
  EXPECT_FALSE(ExecuteMusicCommand("sample-play", {}));
  EXPECT_EQ(log.lines(), (Lines{"autotest: FAILED music: Sound not constructed",
                                "autotest: FAILED music: Sound not constructed"}));
  double value = -1;
  EXPECT_TRUE(ReadMusicProbe("music-active", value));
  EXPECT_EQ(value, 0);
}

}  // namespace
}  // namespace vux::test
