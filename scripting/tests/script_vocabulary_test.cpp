/*
 * Checks how the object script vocabulary is parsed from JSON and how it is loaded from a game
 * directory. The parsing tests go through ErrorOf, which reduces a run to one string that a table
 * of cases can compare. The loading tests write a document into a temporary pack, call the loader,
 * then read the outcome from the log and from the vocabulary the loader leaves behind for the
 * whole process.
 */
#include "scripting/script_vocabulary.h"

#include <gtest/gtest.h>

#include <string>

#include "content_testsupport/fixture_pack.h"
#include "script_fixtures.h"
#include "testsupport/temp_dir.h"

namespace {

using vux::script_program::Vocabulary;
using vux::scripting_test::LogCapture;
using vux::scripting_test::ObjectVocabularyJson;

// Starts with a stale state row and a stale error so that leftovers show up. A failed parse must
// leave the four tables empty, and a successful one must clear the error, otherwise the result
// would read "(ok) stale" instead of "(ok) ".
std::string ErrorOf(const std::string& text, Vocabulary* out = nullptr) {
  Vocabulary vocabulary;
  vocabulary.states.push_back({9, "Stale"});
  std::string error = "stale";
  const bool ok = vux::object::ParseScriptIds(text, vocabulary, error);
  if (!ok) {
    EXPECT_TRUE(vocabulary.states.empty() && vocabulary.messages.empty() && vocabulary.functions.empty() &&
                vocabulary.values.empty());
  }
  if (out != nullptr) *out = vocabulary;
  return ok ? "(ok) " + error : error;
}

// Changes the first match only. The searched text must occur: a failed find passes npos to
// replace, which throws std::out_of_range.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

TEST(ScriptVocabulary, DocumentErrors) {
  const std::string valid = ObjectVocabularyJson();
  // An id of 3.5 is refused rather than truncated, and 4294967296, which is 2^32, rather than
  // wrapped to 0. An array at the top level is well-formed JSON, yet it gets the same message as
  // broken text.
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {valid, "(ok) "},
      {ObjectVocabularyJson(99), "messages: expected at least 100 entries"},
      {ObjectVocabularyJson(108, 0), "states: expected at least 1 entries"},
      {Replace(valid, R"("id": 0, "name": "MSG_0")", R"("id": 3.5, "name": "MSG_0")"), "messages: expected {id, name} rows"},
      {Replace(valid, R"("name": "Idle")", R"("name": "")"), "states: expected {id, name} rows"},
      {Replace(valid, R"("id": 1, "name": "Walk")", R"("id": 4294967296, "name": "Walk")"),
       "states: expected {id, name} rows"},
      {Replace(valid, R"("version": 1)", R"("version": 2)"), "unsupported format/version"},
      {Replace(valid, "vux.object_script_vocabulary", "vux.world_script_vocabulary"), "unsupported format/version"},
      {Replace(valid, R"("version": 1)", R"("version": "1")"), "unsupported format/version"},
      {"[1, 2]", "not valid JSON"},
      {"{", "not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(ErrorOf(c.text), c.error);
  }
}

TEST(ScriptVocabulary, BuiltInTables) {
  Vocabulary vocabulary;
  ASSERT_EQ(ErrorOf(ObjectVocabularyJson(), &vocabulary), "(ok) ");
  EXPECT_EQ(vocabulary.functions.size(), 179u);
  EXPECT_EQ(vocabulary.values.size(), 223u);
  // Ids have gaps, so an id is not a row index: 179 rows end at index 178, but the last id is 180.
  EXPECT_EQ(vocabulary.functions.back().id, 180);
  EXPECT_EQ(vocabulary.values.back().id, 271);
  using vux::script_program::FindEntry;
  EXPECT_EQ(FindEntry(vocabulary.functions, "FnMove2SeaEntry", true)->id, 139);
  EXPECT_EQ(FindEntry(vocabulary.functions, "move2seaentrypoint", true)->id, 139);
  EXPECT_EQ(FindEntry(vocabulary.values, "cash", true)->id, 10);
  // The table holds "Idle"; with false as the last argument the different case is enough to miss
  // it.
  EXPECT_EQ(FindEntry(vocabulary.states, "idle", false), nullptr);
  for (int absent : {42, 54, 134, 185, 227, 228, 232, 236}) {
    for (const auto& row : vocabulary.values) EXPECT_NE(row.id, absent);
  }
}

class ScriptVocabularyLoadTest : public ::testing::Test {
 protected:
  std::u16string GameDirectory() const { return dir.path().u16string(); }
  // Must stay declared before the pack, whose initializer uses this path; members are built in
  // declaration order.
  vux::testsupport::TempDir dir;
  vux::testsupport::FixturePack pack{dir.path()};
};

TEST_F(ScriptVocabularyLoadTest, LogsWhatWasLoaded) {
  const struct {
    const char* document;  // null: no file
    std::string line;
  } cases[] = {
      {nullptr, "object script: scripts/object_vocabulary.json not usable (" +
                    (pack / "scripts/object_vocabulary.json").string() +
                    ": cannot open (No such file or directory)) - the script parser cannot run"},
      {"99", "object script: scripts/object_vocabulary.json not usable (messages: expected at least 100 entries) - the "
             "script parser cannot run"},
      {"ok", "object script: 3 states, 108 messages, 179 functions, 223 values loaded"},
  };
  for (const auto& c : cases) {
    // Clears the document left by the previous case, so that the null case would find no file
    // wherever it stood in the table.
    std::filesystem::remove(pack / "scripts/object_vocabulary.json");
    if (c.document != nullptr) {
      pack.Write("scripts/object_vocabulary.json", ObjectVocabularyJson(std::string(c.document) == "99" ? 99 : 108));
    }
    LogCapture log;
    // The loader returns true even when the document is missing or unusable; only
    // ScriptVocabularyLoaded tells the outcomes apart.
    EXPECT_TRUE(vux::object::LoadScriptProgramVocabulary(GameDirectory()));
    ASSERT_EQ(LogCapture::Lines().size(), 1u);
    EXPECT_EQ(LogCapture::Lines()[0], c.line);
    EXPECT_EQ(vux::object::ScriptVocabularyLoaded(), c.line.ends_with("loaded"));
  }
}

TEST_F(ScriptVocabularyLoadTest, ModLayerOverridesThePack) {
  // With 99 messages the pack's copy is one short of the minimum, so loading can succeed only
  // through the mod layer's copy, which its 120 messages identify.
  pack.Write("scripts/object_vocabulary.json", ObjectVocabularyJson(99));
  vux::testsupport::WriteFile(pack.ModLayer() / "scripts/object_vocabulary.json", ObjectVocabularyJson(120));
  vux::object::LoadScriptProgramVocabulary(GameDirectory());
  EXPECT_TRUE(vux::object::ScriptVocabularyLoaded());
  EXPECT_EQ(vux::object::ScriptVocabulary().messages.size(), 120u);
}

}  // namespace
