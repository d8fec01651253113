// A JSON save document read back into an old save body and encoded as a slot.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/save_codec.h"
#include "convert/old_save_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Exceptions are off here, so malformed text comes back as a discarded value and ends the run.
  const nlohmann::json document = nlohmann::json::parse(data, data + size, nullptr, false);
  if (document.is_discarded()) return 0;
  static const nlohmann::json catalog = {
      {"buildings", {"building_0", "building_1"}}, {"beers", {"beer_0", "beer_1"}}, {"events", {"event_0", "event_1"}}};
  vux::formats::SaveOrigin origin;
  origin.language = "en";
  vux::convert::OldSaveBody body;
  std::string error;
  if (vux::convert::OldSaveBodyFromDocument(document, catalog, origin, body, error)) {
    std::vector<std::uint8_t> bytes;
    // Reached only with a body the reader accepted. Neither the encoder's result nor the reader's
    // is checked further, so a refusal is a normal outcome and only a crash counts.
    vux::convert::EncodeOldSave(body, bytes, error);
  }
  return 0;
}
