#include "content_registry.h"

#include <stdexcept>

#include "base/file_message.h"
#include "base/json_schema.h"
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
  nlohmann::json doc;
  std::string error;
  if (!pack_file::ReadJson(path, doc, error)) throw pack_file::FileError(error);
  const std::vector<std::string> errors = registry.Validate(schema_id, doc);
  if (!errors.empty()) throw pack_file::FileError(file_message::Schema(path, errors.front()));
  return doc;
}

}  // namespace vux::content_detail
