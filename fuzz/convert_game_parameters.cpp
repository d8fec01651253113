// Game parameters: any script either fails with a message or gives
// parameters whose document validates and dumps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json_schema.h"
#include "content/embedded_schemas.h"
#include "content_testsupport/save_schemas.h"
#include "convert/game_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::ordered_json parameters;
  std::string error;
  const bool ok = vux::convert::ParseGameParameters(text, parameters, error);
  if (!ok && error.empty()) __builtin_trap();
  if (!parameters.is_object()) __builtin_trap();
  nlohmann::ordered_json document;
  document["format"] = "vux.game_parameters";
  document["version"] = 1;
  document["parameters"] = std::move(parameters);
  // What was converted, even before a failure, is a valid document.
  const vux::json_schema::Registry& schemas = vux::testsupport::EmbeddedSchemas();
  if (!vux::formats::ValidateDocument(schemas, "vux.game_parameters", document, error)) __builtin_trap();
  try {
    (void)document.dump(2);
  } catch (const std::exception&) {
    __builtin_trap();
  }
  return 0;
}
