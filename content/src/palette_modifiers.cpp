/*
 * Loads a pack's palette modifier tables: the JSON metadata must match the fixed layout, then the
 * PNG is decoded and its pixels are packed into 16-bit colours. A failed stage returns false with
 * an error, and the caller's tables are written only after the last check has passed.
 */
#include "content/palette_modifiers.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "base/os.h"
#include "base/pack_path.h"
#include "base/png_read.h"
#include "pack_file.h"

namespace vux::palette_modifiers {

namespace fs = std::filesystem;

void ConvertTables(const std::uint8_t* rgb, bool rgb565, std::uint16_t* tables) {
  for (int i = 0; i < kEntries; ++i, rgb += 3) {
    const unsigned r = rgb[0];
    const unsigned g = rgb[1];
    const unsigned b = rgb[2];
    // Keeps the top bits of each channel, 5-6-5 or 5-5-5. For r=255, g=128, b=8 the first gives
    // 0xF800 | 0x400 | 1 = 0xFC01, the second 0x7C00 | 0x200 | 1 = 0x7E01.
    tables[i] = rgb565 ? static_cast<std::uint16_t>(((r << 8) & 0xF800) | ((g << 3) & 0x7E0) | (b >> 3))
                       : static_cast<std::uint16_t>(((r << 7) & 0x7C00) | ((g << 2) & 0x3E0) | (b >> 3));
  }
}

bool LoadPack(const fs::path& pack, bool rgb565, std::uint16_t* tables, std::string& error) {
  const fs::path document_path = pack_path::Resolve(pack, "sprites/palette_modifiers.json");
  std::vector<std::uint8_t> bytes;
  if (!pack_file::ReadBytes(document_path, os::kDocumentLimit, bytes, error)) return false;
  try {
    // Malformed JSON and a missing member throw as well, so they reach the same handler as the
    // mismatch below.
    const nlohmann::json document = nlohmann::json::parse(bytes);
    // Stricter than the schema: the engine knows one picture of 12 tables.
    if (document.at("format") != "vux.palette_modifiers" || document.at("version") != 1 ||
        document.at("image") != "palette_modifiers.png" || document.at("colors") != kColors ||
        document.at("tables") != kTables) {
      throw std::runtime_error("invalid palette modifiers metadata");
    }
  } catch (const std::exception& e) {
    error = pack_file::Describe(document_path, e);
    return false;
  }

  const fs::path image_path = pack_path::Resolve(pack, "sprites/palette_modifiers.png");
  if (!pack_file::ReadBytes(image_path, os::kPictureLimit, bytes, error)) return false;
  png_read::Image image;
  std::string decode_error;
  if (!png_read::Decode(bytes, image, decode_error)) {
    error = image_path.string() + ": " + decode_error;
    return false;
  }
  // ConvertTables reads kEntries * 3 bytes without a bound of its own, so the buffer size is
  // checked along with the dimensions.
  if (image.width != kColors || image.height != kTables || image.channels != 3 || image.bit_depth != 8 ||
      image.pixels.size() != static_cast<std::size_t>(kEntries) * 3) {
    error = image_path.string() + ": palette modifiers image must be 64 x 12 RGB8";
    return false;
  }
  ConvertTables(image.pixels.data(), rgb565, tables);
  return true;
}

}  // namespace vux::palette_modifiers
