/*
 * Turns a font's JSON document and PNG atlas from the pack into a checked font and copies it into
 * a BitmapFont. The glyphs are parsed before the kerning, which refers to their keys, and the
 * rectangles are checked once the atlas size is known. Finished fonts stay in a mutex-guarded map
 * and are reused while paths and bytes match. A separate set of font addresses tells EncodedText
 * which code page to use when it turns UTF-16 text into one-byte codes.
 */
#include "render/fonts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "base/codepage.h"
#include "base/file_message.h"
#include "base/json_text.h"
#include "base/log.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "base/png_read.h"
#include "game/fatal_error.h"

namespace vux::font_pack {
namespace {

using nlohmann::json;

bool Fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

bool ReadMetadata(std::string_view name, const json& doc, Font& font, std::string& error) {
  const std::string atlas = std::string(name) + ".png";
  // The key is tested before doc[key], because operator[] on a const json must not be given a
  // missing key.
  const auto member_is = [&doc](const char* key, auto check) { return doc.contains(key) && check(doc[key]); };
  if (!doc.is_object() || !member_is("format", [](const json& v) { return v == "vux.font"; }) ||
      !member_is("version", [](const json& v) { return v.is_number_integer() && v == 1; }) ||
      !member_is("name", [&](const json& v) { return v.is_string() && v.get<std::string>() == name; }) ||
      !member_is("atlas", [&](const json& v) { return v.is_string() && v.get<std::string>() == atlas; }) ||
      !member_is("size", [](const json& v) { return v.is_number_integer(); }) ||
      !member_is("bold", [](const json& v) { return v.is_boolean(); }) ||
      !member_is("glyphs", [](const json& v) { return v.is_object(); }))
    return Fail(error, "invalid font metadata");
  const std::int64_t size = doc["size"].get<std::int64_t>();
  // Zero has its own message; a negative size passes and is stored as it is.
  if (size == 0) return Fail(error, "invalid font size");
  if (size < INT32_MIN || size > INT32_MAX) return Fail(error, "invalid font metadata");
  font.size = static_cast<std::int32_t>(size);
  font.bold = doc["bold"].get<bool>() ? 1 : 0;
  return true;
}

bool ReadGlyph(const json& value, Glyph& glyph, std::string& error) {
  if (!value.is_array() || value.size() != 4) return Fail(error, "invalid glyph rectangle");
  std::uint16_t edges[4] = {};
  for (int i = 0; i < 4; ++i) {
    const json& v = value[static_cast<std::size_t>(i)];
    // The range is checked at 64 bits before narrowing, so 70000 is refused instead of wrapping to
    // 4464.
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 65535)
      return Fail(error, "invalid glyph coordinate");
    edges[i] = static_cast<std::uint16_t>(v.get<std::int64_t>());
  }
  glyph = {edges[0], edges[1], edges[2], edges[3]};
  return true;
}

// Fills all 256 byte codes. A byte's code point in the chosen page becomes a four-digit lower-case
// hex key, so byte 0x41 looks up "0041"; a defined byte without a glyph fails the font. `keys`
// keeps these strings for ReadKerning.
bool ReadGlyphs(const json& glyphs, bool cp1250, Font& font, std::vector<std::string>& keys, std::string& error) {
  keys.assign(256, std::string());
  for (unsigned c = 0; c < 256; ++c) {
    const unsigned point = code_pages::CodePoint(cp1250, c);
    if (point == 0xFFFD) continue;
    char key[16];
    std::snprintf(key, sizeof key, "%04x", point);
    const auto found = glyphs.find(key);
    if (found == glyphs.end()) return Fail(error, "invalid glyph rectangle");
    if (!ReadGlyph(*found, font.glyphs[c], error)) return false;
    keys[c] = key;
  }
  // Runs after the loop above, once '?' has its glyph. Undefined bytes borrow it but keep an empty
  // key.
  for (unsigned c = 0; c < 256; ++c)
    if (keys[c].empty()) font.glyphs[c] = font.glyphs['?'];
  return true;
}

// Maps a glyph key back to its byte, or -1 if it is unknown or not a string. Empty keys are passed
// over, so "" cannot match an undefined byte.
int CodeOfKey(const json& key, const std::vector<std::string>& keys) {
  if (!key.is_string()) return -1;
  const auto& text = key.get_ref<const std::string&>();
  for (std::size_t c = 0; c < keys.size(); ++c)
    if (!keys[c].empty() && keys[c] == text) return static_cast<int>(c);
  return -1;
}

// Kerning is optional. A triple such as ["0041", "0056", -2] sets the pair of bytes 0x41 and 0x56,
// and a repeated pair keeps its last delta.
bool ReadKerning(const json& doc, const std::vector<std::string>& keys, Font& font, std::string& error) {
  const auto kerning = doc.find("kerning");
  if (kerning == doc.end()) return true;
  if (!kerning->is_array()) return Fail(error, "invalid kerning pair");
  for (const json& triple : *kerning) {
    if (!triple.is_array() || triple.size() != 3) return Fail(error, "invalid kerning pair");
    const int left = CodeOfKey(triple[0], keys);
    const int right = CodeOfKey(triple[1], keys);
    if (left < 0 || right < 0) return Fail(error, "kerning glyph missing from the font");
    const json& delta = triple[2];
    if (!delta.is_number_integer() || delta.get<std::int64_t>() < -128 || delta.get<std::int64_t>() > 127)
      return Fail(error, "invalid kerning delta");
    font.kerning[KernIndex(static_cast<unsigned>(left), static_cast<unsigned>(right))] =
        static_cast<std::int8_t>(delta.get<std::int64_t>());
  }
  return true;
}

// Reduces two bytes per pixel to one. Gray 0 needs alpha 0 and gray 1 to 3 needs alpha 255, so
// alpha can be dropped without loss; gray 2 with alpha 128 is refused. Text drawing reads the gray
// value as two bits.
bool ReadAtlas(std::span<const std::uint8_t> png, Font& font, std::string& error) {
  png_read::Image image;
  if (!png_read::Decode(png, image, error)) return false;
  if (image.channels != 2 || image.bit_depth != 8 || image.indexed)
    return Fail(error, "font atlas must be gray+alpha8");
  const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  font.atlas.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t gray = image.pixels[2 * i];
    const std::uint8_t alpha = image.pixels[2 * i + 1];
    const bool empty = gray == 0 && alpha == 0;
    const bool marked = gray >= 1 && gray <= 3 && alpha == 255;
    if (!empty && !marked) return Fail(error, "invalid font pixel bits");
    font.atlas[i] = gray;
  }
  font.atlas_width = image.width;
  font.atlas_height = image.height;
  return true;
}

