#pragma once
// The text of a save document: what the JSON library's dump(1, ' ', false,
// strict) gives, byte for byte, written straight into one string. Saves hold
// hundreds of thousands of values, and the library's writer goes through a
// virtual call per piece.
#include <string>

#include <nlohmann/json.hpp>

namespace vux::formats::detail {

// Appends the text of `value` (members in their order, one space of indent
// per level, no line feed at the end). Throws the library's type_error 316,
// with its message, on text that is not UTF-8. False, with `out` partly
// written, when the value holds what only the library writes (binary or
// discarded values, which no document read from JSON has).
bool AppendSaveText(const nlohmann::ordered_json& value, std::string& out);

}  // namespace vux::formats::detail
