#pragma once
// The schema registry shared by the content loaders of one thread.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace vux::json_schema {
class Registry;
}

namespace vux::content_detail {

// The registry of the content schemas (each added in order, no reference
// check), built once per thread on first use and kept for the thread's life:
// loads run at every world creation, and compiling the schemas again each time
// would cost more than the loads themselves. A registry's const operations fill
// its caches, so it is never shared between threads. Throws std::runtime_error
// with the registry's message when a schema cannot be added.
const json_schema::Registry& ContentRegistry();

// Reads `path` and validates it against `schema_id`; throws std::runtime_error
// with "cannot open <path>", "<path>: invalid JSON" or "<path>: <first error>".
nlohmann::json ReadSchemaDocument(const json_schema::Registry& registry, const std::filesystem::path& path,
                                  const char* schema_id);

}  // namespace vux::content_detail
