#pragma once
// Mirtavale's bitmap fonts in "Data/Fonts" (per font "<name>texcoord.dat"
// metrics, "<name>.dat" kerning and "<name>.tiff" atlas) become
// "fonts/<name>.png", a gray + alpha atlas whose gray sample is the coverage
// level 0 to 3, and "fonts/<name>.json" ("vux.font" version 1) mapping code
// points to atlas rectangles with the non-zero kerning pairs.
#include <cstdint>
#include <span>
#include <string>

#include "convert/image_convert.h"

namespace vux::convert {

// Converts every font, in byte order of the lowered names; `count` is set to
// 0 and counts the files written (two per font; they stay in the sink after a
// failure). A font's name must be a content key ([a-z0-9_]+ after lowering).
// Errors: "missing installation Data/Fonts", "font <file> has a name that is
// not a content key" (also for "texcoord.dat" alone), "ambiguous font name",
// "no font metrics found", "missing font companion: <name>", and
// "<name>: " + a bounded read's message (caps 2056, 65536 and 64 MiB) or a
// ConvertFont message; the text of a standard exception.
bool ConvertFonts(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& count,
                  std::string& error);

// One font whose three files are read: exactly 2056 bytes of metrics (point
// size, bold flag, 256 rectangles of four u16) and 65536 bytes of kerning
// (signed offset of pair (f, s) at f * 255 + s). Bytes map to code points
// through Windows-1250 when the lowered name contains "pol", else
// Windows-1252; bytes the code page leaves undefined get no glyph. Errors:
// "invalid font metrics or kerning size", the atlas reader's messages
// (DecodeFontAtlas), "unsupported font pixel bits" (an index above 3), "font
// rectangle outside atlas", the validator's message, "cannot encode font
// atlas", the callback's message.
bool ConvertFont(const std::string& name, std::span<const std::uint8_t> metrics, std::span<const std::uint8_t> kerning,
                 std::span<const std::uint8_t> atlas, const json_schema::Registry& registry,
                 const WriteCallback& write, std::string& error);

}  // namespace vux::convert
