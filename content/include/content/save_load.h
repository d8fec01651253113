#pragma once
// The one way a JSON save is loaded, for the game, the converter, the tests,
// the fuzz target and the benchmark alike: read, parse, validate against
// "vux.save" and check what the schema cannot (ValidateVuxSaveDocument), fill
// the schema's defaults (FillSaveDefaults), then turn the file's form into the
// engine's (RecordsToSlots). The thread's embedded-schema registry is used.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "content/save_codec.h"

namespace vux::formats {

// Starts the message of a conversion that failed after the checks passed: the
// checks are meant to make that impossible, so it marks a fault of the engine.
inline constexpr std::string_view kSaveConversionError = "vux.save conversion: ";

// The document of a save in the file's form becomes the engine's form, in
// place. False with `error` when the document is refused: the registry's
// message when the schemas cannot be loaded, else ValidateVuxSaveDocument's
// message ("vux.save schema: ..." or the first semantic error and the count
// of the others), and `document` is left as it was; or kSaveConversionError
// and the JSON library's text, and `document` is partly converted. The
// semantic warnings are appended to `warnings` either way. `grid` as for
// ValidateVuxSaveDocument.
bool LoadVuxSaveDocument(nlohmann::json& document, const SaveOrigin& origin, std::uint32_t grid,
                         std::vector<std::string>& warnings, std::string& error);

// The same from the text of a save file. "invalid JSON" when the text is not
// JSON; `engine` is replaced only on success.
bool LoadVuxSaveText(std::string_view text, const SaveOrigin& origin, std::uint32_t grid, nlohmann::json& engine,
                     std::vector<std::string>& warnings, std::string& error);

// The same from a save file: "cannot open <path>" when it cannot be read,
// "invalid JSON in <path>" when it is not JSON.
bool LoadVuxSaveFile(const std::filesystem::path& file, const SaveOrigin& origin, std::uint32_t grid,
                     nlohmann::json& engine, std::vector<std::string>& warnings, std::string& error);

}  // namespace vux::formats
