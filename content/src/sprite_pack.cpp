/*
 * Loads a sprite from a JSON document and its PNG pictures, and turns the frames of its sheets
 * into run-length encoded bytes. ReadSprite parses the document, and the readers under it fill a
 * Sprite, throwing on anything they refuse; ReadSprite turns those exceptions into an error
 * string. The sheets are not opened at that stage: their names and layout are kept in each Anim.
 * EncodeFrames later takes such an Anim, decodes the sheets page by page, cuts out the frames and
 * hands them to EncodeFrame, which appends the runs to a shared byte buffer.
 */
#include "content/sprite_pack.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/ascii.h"
#include "base/file_message.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "base/png_read.h"
#include "pack_file.h"

namespace vux::sprite_pack {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using pack_file::FileError;

// The decoder does not check chunk CRCs, and a picture that decodes is used;
// damaged bytes that still decode are reported all the same.
void ReportCrcMismatch(const fs::path& path, std::span<const std::uint8_t> bytes) {
  const std::string mismatch = png_read::ChunkCrcMismatch(bytes);
  if (!mismatch.empty()) file_message::ReportPassedOver(file_message::Value(path, mismatch));
}

// The JSON number truncated toward zero; the library's type error for
// anything else.
double Truncated(const json& value) { return std::trunc(value.get<double>()); }

// The low 64 bits of a JSON number (a fraction truncated toward zero), so
// that a member is stored in its field's width as its low bits.
std::uint64_t LowBits(const json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) return static_cast<std::uint64_t>(value.get<std::int64_t>());
  const double d = Truncated(value);
  // Converting a double outside the target's range to an integer is undefined, so non-finite
  // values stop here and fmod brings the rest below 2^64.
  if (!std::isfinite(d)) return 0;
  const double m = std::fmod(d, 18446744073709551616.0);  // exact, |m| < 2^64
  // A negative value is converted by its magnitude and then negated modulo 2^64: -1.5 truncates to
  // -1 and becomes 2^64 - 1, so a 16-bit field reads 0xFFFF, the same as for the integer -1.
  return m >= 0 ? static_cast<std::uint64_t>(m) : std::uint64_t{0} - static_cast<std::uint64_t>(-m);
}

// Out-of-range numbers wrap instead of failing: 65537 read as 16 bits gives 1, and 65536 gives 0.
// Callers that need a range check the narrowed value afterwards.
template <typename T>
T Low(const json& value) {
  return static_cast<T>(LowBits(value));
}

// A document without a kind is type 11, while an unknown kind throws. PaletteSize must accept
// every number returned here, since ReadDocument passes it straight on.
int KindNumber(const json& document) {
  if (!document.contains("kind")) return 11;
  const std::string kind = document["kind"].get<std::string>();
  if (kind == "ui") return 1;
  if (kind == "special") return 2;
  if (kind == "character") return 3;
  if (kind == "building") return 5;
  if (kind == "object_variants") return 6;
  throw std::runtime_error("unrecognized kind");
}

// A sprite name names one file of the sprites directory: a single pack path
// component (letter case aside, since callers pass Mirtavale's names).
bool IsSpriteName(std::string_view name) {
  const std::string lower = ascii::ToLower(name);
  return lower.find('/') == std::string::npos && ascii::IsPackPath(lower);
}

// The palette picture has one row per palette and one pixel per color. sprite.palette_count must
// be set before the call: zero means the document gave no count and the picture's height decides,
// while any other value must equal that height.
void ReadPalettes(const fs::path& dir, const json& document, int colors, bool rgb555, Sprite& sprite) {
  const std::string name = document.at("palettes").get<std::string>();
  if (!ascii::IsPackPath(name)) throw std::runtime_error("palettes " + name + " is not a pack path");
  const fs::path path = pack_path::ResolveIn(dir, name);
  std::vector<std::uint8_t> bytes;
  std::string read_error;
  if (!pack_file::ReadBytes(path, os::kPictureLimit, bytes, read_error)) throw FileError(read_error);
  png_read::Image image;
  std::string decode_error;
  if (!png_read::Decode(bytes, image, decode_error)) throw FileError(path.string() + ": " + decode_error);
  ReportCrcMismatch(path, bytes);
  // The loop below walks the pixels with a bare pointer, so the byte count is checked here as
  // well: 4 palettes of 256 colors need 256 * 3 * 4 = 3072 bytes.
  if (image.channels != 3 || image.bit_depth != 8 || image.width != colors || image.height < 1 ||
      image.pixels.size() != static_cast<std::size_t>(colors) * 3 * static_cast<std::size_t>(image.height)) {
    throw std::runtime_error(path.string() + ": not an RGB palette of " + std::to_string(colors) + " colors");
  }
  if (sprite.palette_count != 0 && sprite.palette_count != image.height) {
    throw std::runtime_error("palette_count does not match the palette PNG");
  }
  sprite.palette_count = image.height;
  sprite.palettes.assign(static_cast<std::size_t>(image.height), std::vector<std::uint16_t>(colors));
  const std::uint8_t* in = image.pixels.data();
  for (auto& palette : sprite.palettes) {
    for (std::uint16_t& entry : palette) {
      entry = PaletteColor(in[0], in[1], in[2], rgb555);
      in += 3;
    }
  }
}

