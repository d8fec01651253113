#pragma once
// The path autotile table: which frame of a path-tile sprite ("pathtile_*")
// the game draws for each pattern of same-surface neighbours. It is read from
// the installation's "Data/pathtiles.mvx" and copied as "autotile" into the
// document of every path-tile sprite.
//
// The stored file is 8-bit text with every byte complemented. Tokens are
// separated by blanks (space, tab, line feed, carriage return); a "/" where a
// token could begin starts a comment to the end of its line; ";" is a token
// by itself, any other token runs up to the next blank or ";". Every token is
// a signed 32-bit decimal number: one leading "+" is dropped, then an optional
// "-" and the digits that follow make the value; anything after them is
// ignored ("12abc" is 12). The numbers form records of nine fields: the
// neighbour bits 0 to 7 (north, north-east, east, south-east, south,
// south-west, west, north-west; each 0 or 1), then the frame, of which only
// the low byte counts.
#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vux::convert {

// The frame the game shows for a fully surrounded tile, whatever the file says.
inline constexpr int kPathAutotileFullFrame = 67;

// Reads the stored (complemented) bytes of "Data/pathtiles.mvx" into the
// table {"masks": 256 frames by neighbour mask, "full": 67}. Entry m is the
// frame of the last record whose neighbour mask (the sum of bit k times
// 2 to the power k) is m, 0 when no record names m, and -1 where that frame's
// byte is 255 (no frame). `table` is replaced only on success. Errors:
//   "pathtiles.mvx: integer overflow"             (a number beyond 32 bits)
//   "pathtiles.mvx: neighbour is not a bit"       (a neighbour field not 0 or 1)
//   "pathtiles.mvx: incomplete nine-field record" (the file ends inside a record)
//   "pathtiles.mvx: no records"                   (also an empty file or comments only)
//   "pathtiles.mvx: field <k> of record <n> is not a number"
//     (a token that does not begin with a number, such as ";" or a word; k is
//     1 to 9, n counts from 1) rather than reading it as 0 and shifting every
//     later record.
bool ConvertPathAutotile(std::span<const std::uint8_t> stored, nlohmann::ordered_json& table, std::string& error);

}  // namespace vux::convert
