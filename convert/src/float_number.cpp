/*
 * Makes a JSON number from a float, using the double ShortestDouble returns.
 */
#include "convert/float_number.h"

#include <nlohmann/json.hpp>

#include "base/exact_float.h"

namespace vux::convert {

nlohmann::ordered_json FloatNumber(float value) {
  return nlohmann::ordered_json(json_float::ShortestDouble(value));
}

}  // namespace vux::convert
