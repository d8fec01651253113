/*
 * Checks how the text of a chaos run file becomes settings, and how the outcome of a run becomes a
 * verdict code. A table of malformed texts goes through ReadChaosRun, and each must be refused
 * with one exact message. Two further tests read accepted texts and compare the fields, including
 * the defaults of keys left out. The last test calls ChaosVerdict directly and needs no file text.
 */
#include <gtest/gtest.h>

#include <string>

#include "automation/chaos_run.h"

namespace vux::chaos {
namespace {

constexpr const char* kHead = "VUX-chaos 1\nstart scenario s1\nmax-ticks 100\n";

// The name becomes part of the test's name, so GoogleTest needs it unique and made of letters,
// digits or underscores. The error is compared whole, line number included.
struct ErrorCase {
  const char* name;
  std::string text;
  const char* error;
};

class ChaosRunFileErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ChaosRunFileErrorTest, RefusesWithTheMessage) {
  std::string error;
  EXPECT_FALSE(ReadChaosRun(GetParam().text, &error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    ChaosRunFile, ChaosRunFileErrorTest,
    ::testing::Values(
        ErrorCase{"Empty", "", "empty chaos run file"},
        ErrorCase{"OnlyComments", "# a run\n\n  \t\r\n# more\n", "empty chaos run file"},
        ErrorCase{"VersionTwo", "VUX-chaos 2\n", "line 1: unsupported chaos format version 2"},
        ErrorCase{"NegativeVersion", "VUX-chaos -1\n", "line 1: unsupported chaos format version -1"},
        ErrorCase{"NoVersion", "VUX-chaos\n", "line 1: expected 'VUX-chaos <version>'"},
        ErrorCase{"WordVersion", "VUX-chaos one\n", "line 1: expected 'VUX-chaos <version>'"},
        ErrorCase{"OtherMagic", "VUX-bot 1\n", "line 1: expected 'VUX-chaos <version>'"},
        ErrorCase{"HeaderAfterComment", "# c\n\nVUX-chaos 3", "line 3: unsupported chaos format version 3"},
        ErrorCase{"SecondHeader", std::string(kHead) + "VUX-chaos 1\n", "line 4: unrecognized key 'VUX-chaos'"},
        ErrorCase{"NegativeSeed", std::string(kHead) + "seed -1\n", "line 4: bad seed '-1'"},
        ErrorCase{"SeedPast32Bits", std::string(kHead) + "seed 4294967296\n", "line 4: bad seed '4294967296'"},
        ErrorCase{"EmptySeed", std::string(kHead) + "seed\n", "line 4: bad seed ''"},
        ErrorCase{"DuplicateEqualSeed", std::string(kHead) + "seed 3\nseed 3\n", "line 5: duplicate 'seed'"},
        ErrorCase{"DuplicateBeforeValueCheck", std::string(kHead) + "max-ticks x\n", "line 4: duplicate 'max-ticks'"},
        ErrorCase{"MaxTicksZero", "VUX-chaos 1\nmax-ticks 0\n", "line 2: max-ticks needs a positive count"},
        ErrorCase{"FixedDtZero", std::string(kHead) + "fixed-dt 0\n", "line 4: fixed-dt needs a positive number of seconds, at most 1"},
        ErrorCase{"FixedDtTrailing", std::string(kHead) + "fixed-dt 0.02s\n", "line 4: fixed-dt needs a positive number of seconds, at most 1"},
        ErrorCase{"SaveAtSigned", std::string(kHead) + "save-at +5\n", "line 4: save-at needs a tick"},
        ErrorCase{"CheckpointZero", std::string(kHead) + "checkpoint-every 0\n",
                  "line 4: checkpoint-every needs a positive count"},
        ErrorCase{"CheckRejectedWord", std::string(kHead) + "check-rejected two\n", "line 4: check-rejected needs a count"},
        ErrorCase{"CommandsEmpty", std::string(kHead) + "commands\n", "line 4: commands needs a replay file"},
        ErrorCase{"RandomWithWord", std::string(kHead) + "mode random x\n",
                  "line 4: mode needs random or tricky "
                  "[scenery-sale|accommodation-asleep|accommodation-away|construction]"},
        ErrorCase{"CapitalFamily", std::string(kHead) + "mode tricky Construction\n",
                  "line 4: mode needs random or tricky "
                  "[scenery-sale|accommodation-asleep|accommodation-away|construction]"},
        ErrorCase{"UnknownMode", std::string(kHead) + "mode calm\n",
                  "line 4: mode needs random or tricky "
                  "[scenery-sale|accommodation-asleep|accommodation-away|construction]"},
        ErrorCase{"StartWithoutName", "VUX-chaos 1\nstart scenario\n", "line 2: expected 'start scenario s<n>|sandbox<n>'"},
        ErrorCase{"StartWithoutWord", "VUX-chaos 1\nstart s1\n", "line 2: expected 'start scenario s<n>|sandbox<n>'"},
        ErrorCase{"StartBadName", "VUX-chaos 1\nstart scenario s01\n",
                  "line 2: expected 'start scenario s<n>|sandbox<n>'"},
        ErrorCase{"UnknownKey", std::string(kHead) + "Seed 3\n", "line 4: unrecognized key 'Seed'"},
        ErrorCase{"NoStart", "VUX-chaos 1\nmax-ticks 5\n", "start and max-ticks are required"},
        ErrorCase{"NoMaxTicks", "VUX-chaos 1\nstart scenario s1\n", "start and max-ticks are required"},
        ErrorCase{"SaveAtEqualsMaxTicks", std::string(kHead) + "save-at 100\n", "save-at must be below max-ticks"},
        ErrorCase{"TrickyWithCommands", std::string(kHead) + "mode tricky\ncommands r.replay\n",
                  "line 6: tricky mode cannot use commands"},
        ErrorCase{"TrickyWithCommandsNoFinalBreak", std::string(kHead) + "commands r.replay\n\n# end\nmode tricky",
                  "line 7: tricky mode cannot use commands"}),
    [](const auto& info) { return std::string(info.param.name); });

// Tabs, runs of blanks, blanks around a line and CR LF must not change the values. Leading zeros
// are harmless: version 01 is 1 and seed 007 is 7. The commands key is left out because the tricky
// mode used here excludes it.
TEST(ChaosRunFile, ReadsEveryKeyWithTabsAndCrLf) {
  const std::string text =
      "# a random run\r\n\tVUX-chaos\t01\r\nstart\tscenario \t sandbox2 \r\nseed 007\r\nfixed-dt 0.05\r\n"
      "max-ticks 20000\r\nsave-at 0\r\ncheckpoint-every 250\r\ncheck-rejected 0\r\nmode  tricky\t accommodation-away \r\n";
  std::string error;
  const auto run = ReadChaosRun(text, &error);
  // Stops the test on a refusal, since the lines below dereference the result.
  ASSERT_TRUE(run) << error;
  EXPECT_EQ(run->start, "sandbox2");
  EXPECT_EQ(run->seed, 7u);
  EXPECT_FLOAT_EQ(run->fixed_dt, 0.05f);
  EXPECT_EQ(run->max_ticks, 20000u);
  // Tick 0 is a real value below max-ticks, so the field must hold 0 and not be unset.
  EXPECT_EQ(run->save_at, 0u);
  EXPECT_EQ(run->checkpoint_every, 250u);
  EXPECT_EQ(run->check_rejected, 0u);
  EXPECT_EQ(run->family, "accommodation-away");
  EXPECT_TRUE(run->commands.empty());
}

TEST(ChaosRunFile, DefaultsAndModes) {
  struct Case {
    const char* mode_line;
    const char* family;
  };
  // No mode line gives the same empty family as random, and a bare tricky selects scenery-sale.
  for (const Case& c : {Case{"", ""}, Case{"mode random\n", ""}, Case{"mode tricky\n", "scenery-sale"},
                        Case{"mode tricky construction\n", "construction"},
                        Case{"mode tricky accommodation-asleep\n", "accommodation-asleep"}}) {
    // A caller that does not want the message may pass null.
    const auto run = ReadChaosRun(std::string(kHead) + c.mode_line, nullptr);
    ASSERT_TRUE(run) << c.mode_line;
    EXPECT_EQ(run->family, c.family) << c.mode_line;
    EXPECT_EQ(run->seed, 1u);
    EXPECT_FLOAT_EQ(run->fixed_dt, 0.02f);
    EXPECT_FALSE(run->save_at);
    EXPECT_EQ(run->checkpoint_every, 500u);
    EXPECT_EQ(run->check_rejected, 2u);
  }
  // The path runs to the end of its line, so the blank inside it is kept. 4294967295 is the
  // largest seed of 32 bits; the table above refuses the next number.
  const auto replay = ReadChaosRun(std::string(kHead) + "commands ../runs/a b.replay\nseed 4294967295\n", nullptr);
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->commands, "../runs/a b.replay");
  EXPECT_EQ(replay->seed, 4294967295u);
}

}  // namespace
}  // namespace vux::chaos

namespace vux::test {
namespace {

// A rejected command that changed the world fails the run however the rest
// went; so do a run cut short and a reload that did not match.
TEST(ChaosVerdict, PassesOnlyAFullRunWithUnchangedRejectionsAndAMatchingOrAbsentReload) {
  struct Case {
    bool reached_end;
    std::uint32_t rejected_changed;
    const char* reload;
    int code;
  };
  // The first two rows are the passing combinations. Each later row spoils exactly one condition
  // and must give 6, whether one or three rejected commands changed the world.
  const Case cases[] = {
      {true, 0, "none", 0},     {true, 0, "match", 0},  {true, 1, "none", 6},   {true, 3, "match", 6},
      {true, 0, "MISMATCH", 6}, {true, 0, "failed", 6}, {true, 0, "unsaved", 6}, {false, 0, "none", 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChaosVerdict(c.reached_end, c.rejected_changed, c.reload), c.code)
        << c.reached_end << " " << c.rejected_changed << " " << c.reload;
}

}  // namespace
}  // namespace vux::test
