/*
 * Checks how vocabulary JSON text becomes a Vocabulary and which documents are refused. Valid
 * builds one accepted document; the tests edit a copy, dump it to text and hand it to
 * ParseVocabulary, which fills the result and an error string. The last test feeds in the
 * converter's own output, so the writer and the parser are held to the same format.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "convert/script_convert.h"
#include "world/feedback_vocabulary.h"

namespace vux::feedback {
namespace {

using nlohmann::json;

// Each call returns a fresh document, so an edit in one case cannot affect the next.
// MESS_TYPE_STAFF is listed twice with types 7 and 9 on purpose, to show which row a missing_staff
// entry resolves to.
json Valid() {
  json doc;
  doc["format"] = "vux.feedback_vocabulary";
  doc["version"] = 1;
  json keys = json::array();
  for (int i = 0; i < 26; ++i) keys.push_back("FEEDBACK_" + std::to_string(i));
  doc["commodity_keys"] = keys;
  doc["message_types"] = json::array({{{"word", "MESS_TYPE_STAFF"}, {"type", 7}},
                                      {{"word", "MESS_TYPE_WORLD"}, {"silences", "world"}},
                                      {{"word", "MESS_TYPE_OBJECT"}, {"silences", "object"}},
                                      {{"word", "MESS_TYPE_STAFF"}, {"type", 9}}});
  // json::array is spelled out because a bare brace list can be read by the library as an object
  // instead of an array.
  doc["missing_staff"] = json::array({{{"class", "Lifeguard"}, {"key", "NO_LIFEGUARD"}, {"type", "MESS_TYPE_STAFF"}}});
  doc["professions"] = json::array({{{"name", "lifeguard"}, {"hire_type", 0}}, {{"name", "dj"}, {"hire_type", 5}}});
  return doc;
}

TEST(FeedbackVocabulary, ParsesRowsInOrder) {
  Vocabulary v;
  // The string starts non-empty to prove that a successful parse clears it.
  std::string error = "stale";
  ASSERT_TRUE(ParseVocabulary(Valid().dump(), v, error)) << error;
  EXPECT_TRUE(error.empty());
  ASSERT_EQ(v.commodity_keys.size(), 26u);
  ASSERT_EQ(v.message_types.size(), 4u);
  EXPECT_EQ(v.message_types[1].world_scope, 1);
  EXPECT_EQ(v.message_types[2].object_scope, 1);
  ASSERT_EQ(v.missing_staff.size(), 1u);
  // The class name "Lifeguard" is resolved to a number, 7, while parsing; the row does not keep
  // the text for later lookup.
  EXPECT_EQ(v.missing_staff[0].object_type, 7);
  EXPECT_EQ(v.missing_staff[0].type, 9);  // the last typed row of the word counts
  ASSERT_EQ(v.professions.size(), 2u);
  EXPECT_EQ(v.professions[1].hire_type, 5);
}

// Each case breaks one rule of an otherwise valid document, so the exact message shows which check
// refused it. A new rule in the parser needs a row here, and a changed message text must be
// changed here too.
TEST(FeedbackVocabulary, RefusesEachBrokenRuleWithItsMessage) {
  const struct {
    const char* what;
    // The lambdas capture nothing, so they convert to this plain function pointer and the table
    // needs no std::function.
    void (*edit)(json&);
    const char* message;
  } cases[] = {
      {"not an object", [](json& d) { d = json::array(); }, "not valid JSON"},
      {"format case", [](json& d) { d["format"] = "VUX.feedback_vocabulary"; }, "unsupported format/version"},
      {"version 2", [](json& d) { d["version"] = 2; }, "unsupported format/version"},
      {"25 keys", [](json& d) { d["commodity_keys"].erase(0); }, "commodity_keys must list one key per commodity family"},
      {"27 keys", [](json& d) { d["commodity_keys"].push_back("X"); }, "commodity_keys must list one key per commodity family"},
      {"empty key", [](json& d) { d["commodity_keys"][3] = ""; }, "commodity_keys holds an empty or non-text key"},
      {"number key", [](json& d) { d["commodity_keys"][3] = 4; }, "commodity_keys holds an empty or non-text key"},
      {"no message types", [](json& d) { d.erase("message_types"); }, "message_types missing"},
      {"no word", [](json& d) { d["message_types"][0].erase("word"); }, "a message type has no word"},
      {"type -1", [](json& d) { d["message_types"][0] = {{"word", "W"}, {"type", -1}}; },
       "a message type needs a type number or a silences scope"},
      {"type 2^31", [](json& d) { d["message_types"][0] = {{"word", "W"}, {"type", 2147483648ull}}; },
       "a message type needs a type number or a silences scope"},
      {"type 2^32 + 7", [](json& d) { d["message_types"][0] = {{"word", "W"}, {"type", 4294967303ull}}; },
       "a message type needs a type number or a silences scope"},
      {"bad scope", [](json& d) { d["message_types"][0] = {{"word", "W"}, {"silences", "guests"}}; },
       "a message type needs a type number or a silences scope"},
      {"no missing_staff", [](json& d) { d["missing_staff"] = 3; }, "missing_staff missing"},
      {"row without key", [](json& d) { d["missing_staff"][0].erase("key"); }, "a missing_staff row needs class, key and type"},
      {"lower-case class", [](json& d) { d["missing_staff"][0]["class"] = "lifeguard"; },
       "a missing_staff row names no staff class"},
      {"scope-only type", [](json& d) { d["missing_staff"][0]["type"] = "MESS_TYPE_WORLD"; },
       "a missing_staff row names no message type"},
      {"no professions", [](json& d) { d.erase("professions"); }, "professions missing"},
      {"hire_type 6", [](json& d) { d["professions"][0]["hire_type"] = 6; },
       "a profession needs a name and a hire_type of 0..5"},
      {"hire_type text", [](json& d) { d["professions"][0]["hire_type"] = "1"; },
       "a profession needs a name and a hire_type of 0..5"},
  };
  for (const auto& c : cases) {
    json doc = Valid();
    c.edit(doc);
    Vocabulary v;
    // A leftover entry goes in first to show that a failed parse empties the output, so a caller
    // never sees a mix of old and half-read rows.
    v.commodity_keys.push_back("left over");
    std::string error;
    EXPECT_FALSE(ParseVocabulary(doc.dump(), v, error)) << c.what;
    EXPECT_EQ(error, c.message) << c.what;
    EXPECT_TRUE(v.commodity_keys.empty() && v.message_types.empty()) << c.what;
  }
  Vocabulary v;
  std::string error;
  // Text cut off in the middle gives the same message as well-formed JSON whose root is not an
  // object.
  EXPECT_FALSE(ParseVocabulary("{\"format\": ", v, error));
  EXPECT_EQ(error, "not valid JSON");
}

// A usable type number wins over silences, so BOTH becomes type 3 with no world scope. With type
// -1 the number is passed over and silences decides, so SCOPED is accepted as a world-wide row.
// The two appended rows land at indexes 4 and 5, after the four of Valid.
TEST(FeedbackVocabulary, TypeWithScopeIsTypedAndBadTypeWithScopeIsScoped) {
  json doc = Valid();
  doc["message_types"].push_back({{"word", "BOTH"}, {"type", 3}, {"silences", "world"}});
  doc["message_types"].push_back({{"word", "SCOPED"}, {"type", -1}, {"silences", "world"}});
  Vocabulary v;
  std::string error;
  ASSERT_TRUE(ParseVocabulary(doc.dump(), v, error)) << error;
  EXPECT_EQ(v.message_types[4].type, 3);
  EXPECT_EQ(v.message_types[4].world_scope, 0);
  EXPECT_EQ(v.message_types[5].world_scope, 1);
}

TEST(FeedbackVocabulary, TheConvertersVocabularyParses) {
  Vocabulary v;
  std::string error;
  // The error text is streamed on failure, so a mismatch between converter and parser names the
  // rule that was broken.
  ASSERT_TRUE(ParseVocabulary(convert::FeedbackVocabularyJson(), v, error)) << error;
  EXPECT_EQ(v.commodity_keys.size(), 26u);
  EXPECT_FALSE(v.missing_staff.empty());
}

}  // namespace
}  // namespace vux::feedback
