#include "content_registry.h"

#include <stdexcept>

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
  switch (pack_file::ReadJson(path, doc)) {
    case pack_file::JsonRead::kCannotOpen:
      throw std::runtime_error("cannot open " + path.string());
    case pack_file::JsonRead::kNotJson:
      throw std::runtime_error(path.string() + ": invalid JSON");
    case pack_file::JsonRead::kOk:
      break;
  }
  const std::vector<std::string> errors = registry.Validate(schema_id, doc);
  if (!errors.empty()) throw std::runtime_error(path.string() + ": " + errors.front());
  return doc;
}

}  // namespace vux::content_detail
