#pragma once
// The schema registry shared by the content loaders of one thread.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace vux::json_schema {
class Registry;
}

namespace vux::content_detail {

// The thread's registry of the embedded schemas (formats::EmbeddedRegistry),
// for readers that report failures by exception. Throws std::runtime_error
// with the registry's message when the schemas cannot be loaded.
const json_schema::Registry& ContentRegistry();

// Reads `path` and validates it against `schema_id`; throws
// pack_file::FileError with pack_file::ReadJson's message or the first schema
// error (file_message::Schema).
nlohmann::json ReadSchemaDocument(const json_schema::Registry& registry, const std::filesystem::path& path,
                                  const char* schema_id);
// The same, handing back in `text` the bytes the document was read from.
nlohmann::json ReadSchemaDocument(const json_schema::Registry& registry, const std::filesystem::path& path,
                                  const char* schema_id, std::string& text);

}  // namespace vux::content_detail
