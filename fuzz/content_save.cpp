// Save documents from untrusted files: parsing, the semantic checks, the
// defaults and the form conversions must neither crash nor allocate beyond
// the input, whatever the document holds. A document that passes the checks
// must convert to the engine's form and back into a valid save.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json_schema.h"
#include "content/save_check.h"
#include "content/save_codec.h"
#include "content/save_forms.h"
#include "content/save_load.h"
#include "content/save_states.h"
#include "content_testsupport/save_schemas.h"

namespace {

using nlohmann::json;
using vux::testsupport::BasePackOrigin;
using vux::testsupport::EmbeddedSchemas;

// The JSON library copies and prints recursively; saves are shallow, so
// deeply nested input is not worth the harness's stack.
bool ShallowEnough(const std::uint8_t* data, std::size_t size) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > 64) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!ShallowEnough(data, size)) return 0;
  json document = json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return 0;

  vux::formats::SaveOrigin origin = BasePackOrigin();

  // Checks and defaults take any document without throwing.
  (void)vux::formats::CheckVuxSaveDocument(document, origin, 0);
  {
    json copy = document;
    vux::formats::FillSaveDefaults(copy, EmbeddedSchemas());
  }
  // The conversions may report malformed runs only through the library's errors.
  try {
    json copy = document;
    vux::formats::RecordsToSlots(copy);
  } catch (const json::exception&) {
  } catch (const std::length_error&) {
  }
  try {
    nlohmann::ordered_json engine(document);
    vux::formats::SlotsToRecords(engine);
  } catch (const json::exception&) {
  }
  (void)vux::formats::SaveFloatBits(document);
  for (int set = 0; set <= 9; ++set) {
    (void)vux::formats::SaveStateNumber(static_cast<vux::formats::SaveStateSet>(set), document, &origin.states);
  }

  // The load path: a document that passes the checks must convert, and write
  // back validly. No grid, so that the small seed maps pass the checks.
  std::vector<std::string> warnings;
  std::string error;
  if (!vux::formats::LoadVuxSaveDocument(document, origin, 0, warnings, error)) {
    if (error.starts_with(vux::formats::kSaveConversionError)) std::abort();
    return 0;
  }
  nlohmann::ordered_json again(document);
  vux::formats::SlotsToRecords(again);
  if (!vux::formats::ValidateDocument(EmbeddedSchemas(), "vux.save", again, error)) std::abort();
  // The writer checks the document itself, which must say what checking its
  // text says.
  const json written = json::parse(again.dump());
  if (EmbeddedSchemas().Validate("vux.save", again) != EmbeddedSchemas().Validate("vux.save", written)) std::abort();
  return 0;
}
