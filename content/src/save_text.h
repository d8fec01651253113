#pragma once
// The text of a save document: what the JSON library's dump(1, ' ', false,
// strict) gives, byte for byte, written straight into one string. Saves hold
// hundreds of thousands of values, and the library's writer goes through a
// virtual call per piece.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vux::formats::detail {

// Appends the text of `value` (members in their order, one space of indent
// per level, no line feed at the end). Throws the library's type_error 316,
// with its message, on text that is not UTF-8. False, with `out` partly
// written, when the value holds what only the library writes (binary or
// discarded values, which no document read from JSON has) or nests deeper
// than kMostSaveTextLevels.
bool AppendSaveText(const nlohmann::ordered_json& value, std::string& out);

// The same text handed to `put` as it is made, in pieces of at most `piece`
// bytes (or one string's text where that is longer); on false or a throw,
// `put` has had part of it.
bool WriteSaveText(const nlohmann::ordered_json& value, std::size_t piece,
                   const std::function<void(std::string_view)>& put);

// Levels of nesting below the top that the text goes to.
inline constexpr unsigned kMostSaveTextLevels = 256;

}  // namespace vux::formats::detail
