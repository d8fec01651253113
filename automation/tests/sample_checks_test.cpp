// The "sample*" family against a Sound on the dummy audio driver.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "automation/families.h"
#include "sound_family_fixture.h"

namespace vux::test {
namespace {

class SampleChecksTest : public SoundFamilyTest {
 protected:
  // A failed ASSERT inside StartSound leaves just that function, so the wrapper is needed to stop
  // the setup here as well.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartSound({"waves_loop"}, 1000)); }
  Lines Run(const std::string& name, const Lines& args = {}) {
    return SoundFamilyTest::Run(ExecuteSamplesCommand, name, args);
  }
  // Passes on an empty list too, which is why the callers also check the number of lines.
  static void ExpectAllPass(const Lines& lines) {
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("autotest: PASS ", 0), 0u) << line;
  }
};

TEST_F(SampleChecksTest, BothContractsPass) {
  const std::vector<std::string> channel = Run("samples-contract");
  EXPECT_EQ(channel.size(), 45u);
  ExpectAllPass(channel);
  // The contract must leave the Sound as StartSound set it up: enabled and at full effects volume.
  EXPECT_TRUE(sound_.enabled);
  EXPECT_EQ(sound_.GetEffectsVolume(), 1.0f);
  const std::vector<std::string> lifecycle = Run("sound-lifecycle-contract");
  EXPECT_EQ(lifecycle.size(), 7u);
  ExpectAllPass(lifecycle);
  // The lifecycle contract must also hand back the fixture's own Sound as the current one, since
  // TearDown destructs that object.
  EXPECT_EQ(audio::CurrentSound(), &sound_);
}

TEST_F(SampleChecksTest, CommandsSelectPlayAndReport) {
  // A sample that cannot be found is also reported as channel=0, the same text as a successful
  // play on the first channel. The occupied count below tells the two apart.
  EXPECT_EQ(Run("sample-play", {"nothing_here"}), Lines{"autotest: sample-play channel=0"});
  double occupied = -1;
  ASSERT_TRUE(ReadSamplesProbe("samples-occupied", occupied));
  EXPECT_EQ(occupied, 0);
  EXPECT_EQ(Run("sample-play", {"waves_loop", "2"}), Lines{"autotest: sample-play channel=0"});
  // The first channel is still taken, so this play gets channel 1 and the count rises to 2.
  EXPECT_EQ(Run("sample-play", {"waves_loop", "0", "1"}), Lines{"autotest: sample-play channel=1"});
  ASSERT_TRUE(ReadSamplesProbe("samples-occupied", occupied));
  EXPECT_EQ(occupied, 2);
  const std::vector<std::string> report = Run("samples-report");
  ASSERT_EQ(report.size(), 1u);
  // No select command ran before this, so channel=1 shows that a play also selects the channel it
  // used.
  EXPECT_EQ(report[0].rfind("autotest: samples channel=1 occupied=2 active=1 volume=0 ", 0), 0u) << report[0];

  // The selected channel stays within the 24 channels.
  EXPECT_EQ(Run("sample-select", {"-1"}),
            Lines{"autotest: FAILED sample-select -1: the channel must be 0 to 23"});
  EXPECT_EQ(Run("sample-select", {"24"}).size(), 1u);
  EXPECT_TRUE(Run("sample-select", {"23"}).empty());
  EXPECT_EQ(Run("samples-report")[0].rfind("autotest: samples channel=23 occupied=2 active=0 volume=0 ", 0),
            0u);

  // A wrong number of arguments is treated like an unknown name: the family returns false and logs
  // nothing of its own.
  for (const auto& [name, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"sample-fade", {"0.5"}}, {"samples-volume", {}}, {"sample-start", {"1"}}, {"samplex", {}}})
    EXPECT_EQ(Run(name, args), Lines{"unrecognized"}) << name;
  EXPECT_EQ(Run("samples-mss-report"), Lines{"autotest: samples-mss loaded=0"});
}

// Uses no fixture, so no Sound is constructed. The first assertion guards that precondition, as a
// Sound left over from another test would change the answers.
TEST(SampleChecks, WithoutASoundEachCommandIsOneFailure) {
  ASSERT_EQ(audio::CurrentSound(), nullptr);
  testsupport::LogCapture log;
  EXPECT_TRUE(ExecuteSamplesCommand("samples-contract", {}));
  // The prefix alone decides here: an invented "sample-" name is claimed and logs the same
  // failure.
  EXPECT_TRUE(ExecuteSamplesCommand("sample-anything", {"1", "2"}));
  EXPECT_FALSE(ExecuteSamplesCommand("music-play", {}));
  EXPECT_EQ(log.lines(), (Lines{"autotest: FAILED samples: Sound missing",
                                                   "autotest: FAILED samples: Sound missing"}));
  // Starts at -1 so that the 0 below must come from the probe.
  double occupied = -1;
  EXPECT_TRUE(ReadSamplesProbe("samples-occupied", occupied));
  EXPECT_EQ(occupied, 0);
}

}  // namespace
}  // namespace vux::test
