#pragma once
// The checks a save passes before anything of it reaches the running game:
// the "vux.save" schema, then what a schema cannot express (the installed
// pack, the map size, object order, capacities, ids and references between
// objects). Errors refuse the load; warnings are reported and the load goes on.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "content/save_codec.h"

namespace vux::formats {

struct SaveCheckResult {
  std::vector<std::string> errors;    // in the order found
  std::vector<std::string> warnings;  // in the order found
};

// Object ids must stay below this: the engine keeps them as int32.
inline constexpr std::int64_t kSaveObjectIdLimit = std::int64_t{1} << 31;

// Schema, then the semantic checks. True when the document may be loaded;
// otherwise `error` holds the first error and the count of the others. The
// semantic warnings are appended to `warnings`. `grid` is the side of the
// game's map grid (0: the map size is not compared with a grid).
bool ValidateVuxSaveDocument(const nlohmann::json& document, const SaveOrigin& origin,
                             const json_schema::Registry& registry, std::vector<std::string>& warnings,
                             std::string& error, std::uint32_t grid);

// The semantic checks alone, for a document that satisfies the schema. Members
// of another shape are skipped rather than trusted.
SaveCheckResult CheckVuxSaveDocument(const nlohmann::json& document, const SaveOrigin& origin,
                                     std::uint32_t grid);

}  // namespace vux::formats
