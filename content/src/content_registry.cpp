/*
 * Bridges helpers that report failure through a bool and a message to loaders that expect
 * exceptions. ContentRegistry supplies the registry, which the caller passes to ReadSchemaDocument
 * to have a file read, parsed and validated in one call.
 */
#include "content_registry.h"

#include <stdexcept>

#include "base/file_message.h"
#include "base/json_schema.h"
#include "base/json_text.h"
#include "base/os.h"
#include "content/embedded_schemas.h"
#include "pack_file.h"

namespace vux::content_detail {
const json_schema::Registry& ContentRegistry() {
  std::string error;
  const json_schema::Registry* registry = formats::EmbeddedRegistry(error);
  if (registry == nullptr) throw std::runtime_error(error);
  return *registry;
}

nlohmann::json ReadSchemaDocument(const json_schema::Registry& registry, const std::filesystem::path& path,
                                  const char* schema_id) {
  std::string text;
  // The bytes land in a local string that is dropped on return.
  return ReadSchemaDocument(registry, path, schema_id, text);
}

nlohmann::json ReadSchemaDocument(const json_schema::Registry& registry, const std::filesystem::path& path,
                                  const char* schema_id, std::string& text) {
  // json_text::ParseFile's steps and messages, with the text kept.
  nlohmann::json doc;
  std::string error;
  // Reading, parsing and validating stop at the first failure, so the exception names the earliest
  // problem and a schema error implies well-formed JSON.
  if (!os::ReadRegularFile(path, os::kDocumentLimit, text, error)) throw pack_file::FileError(error);
  std::string where;
  if (!json_text::Parse(text, doc, where)) throw pack_file::FileError(file_message::InvalidJson(path, where));
  const std::vector<std::string> errors = registry.Validate(schema_id, doc);
  if (!errors.empty()) throw pack_file::FileError(file_message::Schema(path, errors.front()));
  return doc;
}

}  // namespace vux::content_detail
