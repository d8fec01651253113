// The schema validator on arbitrary schema and document texts: the input is
// the schema text, a NUL byte, then the document text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json_schema.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  if (split == std::string_view::npos) return 0;
  nlohmann::json schema = nlohmann::json::parse(input.substr(0, split), nullptr, false);
  const nlohmann::json document = nlohmann::json::parse(input.substr(split + 1), nullptr, false);
  if (schema.is_discarded() || document.is_discarded()) return 0;

  std::string id = "f";
  if (schema.is_object() && schema.contains("$id") && schema["$id"].is_string()) {
    id = schema["$id"].get<std::string>();
  } else if (schema.is_object() && !schema.contains("$id")) {
    schema["$id"] = id;
  }
  vux::json_schema::Registry registry;
  std::string error;
  if (!registry.Add(schema, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  // A second schema that refers into the first, so references across
  // documents are walked too.
  registry.Add(nlohmann::json{{"$id", "g"}, {"items", {{"$ref", id + "#"}}}, {"$ref", id + "#/$defs/a"}},
               error);
  registry.CheckRefs();
  registry.Validate(id, document);
  registry.Validate("g", document);
  registry.Validate("g", nlohmann::json::array({document, document}));
  return 0;
}
