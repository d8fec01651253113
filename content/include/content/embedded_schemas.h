#pragma once
// Filling a schema registry from the embedded schema texts or from a
// directory of schema files, and the one message text that document readers
// and writers report for an invalid document.
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "schemas/embedded.h"

namespace vux::json_schema {
class Registry;
}

namespace vux::formats {

// Adds every embedded schema (kEmbeddedSchemas, in order) and checks their
// references. Schemas added before a failure stay in the registry.
bool LoadEmbeddedSchemas(json_schema::Registry& registry, std::string& error);

// The thread's registry of every embedded schema, built on first use and kept
// for the thread's life: every content reader, save load and check of a thread
// shares it, as compiling the schemas costs more than most loads. A registry
// fills caches even through const members, so it is never shared between
// threads. Null with `error` set (the LoadEmbeddedSchemas message) when the
// embedded schemas cannot be loaded.
const json_schema::Registry* EmbeddedRegistry(std::string& error);

// Adds every "*.schema.json" file of `directory` (one level, in path order)
// and checks the references.
bool LoadSchemaDirectory(const std::filesystem::path& directory, json_schema::Registry& registry,
                         std::string& error);

// The nearest "data/schemas" directory at or above `start` that holds
// "pack.schema.json"; nothing when there is none.
std::optional<std::filesystem::path> FindSchemaDirectory(const std::filesystem::path& start);

// Validates `document` against the schema `schema_id`. On failure `error` is
// "<id> schema:" followed by the first ten error lines (each on a new line,
// indented by two spaces) and, beyond ten, a line "(<n> more)". `error` is
// not touched on success.
bool ValidateDocument(const json_schema::Registry& registry, const std::string& schema_id,
                      const nlohmann::ordered_json& document, std::string& error);

}  // namespace vux::formats
