#pragma once
// Bitmap fonts of the pack: "fonts/<name>.json" (format "vux.font",
// version 1) maps each 8-bit code of the font's code page (Windows-1250 for
// names containing "pol", else Windows-1252) to a rectangle of the atlas
// "fonts/<name>.png", and lists kerning pairs. The atlas is 8-bit gray + alpha
// whose pixels are empty (gray 0, alpha 0) or a class 1 to 3 (alpha 255):
// bit 0 body, bit 1 outline.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/ui_images.h"

namespace vux::font_pack {

struct Glyph {
  std::uint16_t left = 0;
  std::uint16_t top = 0;
  std::uint16_t right = 0;
  std::uint16_t bottom = 0;
};

// The kerning cell of codes a and b.
constexpr std::size_t KernIndex(unsigned a, unsigned b) { return (a & 0xFFu) * 256u + (b & 0xFFu); }

struct Font {
  std::int32_t size = 0;
  std::int32_t bold = 0;
  std::array<Glyph, 256> glyphs{};
  std::array<std::int8_t, 65536> kerning{};  // at KernIndex(a, b)
  std::int32_t atlas_width = 0;
  std::int32_t atlas_height = 0;
  std::vector<std::uint8_t> atlas;  // pixel classes 0 to 3, row by row
};

// Reads the font `name` (ASCII case ignored) of the pack in `pack_dir`, mod
// layer first. False with `error`, `font` then unspecified:
// "invalid font name" (other than a-z, 0-9, '_' after lower-casing),
// "cannot open (Import the game data again)" (document or atlas),
// "invalid JSON", "invalid font metadata" (format, version, name, atlas,
// size or bold of the wrong kind), "invalid font size" (0),
// "invalid glyph rectangle", "invalid glyph coordinate", "invalid kerning pair",
// "kerning glyph missing from the font", "invalid kerning delta",
// the PNG decoder's message, "font atlas must be gray+alpha8",
// "invalid font pixel bits", "glyph outside atlas".
bool ReadFont(const std::filesystem::path& pack_dir, std::string_view name, Font& font, std::string& error);
// The same checks on a document and atlas held in memory; `name` must be
// lower case already.
bool ParseFont(std::string_view name, std::string_view document, std::span<const std::uint8_t> atlas_png, Font& font,
               std::string& error);

}  // namespace vux::font_pack

namespace vux::ui {

struct BitmapFont {
  images::UiImage atlas;  // 8-bit pixel classes
  std::array<font_pack::Glyph, 256> glyphs{};
  std::array<std::int8_t, 65536> kerning{};  // at font_pack::KernIndex(a, b)
  std::int32_t size = 0;
  std::int32_t bold = 0;
};

// Reads the font from the selected pack (or `pack_dir`) into `font` and
// tracks it by `name`; any read failure ends the game with "Font: <message>".
void ConstructBitmapFont(BitmapFont& font, const char* name);
void ConstructBitmapFont(BitmapFont& font, const char* name, const std::filesystem::path& pack_dir);
// The same without ending the game: false with the read error (the call is
// counted either way).
bool TryConstructBitmapFont(BitmapFont& font, const char* name, const std::filesystem::path& pack_dir,
                            std::string& error);
// Installs the harness driver of "ui.bitmap-font-construct": "call-drive" with
// a count n builds the selected pack's fonts (stems of fonts/*.json, mod layer
// included, in byte order) n times in turn into fresh records and frees them;
// a font that cannot be read logs "autotest: FAILED call-drive
// ui.bitmap-font-construct: <reason>" and the next one follows. True.
bool RegisterBitmapFontTestDriver();
// Names containing "Pol" (exact case) put the font into the Polish-font set
// (its text is encoded with Windows-1250); other names take it out.
void TrackBitmapFont(const BitmapFont* font, const char* name);
bool IsPolishFont(const BitmapFont* font);

// The text as 8-bit codes of the font: `text` itself when every unit is below
// 256, else a copy in `storage` where each unit of 256 or more becomes its
// code-page byte or '?'. Null stays null.
const char16_t* EncodedText(const BitmapFont* font, const char16_t* text, std::u16string& storage);

// The debug font: an 8-bit square cache image (256 pixels for sizes below 21,
// 512 below 41, else 1024) and an empty glyph cache. The name is not used.
struct GdiFont {
  images::UiImage cache;
  std::array<std::uint8_t, 256> glyph_cache{};
  std::int32_t size = 0;
  std::uint32_t style = 0;
};
void ConstructGdiFont(GdiFont& font, const char* name, std::int32_t size, std::uint32_t style);

}  // namespace vux::ui
