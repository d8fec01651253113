/*
 * Pins the rule tables that translate field names of the old save into JSON keys. FindOldField
 * takes a table, a field name and an occurrence number, and gives back the full key with the rule
 * that matched; the other queries ask the object and section tables directly. A null rule means
 * the name is unknown, whereas a dropped or special field has a rule but an empty key.
 */
#include "convert/old_save_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace vux::convert {
namespace {

struct KeyCase {
  const char* table;
  // Read only when table is "type"; the other rows leave it at 0.
  std::uint32_t type;
  const char* name;
  // Zero-based occurrence, for names that appear more than once in the same object.
  std::uint32_t n;
  const char* key;       // expected full key
  OldFieldKind kind;     // expected rule kind
};

// "type", "moving" and "static" select the object tables; other text is taken as a section name.
OldFieldRules TableOf(const std::string& table, std::uint8_t type) {
  if (table == "type") return OldObjectTypeRules(type);
  if (table == "moving") return OldMovingLayerRules();
  if (table == "static") return OldStaticLayerRules();
  return OldSectionRules(table);
}

TEST(OldSaveKeys, FindOldFieldFollowsIndicesGroupsAndOccurrences) {
  using K = OldFieldKind;
  // The index is not carried into the key: Job[2] and Job[12] both give jobs[]. Occurrence decides
  // between equal names, so the first Job[2].m_fConstDone is construction_done and the second
  // construction_progress.
  const KeyCase cases[] = {
      {"World", 0, "m_iObjectiveStatus[3]", 0, "objective_status", K::kListItem},
      {"ConstructionManager", 0, "Job[2].m_fConstDone", 0, "jobs[].construction_done", K::kFloat},
      {"ConstructionManager", 0, "Job[2].m_fConstDone", 1, "jobs[].construction_progress", K::kFloat},
      {"ConstructionManager", 0, "Job[12].Hoarding[0].x", 0, "jobs[].hoardings[].x", K::kInt},
      {"type", 2, "sprites[1].m_iCurrDir", 0, "building.sprites[].dir", K::kUnsigned},
      {"moving", 0, "sprite.m_iCurrDir", 0, "sprite.dir", K::kUnsigned},
      {"moving", 0, "m_dwID", 0, "", K::kDropped},
      {"moving", 0, "path.m_iNumSteps", 0, "moving.path.steps", K::kListSize},
      {"moving", 0, "path.m_pDirections[7].y", 0, "moving.path.steps[].y", K::kUnsigned},
      {"type", 7, "m_HomeID", 0, "staff.home", K::kInt},
      {"type", 3, "m_DayArrived", 1, "", K::kSpecial},
      {"type", 12, "m_FineOffsetY", 1, "security.fine_offset.z", K::kFloat},
      {"type", 5, "Chair[3].sprite.m_bLit", 0, "table.chairs[].sprite.lit", K::kBool},
      {"type", 15, "attached.Sprite name", 0, "performer.attached.sprite", K::kByteText},
      {"FeedbackManager", 0, "Pending[0].pText", 0, "pending[].text", K::kText},
      {"Weather", 0, "CurState", 0, "state", K::kState},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.name);
    const OldFieldMatch match = FindOldField(TableOf(c.table, static_cast<std::uint8_t>(c.type)), c.name, c.n);
    // Fatal, because match.rule is dereferenced below.
    ASSERT_NE(match.rule, nullptr);
    EXPECT_EQ(match.key, c.key);
    EXPECT_EQ(match.rule->kind, c.kind);
  }
  // A group decides for good: no rule after it is tried.
  EXPECT_EQ(FindOldField(OldObjectTypeRules(2), "sprites[1].m_Other", 0).rule, nullptr);
  // Occurrences 0 and 1 have rules, as the table above shows; a third one matches nothing instead
  // of reusing the last rule.
  EXPECT_EQ(FindOldField(OldSectionRules("ConstructionManager"), "Job[2].m_fConstDone", 2).rule, nullptr);
  EXPECT_EQ(FindOldField(OldSectionRules("World"), "Job[a].x", 0).rule, nullptr);
}

TEST(OldSaveKeys, QueriesOverTheObjectTables) {
  // The same name stands for two fields here, told apart only by the occurrence number.
  EXPECT_EQ(OldStaticFieldKey("m_bCalledCleaning", 0), "static.called_cleaning");
  EXPECT_EQ(OldStaticFieldKey("m_bCalledCleaning", 1), "static.urgent_cleaning");
  EXPECT_EQ(OldStaticFieldKey("m_bVisible", 0), "");
  EXPECT_EQ(OldMovingFieldKey("m_bVisible"), "base.visible");
  EXPECT_EQ(OldObjectFieldKey(0, "m_HomeID"), "");
  EXPECT_EQ(OldObjectFieldKey(21, "m_HomeID"), "");
  EXPECT_EQ(OldObjectFieldKey(19, "m_HomeID"), "staff.home");
  EXPECT_TRUE(OldObjectFieldKeyKnown(2, "building.sprites[].dir"));
  // A list's own name is not a key; only the path down to a field of its elements is.
  EXPECT_FALSE(OldObjectFieldKeyKnown(2, "building.sprites"));
  EXPECT_FALSE(OldStaticFieldKeyKnown("base.visible"));
  EXPECT_TRUE(OldMovingFieldKeyKnown("base.visible"));
  EXPECT_TRUE(OldMovingFieldKeyKnown("moving.path.steps[].x"));
  EXPECT_FALSE(OldObjectFieldKeyKnown(21, "staff.home"));
}

TEST(OldSaveKeys, SectionLabels) {
  EXPECT_TRUE(OldSectionLabelKnown("World", "m_MapName"));
  EXPECT_TRUE(OldSectionLabelKnown("World", "sizeof"));
  EXPECT_FALSE(OldSectionLabelKnown("WorldMap", "sizeof"));
  // Section names are case-sensitive.
  EXPECT_FALSE(OldSectionLabelKnown("world", "m_MapName"));
  EXPECT_FALSE(OldSectionLabelKnown("World", "m_Unknown"));
  // Exact table sizes, so adding or removing a rule in one of these three tables means updating
  // its count here.
  EXPECT_EQ(OldSectionRules("World").size(), 71u);
  EXPECT_EQ(OldObjectTypeRules(2).size(), 126u);
  EXPECT_EQ(OldMovingLayerRules().size(), 44u);
}

}  // namespace
}  // namespace vux::convert
