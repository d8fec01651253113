/*
 * Fills schema registries, either from the texts built into the program or from a directory of
 * files, and words the result of checking a document against them. Both loaders add every schema
 * first and check references afterwards, so schemas may refer to one another in any order.
 * EmbeddedRegistry keeps one loaded registry per thread. The validating functions take a registry
 * from the caller and pass their findings through ReportSchemaErrors, which gives them one message
 * layout.
 */
#include "content/embedded_schemas.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "base/json_schema.h"
#include "base/os.h"
#include "document_errors.h"

namespace vux::formats {

namespace fs = std::filesystem;

namespace {

// Parses without exceptions and without comments; a discarded value means the
// text is not JSON.
nlohmann::json ParseQuiet(std::string_view text) {
  return nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
                               /*ignore_comments=*/false);
}

}  // namespace

// On failure the registry may already hold the schemas added before the bad one, so a caller
// should drop it, as EmbeddedRegistry does.
bool LoadEmbeddedSchemas(json_schema::Registry& registry, std::string& error) {
  for (const SchemaText& schema : kEmbeddedSchemas) {
    nlohmann::json value = ParseQuiet(schema.text);
    if (value.is_discarded()) {
      error = "embedded schema: not valid JSON";
      return false;
    }
    if (!registry.Add(std::move(value), error)) return false;
  }
  const std::vector<std::string> unresolved = registry.CheckRefs();
  if (!unresolved.empty()) {
    error = "unresolved embedded schema reference " + unresolved.front();
    return false;
  }
  return true;
}

// The pointer refers to thread-local storage and dies with the thread, so it must not be kept
// beyond it. The error string is written only when null is returned.
const json_schema::Registry* EmbeddedRegistry(std::string& error) {
  struct Cached {
    std::unique_ptr<json_schema::Registry> registry;
    std::string failure;
  };
  // The lambda runs once per thread, on the first call. A failure is cached as well: later calls
  // repeat the stored message instead of loading again.
  thread_local const Cached cached = [] {
    Cached built;
    auto registry = std::make_unique<json_schema::Registry>();
    if (LoadEmbeddedSchemas(*registry, built.failure)) built.registry = std::move(registry);
    return built;
  }();
  if (!cached.registry) error = cached.failure;
  return cached.registry.get();
}

bool LoadSchemaDirectory(const fs::path& directory, json_schema::Registry& registry, std::string& error) {
  static constexpr std::string_view kSuffix = ".schema.json";
  std::vector<fs::path> files;
  std::error_code ec;
  fs::directory_iterator it(directory, ec);
  const fs::directory_iterator end;
  while (!ec && it != end) {
    const std::string name = it->path().filename().string();
    // The extra character demands a name before the suffix: ".schema.json" alone has 12 characters
    // and is skipped, while "pack.schema.json" is taken.
    if (name.size() >= kSuffix.size() + 1 && name.ends_with(kSuffix)) files.push_back(it->path());
    it.increment(ec);
  }
  // The error code covers both a directory that could not be opened and a listing that broke off
  // midway, so a partial set of files is not loaded.
  if (ec || files.empty()) {
    error = "no schemas in " + directory.string();
    return false;
  }
  // Directory order is unspecified; sorting makes the load order, and so the first error reported,
  // repeatable.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::string text;
    if (!os::ReadRegularFile(file, os::kDocumentLimit, text, error)) return false;
    const nlohmann::json value = ParseQuiet(text);
    if (value.is_discarded() || text.empty()) {
      error = file.string() + ": not valid JSON";
      return false;
    }
    std::string add_error;
    if (!registry.Add(std::move(value), add_error)) {
      error = file.string() + ": " + add_error;
      return false;
    }
  }
  const std::vector<std::string> unresolved = registry.CheckRefs();
  if (!unresolved.empty()) {
    error = "unresolved schema reference " + unresolved.front();
    return false;
  }
  return true;
}

// Climbs from the start towards the root: from /a/b it tries /a/b/data/schemas, /a/data/schemas
// and then /data/schemas. The presence of pack.schema.json marks a match.
std::optional<fs::path> FindSchemaDirectory(const fs::path& start) {
  std::error_code ec;
  fs::path directory = fs::absolute(start, ec);
  if (ec) return std::nullopt;
  while (!directory.empty()) {
    const fs::path candidate = directory / "data" / "schemas";
    const fs::file_status status = fs::status(candidate / "pack.schema.json", ec);
    // The type is tested before the error code because a merely missing path may set that too. Any
    // other failure ends the search, so a directory higher up is not picked in place of an
    // unreadable one.
    if (status.type() != fs::file_type::not_found) {
      if (ec || status.type() == fs::file_type::none) return std::nullopt;
      return candidate;
    }
    fs::path parent = directory.parent_path();
    // The root is its own parent, which ends the climb.
    if (parent == directory) break;
    directory = std::move(parent);
  }
  return std::nullopt;
}

bool ReportSchemaErrors(const std::string& schema_id, const std::vector<std::string>& errors, std::string& error) {
  if (errors.empty()) return true;
  std::string message = schema_id + " schema:";
  // With 13 errors, ten are listed and the last line reads "(3 more)".
  const std::size_t shown = std::min<std::size_t>(errors.size(), 10);
  for (std::size_t i = 0; i < shown; ++i) message += "\n  " + errors[i];
  if (errors.size() > 10) message += "\n  (" + std::to_string(errors.size() - 10) + " more)";
  error = std::move(message);
  return false;
}

bool ValidatePlainDocument(const json_schema::Registry& registry, const std::string& schema_id,
                           const nlohmann::json& plain, std::string& error) {
  return ReportSchemaErrors(schema_id, registry.Validate(schema_id, plain), error);
}

bool ValidateWrittenDocument(const json_schema::Registry& registry, const std::string& schema_id,
                             const nlohmann::ordered_json& document, std::string& error) {
  return ReportSchemaErrors(schema_id, registry.Validate(schema_id, document), error);
}

// Follows the layout of ReportSchemaErrors, so a refusal reads like a report with one finding.
std::string UnwritableDocument(const std::string& schema_id, const char* what) {
  return schema_id + " schema:\n  " + what;
}

bool ValidateDocument(const json_schema::Registry& registry, const std::string& schema_id,
                      const nlohmann::ordered_json& document, std::string& error) {
  // The validator works on the plain JSON type, whose objects keep their
  // members in name order: errors come in that order, not in the writer's.
  nlohmann::json plain;
  try {
    // Going through text yields the values a reader of the written document would get; a NaN, for
    // example, comes back as null.
    plain = nlohmann::json::parse(document.dump());
  } catch (const nlohmann::json::exception& e) {
    // Text that is not UTF-8 cannot be written as JSON at all.
    error = UnwritableDocument(schema_id, e.what());
    return false;
  }
  return ValidatePlainDocument(registry, schema_id, plain, error);
}

}  // namespace vux::formats
