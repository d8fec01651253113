// The front door of old save conversion: slot file in, validated JSON save out.
#include "convert/old_save_convert.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "base/os.h"
#include "base/pack_path.h"
#include "content/save_forms.h"
#include "convert/byte_source.h"
#include "old_save_compose.h"

namespace vux::convert {
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kSlotCap = 67108864;

bool ReadCatalogIndex(const fs::path& pack_dir, nlohmann::json& index, std::string& error) {
  const fs::path path = pack_path::Resolve(pack_dir, "catalog/index.json");
  std::string text;
  if (!os::ReadRegularFile(path, os::kDocumentLimit, text, error)) {
    error += " (convert the catalog first)";
    return false;
  }
  index = nlohmann::json::parse(text, nullptr, false, false);
  if (!index.is_object()) {
    error = path.string() + ": not JSON";
    return false;
  }
  return true;
}

// Whether `path` names a place at or below `directory`, after resolving what exists.
bool IsInside(const fs::path& path, const fs::path& directory) {
  std::error_code ec;
  const fs::path file = fs::weakly_canonical(fs::absolute(path, ec), ec);
  const fs::path dir = fs::weakly_canonical(fs::absolute(directory, ec), ec);
  auto f = file.begin();
  for (auto d = dir.begin(); d != dir.end(); ++d, ++f) {
    if (d->empty()) continue;
    if (f == file.end() || *f != *d) return false;
  }
  return true;
}

}  // namespace

bool OldSaveDocument(const OldSaveBody& body, const nlohmann::json& catalog_index, const formats::SaveOrigin& origin,
                     nlohmann::ordered_json& document, std::string& error) {
  detail::OldSaveContext ctx{body, catalog_index, origin, error};
  if (!detail::ComposeSaveDocument(ctx, document)) return false;
  formats::SlotsToRecords(document);
  return true;
}

bool OldSaveBytesDocument(std::span<const std::uint8_t> bytes, const fs::path& pack_dir, formats::SaveOrigin& origin,
                          nlohmann::ordered_json& document, std::string& error) {
  OldSaveBody body;
  if (!ReadOldSaveBody(bytes, body, error)) return false;
  const std::vector<std::string> problems = CheckOldSaveBody(body);
  if (!problems.empty()) {
    error = problems.front();
    return false;
  }
  if (!formats::ReadSavePackOrigin(pack_dir, origin, error)) return false;
  nlohmann::json index;
  if (!ReadCatalogIndex(pack_dir, index, error)) return false;
  return OldSaveDocument(body, index, origin, document, error);
}

bool ConvertOldSave(const fs::path& slot, const fs::path& pack_dir, const fs::path& output,
                    const json_schema::Registry& registry, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadBoundedFile(slot, kSlotCap, bytes, error)) return false;
  // A save written into the pack would change the pack's files under its manifest.
  if (IsInside(output, pack_dir)) {
    error = slot.string() + ": " + output.string() + ": inside the pack directory";
    return false;
  }
  formats::SaveOrigin origin;
  origin.file = slot.filename().string();
  nlohmann::ordered_json document;
  if (!OldSaveBytesDocument(bytes, pack_dir, origin, document, error)) {
    error = slot.string() + ": " + error;
    return false;
  }
  // The save codec writes through a temporary file beside the output and
  // renames it, so an interrupted conversion never leaves half a save.
  return formats::WriteVuxSaveDocument(std::move(document), output, registry, error);
}

}  // namespace vux::convert
