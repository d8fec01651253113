/*
 * Refuses a conversion by name: it fills the error text and returns false.
 */
#include "convert/missing_converters.h"

namespace vux::convert {

bool MissingConverter(std::string_view what, std::string& error) {
  error = "the " + std::string(what) + " converter is not part of this build yet";
  return false;
}

}  // namespace vux::convert
