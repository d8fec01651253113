// The "sample*" family against a Sound on the dummy audio driver.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "audio/sound_bank.h"
#include "audio_testsupport/fixtures.h"
#include "automation/families.h"
#include "platform/audio_stream.h"
#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

namespace {

namespace as = vux::platform::audio_stream;
using vux::test::ExecuteSamplesCommand;

class SampleChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<std::int16_t> second(48000, 1000);
    dir_.Write("packs/base/sounds/waves_loop.wav", vux::audio_testsupport::Pcm16(1, 48000, second));
    vux::audio::ConfigureSamples(dir_.path().u16string() + u"/");
    as::SetDeviceHeld(true);
    sound_.Construct(1);
    ASSERT_TRUE(sound_.enabled);
    sound_.SetEffectsVolume(1);
  }
  void TearDown() override {
    sound_.Destruct();
    as::SetDeviceHeld(false);
  }
  // The lines the command logged; "unrecognized" when the family refused it.
  std::vector<std::string> Run(const std::string& name, const std::vector<std::string>& args = {}) {
    log_.Clear();
    if (!ExecuteSamplesCommand(name, args)) return {"unrecognized"};
    std::vector<std::string> lines;
    for (const std::string& line : log_.lines())
      if (line.rfind("autotest: ", 0) == 0) lines.push_back(line);
    return lines;
  }
  static void ExpectAllPass(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("autotest: PASS ", 0), 0u) << line;
  }
  vux::testsupport::TempDir dir_;
  vux::audio::Sound sound_;
  vux::testsupport::LogCapture log_;
};

TEST_F(SampleChecksTest, BothContractsPass) {
  const std::vector<std::string> channel = Run("samples-contract");
  EXPECT_EQ(channel.size(), 45u);
  ExpectAllPass(channel);
  EXPECT_TRUE(sound_.enabled);
  EXPECT_EQ(sound_.GetEffectsVolume(), 1.0f);
  const std::vector<std::string> lifecycle = Run("sound-lifecycle-contract");
  EXPECT_EQ(lifecycle.size(), 7u);
  ExpectAllPass(lifecycle);
  EXPECT_EQ(vux::audio::CurrentSound(), &sound_);
}

TEST_F(SampleChecksTest, CommandsSelectPlayAndReport) {
  EXPECT_EQ(Run("sample-play", {"nothing_here"}), std::vector<std::string>{"autotest: sample-play channel=0"});
  double occupied = -1;
  ASSERT_TRUE(vux::test::ReadSamplesProbe("samples-occupied", occupied));
  EXPECT_EQ(occupied, 0);
  EXPECT_EQ(Run("sample-play", {"waves_loop", "2"}), std::vector<std::string>{"autotest: sample-play channel=0"});
  EXPECT_EQ(Run("sample-play", {"waves_loop", "0", "1"}), std::vector<std::string>{"autotest: sample-play channel=1"});
  ASSERT_TRUE(vux::test::ReadSamplesProbe("samples-occupied", occupied));
  EXPECT_EQ(occupied, 2);
  const std::vector<std::string> report = Run("samples-report");
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].rfind("autotest: samples channel=1 occupied=2 active=1 volume=0 ", 0), 0u) << report[0];

  // The selected channel stays within the 24 channels.
  EXPECT_EQ(Run("sample-select", {"-1"}),
            std::vector<std::string>{"autotest: FAILED sample-select -1: the channel must be 0 to 23"});
  EXPECT_EQ(Run("sample-select", {"24"}).size(), 1u);
  EXPECT_TRUE(Run("sample-select", {"23"}).empty());
  EXPECT_EQ(Run("samples-report")[0].rfind("autotest: samples channel=23 occupied=2 active=0 volume=0 ", 0),
            0u);

  for (const auto& [name, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"sample-fade", {"0.5"}}, {"samples-volume", {}}, {"sample-start", {"1"}}, {"samplex", {}}})
    EXPECT_EQ(Run(name, args), std::vector<std::string>{"unrecognized"}) << name;
  EXPECT_EQ(Run("samples-mss-report"), std::vector<std::string>{"autotest: samples-mss loaded=0"});
}

TEST(SampleChecks, WithoutASoundEachCommandIsOneFailure) {
  ASSERT_EQ(vux::audio::CurrentSound(), nullptr);
  vux::testsupport::LogCapture log;
  EXPECT_TRUE(ExecuteSamplesCommand("samples-contract", {}));
  EXPECT_TRUE(ExecuteSamplesCommand("sample-anything", {"1", "2"}));
  EXPECT_FALSE(ExecuteSamplesCommand("music-play", {}));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"autotest: FAILED samples: Sound missing",
                                                   "autotest: FAILED samples: Sound missing"}));
  double occupied = -1;
  EXPECT_TRUE(vux::test::ReadSamplesProbe("samples-occupied", occupied));
  EXPECT_EQ(occupied, 0);
}

}  // namespace
