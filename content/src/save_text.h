#pragma once
// The text of a save document: what the JSON library's dump(1, ' ', false,
// strict) gives, byte for byte, made without the library's writer: saves hold
// hundreds of thousands of values, and that writer goes through a virtual
// call per piece.
#include <cstddef>
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vux::formats::detail {

// Hands the text of `value` (members in their order, one space of indent per
// level, no line feed at the end) to `put` as it is made, in pieces of at
// most `piece` bytes (or one string's text where that is longer). Throws the
// library's type_error 316, with its message, on text that is not UTF-8.
// False when the value holds what only the library writes (binary or
// discarded values, which no document read from JSON has) or nests deeper
// than 256 levels below the top. On false or a throw, `put` has had part of it.
bool WriteSaveText(const nlohmann::ordered_json& value, std::size_t piece,
                   const std::function<void(std::string_view)>& put);

// A member of the top-level object whose array is made while its text is
// written: `next` points `element` at the next element, or at null after the
// last, and returns false to stop the text there (WriteSaveText then returns
// false). The member's own value in the document is not looked at.
struct StreamedMember {
  std::string_view name;
  std::function<bool(const nlohmann::ordered_json*& element)> next;
};

// WriteSaveText with the elements of `streamed` written in place of that
// member's value, as the text of an array holding them would be.
bool WriteSaveText(const nlohmann::ordered_json& value, std::size_t piece,
                   const std::function<void(std::string_view)>& put, const StreamedMember& streamed);

}  // namespace vux::formats::detail
