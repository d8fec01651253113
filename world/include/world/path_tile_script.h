#pragma once
// The small tokenizer the object-script and world-script parsers share, on
// zero-terminated 8-bit text. Whitespace is tab, line feed, carriage return and
// space; a "/" met between tokens starts a comment that runs to the end of its
// line. Only characters below "0" are tested for whitespace and comments while
// skipping, so a token may begin with any other character and a "/" inside a
// token belongs to it.
#include <cstddef>
#include <string>

namespace vux::path_tile_script {

bool IsSpace(char c);

// 0 when the text does not begin with "/"; else the index of the first
// character after the comment, the whitespace after it and any further
// comments that follow.
std::size_t SkipComments(const char* text);

// Clears `token`, skips whitespace and comments, then reads ";" alone (the
// result is the index after it) or the run of characters up to the next
// whitespace, ";" or the end of the text (the result is the index of the
// character that ended it, so a ";" there is returned by the next call).
std::size_t ReadToken(const char* text, std::string& token);

}  // namespace vux::path_tile_script
