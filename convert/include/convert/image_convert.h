#pragma once
// The installation's loose images into the pack: the palette toning tables,
// the mouse cursor, the screens and the six haze frames. Two strict gates come
// first, the converter's readers of the TGA subset and of the indexed TIFF
// subset the game's data uses; the PNG that reaches the pack is then made from
// the base library's decoding of the same bytes, so the game sees exactly the
// pixels its own decoders give.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vux::json_schema {
class Registry;
}

namespace vux::convert {

class ByteSource;
class PackSink;

// Stores one pack file: (pack path, bytes, error) -> false with `error` set.
using WriteCallback =
    std::function<bool(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error)>;

// Writes "sprites/palette_modifiers.png", "sprites/palette_modifiers.json",
// "images/cursor.png", "images/cursor.json", "images/screens/<key>.png" for
// every "*.tga" of "Data/Screens" (key: the name before the extension,
// lowered, [a-z0-9_]+) and "images/haze/<i>.png" from
// "Data/Haze/wibble_0<i>.tif", i = 0 to 5, in that order. `count` is set to 0
// and counts the files written; they stay in the sink after a failure.
// Errors: "missing installation file: <path>", "missing Data/Screens
// directory", "invalid or duplicate screen key", "no TGA screens found"; a
// screen's failure as "<its description>: <message>", a haze frame's as
// "<its installation path>: <message>"; the messages of
// ConvertPaletteModifiers and ConvertAssetImage, "unsupported engine image
// layout" (the base library's decoder refuses what the gate passed), "cannot
// encode engine image"; the bounded read's, validator's and sink's messages;
// the text of a standard exception.
bool ConvertImages(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& count,
                   std::string& error);

// Exactly 2304 bytes (12 tables of 64 RGB colours) become a 64 x 12 RGB PNG
// and its "vux.palette_modifiers" document. Errors: "PaletteModifiers.bin
// must contain 2304 bytes", "cannot encode palette modifiers", the
// validator's and the callback's messages.
bool ConvertPaletteModifiers(std::span<const std::uint8_t> bytes, const json_schema::Registry& registry,
                             const WriteCallback& write, std::string& error);

// Checks one TGA (tiff false) or 8-bit indexed TIFF (tiff true) against the
// converter's subset and replaces `png` with its PNG: a TIFF as 1-channel
// gray indices, a TGA as RGBA. `key_zero` makes index 0 of a colour-mapped TGA
// transparent and is refused for true colour. The TGA subset is what the base
// library's decoder reads as well: colour-mapped 8-bit pixels with 24-bit map
// entries, or 24- or 32-bit true colour; plain or run-length coded; rows
// stored bottom up, left to right (no origin bits). TGA errors: "truncated
// TGA header", "unsupported TGA layout", "invalid TGA dimensions", "invalid
// TGA palette", "truncated TGA packet", "invalid TGA run", "TGA index outside
// palette", "cannot encode image"; TIFF errors as for DecodeFontAtlas except
// that a 4-bit TIFF is an "unsupported indexed TIFF layout". `png` is
// unchanged on failure.
bool ConvertAssetImage(std::span<const std::uint8_t> bytes, bool tiff, bool key_zero, std::vector<std::uint8_t>& png,
                       std::string& error);

// The indexed TIFF subset with 4-bit indices allowed (widened to one byte per
// pixel, high nibble first): little-endian, first IFD only, 1 to 4096 pixels
// each way, one sample, palette photometric, uncompressed or PackBits strips.
// Errors: "unsupported TIFF header", "truncated TIFF IFD", "truncated TIFF
// tags", "tiled indexed TIFF is unsupported", "invalid TIFF tag", "truncated
// TIFF tag values", "unsupported indexed TIFF layout", "invalid TIFF strips",
// "odd font TIFF width", "truncated TIFF strip", "invalid TIFF strip size",
// "invalid TIFF PackBits run", "short TIFF PackBits strip". The outputs are
// unspecified on failure.
bool DecodeFontAtlas(std::span<const std::uint8_t> bytes, int& width, int& height, std::vector<std::uint8_t>& pixels,
                     std::string& error);

}  // namespace vux::convert
