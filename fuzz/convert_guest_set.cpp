// Guest sets: any script either fails with a message or gives a document
// that validates (when it declares a type) and dumps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json_schema.h"
#include "content/embedded_schemas.h"
#include "content_testsupport/save_schemas.h"
#include "convert/guest_sets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::ordered_json document;
  std::string error;
  if (!vux::convert::ParseGuestSet(text, document, error)) {
    if (error.empty() || !document.is_null()) __builtin_trap();
    return 0;
  }
  const vux::json_schema::Registry& schemas = vux::testsupport::EmbeddedSchemas();
  if (!document["types"].empty() && !vux::formats::ValidateDocument(schemas, "vux.guest_set", document, error)) {
    __builtin_trap();
  }
  try {
    (void)document.dump(2);
  } catch (const std::exception&) {
    __builtin_trap();
  }
  return 0;
}
