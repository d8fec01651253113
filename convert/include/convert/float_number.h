#pragma once
// How converted documents write a 32-bit float: the shortest decimal text
// that reads back to the same float, as an insertion-ordered JSON number.
#include <nlohmann/json_fwd.hpp>

namespace vux::convert {

// Callers pass finite values only; an infinite or NaN value is not a JSON
// number and makes the document fail to dump.
nlohmann::ordered_json FloatNumber(float value);

}  // namespace vux::convert
