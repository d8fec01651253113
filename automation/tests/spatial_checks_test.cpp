// The "spatial-*" family, reached through the samples family, against a Sound
// on the dummy audio driver.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "automation/families.h"
#include "sound_family_fixture.h"

namespace vux::test {
namespace {

namespace as = platform::audio_stream;

class SpatialChecksTest : public SoundFamilyTest {
 protected:
  // Both samples have the same level and length, so differences in the measured output come from
  // the position and not from the sound data.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartSound({"arrested001", "gull"}, 8000)); }
  // Through the samples family, which hands the spatial names on.
  Lines Run(const std::string& name, const Lines& args = {}) {
    return SoundFamilyTest::Run(ExecuteSamplesCommand, name, args);
  }
  // A probe that gives no answer fails the test and leaves -1, which none of the expected values
  // equals.
  static double Probe(const std::string& name) {
    double value = -1;
    EXPECT_TRUE(ReadSamplesProbe(name, value)) << name;
    return value;
  }
  // The device is held, so nothing is mixed until a test calls this. The size is passed in bytes:
  // 2048 samples of 2 bytes make 4096, and twenty periods give the measurement enough signal.
  static void Mix() {
    std::vector<std::int16_t> out(2048);
    for (int i = 0; i < 20; ++i) as::MixPeriod(out.data(), static_cast<std::int32_t>(out.size() * 2));
  }
};

TEST_F(SpatialChecksTest, ContractPassesAndRestoresTheSound) {
  const Lines lines = Run("spatial-contract");
  // The loop below would pass on no lines at all, so the count comes first.
  EXPECT_EQ(lines.size(), 31u);
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("autotest: PASS spatial-contract ", 0), 0u) << line;
  EXPECT_TRUE(sound_.enabled);
  EXPECT_EQ(sound_.GetEffectsVolume(), 1.0f);
  // The contract plays on the spatial channels itself and must free them again.
  EXPECT_EQ(Probe("spatial-occupied"), 0);
}

TEST_F(SpatialChecksTest, MeasuredOutputMatchesTheExpectedGains) {
  // At the listener: both sides at full gain.
  EXPECT_EQ(Run("spatial-play", {"arrested001", "0", "0", "0", "2", "5"}), Lines{"autotest: spatial-play channel=16"});
  // The expectations compare what went into the channel with what came out, so there must be a mix
  // between the play and the check.
  Mix();
  EXPECT_EQ(Probe("spatial-active"), 1);
  EXPECT_GT(Probe("spatial-out-left"), 0);
  EXPECT_EQ(Run("spatial-expect-mix", {"mono", "1", "1"})[0].rfind("autotest: PASS spatial-expect-mix mono ", 0), 0u);
  EXPECT_EQ(Run("spatial-expect-mix", {"stereo", "1", "1"})[0].rfind("autotest: PASS ", 0), 0u);
  // Both sides are at full gain, so expecting silence on the right, or on both sides, has to fail.
  // This shows the check can tell gains apart and does not pass everything.
  EXPECT_EQ(Run("spatial-expect-mix", {"stereo", "1", "0"})[0].rfind("autotest: FAILED ", 0), 0u);
  EXPECT_EQ(Run("spatial-expect-mix", {"stereo", "0", "0"})[0].rfind("autotest: FAILED ", 0), 0u);
  // The 5 is the last argument of the play above, and one channel carries it.
  EXPECT_EQ(Run("spatial-owner", {"5"}), Lines{"autotest: spatial-owner count=1"});

  // Beyond the far distance: signal in, silence out on both sides.
  EXPECT_EQ(Run("spatial-scaled", {"gull", "5000", "0", "0", "2", "6"}), Lines{"autotest: spatial-play channel=17"});
  // The checks now follow channel 17, the latest one played. Channel 16 still sits at the listener
  // with full gain and would not pass as silent.
  Mix();
  EXPECT_EQ(Run("spatial-expect-mix", {"stereo", "0", "0"})[0].rfind("autotest: PASS spatial-expect-mix stereo ", 0),
            0u);
  EXPECT_EQ(Run("spatial-expect-mix", {"mono", "0", "0"})[0].rfind("autotest: PASS ", 0), 0u);
  // Moving the listener to the source brings it back to both sides.
  EXPECT_TRUE(Run("spatial-listener", {"5000", "0", "0"}).empty());
  // The new listener position shows up in the output after another mix. Channel 17 is now at
  // distance 0, while channel 16 is 5000 away.
  Mix();
  EXPECT_EQ(Run("spatial-expect-mix", {"stereo", "1", "1"})[0].rfind("autotest: PASS ", 0), 0u);

  // Two different files of one second each: equal size, separate data.
  EXPECT_EQ(Run("spatial-shared-data", {"16", "17"}),
            Lines{"autotest: spatial-shared-data both=1 same-data=0 same-size=1"});
  // 30 lies beyond the last channel, 23. The command still answers, with all three values at 0.
  EXPECT_EQ(Run("spatial-shared-data", {"16", "30"}),
            Lines{"autotest: spatial-shared-data both=0 same-data=0 same-size=0"});
}

// Covers the commands that look at channels and at the bank. The size of 96044 expected for the
// gull sample is its whole WAV file: 48000 mono samples of 2 bytes, plus a 44-byte header.
TEST_F(SpatialChecksTest, SelectReportBankAndMixedReport) {
  // A silent channel fails even the expectation of silence.
  EXPECT_EQ(Run("spatial-expect-mix", {"mono", "0", "0"})[0].rfind("autotest: FAILED spatial-expect-mix mono ", 0), 0u);
  EXPECT_TRUE(Run("spatial-select", {"3"}).empty());
  const Lines report = Run("spatial-report");
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].rfind("autotest: spatial provider=1 enabled=1 occupied=0 channel=3 active=0 volume=0 ", 0), 0u)
      << report[0];
  EXPECT_EQ(Run("spatial-select", {"-1"}),
            Lines{"autotest: FAILED spatial-select -1: the channel must be 0 to 23"});
  // A refused select must not disturb the channel chosen before it.
  EXPECT_NE(Run("spatial-report")[0].find(" channel=3 "), std::string::npos);  // the selection stays

  const Lines missing = Run("spatial-bank-refs", {"vux_missing"});
  ASSERT_EQ(missing.size(), 1u);
  // A missing sample is told by refs=-1, since refs=0 is a valid answer for one that is in the
  // bank but not in use.
  EXPECT_EQ(missing[0].rfind("autotest: spatial-bank available=0 refs=-1 size=0 cached=", 0), 0u) << missing[0];
  // The bank's names are file names, found without case.
  EXPECT_EQ(Run("spatial-bank-refs", {"GULL.wav"}),
            Lines{"autotest: spatial-bank available=1 refs=0 size=96044 cached=0"});

  // No music: two streams bound, not shared.
  Run("sample-play", {"gull", "2"});
  Run("spatial-play", {"arrested001", "0", "0", "0", "2", "1"});
  // The two arguments are channels: 0 holds the plain sample and 16 the spatial one, the first
  // channel each kind of play takes here.
  const Lines mixed = Run("spatial-mixed-report", {"0", "16"});
  ASSERT_EQ(mixed.size(), 1u);
  EXPECT_EQ(mixed[0].rfind("autotest: spatial-mixed available=2 shared=0 music-active=0 ", 0), 0u) << mixed[0];
  EXPECT_NE(mixed[0].find(" s2d-active=1 "), std::string::npos) << mixed[0];
  EXPECT_NE(mixed[0].find(" driver=dummy"), std::string::npos) << mixed[0];

  // These rows have the wrong number of arguments or an unknown name, and the family returns
  // false. A right number with a bad value, such as channel -1 above, is claimed and logs a
  // failure instead.
  for (const auto& [name, args] : std::vector<std::pair<std::string, Lines>>{
           {"spatial-play", {"gull", "0", "0", "0", "2"}}, {"spatial-select", {}}, {"spatial-report", {"1"}},
           {"spatial-listener", {"1", "2"}}, {"spatial-other", {}}})
    EXPECT_EQ(Run(name, args), Lines{"unrecognized"}) << name;
}

TEST(SpatialChecks, WithoutASoundEachSpatialNameIsOneFailure) {
  ASSERT_EQ(audio::CurrentSound(), nullptr);
  testsupport::LogCapture log;
  EXPECT_TRUE(ExecuteSamplesCommand("spatial-report", {}));
  // Called directly, the spatial family behaves as it does through the samples family, but it
  // leaves names without its own prefix to others, as the next line shows.
  EXPECT_TRUE(ExecuteSpatialSamplesCommand("spatial-anything", {"1"}));
  EXPECT_FALSE(ExecuteSpatialSamplesCommand("sample-play", {"gull"}));
  EXPECT_EQ(log.lines(), (Lines{"autotest: FAILED spatial: Sound missing", "autotest: FAILED spatial: Sound missing"}));
  double occupied = -1;
  EXPECT_TRUE(ReadSamplesProbe("spatial-occupied", occupied));
  EXPECT_EQ(occupied, 0);
}

}  // namespace
}  // namespace vux::test
