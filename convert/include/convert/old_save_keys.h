#pragma once
// Where every field of an old save goes in the JSON save, and back: one rule
// per old field name of each section and object layer, giving the member path
// it is written to (its key, relative to the part the table fills), the kind
// of value, or that the field is dropped or handled by its section's own code.
//
// Old names carry "[]" where the field carries a decimal list index
// ("BuildingJob[].iCalls" matches BuildingJob[12].iCalls); keys carry "[]"
// where a list element's index comes from the name. Group rules send the rest
// of a name to a nested table. Repeated names are told apart by occurrence.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vux::convert {

enum class OldFieldKind : std::uint8_t {
  kFloat = 0,
  kInt = 1,
  kUnsigned = 2,
  kBool = 3,
  kByteFlag = 4,
  kIntList = 5,
  kFloatList = 6,
  kListItem = 7,
  kWideText = 8,
  kText = 9,
  kByteText = 10,
  kBuildingKey = 11,
  kBeerKey = 12,
  kEventKey = 13,
  kState = 14,
  kListSize = 15,
  kGroup = 16,
  kDropped = 17,
  kSpecial = 18,
};

struct OldFieldRule {
  const char* old_name;              // "" only for a group without name prefix
  const char* key;                   // null when the rule has none
  OldFieldKind kind;
  const OldFieldRule* rules;         // a group's nested table
  std::uint32_t rule_count;
  std::uint8_t state_set;            // for kState: the save state set (1 to 8)
};

using OldFieldRules = std::span<const OldFieldRule>;

struct OldFieldMatch {
  const OldFieldRule* rule = nullptr;  // null: no rule
  std::string key;                     // the full key; empty when the rule has none
};

// The rule for occurrence `n` (0: the first) of the old field `name`. A name
// is matched as read and with its list indices left out ("Job[12].x" as
// "Job[].x"); a group whose prefix the name begins with decides for good.
OldFieldMatch FindOldField(OldFieldRules rules, std::string_view name, std::uint32_t n);
// Whether some rule of the table, groups followed, produces exactly `key`.
bool OldFieldKeyKnown(OldFieldRules rules, std::string_view key);

// The rule table of a section ("World", "ObjectManager", "Player", "Quorbix",
// "RepairManager", "CleaningManager", "EventManager", "Weather",
// "FerryManager", "FeedbackManager", "MessageHandler",
// "ConstructionManager"); empty for any other label.
OldFieldRules OldSectionRules(std::string_view label);
// True when the label has a table and the name a rule in it (any kind).
bool OldSectionLabelKnown(std::string_view label, std::string_view name);

// Object layers: the table of an object type 1 to 20 (empty otherwise), the
// moving layer (44 rules), the static layer (9 rules) and the two head fields.
OldFieldRules OldObjectTypeRules(std::uint8_t type);
OldFieldRules OldMovingLayerRules();
OldFieldRules OldStaticLayerRules();
OldFieldRules OldObjectHeaderRules();

// Keys of the first occurrence; empty for an unknown type or name or a rule
// without key. The static queries see the layer's own 8 rules, not the base
// group; the moving ones all 44.
std::string OldObjectFieldKey(std::uint8_t type, std::string_view name);
std::string OldMovingFieldKey(std::string_view name);
std::string OldStaticFieldKey(std::string_view name, std::uint32_t occurrence);
bool OldObjectFieldKeyKnown(std::uint8_t type, std::string_view key);
bool OldMovingFieldKeyKnown(std::string_view key);
bool OldStaticFieldKeyKnown(std::string_view key);

}  // namespace vux::convert
