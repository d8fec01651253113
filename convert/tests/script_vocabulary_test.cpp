/*
 * Checks how the state and message names are found in an executable. Each test describes the two
 * tables, lays them out in the sections of a small PE image, parses that image and runs
 * ExtractScriptVocabulary on it. The tests cover where the state table ends and the messages
 * begin, which names and table sizes are accepted, and which error results otherwise.
 */
#include "convert/script_vocabulary.h"

#include <gtest/gtest.h>

#include "convert/pe_file.h"
#include "convert_testsupport/fixture_exe.h"

namespace vux::convert {
namespace {

using testsupport::BuildPeFixture;
using testsupport::FixtureMessageName;
using testsupport::FixtureStateName;
using testsupport::kFixtureImageBase;
using testsupport::PeFixtureSection;
using testsupport::ScriptTableFixture;
using testsupport::ScriptTablesData;

// Leaves room below for the .text section at 0x1000.
constexpr std::uint32_t kTablesRva = 0x4000;
const char* kNoTables = "no state and message tables ({id, name} records, the messages numbered by index)";

// The data is built for the address at which the section will be mapped, image base plus rva. The
// same rva has to go into both places, or the addresses inside the records would not match the
// section.
PeFixtureSection TablesSection(const ScriptTableFixture& fixture, std::uint32_t rva = kTablesRva) {
  return {".data", rva, ScriptTablesData(kFixtureImageBase + rva, fixture), 0};
}

// Uses EXPECT because ASSERT needs a function that returns void. The fixture has to parse, since
// the result is dereferenced regardless.
PeFile Executable(const std::vector<PeFixtureSection>& sections) {
  std::string error;
  std::optional<PeFile> pe = PeFile::Parse(BuildPeFixture(sections), error);
  EXPECT_TRUE(pe) << error;
  return std::move(*pe);
}

// The leftover state must be gone after each call, whether it succeeds or fails.
bool Extract(const std::vector<PeFixtureSection>& sections, ScriptTables& tables, std::string& error) {
  tables.states.push_back({7, "stale"});
  return ExtractScriptVocabulary(Executable(sections), tables, error);
}

std::vector<std::int32_t> Ids(const std::vector<ScriptName>& names) {
  std::vector<std::int32_t> ids;
  for (const ScriptName& n : names) ids.push_back(n.id);
  return ids;
}

// The end is exclusive: Range(0, 135) runs from 0 to 134.
std::vector<std::int32_t> Range(std::int32_t from, std::int32_t to, std::int32_t step = 1) {
  std::vector<std::int32_t> ids;
  for (std::int32_t i = from; i < to; i += step) ids.push_back(i);
  return ids;
}

TEST(ScriptVocabulary, FindsTheTablesAmongOtherSections) {
  ScriptTables tables;
  std::string error;
  ASSERT_TRUE(Extract({{".text", 0x1000, std::vector<std::uint8_t>(0x800, 0x90), 0}, TablesSection({})}, tables, error))
      << error;
  EXPECT_EQ(Ids(tables.states), Range(0, 135));
  EXPECT_EQ(Ids(tables.messages), Range(0, 108));
  EXPECT_EQ(tables.states[134].name, FixtureStateName(134));
  EXPECT_EQ(tables.messages[0].name, FixtureMessageName(0));
}

TEST(ScriptVocabulary, RenumbersAStateTableOf134) {
  ScriptTables tables;
  std::string error;
  ASSERT_TRUE(Extract({TablesSection({.states = 134})}, tables, error)) << error;
  // With 134 states the id 64 is left free and the records from position 64 on move up by one: 0
  // to 63, then 65 to 134. The names stay with their records, so position 64 keeps its name and
  // gets id 65.
  std::vector<std::int32_t> expected = Range(0, 64);
  for (std::int32_t id : Range(65, 135)) expected.push_back(id);
  EXPECT_EQ(Ids(tables.states), expected);
  EXPECT_EQ(tables.states[64].name, FixtureStateName(64));
}

TEST(ScriptVocabulary, SplitsAtTheMessagesWhateverTheStateIds) {
  ScriptTables tables;
  std::string error;
  ASSERT_TRUE(Extract({TablesSection({.state_id_step = 5})}, tables, error)) << error;
  // 135 states in steps of 5 end at 670. The split therefore cannot rest on consecutive state ids;
  // the messages are recognised by their own numbering from 0.
  EXPECT_EQ(Ids(tables.states), Range(0, 675, 5));
  EXPECT_EQ(Ids(tables.messages), Range(0, 108));
}

TEST(ScriptVocabulary, UnnamedMessagesCountForTheNumberingButNotTheResult) {
  ScriptTables tables;
  std::string error;
  // One gap inside the messages, two unnamed records after the last.
  ASSERT_TRUE(Extract({TablesSection({.messages = 111, .unnamed_messages = {50, 109, 110}})}, tables, error)) << error;
  // Of 111 records 3 have no name, which leaves the required 108. The gap at 50 still uses up its
  // number, so the ids are 0 to 49 and 51 to 108.
  std::vector<std::int32_t> expected = Range(0, 50);
  for (std::int32_t id : Range(51, 109)) expected.push_back(id);
  EXPECT_EQ(Ids(tables.messages), expected);
}

TEST(ScriptVocabulary, NameRules) {
  struct Case {
    std::string name;  // given to the last state
    bool found;
  };
  // A name may have up to 96 characters, and a dash or a blank rules it out. One bad name in the
  // last state is enough for the tables not to be recognised, so the error is the general one.
  const std::vector<Case> cases = {
      {std::string(96, 'N'), true}, {std::string(97, 'N'), false}, {"Has-dash", false},
      {"Has space", false},         {"Under_score9", true},
  };
  for (const Case& c : cases) {
    ScriptTables tables;
    std::string error;
    const bool found = Extract({TablesSection({.state_names = {{134, c.name}}})}, tables, error);
    EXPECT_EQ(found, c.found) << c.name;
    if (found) {
      EXPECT_EQ(tables.states.back().name, c.name);
    } else {
      EXPECT_EQ(error, kNoTables) << c.name;
    }
  }
}

TEST(ScriptVocabulary, Failures) {
  struct Case {
    const char* name;
    std::vector<PeFixtureSection> sections;
    std::string message;
  };
  // Too few named messages, such as 63, means that no table is recognised at all, while 107 are
  // recognised and then refused for their number. For states, 134 and 135 are accepted, and 133
  // and 136 are not.
  const std::vector<Case> cases = {
      {"no sections", {}, kNoTables},
      {"ids 0 to 199 never restart", {TablesSection({.states = 200, .messages = 0})}, kNoTables},
      {"63 named messages", {TablesSection({.states = 200, .messages = 63})}, kNoTables},
      {"107 messages", {TablesSection({.messages = 107})}, "the scripts need 108 messages, found 107"},
      {"136 states", {TablesSection({.states = 136})}, "the engine numbers 135 states, found 136"},
      {"133 states", {TablesSection({.states = 133})}, "the engine numbers 135 states, found 133"},
      {"two copies",
       {TablesSection({}), TablesSection({}, 0x8000)},
       "the state and message tables are not unique"},
  };
  for (const Case& c : cases) {
    ScriptTables tables;
    std::string error;
    EXPECT_FALSE(Extract(c.sections, tables, error)) << c.name;
    EXPECT_EQ(error, c.message) << c.name;
    EXPECT_TRUE(tables.states.empty() && tables.messages.empty()) << c.name;
  }
}

TEST(ScriptVocabulary, ZeroFilledDataDoesNotHideTheTables) {
  // 4 MiB of zeros is one endless run of unnamed records; a scan that re-read
  // the run from every address would never finish here.
  ScriptTables tables;
  std::string error;
  // The zeros reach from 0x1000 to 0x401000, past the usual address of the tables, so these move
  // up to 0x500000.
  ASSERT_TRUE(Extract({{".bss", 0x1000, std::vector<std::uint8_t>(4u << 20, 0), 0}, TablesSection({}, 0x500000)},
                      tables, error))
      << error;
  EXPECT_EQ(tables.messages.size(), 108u);
}

}  // namespace
}  // namespace vux::convert
