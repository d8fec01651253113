#include "content_registry.h"

#include <memory>
#include <stdexcept>

#include "base/json_schema.h"
#include "pack_file.h"
#include "schemas/embedded.h"

namespace vux::content_detail {
namespace {

struct ThreadRegistry {
  std::unique_ptr<json_schema::Registry> registry;
  std::string error;  // why it could not be built
  bool built = false;
};

}  // namespace

const json_schema::Registry& ContentRegistry() {
  thread_local ThreadRegistry cached;
  if (!cached.built) {
    cached.built = true;
    auto registry = std::make_unique<json_schema::Registry>();
    for (const formats::SchemaText& schema : formats::kContentSchemas) {
      nlohmann::json value = nlohmann::json::parse(schema.text, nullptr, false);
      if (value.is_discarded()) {
        cached.error = std::string(schema.id) + ": embedded schema: not valid JSON";
        break;
      }
      if (!registry->Add(std::move(value), cached.error)) break;
    }
    if (cached.error.empty()) cached.registry = std::move(registry);
  }
  if (!cached.registry) throw std::runtime_error(cached.error);
  return *cached.registry;
}

nlohmann::json ReadSchemaDocument(const json_schema::Registry& registry, const std::filesystem::path& path,
                                  const char* schema_id) {
  std::string text;
  if (!pack_file::ReadText(path, text)) throw std::runtime_error("cannot open " + path.string());
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) throw std::runtime_error(path.string() + ": invalid JSON");
  const std::vector<std::string> errors = registry.Validate(schema_id, doc);
  if (!errors.empty()) throw std::runtime_error(path.string() + ": " + errors.front());
  return doc;
}

}  // namespace vux::content_detail
