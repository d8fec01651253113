#pragma once
// The converters that this build does not have yet. Callers (the import
// stages and the command line) name them here so that they fail with one
// clear message; each goes away when its converter arrives.
#include <string>
#include <string_view>

namespace vux::convert {

// false with "the <what> converter is not part of this build yet".
bool MissingConverter(std::string_view what, std::string& error);

}  // namespace vux::convert