// Fills one animation in place and throws if its numbers contradict each other. The counts are
// checked after narrowing, so a frames value of 65536, which wraps to 0, is refused as empty.
void ReadAnim(const json& a, Anim& anim) {
  anim.name = a.at("name").get<std::string>();
  if (a.contains("plane")) anim.plane = a["plane"].get<std::string>();
  anim.frames = Low<std::uint16_t>(a.at("frames"));
  anim.directions = Low<std::uint8_t>(a.at("directions"));
  const json& size = a.at("size");
  anim.width = Low<std::uint16_t>(size.at(0));
  anim.height = Low<std::uint16_t>(size.at(1));
  const json& hotspot = a.at("hotspot");
  anim.hotspot_x = Low<std::int16_t>(hotspot.at(0));
  anim.hotspot_y = Low<std::int16_t>(hotspot.at(1));
  anim.unique_frames = Low<std::uint16_t>(a.at("unique_frames"));
  anim.columns = Low<std::int32_t>(a.at("columns"));
  if (a.contains("run_length")) anim.run_length = Low<std::int32_t>(a["run_length"]);
  anim.sheets = a.at("sheets").get<std::vector<std::string>>();

  const std::string prefix = "animation " + anim.name + ": ";
  auto fail = [&prefix](const std::string& what) { throw std::runtime_error(prefix + what); };
  if (anim.frames == 0 || anim.directions == 0 || anim.width == 0 || anim.height == 0 || anim.unique_frames == 0 ||
      anim.columns < 1 || anim.run_length < 1 || anim.run_length > kDefaultRunLength) {
    fail("empty or out-of-range counts");
  }
  // The page arithmetic is done in 64 bits because columns times rows can exceed 32 bits.
  const std::int64_t unique = anim.unique_frames;
  // Without rows, all unique frames share one page: 10 frames in 4 columns give 3 rows, 12 slots
  // and 1 page. With rows set to 2, a page holds 8 slots and the same frames need 2 sheets. A zero
  // or negative rows value fails the page check below.
  const std::int64_t rows =
      a.contains("rows") ? std::int64_t{Low<std::int32_t>(a["rows"])} : (unique + anim.columns - 1) / anim.columns;
  const std::int64_t per_page = std::int64_t{anim.columns} * rows;
  if (per_page < 1) fail("empty sheet page");
  // Any page size beyond the unique frames lays them out alike.
  anim.frames_per_page = static_cast<std::int32_t>(std::min<std::int64_t>(per_page, std::numeric_limits<std::int32_t>::max()));
  const std::int64_t pages = (unique + per_page - 1) / per_page;
  if (static_cast<std::int64_t>(anim.sheets.size()) != pages) {
    fail(std::to_string(anim.sheets.size()) + " sheets for " + std::to_string(pages) + " pages");
  }
  for (const std::string& sheet : anim.sheets) {
    if (!ascii::IsPackPath(sheet)) fail("sheet " + sheet + " is not a pack path");
  }
  // The map has one entry for each frame of each direction, and several entries may point to the
  // same unique frame.
  const std::size_t count = std::size_t{anim.directions} * anim.frames;
  if (a.contains("frame_map")) {
    const json& map = a["frame_map"];
    if (!map.is_array() || map.size() != count) fail("frame_map size");
    anim.frame_map.reserve(count);
    for (const json& entry : map) {
      const double frame = Truncated(entry);
      // The condition is written as a negated range so that NaN fails too. Truncation comes first,
      // so -0.5 passes as frame 0.
      if (!(frame >= 0 && frame < static_cast<double>(unique))) fail("frame_map outside the unique frames");
      anim.frame_map.push_back(static_cast<std::uint16_t>(frame));
    }
  } else {
    // Without a map, entry i is frame i, which works only if nothing is shared: 2 directions of 5
    // frames need exactly 10 unique frames. The equality also keeps i within 16 bits.
    if (static_cast<std::size_t>(unique) != count) fail("no frame_map, but frames differ");
    anim.frame_map.resize(count);
    for (std::size_t i = 0; i < count; ++i) anim.frame_map[i] = static_cast<std::uint16_t>(i);
  }
}

