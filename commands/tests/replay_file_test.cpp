/*
 * Checks the replay text format from both sides: literal texts go through ReadReplay and the
 * resulting Recording is inspected, and hand-built Recordings go through WriteReplay, whose text
 * is compared exactly and read back. Rejected input must give an empty result and a message that
 * starts with the line number. ParseStartScenario, which splits a start name into a sandbox flag
 * and a number, has its own table.
 */
#include "commands/replay_file.h"

#include <gtest/gtest.h>

#include <bit>

#include "commands/command_text.h"

namespace vux::command {
namespace {

// Also the exact form WriteReplay emits, so a change to the writer's spacing or number format
// breaks the comparison at the end of the first test.
const char kMinimal[] = "VUX-replay 1\nstart scenario s1\nseed 7\nfixed-dt 0.05\nhash-schema 3\nend 0\n";

TEST(ReplayFile, MinimalFileReadsBack) {
  // All variants must read as the same recording. The second has CRLF ends, stray blanks and
  // comments even before the header; the third has leading zeros, so "01" passes as version 1 and
  // "007" as seed 7.
  const char* const texts[] = {
      kMinimal,
      "# recorded by hand\r\n\r\nVUX-replay 1  \r\n\tstart scenario s1\r\n  # note\r\nseed 7\t\r\n"
      "fixed-dt 0.05\r\n\r\nhash-schema 3\r\n end 0\r\n# trailing comment\r\n\r\n",
      "VUX-replay 01\nstart scenario s1\nseed 007\nfixed-dt 0.05\nhash-schema 3\nend 0",  // no final newline
  };
  for (const char* text : texts) {
    std::string error;
    auto rec = ReadReplay(text, &error);
    ASSERT_TRUE(rec) << error;
    EXPECT_EQ(rec->kind, StartKind::kScenario);
    EXPECT_EQ(rec->name, "s1");
    EXPECT_EQ(rec->seed, 7u);
    EXPECT_EQ(rec->fixed_dt, 0.05f);
    EXPECT_EQ(rec->hash_schema, 3);
    EXPECT_TRUE(rec->commands.empty());
    EXPECT_TRUE(rec->checkpoints.empty());
    EXPECT_EQ(rec->end_tick, 0u);
  }
  EXPECT_EQ(WriteReplay(*ReadReplay(kMinimal, nullptr)), kMinimal);
}

TEST(ReplayFile, WriteOrdersCheckpointsBeforeCommandsOfTheirTick) {
  Recording rec;
  rec.kind = StartKind::kSave;
  rec.name = "savegames/save 1.vux.save";
  rec.seed = 4294967295u;
  rec.fixed_dt = 1.0f / 60;
  rec.hash_schema = -3;
  // 0xffc00123 is a NaN with its own payload bits, which a decimal number could not carry, so it
  // is written as f32: and hex. Negative zero must keep its sign and come out as "-0".
  rec.commands = {{2, Dozer{1, 1}}, {3, SendStaff{3, std::bit_cast<float>(0xffc00123u), 0.1f, -0.0f}},
                  {3, ResumeGame{}}};
  SectionDigests digests{};
  digests[2] = {0xabcdef01u, 12};
  SectionDigests no_lines{};
  // The first checkpoint holds a digest set that is present but all zero, and its line then
  // carries the hash alone. The second shares tick 3 with two commands and must be written ahead
  // of both.
  rec.checkpoints = {{0, 1, no_lines}, {3, 0xfedcba9876543210ull, digests}};
  rec.end_tick = 4;
  const std::string text = WriteReplay(rec);
  // The space in the name becomes %20 because blanks separate words on the start line. 0.016666668
  // is enough digits to get the same float back for 1/60, and hash 1 is padded to 16 digits.
  EXPECT_EQ(text,
            "VUX-replay 1\n"
            "start save savegames/save%201.vux.save\n"
            "seed 4294967295\n"
            "fixed-dt 0.016666668\n"
            "hash-schema -3\n"
            "@0 hash 0000000000000001\n"
            "@2 dozer x=1 y=1\n"
            "@3 hash fedcba9876543210 map=abcdef01/12\n"
            "@3 send-staff staff=3 x=f32:ffc00123 y=0.1 z=-0\n"
            "@3 resume-game\n"
            "end 4\n");
  std::string error;
  auto back = ReadReplay(text, &error);
  ASSERT_TRUE(back) << error;
  // A checkpoint whose digests have no lines reads back without digests.
  rec.checkpoints[0].digests.reset();
  // A NaN never equals itself, so the commands are compared through their text, and the NaN's bits
  // separately below.
  EXPECT_EQ(WriteReplay(*back), text);
  EXPECT_EQ(back->checkpoints, rec.checkpoints);
  EXPECT_EQ(back->name, rec.name);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(std::get<SendStaff>(back->commands[1].command).x), 0xffc00123u);
}

TEST(ReplayFile, ErrorsNameTheLine) {
  const std::string head = "VUX-replay 1\nstart scenario s1\nseed 7\nfixed-dt 0.05\nhash-schema 3\n";
  const std::pair<std::string, std::string> cases[] = {
      {"", "line 1: missing 'end' (truncated replay)"},
      {"VUX-replay 2\n", "line 1: unsupported replay format version 2"},
      {"VUX-replay -02\n", "line 1: unsupported replay format version -02"},
      {"VUX-replay\n", "line 1: expected 'VUX-replay <version>'"},
      {"VUX-replay x\n", "line 1: expected 'VUX-replay <version>'"},
      {"VUX-replay 99999999999\n", "line 1: expected 'VUX-replay <version>'"},
      {"\n# c\nVUX-REPLAY 1\n", "line 3: expected 'VUX-replay <version>'"},
      {"VUX-replay 1\nseed 7\n", "line 2: expected 'start scenario|save <name>'"},
      {"VUX-replay 1\nstart level s1\n", "line 2: no such start kind 'level'"},
      {"VUX-replay 1\nstart scenario\n", "line 2: bad start name"},
      {"VUX-replay 1\nstart scenario s1 x\n", "line 2: bad start name"},
      {"VUX-replay 1\nstart scenario %zz\n", "line 2: bad start name"},
      {"VUX-replay 1\nstart scenario s1\nseed -7\n", "line 3: expected 'seed <n>'"},
      {"VUX-replay 1\nstart scenario s1\nseed 4294967296\n", "line 3: expected 'seed <n>'"},
      {"VUX-replay 1\nstart scenario s1\nseed 7\nfixed-dt 0\n", "line 4: expected 'fixed-dt <seconds>' above 0, at most 1"},
      {"VUX-replay 1\nstart scenario s1\nseed 7\nfixed-dt -1\n", "line 4: expected 'fixed-dt <seconds>' above 0, at most 1"},
      {"VUX-replay 1\nstart scenario s1\nseed 7\nfixed-dt nan\n", "line 4: expected 'fixed-dt <seconds>' above 0, at most 1"},
      {"VUX-replay 1\nstart scenario s1\nseed 7\nfixed-dt inf\n", "line 4: expected 'fixed-dt <seconds>' above 0, at most 1"},
      {"VUX-replay 1\nstart scenario s1\nseed 7\nfixed-dt 1e30\n", "line 4: expected 'fixed-dt <seconds>' above 0, at most 1"},
      {"VUX-replay 1\nstart scenario s1\nseed 7\nfixed-dt 1.001\n", "line 4: expected 'fixed-dt <seconds>' above 0, at most 1"},
      {"VUX-replay 1\nstart scenario s1\nseed 7\nfixed-dt 0.05\nhash-schema\n", "line 5: expected 'hash-schema <n>'"},
      {head, "line 6: missing 'end' (truncated replay)"},
      {head + "@1 dozer x=1 y=1", "line 6: missing 'end' (truncated replay)"},
      {head + "end\n", "line 6: expected 'end <tick>'"},
      {head + "end -1\n", "line 6: expected 'end <tick>'"},
      {head + "@ 5 dozer x=1 y=1\n", "line 6: expected '@<tick> ...' or 'end'"},
      {head + "@x dozer x=1 y=1\n", "line 6: expected '@<tick> ...' or 'end'"},
      {head + "5 dozer x=1 y=1\n", "line 6: expected '@<tick> ...' or 'end'"},
      {head + "@5\n", "line 6: empty command"},
      {head + "@5 dozer x=1\n", "line 6: dozer: missing field y"},
      {head + "@5 hash ff\n", "line 6: expected '@<tick> hash <16 hex digits> [<section>=<digest> ...]'"},
      {head + "@5 hash\n", "line 6: expected '@<tick> hash <16 hex digits> [<section>=<digest> ...]'"},
      {head + "@5 hash 00000000000000ff map=1/1\n",
       "line 6: expected '<section>=<8 hex digits>/<fields above 0>', got 'map=1/1'"},
      {head + "@5 dozer x=1 y=1\n@5 hash 00000000000000ff\n", "line 7: checkpoint at tick 5 out of order"},
      {head + "@5 hash 00000000000000ff\n@4 dozer x=1 y=1\n", "line 7: command at tick 4 out of order"},
      {head + "@5 dozer x=1 y=1\nend 5\n", "line 7: end tick 5 does not follow the last entry"},
      {head + "end 0\nend 0\n", "line 7: text after 'end'"},
      {head + "end 0\n\n# ok\nx\n", "line 9: text after 'end'"},
  };
  for (const auto& [text, message] : cases) {
    std::string error;
    EXPECT_FALSE(ReadReplay(text, &error)) << text;
    EXPECT_EQ(error, message) << text;
  }
}

// Unlike after a command, the end tick may equal the tick of the last checkpoint. Hex digits are
// accepted in upper case, and a hash without section digests leaves the optional empty.
TEST(ReplayFile, CheckpointsAndEndAccepted) {
  const std::string head = "VUX-replay 1\nstart scenario sandbox2\nseed 7\nfixed-dt 0.05\nhash-schema 3\n";
  auto rec = ReadReplay(head + "@5 hash 00000000000000FF\nend 5\n", nullptr);
  ASSERT_TRUE(rec);
  ASSERT_EQ(rec->checkpoints.size(), 1u);
  EXPECT_EQ(rec->checkpoints[0].hash, 255u);
  EXPECT_FALSE(rec->checkpoints[0].digests);
  EXPECT_EQ(rec->end_tick, 5u);
}

TEST(ReplayFile, EveryTruncationFailsCleanly) {
  Recording rec;
  rec.name = "s3";
  rec.fixed_dt = 0.05f;
  rec.commands = {{1, PlaceBuilding{"hut", 1, 2, 3}}, {4, SetPaused{true}}};
  SectionDigests d{};
  d[0] = {5, 5};
  rec.checkpoints = {{2, 42, d}};
  // One digit matters here: with an end tick of 95, the cut text "end 9" would itself be a valid
  // ending and the loop below would fail.
  rec.end_tick = 9;
  const std::string text = WriteReplay(rec);
  // Stops at size - 2, which leaves "end " without its number. The prefix one byte longer lacks
  // just the final newline and is a valid replay.
  for (std::size_t n = 0; n + 1 < text.size(); ++n) {
    std::string error;
    auto back = ReadReplay(text.substr(0, n), &error);
    EXPECT_FALSE(back) << n;
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
  }
  EXPECT_EQ(*ReadReplay(text, nullptr), rec);
}

TEST(ReplayFile, StartScenarioNames) {
  // The number runs from 1 to 2147483647 without sign or leading zero. The "s" prefix is optional,
  // prefixes are case-sensitive, and nothing may follow the digits.
  const std::pair<const char*, std::optional<StartScenario>> cases[] = {
      {"s12", StartScenario{false, 12}},  {"12", StartScenario{false, 12}},
      {"sandbox3", StartScenario{true, 3}}, {"s2147483647", StartScenario{false, 2147483647}},
      {"s0", std::nullopt},  {"s012", std::nullopt}, {"sandbox", std::nullopt}, {"sandbox0", std::nullopt},
      {"S1", std::nullopt},  {"0", std::nullopt},    {"s-1", std::nullopt},     {"s+1", std::nullopt},
      {"s1x", std::nullopt}, {"", std::nullopt},     {"s", std::nullopt},       {"s2147483648", std::nullopt},
      {"sandboxx", std::nullopt}, {"-1", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseStartScenario(text), expected) << text;
}

}  // namespace
}  // namespace vux::command
