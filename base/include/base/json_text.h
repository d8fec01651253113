#pragma once
// Reading JSON text into the JSON library's document type, for large
// documents such as saves.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vux::json_text {

// Parses `text` (strict: one value, nothing after it but white space; no
// comments) without exceptions, and accepts exactly the texts the library's
// own parse accepts, with the same document: a leading UTF-8 byte order mark
// is skipped, a NUL byte outside a string ends the text as the library's does,
// strings must be UTF-8, integers keep their kind (unsigned when written
// without sign, signed with a minus) and become floats only when they do not
// fit 64 bits, a float too large for a double is refused, and a repeated
// member name keeps its last value.
//
// False when the text is not JSON: `document` is then discarded and `error`
// says what was found where, as "line <n>, column <n>: <what>" (columns count
// bytes from 1). `error` is cleared on success.
bool Parse(std::string_view text, nlohmann::json& document, std::string& error);

// The same without the message.
bool Parse(std::string_view text, nlohmann::json& document);

// Reads a JSON file of outside data: the file through os::ReadRegularFile (at
// most `limit` bytes), then Parse. False with `error` naming the file: the
// read's message, or "<path>: invalid JSON (line <n>, column <n>: <what>)".
bool ParseFile(const std::filesystem::path& path, std::uint64_t limit, nlohmann::json& document, std::string& error);

}  // namespace vux::json_text
