// Scenario parameter scripts: the first byte picks the scenario number and
// kind, the rest is the script. Any script either fails with a message or
// gives a document of the scenario asked for, which the validator takes
// without crashing and which dumps unless a text is not UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_schema.h"
#include "content/embedded_schemas.h"
#include "content_testsupport/save_schemas.h"
#include "convert/scenarios.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  // 0..13 reaches the refused numbers 0 and 13 too.
  const int number = data[0] % 14;
  const bool sandbox = (data[0] & 0x80) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  nlohmann::ordered_json document;
  std::vector<std::string> ignored{"'"};
  std::string error;
  if (!vux::convert::ParseScenario(text, number, sandbox, document, ignored, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  const std::string id = (sandbox ? "sandbox" : "s") + std::to_string(number);
  if (number < 1 || number > 12 || document["id"] != id || document["script"] != "world.wsc") __builtin_trap();
  for (const std::string& key : ignored) {
    if (key == "'") __builtin_trap();  // a key never holds its own quote
  }
  (void)vux::formats::ValidateDocument(vux::testsupport::EmbeddedSchemas(), "vux.scenario", document, error);
  try {
    (void)document.dump(2);
  } catch (const nlohmann::json::type_error&) {
    // Text keys are copied byte for byte; the writer reports such a text.
  }
  return 0;
}