void ReadDocument(const fs::path& dir, const json& document, bool rgb555, Sprite& sprite, ReadMode mode) {
  if (document.at("format") != "vux.sprite" || document.at("version") != 1) {
    throw std::runtime_error("not an vux.sprite version 1 document");
  }
  if (document.at("pixels") != "indexed") throw std::runtime_error("only indexed sprites are supported");
  // The caller's sprite is reset only once the header is accepted. A throw after this point leaves
  // it partly filled, so its contents count only on success.
  sprite = Sprite{};
  sprite.name = document.at("name").get<std::string>();
  sprite.kind = KindNumber(document);
  if (document.contains("tone_group")) sprite.tone_group = Low<std::int32_t>(document["tone_group"]);
  if (document.contains("autotile")) {
    const json& autotile = document["autotile"];
    sprite.has_autotile = true;
    sprite.autotile_masks.fill(0);
    sprite.autotile_full = 0;
    const json& masks = autotile.at("masks");
    if (!masks.is_array() || masks.size() != sprite.autotile_masks.size()) {
      throw std::runtime_error("autotile requires 256 masks");
    }
    for (std::size_t m = 0; m < sprite.autotile_masks.size(); ++m) {
      const double frame = Truncated(masks[m]);
      // -1 and 255 both end up as the byte 0xFF, so the two cannot be told apart once stored.
      if (!(frame >= -1 && frame <= 255)) throw std::runtime_error("autotile mask frame outside -1..255");
      sprite.autotile_masks[m] = static_cast<std::uint8_t>(static_cast<int>(frame) & 0xFF);
    }
    const double full = Truncated(autotile.at("full"));
    if (!(full >= 0 && full <= 255)) throw std::runtime_error("autotile full frame outside 0..255");
    sprite.autotile_full = static_cast<std::int32_t>(full);
  }
  if (document.contains("depth_extents")) {
    const json& extents = document["depth_extents"];
    // A list that is too short throws from at(); extra entries are ignored.
    for (std::size_t d = 0; d < sprite.depth_extents.size(); ++d) sprite.depth_extents[d] = Low<std::uint8_t>(extents.at(d));
  }
  // The kind decides the palette size, so it has to be read before the palettes.
  const int colors = PaletteSize(static_cast<unsigned>(sprite.kind));
  if (document.at("palette_colors") != colors) throw std::runtime_error("palette_colors does not fit the kind");
  const std::int32_t count = document.contains("palette_count") ? Low<std::int32_t>(document["palette_count"]) : 0;
  // A count of zero stands for "not given". That is acceptable when ReadPalettes can take it from
  // the picture, but with kDocumentOnly no picture is opened and the document must supply it.
  if (count < 0 || (mode == kDocumentOnly && count == 0)) {
    throw std::runtime_error("metadata requires a positive palette_count (Import the game data again)");
  }
  sprite.palette_count = count;
  if (mode == kWithPalettes) ReadPalettes(dir, document, colors, rgb555, sprite);
  const json& animations = document.at("animations");
  // get_ref throws if animations is not an array; iterating the JSON value directly would also
  // accept an object and walk its members.
  for (const json& a : animations.get_ref<const json::array_t&>()) ReadAnim(a, sprite.animations.emplace_back());
}

}  // namespace

// Throws for an unsupported type, so callers outside ReadSprite's try block have to expect the
// exception.
int PaletteSize(unsigned type) {
  switch (type) {
    case 1:
    case 2:
    case 5:
    case 11:
      return 256;
    case 3:
    case 6:
      return 64;
  }
  throw std::runtime_error("unsupported sprite type");
}

