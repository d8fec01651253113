#pragma once
// How a schema check of a content document is reported, shared by the
// validation of an engine-built document and the save writer.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vux::json_schema {
class Registry;
}

namespace vux::formats {

// Validates `plain` against `schema_id`, reporting as ValidateDocument does;
// `error` is not touched on success.
bool ValidatePlainDocument(const json_schema::Registry& registry, const std::string& schema_id,
                           const nlohmann::json& plain, std::string& error);

// The same for a document of the order-keeping type, as its written text
// reads back (json_schema::Registry::Validate); meant for documents without
// binary or discarded values.
bool ValidateWrittenDocument(const json_schema::Registry& registry, const std::string& schema_id,
                             const nlohmann::ordered_json& document, std::string& error);

// The report of a check's `lines` as the two above give it (at most ten shown,
// then how many more); true when there are none.
bool ReportSchemaErrors(const std::string& schema_id, const std::vector<std::string>& lines, std::string& error);

// "<id> schema:" and the text of the JSON library's refusal to write the document.
std::string UnwritableDocument(const std::string& schema_id, const char* what);

}  // namespace vux::formats
