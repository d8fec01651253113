// The schema validator on arbitrary schema and document texts: the input is
// the schema text, a NUL byte, then the document text. The document is also
// validated in the order-keeping type, members reversed, non-negative integers
// signed and huge floats made infinite, which must give the lines its written
// text gives read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json_schema.h"

namespace {

using nlohmann::ordered_json;

ordered_json Rearranged(const ordered_json& value) {
  if (value.is_object()) {
    ordered_json out = ordered_json::object();
    const auto& members = value.get_ref<const ordered_json::object_t&>();
    for (auto member = members.rbegin(); member != members.rend(); ++member) {
      out[member->first] = Rearranged(member->second);
    }
    return out;
  }
  if (value.is_array()) {
    ordered_json out = ordered_json::array();
    for (const ordered_json& element : value) out.push_back(Rearranged(element));
    return out;
  }
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= INT64_MAX) {
    return ordered_json(static_cast<std::int64_t>(value.get<std::uint64_t>()));
  }
  if (value.is_number_float() && value.get<double>() > 1e300) return ordered_json(value.get<double>() * 1e300);
  return value;
}

void SameLines(const vux::json_schema::Registry& registry, const std::string& id, const ordered_json& ordered) {
  const nlohmann::json plain = nlohmann::json::parse(ordered.dump());
  if (registry.Validate(id, plain) != registry.Validate(id, ordered)) __builtin_trap();
}

// The library prints and copies recursively.
bool ShallowEnough(std::string_view text) {
  int depth = 0;
  for (const char c : text) {
    if ((c == '[' || c == '{') && ++depth > 200) return false;
  }
  return true;
}

}  // namespace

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

  if (!ShallowEnough(input.substr(split + 1))) return 0;
  const ordered_json ordered = Rearranged(ordered_json::parse(input.substr(split + 1), nullptr, false));
  SameLines(registry, id, ordered);
  SameLines(registry, "g", ordered);
  return 0;
}
