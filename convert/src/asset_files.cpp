/*
 * Loads installation files under a size cap, and hands a document to the writer only after its
 * schema accepts it.
 */
#include "asset_files.h"

#include "content/embedded_schemas.h"
#include "convert/byte_source.h"
#include "document_text.h"

namespace vux::convert::detail {

bool ReadInstallationFile(const ByteSource& source, const std::string& path, std::vector<std::uint8_t>& bytes,
                          std::string& error) {
  const std::optional<std::string> found = FindFile(source, path);
  if (!found) {
    error = "missing installation file: " + path;
    return false;
  }
  // Reads by the path FindFile returned; the error above names the path asked for.
  return ReadBoundedFile(source, *found, kAssetFileCap, bytes, error);
}

bool WriteValidatedDocument(const json_schema::Registry& registry, const nlohmann::ordered_json& document,
                            const std::string& path, const WriteCallback& write, std::string& error) {
  // The document's own "format" selects the schema; a missing or non-string member throws instead
  // of setting `error`.
  if (!formats::ValidateDocument(registry, document.at("format").get<std::string>(), document, error)) return false;
  const std::string text = DocumentText(document);
  // The span borrows `text`, so `write` must finish with the bytes or copy them before returning.
  return write(path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
               error);
}

}  // namespace vux::convert::detail
