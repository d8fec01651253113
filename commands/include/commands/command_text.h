#pragma once
// One-line text form of a player command: the text name, then one token
// field=value per field, separated by blanks and tabs. The replay file and the
// bot and chaos run files use the same string escaping and float text.
#include <optional>
#include <string>
#include <string_view>

#include "commands/command.h"

namespace vux::command {

// The name and every field in the record's field order; a type without
// fields gives the bare name. Throws std::bad_variant_access on a valueless command.
std::string Format(const Command& command);

// Reads a command line (without its line end). On failure returns nothing and,
// when `error` is not null, replaces its content with the first failure's message.
std::optional<Command> Parse(std::string_view text, std::string* error);

// Bytes '!'..'~' other than '%' and '=' stay; every other byte becomes "%XX".
std::string EncodeString(std::string_view text);
// The inverse; nothing for a raw byte that the encoder never writes or a bad escape.
std::optional<std::string> DecodeString(std::string_view text);

// Shortest text that reads back to the same float: plain or exponent notation,
// whichever is shorter ("0.1", "1e+20", "-0", "inf", "-inf"). A NaN is written
// as its bit pattern "f32:%08x" so that its sign and payload survive.
std::string FormatFloat(float value);
// The whole text as one float: a C-locale decimal (no '+', no leading blank,
// no hexadecimal), the C library's words for infinity and NaN, or "f32:"
// and exactly 8 hexadecimal digits giving the bits. Overflow and underflow
// to zero are refused; subnormals are kept.
std::optional<float> ParseFloat(std::string_view text);

}  // namespace vux::command
