#pragma once
// Shared by the writers that compose a JSON save from an old save body.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "content/save_codec.h"
#include "convert/old_save_body.h"
#include "convert/old_save_keys.h"

namespace vux::convert::detail {

using ojson = nlohmann::ordered_json;

struct OldSaveContext {
  const OldSaveBody& body;
  const nlohmann::json& catalog;
  const formats::SaveOrigin& origin;
  std::string& error;
  // Rule look-ups by table, occurrence and name: thousands of objects share
  // the same few hundred field names.
  std::unordered_map<std::string, OldFieldMatch> rule_cache = {};

  const OldFieldMatch& FindRule(OldFieldRules rules, std::string_view name, std::uint32_t n);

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
