#include "content/save_load.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "base/json_schema.h"
#include "base/json_text.h"
#include "base/os.h"
#include "content/embedded_schemas.h"
#include "content/save_check.h"
#include "content/save_forms.h"
#include "pack_file.h"
#include "save_conversions.h"

namespace vux::formats {
namespace {

// Parsing without exceptions, as a save file is outside data.
bool ParseSave(std::string_view text, nlohmann::json& document) {
  return json_text::Parse(text, document);
}

}  // namespace

bool LoadVuxSaveDocument(nlohmann::json& document, const SaveOrigin& origin, std::uint32_t grid,
                         std::vector<std::string>& warnings, std::string& error) {
  const json_schema::Registry* registry = EmbeddedRegistry(error);
  if (registry == nullptr) return false;
  if (!ValidateVuxSaveDocument(document, origin, *registry, warnings, error, grid)) return false;
  try {
    // Record by record: each object takes both steps while it is in the cache.
    detail::FillDefaultsAndSlots(document, *registry);
  } catch (const std::exception& e) {
    // The checks refuse every document these conversions cannot take; should
    // one slip through, the load is refused rather than half done.
    error = std::string(kSaveConversionError) + e.what();
    return false;
  }
  return true;
}

bool LoadVuxSaveText(std::string_view text, const SaveOrigin& origin, std::uint32_t grid, nlohmann::json& engine,
                     std::vector<std::string>& warnings, std::string& error) {
  nlohmann::json document;
  if (!ParseSave(text, document)) {
    error = "invalid JSON";
    return false;
  }
  if (!LoadVuxSaveDocument(document, origin, grid, warnings, error)) return false;
  engine = std::move(document);
  return true;
}

bool LoadVuxSaveFile(const std::filesystem::path& file, const SaveOrigin& origin, std::uint32_t grid,
                     nlohmann::json& engine, std::vector<std::string>& warnings, std::string& error) {
  nlohmann::json document;
  if (!json_text::ParseFile(file, os::kSaveLimit, document, error)) return false;
  if (!LoadVuxSaveDocument(document, origin, grid, warnings, error)) return false;
  engine = std::move(document);
  return true;
}

}  // namespace vux::formats
