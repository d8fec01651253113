#pragma once
// Small save documents for the save codec tests.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "content_testsupport/save_schemas.h"

namespace vux::formats::save_test {

using testsupport::BasePackOrigin;
using testsupport::EmbeddedSchemas;
using testsupport::kSavePackHash;

// Run form of `cells` cells all holding the same (zero) word.
inline nlohmann::json UniformCellState(std::uint64_t cells) {
  static const char* const kFields[] = {"terrain", "building", "border", "border_blocked", "around_building",
                                        "beach", "margin", "unnamed", "built", "grass", "blocked",
                                        "neighbours", "surface", "path", "free_deep", "free_shallow",
                                        "free_land"};
  nlohmann::json runs = nlohmann::json::object();
  for (const char* field : kFields) runs[field] = nlohmann::json::array({nlohmann::json::array({cells, 0})});
  return runs;
}

// A valid file-form save of the installed pack on a side x side map, without objects.
inline nlohmann::json MinimalSave(std::uint32_t side = 128) {
  const std::uint64_t cells = std::uint64_t{side} * side;
  nlohmann::json doc = {
      {"format", "vux.save"},
      {"version", 2},
      {"header", {{"packs", {{{"id", "base"}, {"content_version", "1.2.0"}, {"pack_hash", kSavePackHash}}}},
                  {"converted_from", nullptr}}},
      {"world", {{"game_time", 0.0}, {"game_day", 1}, {"script_state", 0}}},
      {"map",
       {{"cells", {side, side}},
        {"areas_open", nlohmann::json::array()},
        {"cell_state", UniformCellState(cells)},
        {"heights", nlohmann::json(std::vector<int>(cells, 0))}}},
      {"objects", nlohmann::json::array()},
      {"managers", nlohmann::json::object()},
  };
  return doc;
}

inline nlohmann::json Object(std::int64_t id, const std::string& kind, const std::string& type = "thing") {
  return {{"id", id}, {"kind", kind}, {"type", type}};
}

}  // namespace vux::formats::save_test
