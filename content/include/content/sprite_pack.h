#pragma once
// Sprites of the pack: "sprites/<name>.json" documents with gray + alpha PNG
// sheets of their unique frames and an RGB PNG of their palettes. Frames are
// kept in memory run-length encoded: each row is a sequence of signed count
// bytes, n opaque pixels followed by their n palette indices (omitted for the
// "shadow" and "pick" planes) or -n transparent pixels, at most the run
// length per count; runs never cross a row.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vux::sprite_pack {

inline constexpr int kDefaultRunLength = 127;

// How much ReadSprite loads: the document only (it must give a positive
// "palette_count"), or the document and the palettes picture.
enum ReadMode : int { kDocumentOnly = 0, kWithPalettes = 1 };

struct Anim {
  std::string name;
  std::string plane;  // empty when absent
  std::uint16_t frames = 0;  // per direction
  std::uint8_t directions = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::int16_t hotspot_x = 0;
  std::int16_t hotspot_y = 0;
  std::uint16_t unique_frames = 0;
  std::int32_t columns = 0;
  std::int32_t frames_per_page = 0;  // columns * rows
  std::int32_t run_length = kDefaultRunLength;
  std::vector<std::string> sheets;      // relative to the sprites directory
  std::vector<std::uint16_t> frame_map;  // unique frame of direction * frames + frame
};

struct Sprite {
  std::string name;
  std::int32_t kind = 0;  // type number: 1 ui, 2 special, 3 character, 5 building, 6 object variants
  std::int32_t tone_group = 0;
  std::array<std::uint8_t, 4> depth_extents{};
  std::int32_t palette_count = 0;
  std::array<std::uint8_t, 256> autotile_masks{};  // frame per neighbour mask; 0xFF: none
  std::int32_t autotile_full = 0;
  bool has_autotile = false;
  std::vector<std::vector<std::uint16_t>> palettes;  // empty when not read
  std::vector<Anim> animations;
};

// Colours per palette of a type number (1, 2, 5, 11: 256; 3, 6: 64); throws
// std::runtime_error "unsupported sprite type" for other numbers.
int PaletteSize(unsigned type);

// A palette entry in the display's format: RGB555 when `rgb555`, else RGB565.
std::uint16_t PaletteColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, bool rgb555);

// The sorted names of the sprites of the pack's sprites directory `dir`
// (mod layer included, "palette_modifiers" left out).
bool ListSprites(const std::filesystem::path& dir, std::vector<std::string>& names, std::string& error);

// Reads "<name>.json" of the sprites directory into `sprite`; on failure the
// sprite may be partly filled.
bool ReadSprite(const std::filesystem::path& dir, std::string_view name, bool rgb555, Sprite& sprite,
                std::string& error, ReadMode mode);

// Encodes the unique frames first..end-1 of `anim`, appending to `bytes`;
// offsets[i] becomes base + the position of frame i. `offsets` must already
// hold an entry for every such i.
bool EncodeFrames(const std::filesystem::path& dir, const Anim& anim, int first, int end, unsigned base,
                  std::vector<std::uint8_t>& bytes, std::vector<std::uint32_t>& offsets, std::string& error);

// Appends one encoded frame of width x height (palette index, alpha) pairs.
// Appends nothing when `pixels` is too short or the run length is outside 1..127.
void EncodeFrame(std::span<const std::uint8_t> pixels, int width, int height, bool omit_indices, int run_length,
                 std::vector<std::uint8_t>& bytes);

}  // namespace vux::sprite_pack
