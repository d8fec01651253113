#pragma once
// Decoders of a scenario's map sources: the terrain grid, the height TGA, the
// compressed blocks of the ".biz" island picture (and the whole island), the
// water animation and the "Create Scenery" names of a world script. Each takes
// bytes or text the caller has already read (at most kMapSourceByteCap bytes)
// and touches no file and no shared state, so several may run at once on any
// threads. Messages carry no file name; the caller adds the map or path.
//
// Every decoder replaces `error` only on failure, with the message of the
// first check that fails, and then its outputs hold no meaningful data.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vux::convert {

// The largest map source (grid, TGA, ".biz", water animation, world script)
// that the map conversion reads: 64 MiB.
inline constexpr std::uint64_t kMapSourceByteCap = 67108864;

// Terrain grid: exactly 65536 bytes, 16384 little-endian cell words stored
// column by column (word x * 128 + y is cell x, y), each one of the seven
// terrain flag words. `terrain` receives 16384 terrain indices 0 to 6 (the
// word's place in vux::map_pack::kTerrainFlags), row by row (byte y * 128 + x).
// Errors:
//   "map grid must contain exactly 128 x 128 words"
//   "unrecognized terrain flag <word in decimal> at <x>,<y>"   (the first in column order)
bool DecodeMapTerrain(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& terrain, std::string& error);

// Height TGA: 8-bit colour-mapped (image type 1 raw or 9 run-length, colour
// map present with 24-bit entries starting at 0), rows stored bottom row
// first, left to right; 2 to 4096 pixels each way. `samples` receives width x
// height colour indices (the colour map is not applied), top row first.
// Errors:
//   "unsupported height TGA layout"   (shorter than 18 bytes or a header field off)
//   "invalid height TGA"              (the pixel data does not decode, or a size is out of range)
bool DecodeMapHeight(std::span<const std::uint8_t> bytes, std::int32_t& width, std::int32_t& height,
                     std::vector<std::uint8_t>& samples, std::string& error);

// One block of a ".biz" island: a RefPack stream (magic 0x10 0xFB with a
// 24-bit big-endian decoded size, or 0x11 0xFB with a 3-byte field before it)
// that must decode to exactly 65536 bytes and end with its end code at its
// last byte. `values` receives 32768 little-endian uint16: 16384 RGB565
// colours, then 16384 depths, each plane 128 x 128 row by row. The output
// never grows past 65536 bytes, whatever the stream holds.
// Errors:
//   "invalid map RefPack header"          (4 bytes or fewer, or not 0x10/0x11 then 0xFB)
//   "truncated map RefPack header"
//   "map RefPack block must decode to 65536 bytes"
//   "missing RefPack end"                 (the commands run out before the end code)
//   "truncated RefPack command"
//   "invalid RefPack literals"
//   "invalid RefPack end"                 (short, over- or under-full, or bytes after it)
//   "invalid RefPack backreference"
bool DecodeMapBlock(std::span<const std::uint8_t> stream, std::vector<std::uint16_t>& values, std::string& error);

// The ".biz" island: 4096 x 4096 pixels in 32 x 32 blocks of 128 x 128.
inline constexpr std::int32_t kMapIslandPixels = 4096;
inline constexpr std::int32_t kMapBizBlocks = 1024;
inline constexpr std::uint64_t kMapBizTableBytes = 8192;

struct MapIsland {
  // 4096 x 4096 x 3 bytes, R, G, B, row by row; each RGB565 channel widened
  // to 8 bits by repeating its top bits (0x0841 gives 8, 8, 8).
  std::vector<std::uint8_t> color;
  // 4096 x 4096 depth values, row by row, as the blocks hold them.
  std::vector<std::uint16_t> depth;
};

// Checks the block table of a ".biz" file against its size: 1024 little-endian
// uint32 offsets (entry r * 32 + c for block row r, column c, from the start of
// the file), then 1024 lengths. Every block must lie after the table and
// inside the file. Errors:
//   "truncated BIZ tables"       (fewer than 8192 bytes)
//   "invalid BIZ block range"    (an offset below 8192 or past the end, or a length past the end)
bool CheckMapBizTable(std::span<const std::uint8_t> file, std::string& error);

// Decodes a whole ".biz" file into `island`. The whole table is checked
// (CheckMapBizTable) before the planes are allocated or any block decoded;
// then the blocks are decoded row by row through one 65536-byte buffer.
// Errors: those of CheckMapBizTable, "out of memory for the island planes",
// then the first failing block's message (DecodeMapBlock).
bool DecodeMapBiz(std::span<const std::uint8_t> file, MapIsland& island, std::string& error);

// Water animation: a uint32 L, 15 frame offsets (from byte 124) and 15 frame
// lengths, then L data bytes; the file is exactly 124 + L bytes (summed in 64
// bits). Each frame is a run-length code of signed bytes (n > 0: n set pixels,
// n < 0: -n clear pixels, 0: nothing) covering exactly 65536 pixels, four
// 128 x 128 masks stacked into a strip 128 wide and 512 high. `sheet`
// receives 1920 x 512 bytes of 0 or 255, frame i in columns i * 128 to
// i * 128 + 127, top row first. Errors:
//   "invalid water animation size"
//   "invalid water frame range"              (a frame's bytes outside the L data bytes)
//   "water frame overflows masks"
//   "water frame does not fill four masks"   (an empty frame included)
bool DecodeMapWater(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& sheet, std::string& error);

inline constexpr std::int32_t kMapWaterSheetWidth = 1920;
inline constexpr std::int32_t kMapWaterSheetHeight = 512;

// One scenery object that a world script creates under a name.
struct MapPropAlias {
  std::string name;     // the last token of the statement before ";"
  std::string scenery;  // the token after "Scenery", as written
};

// Reads the "Create Scenery <definition> <placement> ... [Number <n>] <name> ;"
// statements of a world script's (decoded) text. Tokens are separated by
// space, tab, CR and LF; ";" is a token of its own; a "/" where a token would
// begin skips the rest of the line. "Create" and "Scenery" are case-sensitive;
// the placement is "random" (any case), or x y, followed by a direction when x
// is 0 or more. `aliases` is emptied first and gets one entry per named
// statement in text order (a statement without a name makes none); on failure
// it keeps the entries of the statements before the failing one. Errors:
//   "missing scenery definition"
//   "missing scenery coordinate"
//   "missing scenery direction"
//   "missing scenery count"
//   "unterminated Create Scenery"
bool ParseMapPropAliases(std::string_view text, std::vector<MapPropAlias>& aliases, std::string& error);

}  // namespace vux::convert