// Drops the low bits of each channel and packs red highest. For (255, 128, 8), 5-6-5 gives 31, 32
// and 1, or 0xFC01; 5-5-5 gives 31, 16 and 1, or 0x7E01, with the top bit clear.
std::uint16_t PaletteColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, bool rgb555) {
  if (rgb555) return static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
  return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

bool ListSprites(const fs::path& dir, std::vector<std::string>& names, std::string& error) {
  // A path with a trailing separator has an empty filename; its parent_path is the same folder
  // without the separator, so filename() below yields the folder's own name.
  const fs::path folder = dir.has_filename() ? dir : dir.parent_path();
  std::vector<std::string> stems = pack_path::ListStems(folder.parent_path(), folder.filename(), ".json");
  // This document is listed with the others but is not offered as a sprite. If it is the only one,
  // the list counts as empty and names stays untouched.
  std::erase(stems, "palette_modifiers");
  std::sort(stems.begin(), stems.end());
  if (stems.empty()) {
    error = dir.string() + ": no converted sprites (Import the game data again)";
    return false;
  }
  names = std::move(stems);
  return true;
}

bool ReadSprite(const fs::path& dir, std::string_view name, bool rgb555, Sprite& sprite, std::string& error,
                ReadMode mode) {
  if (!IsSpriteName(name)) {
    error = std::string(name) + ": not a sprite name";
    return false;
  }
  const fs::path path = pack_path::ResolveIn(dir, std::string(name) + ".json");
  std::vector<std::uint8_t> bytes;
  if (!pack_file::ReadBytes(path, os::kDocumentLimit, bytes, error)) return false;
  // JSON syntax errors, missing members, wrong types and the readers' own refusals all arrive as
  // exceptions and leave as the error text.
  try {
    ReadDocument(dir, json::parse(bytes), rgb555, sprite, mode);
  } catch (const std::exception& e) {
    error = pack_file::Describe(path, e);
    return false;
  }
  return true;
}

// Appends unique frames first to end - 1 to bytes and stores where each begins. offsets is indexed
// by the frame's own number, not relative to first, and must already reach end. An empty range
// succeeds before anything is checked. On failure, frames encoded earlier in the call stay in
// bytes and offsets.
bool EncodeFrames(const fs::path& dir, const Anim& anim, int first, int end, unsigned base,
                  std::vector<std::uint8_t>& bytes, std::vector<std::uint32_t>& offsets, std::string& error) {
  if (first >= end) return true;
  const std::string prefix = "animation " + anim.name + ": ";
  // The record may come from anywhere: check what the sheet layout relies on.
  if (anim.width == 0 || anim.height == 0 || anim.columns < 1 || anim.frames_per_page < 1 || anim.run_length < 1 ||
      anim.run_length > kDefaultRunLength) {
    error = prefix + "empty or out-of-range counts";
    return false;
  }
  if (first < 0 || end > anim.unique_frames) {
    error = prefix + "frames " + std::to_string(first) + " to " + std::to_string(end - 1) + " are outside the " +
            std::to_string(anim.unique_frames) + " unique frames";
    return false;
  }
  if (offsets.size() < static_cast<std::size_t>(end)) {
    error = prefix + "no offset entry for frame " + std::to_string(end - 1);
    return false;
  }
  // For these planes the runs carry lengths alone, so whoever reads the bytes must know the plane
  // to step through them.
  const bool omit_indices = anim.plane == "shadow" || anim.plane == "pick";
  const std::size_t w = anim.width;
  const std::size_t h = anim.height;
  const std::int64_t per_page = anim.frames_per_page;
  std::vector<std::uint8_t> frame;
  png_read::Image sheet;
  // No page is numbered -1, so the first frame loads its sheet. Frames go in ascending order, so a
  // page is decoded once per call and reused until the next begins.
  std::int64_t loaded = -1;
  for (int i = first; i < end; ++i) {
    const std::int64_t page = i / per_page;
    if (page != loaded) {
      if (page >= static_cast<std::int64_t>(anim.sheets.size())) {
        error = prefix + "no sheet for page " + std::to_string(page);
        return false;
      }
      const std::string& name = anim.sheets[static_cast<std::size_t>(page)];
      if (!ascii::IsPackPath(name)) {
        error = prefix + "sheet " + name + " is not a pack path";
        return false;
      }
      const fs::path path = pack_path::ResolveIn(dir, name);
      std::vector<std::uint8_t> file;
      if (!pack_file::ReadBytes(path, os::kPictureLimit, file, error)) return false;
      std::string decode_error;
      if (!png_read::Decode(file, sheet, decode_error)) {
        error = path.string() + ": " + decode_error;
        return false;
      }
      ReportCrcMismatch(path, file);
      // The last page may be shorter: with 10 unique frames and 8 per page in 4 columns, page 1
      // holds 2 frames and its sheet must be 1 row high, not 2.
      const std::int64_t page_frames = std::min<std::int64_t>(anim.unique_frames - page * per_page, per_page);
      const std::int64_t page_rows = (page_frames + anim.columns - 1) / anim.columns;
      // The sheet must hold every frame of its page, so that no copy below
      // reads past its pixels.
      if (sheet.channels != 2 || sheet.bit_depth != 8 || sheet.width != std::int64_t{anim.columns} * anim.width ||
          sheet.height != page_rows * anim.height ||
          sheet.pixels.size() != static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height) * 2) {
        error = path.string() + ": not a gray + alpha sheet of " + std::to_string(page_rows) + " rows of " +
                std::to_string(anim.columns) + " frames";
        return false;
      }
      loaded = page;
      // Sized only now that a real sheet holds frames of this size.
      if (frame.empty()) frame.resize(w * h * 2);
    }
    // Slots fill a page row by row: with 8 per page in 4 columns, frame 6 is slot 6, at column 2
    // of row 1, and frame 9 is slot 1 of page 1.
    const std::int64_t slot = i - page * per_page;
    const std::size_t fx = static_cast<std::size_t>(slot % anim.columns) * w;
    const std::size_t fy = static_cast<std::size_t>(slot / anim.columns) * h;
    const std::size_t sheet_width = static_cast<std::size_t>(sheet.width);
    // A frame's rows lie a whole sheet width apart, so they are copied one at a time into a
    // contiguous frame, as EncodeFrame expects.
    for (std::size_t y = 0; y < h; ++y) {
      const std::uint8_t* src = sheet.pixels.data() + ((fy + y) * sheet_width + fx) * 2;
      std::copy(src, src + w * 2, frame.data() + y * w * 2);
    }
    // Taken before encoding, so it points to the frame's first byte. Bytes already in the buffer
    // count, and base shifts the result.
    offsets[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(base + bytes.size());
    EncodeFrame(frame, anim.width, anim.height, omit_indices, anim.run_length, bytes);
  }
  return true;
}

// Takes index and alpha pairs and writes runs headed by a signed length: positive for opaque
// pixels, followed by their indices unless omitted, negative for transparent ones. Two transparent
// pixels and then opaque 7, 7, 9 become 0xFE, 3, 7, 7, 9. Unusable arguments return with bytes
// unchanged and no error, so EncodeFrames checks them beforehand.
void EncodeFrame(std::span<const std::uint8_t> pixels, int width, int height, bool omit_indices, int run_length,
                 std::vector<std::uint8_t>& bytes) {
  if (width <= 0 || height <= 0 || run_length < 1 || run_length > kDefaultRunLength) return;
  const std::size_t w = static_cast<std::size_t>(width);
  // Dividing the size avoids an overflow that multiplying width by height could cause; w is
  // nonzero after the check above.
  if (pixels.size() / 2 / w < static_cast<std::size_t>(height)) return;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * w * 2;
    std::size_t x = 0;
    while (x < w) {
      // Any nonzero alpha counts as opaque; partial transparency is not kept.
      const bool opaque = row[x * 2 + 1] != 0;
      std::size_t end = x + 1;
      while (end < w && (row[end * 2 + 1] != 0) == opaque) ++end;
      // Long runs are split: 10 transparent pixels with a run_length of 4 become -4, -4, -2. Runs
      // end with the row, so the lengths of a row add up to its width and no end marker is
      // written.
      while (x < end) {
        const std::size_t n = std::min<std::size_t>(end - x, static_cast<std::size_t>(run_length));
        if (opaque) {
          bytes.push_back(static_cast<std::uint8_t>(n));
          if (!omit_indices) {
            for (std::size_t k = 0; k < n; ++k) bytes.push_back(row[(x + k) * 2]);
          }
        } else {
          bytes.push_back(static_cast<std::uint8_t>(-static_cast<int>(n)));
        }
        x += n;
      }
    }
  }
}

}  // namespace vux::sprite_pack
