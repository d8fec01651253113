// Path autotile reader: any stored bytes give the 256-entry table or fail with
// a "pathtiles.mvx: " message and leave the output alone.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "convert/path_autotile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nlohmann::ordered_json table = "untouched";
  std::string error;
  if (vux::convert::ConvertPathAutotile(std::span<const std::uint8_t>(data, size), table, error)) {
    if (!error.empty() || table.size() != 2 || table.at("full") != vux::convert::kPathAutotileFullFrame) __builtin_trap();
    const nlohmann::ordered_json& masks = table.at("masks");
    if (masks.size() != 256) __builtin_trap();
    for (const nlohmann::ordered_json& m : masks) {
      if (!m.is_number_integer() || m.get<int>() < -1 || m.get<int>() > 254) __builtin_trap();
    }
  } else if (!error.starts_with("pathtiles.mvx: ") || table != "untouched") {
    __builtin_trap();
  }
  return 0;
}