// Right and bottom are exclusive, so an edge equal to the atlas size passes, as does an empty
// glyph. Needs both the glyphs and the atlas size filled in.
bool GlyphsInsideAtlas(const Font& font) {
  return std::all_of(font.glyphs.begin(), font.glyphs.end(), [&font](const Glyph& g) {
    return g.left <= g.right && g.top <= g.bottom && g.right <= font.atlas_width && g.bottom <= font.atlas_height;
  });
}

bool ParseDocument(std::string_view name, std::string_view document, Font& font, std::string& error) {
  json doc;
  std::string where;
  if (!json_text::Parse(document, doc, where)) return Fail(error, "invalid JSON (" + where + ")");
  // Clears what an earlier call left, so an absent kerning list cannot keep old pairs. From here
  // on a failure can leave `font` partly filled.
  font = Font{};
  if (!ReadMetadata(name, doc, font, error)) return false;
  // The test is case-sensitive; ReadFont passes a lower-cased name, so "FooPol" arrives as
  // "foopol" and selects code page 1250.
  const bool cp1250 = name.find("pol") != std::string_view::npos;
  std::vector<std::string> keys;
  if (!ReadGlyphs(doc["glyphs"], cp1250, font, keys, error)) return false;
  return ReadKerning(doc, keys, font, error);
}

bool ParseAtlas(std::span<const std::uint8_t> atlas_png, Font& font, std::string& error) {
  if (!ReadAtlas(atlas_png, font, error)) return false;
  if (!GlyphsInsideAtlas(font)) return Fail(error, "glyph outside atlas");
  return true;
}

