/*
 * Checks the sources a world script vocabulary is filled from: the JSON document with the message
 * ids, the engine's built-in lists and the named desire slots of the catalog. WorldVocabularyJson
 * builds a document with a chosen number of messages, and both the parse and the load from a file
 * accept 108 and refuse 107. The last test follows that load through its log line.
 */
#include "scripting/world_vocabulary.h"

#include <gtest/gtest.h>

#include <string>

#include "content/world_params.h"
#include "content_testsupport/fixture_pack.h"
#include "script_fixtures.h"
#include "testsupport/temp_dir.h"

namespace {

using vux::scripting_test::LogCapture;
using vux::scripting_test::WorldVocabularyJson;
using vux::world_script_parse::Vocabulary;

// Changes the first match. If from does not occur, replace throws out_of_range, so a case cannot
// silently run on the unchanged document.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

TEST(WorldVocabulary, DocumentErrors) {
  const std::string valid = WorldVocabularyJson();
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {valid, ""},
      {WorldVocabularyJson(107), "incomplete or invalid vocabulary tables"},
      {WorldVocabularyJson(109), "incomplete or invalid vocabulary tables"},
      {Replace(valid, R"("id": 5,)", R"("id": 3.5,)"), "incomplete or invalid vocabulary tables"},
      {Replace(valid, R"("name": "MSG_5")", R"("name": "")"), "incomplete or invalid vocabulary tables"},
      {Replace(valid, R"("version": 1)", R"("version": 2)"), "unsupported format/version"},
      {Replace(valid, R"("format": "vux.world_script_vocabulary", )", ""), "unsupported format/version"},
      {"[]", "not valid JSON"},
      {"", "not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    Vocabulary vocabulary;
    // Stale contents show what the parse clears: the beers go even on success, so a caller has to
    // add its own afterwards.
    vocabulary.beers.push_back({1, "stale"});
    std::string error = "stale";
    EXPECT_EQ(vux::world::ParseWorldScriptIds(c.text, vocabulary, error), c.error.empty());
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(vocabulary.beers.empty());
    // A refused document leaves no messages at all, not the part read before the fault.
    EXPECT_EQ(vocabulary.messages.size(), c.error.empty() ? 108u : 0u);
    EXPECT_EQ(vocabulary.values.size(), c.error.empty() ? 35u : 0u);
  }
}

TEST(WorldVocabulary, BuiltInLists) {
  const auto& values = vux::world_script_parse::EngineValues();
  ASSERT_EQ(values.size(), 35u);
  EXPECT_EQ(values.front().id, 185);
  EXPECT_EQ(values.front().name, "GuestCount");
  // 35 consecutive ids from 185 would end at 219, so the ids have gaps and a position in the list
  // is no id.
  EXPECT_EQ(values.back().id, 238);
  EXPECT_EQ(values.back().name, "PlayerCash");
  EXPECT_EQ(vux::world_script_parse::EngineFunctions().size(), 9u);
}

TEST(WorldVocabulary, CatalogModifiersSkipUnnamedSlots) {
  vux::tables::WorldParams params;
  params.desire_slots = {{0, "stroll", "Stroll"}, {1, "swim", ""}, {2, "sun", "Sunbathing"}};
  Vocabulary vocabulary;
  vux::world::AddCatalogModifiers(params, vocabulary);
  // Slot 1 has no name and is left out. The others keep their ids, so position 1 holds id 2.
  ASSERT_EQ(vocabulary.desire_slots.size(), 2u);
  EXPECT_EQ(vocabulary.desire_slots[1].id, 2);
  EXPECT_EQ(vocabulary.desire_slots[1].name, "Sunbathing");
}

TEST(WorldVocabulary, LoadLogsTheOutcome) {
  vux::testsupport::TempDir dir;
  vux::testsupport::FixturePack pack(dir.path());
  const std::string file = (pack / "scripts/world_vocabulary.json").string();
  const struct {
    int messages;  // 0: no file
    std::string line;
  } cases[] = {
      {0, "world script parser: vocabulary unavailable (" + file + ": cannot open (No such file or directory))"},
      {107, "world script parser: vocabulary unavailable (" + file + ": incomplete or invalid vocabulary tables)"},
      {108, "world script parser: vocabulary loaded"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(pack / "scripts/world_vocabulary.json");
    if (c.messages > 0) pack.Write("scripts/world_vocabulary.json", WorldVocabularyJson(c.messages));
    LogCapture log;
    // Returns true for a missing or refused file too; the outcome shows in the log line and in
    // WorldScriptVocabularyLoaded.
    EXPECT_TRUE(vux::world::LoadWorldScriptVocabulary(dir.path().u16string()));
    ASSERT_EQ(LogCapture::Lines().size(), 1u);
    EXPECT_EQ(LogCapture::Lines()[0], c.line);
    EXPECT_EQ(vux::world::WorldScriptVocabularyLoaded(), c.messages == 108);
  }
}

}  // namespace
