#pragma once
// The game's tuning values: the parameter script
// "Data/Script/GameParameters.pis" as "rules/game_parameters.json", and the
// fixed lighting document "rules/weather_parameters.json" written beside it.
//
// Each key is a type letter and an upper-case name ("iDAY_LENGTH_IN_SECONDS"):
// 'b' a quoted text, true exactly when it is "true"; 'i' a number, truncated
// toward zero; 'f' a number, written as the shortest text of the 32-bit float;
// 's' a quoted UTF-8 text of at most 255 bytes. The member written is the name
// in lower case; the first entry of a key wins.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vux::json_schema {
class Registry;
}

namespace vux::convert {

class ByteSource;
class PackSink;

// Largest script read.
inline constexpr std::uint64_t kGameParametersCap = 1048576;

// Fills `parameters` (replaced by an empty object first) with one member per
// parameter, in the order the keys first appear. On failure `parameters`
// holds what was converted before the offending key and `error` is one of:
//   "key '<k>' does not start with a lowercase type letter (b, i, f or s)"
//   "key '<k>' does not fit the engine's name slot"        (over 255 bytes)
//   "key '<k>' has a lower-case letter after its type letter"
//   "key '<k>' is not a name the converter can write"
//   "keys '<first>' and '<k>' both name <name>"
//   "key '<k>' is an integer and needs a number"
//   "key '<k>' is outside the 32-bit integer range"
//   "key '<k>' is a float and needs a number"
//   "key '<k>' is not a finite float"
//   "key '<k>' is a bool and needs a quoted value"
//   "key '<k>' is a string and needs a quoted value"
//   "string of '<k>' does not fit the engine's value slot"  (256 bytes or more)
//   "string of '<k>' is not valid UTF-8"
bool ParseGameParameters(std::string_view text, nlohmann::ordered_json& parameters, std::string& error);

// Writes "rules/game_parameters.json" (format "vux.game_parameters", version
// 1) and then "rules/weather_parameters.json" (format
// "vux.weather_parameters", version 2: 24 hourly light keys, 14 state
// colours), each validated first. Errors: "missing installation
// Data/Script/GameParameters.pis", the bounded reader's message,
// "GameParameters.pis: " + a ParseGameParameters message, the validator's or
// the sink's message, or the text of any standard exception raised on the
// way. The parameters document stays written when only the weather step fails.
bool ConvertGameParameters(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry,
                           std::string& error);

}  // namespace vux::convert