// The fonts read, with the path and bytes of both files each was made from:
// the in-world GUI builds its fonts again each time a World starts (every
// load of a save), and the same bytes from the same paths make the same font.
struct KeptFont {
  std::filesystem::path document_path;
  std::string document;
  std::filesystem::path atlas_path;
  std::vector<std::uint8_t> atlas;
  Font font;
};

std::mutex& KeptLock() {
  static std::mutex lock;
  return lock;
}

// Keyed by lower-case name with one entry each, so reading the same name from another pack
// replaces the entry.
std::map<std::string, KeptFont, std::less<>>& KeptFonts() {
  static std::map<std::string, KeptFont, std::less<>> fonts;
  return fonts;
}

}  // namespace

bool ParseFont(std::string_view name, std::string_view document, std::span<const std::uint8_t> atlas_png, Font& font,
               std::string& error) {
  return ParseDocument(name, document, font, error) && ParseAtlas(atlas_png, font, error);
}

bool ReadFont(const std::filesystem::path& pack_dir, std::string_view name, Font& font, std::string& error) {
  const std::string lower = ascii::ToLower(name);
  // Letters, digits and underscores cannot spell a separator or "..", so a name cannot add folders
  // to the paths below.
  if (lower.empty() || !std::all_of(lower.begin(), lower.end(), [](char c) { return ascii::IsAlnum(c) || c == '_'; }))
    return Fail(error, "invalid font name");
  // Each failure names the file it was found in.
  const std::filesystem::path document_path = pack_path::Resolve(pack_dir, "fonts/" + lower + ".json");
  std::string document;
  if (!os::ReadRegularFile(document_path, os::kDocumentLimit, document, error)) return false;
  // Both files are read before the kept fonts are asked; a failure to read the
  // atlas is told after the document's own errors, as when nothing is kept.
  const std::filesystem::path atlas_path = pack_path::Resolve(pack_dir, "fonts/" + lower + ".png");
  std::vector<std::uint8_t> atlas;
  std::string atlas_error;
  const bool atlas_read = os::ReadRegularFile(atlas_path, os::kPictureLimit, atlas, atlas_error);
  // Taken after the file reads, so disk access does not hold up other callers, and kept to the
  // end, so `kept` stays valid.
  const std::lock_guard<std::mutex> lock(KeptLock());
  auto kept = KeptFonts().find(lower);
  // Whole contents are compared, so a file edited in place is parsed again. A hit skips the checks
  // because a font is stored after passing them.
  if (atlas_read && kept != KeptFonts().end() && kept->second.document_path == document_path &&
      kept->second.document == document && kept->second.atlas_path == atlas_path && kept->second.atlas == atlas) {
    font = kept->second.font;
    return true;
  }
  if (!ParseDocument(lower, document, font, error)) return Fail(error, file_message::Value(document_path, error));
  if (!atlas_read) return Fail(error, std::move(atlas_error));
  if (!ReadAtlas(atlas, font, error)) return Fail(error, file_message::Value(atlas_path, error));
  // The rectangles come from the document, so that file is named and not the atlas.
  if (!GlyphsInsideAtlas(font)) return Fail(error, file_message::Value(document_path, "glyph outside atlas"));
  if (kept == KeptFonts().end()) kept = KeptFonts().emplace(lower, KeptFont{}).first;
  // Comes last because it moves both buffers away. A failure before this point leaves the previous
  // entry as it was.
  kept->second = KeptFont{document_path, std::move(document), atlas_path, std::move(atlas), font};
  return true;
}

}  // namespace vux::font_pack

