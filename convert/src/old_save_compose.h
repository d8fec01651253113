#pragma once
// Shared by the writers that compose a JSON save from an old save body.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/save_codec.h"
#include "convert/old_save_body.h"
#include "convert/old_save_keys.h"

namespace vux::convert::detail {

using ojson = nlohmann::ordered_json;

// A rule found for a field, with its key split where the value goes: `parent`
// is the dotted path of the object that takes the member `leaf`. `plain` keys
// name no list element, so the parent can be looked up once for a run of
// fields.
struct PlacedRule {
  OldFieldMatch match;
  std::string_view parent = {};
  std::string_view leaf = {};
  bool plain = false;
};

struct RuleCacheKey {
  const OldFieldRule* table;
  std::string_view name;
  bool operator==(const RuleCacheKey&) const = default;
};

struct RuleCacheHash {
  std::size_t operator()(const RuleCacheKey& key) const {
    return std::hash<std::string_view>{}(key.name) ^ std::hash<const void*>{}(key.table);
  }
};

// The rules of one label in one table by occurrence, and how often the label
// came in the run of fields `run`.
struct LabelRules {
  std::uint64_t run = 0;
  std::uint32_t seen = 0;
  std::deque<PlacedRule> by_occurrence = {};
};

// One field of a run as placed: its label, occurrence and rule.
struct PlacedField {
  std::string_view label;
  std::uint32_t n = 0;
  const PlacedRule* rule = nullptr;
};

struct OldSaveContext {
  const OldSaveBody& body;
  const nlohmann::json& catalog;
  const formats::SaveOrigin& origin;
  std::string& error;
  // Rule look-ups by table, occurrence and name: thousands of objects share
  // the same few hundred field names. The names are the body's own labels,
  // which outlive the context.
  std::unordered_map<RuleCacheKey, LabelRules, RuleCacheHash> rule_cache = {};
  std::uint64_t run = 0;  // the run of fields being placed
  // The last run placed with each table (labels are the body's own).
  std::unordered_map<const OldFieldRule*, std::vector<PlacedField>> last_runs = {};
  // The most members an object at a dotted path (views of rule keys) took
  // so far, to reserve room for the next object at the same path.
  std::unordered_map<std::string_view, std::size_t> capacities = {};
  struct FloatSlot {
    std::uint32_t bits = 0;
    bool filled = false;
    ojson value = {};
  };
  std::array<FloatSlot, 256> floats = {};
  // The "m_dwID" field of each object, or null; filled on first use.
  std::vector<const OldField*> object_ids = {};
  // Threads that compose the objects of a large save; 0: one per hardware
  // thread, at most 8. The document is the same for any number.
  int object_workers = 0;

  // The rule of the next occurrence of `name` in the current run; `n` gets
  // the occurrence (0: the first).
  const PlacedRule& NextRule(OldFieldRules rules, std::string_view name, std::uint32_t& n);
  const OldField* ObjectId(std::size_t object);
  // formats::SaveFloat, remembered for recent bit patterns: a save repeats
  // the same few values (zeros above all) hundreds of thousands of times.
  ojson Float(std::uint32_t bits);

  bool Fail(std::string message) {
    error = std::move(message);
    return false;
  }
};

// Handles a Special rule's field at `index` of the run; false with the error set.
using SpecialHandler = std::function<bool(std::span<const OldField> fields, std::size_t index)>;

bool PlaceSectionFields(OldSaveContext& ctx, std::string_view label, std::span<const OldField> fields,
                        OldFieldRules rules, ojson& target, const SpecialHandler& special);
const OldBlock* FindSection(const OldSaveBody& body, std::string_view label);
// The section or "no <label> section".
const OldBlock* RequireSection(OldSaveContext& ctx, std::string_view label);

std::string OldTextToUtf8(std::span<const std::uint8_t> bytes, const formats::SaveOrigin& origin);
std::string OldWideTextToUtf8(const SaveRecord& record);
// The bytes up to the first NUL.
std::span<const std::uint8_t> UpToNul(std::span<const std::uint8_t> bytes);
std::string CatalogKey(const nlohmann::json& catalog, std::string_view list, std::int32_t id);
std::string ContentKeyOf(std::span<const std::uint8_t> name);

bool WriteWorldSection(OldSaveContext& ctx, ojson& world);
bool WriteViewSection(OldSaveContext& ctx, ojson& view);
bool WriteConstructionSection(OldSaveContext& ctx, ojson& construction);
bool WriteObjects(OldSaveContext& ctx, ojson& objects);

bool ComposeSaveDocument(OldSaveContext& ctx, ojson& document);

}  // namespace vux::convert::detail
