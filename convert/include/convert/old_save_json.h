#pragma once
// The way back: a JSON save read into an old save body through the same body
// reader (a record source that builds each record from the document by the
// field key tables), and a body written as a slot file. Offered by the
// converter library; neither program calls them.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "content/save_codec.h"
#include "convert/old_save_body.h"

namespace vux::convert {

// Builds `body` (reset first; it owns its payloads) from a "vux.save"
// document in the file's record form, the pack's catalog index and origin.
// False with "not an vux.save document", "header: <why>", "vux.save: <why>",
// or "<block>.<label>: <message>" from the record source, e.g.
// "World.m_MapName: text outside the pack's code page",
// "<object>.m_usZOffset: no element <n>" for a list shorter than the map,
// "ObjectManager.m_dwObjectIDList: more than 500 buildings".
// After a failure the body holds no sections and no objects.
bool OldSaveBodyFromDocument(const nlohmann::json& document, const nlohmann::json& catalog_index,
                             const formats::SaveOrigin& origin, OldSaveBody& body, std::string& error);

// Loads a copy of the document the way the game loads a save
// (formats::LoadVuxSaveDocument: validation against "vux.save" and the
// installed pack with `grid`, the schema's defaults, the engine's form) and
// builds the body from it. On a refused document `body` is untouched and
// `error` is the load's message.
bool LoadVuxSaveDocument(const nlohmann::json& document, const nlohmann::json& catalog_index,
                         const formats::SaveOrigin& origin, OldSaveBody& body, std::vector<std::string>& warnings,
                         std::string& error, std::uint32_t grid);

// Writes the body as a slot file: the header records, then every section
// (with its "Class name : " record except "EventManager" and "Weather") and
// the objects after "ObjectManager". A body whose records are malformed
// (a size that is not count x width, a negative count) or that would not read
// back as a slot is refused: false with the reason, `bytes` empty.
bool EncodeOldSave(const OldSaveBody& body, std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace vux::convert