namespace vux::ui {
namespace {

test::CallCounter g_construct{"ui.bitmap-font-construct"};

std::set<const BitmapFont*>& PolishFonts() {
  static std::set<const BitmapFont*> fonts;
  return fonts;
}

}  // namespace

void ConstructBitmapFont(BitmapFont& font, const char* name) {
  ConstructBitmapFont(font, name, pack_path::Selected());
}

// A font that cannot be built goes to FatalError; TryConstructBitmapFont hands the error back
// instead.
void ConstructBitmapFont(BitmapFont& font, const char* name, const std::filesystem::path& pack_dir) {
  std::string error;
  if (!TryConstructBitmapFont(font, name, pack_dir, error)) game::FatalError("Font: %s", error.c_str());
}

bool TryConstructBitmapFont(BitmapFont& font, const char* name, const std::filesystem::path& pack_dir,
                            std::string& error) {
  g_construct.calls.fetch_add(1, std::memory_order_relaxed);
  // Reading into a separate Font leaves the caller's font unchanged on failure. A null name
  // becomes "", which ReadFont refuses.
  auto read = std::make_unique<font_pack::Font>();
  if (!font_pack::ReadFont(pack_dir, name != nullptr ? name : "", *read, error)) return false;
  font.size = read->size;
  font.bold = read->bold;
  font.glyphs = read->glyphs;
  font.kerning = read->kerning;
  images::Construct(font.atlas, read->atlas_width, read->atlas_height, 8, false);
  font.atlas.pixels = std::move(read->atlas);
  TrackBitmapFont(&font, name);
  return true;
}

namespace {

// Builds the pack's fonts in turn, `count` times in all, and frees each.
// A font that cannot be read is reported and the next one follows.
void FontDriver(int count) {
  const std::vector<std::string> stems = pack_path::ListStems(pack_path::Selected(), "fonts", ".json");
  if (stems.empty()) return;
  for (int i = 0; i < count; ++i) {
    auto font = std::make_unique<BitmapFont>();
    // Goes round the list: with 3 stems and a count of 7 the first is built three times.
    const std::string& stem = stems[static_cast<std::size_t>(i) % stems.size()];
    std::string error;
    if (!TryConstructBitmapFont(*font, stem.c_str(), pack_path::Selected(), error))
      log::Write("autotest: FAILED call-drive ui.bitmap-font-construct: %s", error.c_str());
    // The address must leave the set before the font is freed, or the set would hold a dangling
    // entry that a later object there could match.
    TrackBitmapFont(font.get(), nullptr);
  }
}

}  // namespace

bool RegisterBitmapFontTestDriver() {
  test::SetCallDriver("ui.bitmap-font-construct", FontDriver);
  return true;
}

// Records the address, not the contents. A name containing "Pol" enters it; another name, or null,
// removes it, which clears an old entry when the storage is reused.
void TrackBitmapFont(const BitmapFont* font, const char* name) {
  if (name != nullptr && std::string_view(name).find("Pol") != std::string_view::npos)
    PolishFonts().insert(font);
  else
    PolishFonts().erase(font);
}

bool IsPolishFont(const BitmapFont* font) { return PolishFonts().count(font) != 0; }

// Returns `text` itself when all its units are below 256, else the contents of `storage`, so both
// must stay alive while the result is used. One unit stays one unit, which TruncateWithEllipsis
// relies on.
const char16_t* EncodedText(const BitmapFont* font, const char16_t* text, std::u16string& storage) {
  if (text == nullptr) return nullptr;
  const std::u16string_view view(text);
  if (std::all_of(view.begin(), view.end(), [](char16_t u) { return u < 256; })) return text;
  const bool cp1250 = IsPolishFont(font);
  storage.assign(view);
  for (char16_t& unit : storage) {
    if (unit < 256) continue;
    unsigned char byte = 0;
    // For a tracked font U+0141 becomes 0xA3, its byte in code page 1250; a unit the page lacks
    // becomes '?'.
    unit = code_pages::ByteOf(cp1250, unit, byte) ? byte : u'?';
  }
  return storage.c_str();
}

void ConstructGdiFont(GdiFont& font, const char*, std::int32_t size, std::uint32_t style) {
  // Compared as unsigned, so a negative size counts as large: 20 gives a side of 256, 21 and 40
  // give 512, and 41 and -12 give 1024.
  const auto unsigned_size = static_cast<std::uint32_t>(size);
  const std::int32_t side = unsigned_size < 21 ? 256 : unsigned_size < 41 ? 512 : 1024;
  images::Construct(font.cache, side, side, 8, false);
  font.glyph_cache.fill(0);
  font.size = size;
  font.style = style;
}

}  // namespace vux::ui
