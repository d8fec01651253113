#pragma once
// An old save slot turned into the JSON save ("vux.save" version 2) the game
// loads: the header with "converted_from" {"format": "mirtavale-1.6",
// "file": <slot file name>}, then "world", "player", "map", "objects",
// "managers" and "view", each member placed by the field key tables
// (old_save_keys.h). Mirtavale's numeric catalog ids become content keys
// through the pack's "catalog/index.json".
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "content/save_codec.h"
#include "convert/old_save_body.h"

namespace vux::json_schema {
class Registry;
}

namespace vux::convert {

// Places `value` at a dotted member path of `target`: plain steps name
// members (made objects when absent), a step ending in "[]" names a list
// whose element index is the next entry of `indices`. List elements must come
// in index order without gaps; an existing element may take more members; a
// member or leaf element is never written twice. False when the value cannot
// be placed so.
bool PlaceSaveValue(nlohmann::ordered_json& target, std::string_view path, std::span<const std::uint32_t> indices,
                    nlohmann::ordered_json value);

// Composes the document (in the file's record form) from a body already read.
// False with the first refusal, e.g. "no Player section",
// "Player.Cash: written twice", "Player.Foo: no vux.save field and not dropped",
// "WorldMap: 100 cells are not a square grid",
// "ObjectManager.m_dwObjectIDList[2000]: not the id of object 2",
// "BuildingObject at 3120: building rotation out of range".
bool OldSaveDocument(const OldSaveBody& body, const nlohmann::json& catalog_index, const formats::SaveOrigin& origin,
                     nlohmann::ordered_json& document, std::string& error);

// Reads, checks and composes a slot held in memory. `origin` comes in with
// its source file name and leaves filled from the pack at `pack_dir`. Errors
// are the body reader's, the first check problem, the pack origin's,
// "cannot read <index> (convert the catalog first)", "<index>: not JSON", or
// a composition refusal.
bool OldSaveBytesDocument(std::span<const std::uint8_t> bytes, const std::filesystem::path& pack_dir,
                          formats::SaveOrigin& origin, nlohmann::ordered_json& document, std::string& error);

// Converts the slot file (at most 64 MiB) into a validated JSON save at
// `output`, written atomically: a failed or interrupted conversion leaves no
// partial file. Errors before the write are prefixed with the slot path and
// ": "; an output path inside the pack directory is refused
// ("<output>: inside the pack directory"); the write's own messages
// (schema violation, "cannot write ...") come without prefix.
bool ConvertOldSave(const std::filesystem::path& slot, const std::filesystem::path& pack_dir,
                    const std::filesystem::path& output, const json_schema::Registry& registry, std::string& error);

}  // namespace vux::convert
