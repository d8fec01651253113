#pragma once

// Floats that must read back bit for bit from JSON: written as the shortest
// decimal that reads back to the same float, or as "f32:%08x" for infinities
// and NaNs, which JSON numbers cannot hold.

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace vux::json_float {

// The double nearest to the shortest decimal text of the float: the JSON
// writers print that same short text for it.
double ShortestDouble(float value);

// A JSON number (held as a double) equal to the shortest decimal text of the
// float. Non-finite values get no special treatment.
nlohmann::json Number(float value);

// The float with these bits: `Number` for a finite float, else the string
// "f32:%08x" of the bits (lower-case hex, payload and sign kept).
nlohmann::json Bits(std::uint32_t bits);

// The float bits of a JSON number (any number kind, rounded to float) or of a
// 12-character string "f32:" + 8 hex digits (either case); nothing otherwise.
std::optional<std::uint32_t> ParseBits(const nlohmann::json& value);

}  // namespace vux::json_float
