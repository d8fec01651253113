#pragma once
// Reading JSON text into the JSON library's document type, for large
// documents such as saves.

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vux::json_text {

// Parses `text` (strict: one value, nothing after it but white space; no
// comments) without exceptions. Accepts exactly what the library's own parse
// accepts and gives the same document; members that arrive in name order go
// in without a search. False, with `document` discarded, when the text is
// not JSON.
bool Parse(std::string_view text, nlohmann::json& document);

}  // namespace vux::json_text
