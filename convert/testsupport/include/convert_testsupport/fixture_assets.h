#pragma once
// Fixture files of the installation's loose assets, built from their formats:
// TGA and indexed TIFF pictures, bitmap fonts, the sound bank and its sound
// script, the sprite archive, MP3 tracks and the intro movie.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert_testsupport/fixture_install.h"

namespace vux::testsupport {

// A TGA: 18-byte header, no image ID, a colour map of `map_length` 24-bit
// entries (BGR of entry i: i, 2i, 3i, each mod 256) for colour-mapped types,
// then `pixels` exactly as given (raw pixel bytes, or packets for RLE types).
struct TgaFixture {
  int type = 1;  // 1 mapped, 2 true colour, 9 and 10 their RLE forms
  int width = 2;
  int height = 2;
  int depth = 8;
  int descriptor = 0;
  int map_first = 0;
  int map_length = 4;
  std::vector<std::uint8_t> pixels = {0, 1, 2, 3};
};
std::vector<std::uint8_t> BuildTga(const TgaFixture& tga);

// One IFD entry; count is values.size() unless `count` is set.
struct TiffEntry {
  std::uint16_t tag = 0;
  std::uint16_t type = 3;  // 3 SHORT, 4 LONG
  std::vector<std::uint32_t> values;
  std::uint32_t count = 0;
};
// A little-endian TIFF with the entries in the order given; values that do not
// fit the entry are stored after the IFD. StripOffsets (273) and
// StripByteCounts (279), when not among `entries`, are added (LONG) for
// `strips`, which are stored after everything else.
std::vector<std::uint8_t> BuildTiff(const std::vector<TiffEntry>& entries,
                                    const std::vector<std::vector<std::uint8_t>>& strips);
// An indexed TIFF of `bits` (4 or 8) per pixel, one index per pixel given,
// uncompressed or PackBits (literal runs only), `rows_per_strip` rows a strip
// (0: the tag is left out), with a grey colour map when `color_map`.
std::vector<std::uint8_t> IndexedTiff(int width, int height, int bits, const std::vector<std::uint8_t>& indices,
                                      bool packbits = false, int rows_per_strip = 0, bool color_map = true);

// 2056 bytes of font metrics: size, bold flag, and rectangle b of every byte
// [b % 4, 0, b % 4 + 1, 2] (inside a 4 x 2 atlas).
std::vector<std::uint8_t> FontMetrics(std::uint32_t size, std::uint32_t bold);
// A 4 x 2 atlas whose 8 pixels are the coverage levels 0, 1, 2, 3, 3, 2, 1, 0.
std::vector<std::uint8_t> FontAtlas();

// A RIFF/WAVE file of `data_bytes` sample bytes (8-bit mono 11025 Hz).
std::vector<std::uint8_t> WaveFile(std::size_t data_bytes, std::uint8_t fill = 0x80);
// A RIFF/WAVE file of signed 16-bit mono samples at `rate` Hz, the one sample
// format the game plays.
std::vector<std::uint8_t> PcmWaveFile(const std::vector<std::int16_t>& samples, std::uint32_t rate);
struct SoundBankFixture {
  std::vector<std::uint8_t> index;  // "mvsnd.hdr"
  std::vector<std::uint8_t> bank;   // "mvsnd.spf"
};
// The samples back to back in the bank, one 40-byte record each.
SoundBankFixture BuildSoundBank(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& samples);
// One index record.
std::vector<std::uint8_t> SampleRecord(std::uint32_t offset, std::uint32_t size, const std::string& name);

// Each byte complemented, as the installation stores ".mvx" files.
std::vector<std::uint8_t> Complemented(const std::string& text);

// Pixels of one frame as the sprite archive's frames decode: (palette index,
// alpha) pairs in row order. Each character of `rows` is one pixel: '.' is
// transparent, any other character opaque with its byte value as the index.
std::vector<std::uint8_t> FramePixels(std::string_view rows);

// One animation of a fixture sprite; its block is coded with the engine's
// own frame encoder.
struct ArchiveAnimFixture {
  // One direction of one 2 x 1 opaque frame with the indices 1 and 2.
  ArchiveAnimFixture(const char* anim_name);
  // Unique frames of width x height pixels (FramePixels); one direction
  // showing each once unless `frames`, `directions` or `frame_map` say else.
  ArchiveAnimFixture(std::string anim_name, int w, int h, std::vector<std::vector<std::uint8_t>> frame_pixels);

  std::string name;
  std::uint16_t width = 2;
  std::uint16_t height = 1;
  std::int16_t hotspot_x = 1;
  std::int16_t hotspot_y = 0;
  std::vector<std::vector<std::uint8_t>> unique;  // pixel pairs of each unique frame
  std::uint8_t directions = 1;
  std::uint16_t frames = 0;             // per direction; 0: the number of unique frames
  std::vector<std::uint16_t> frame_map;  // empty: entry i shows unique frame i
  int run_length = 127;                 // the encoder's run length
  bool no_indices = false;              // pick and shadow planes: no index bytes
};
struct ArchiveSpriteFixture {
  std::string name;
  std::uint32_t type = 3;
  std::vector<ArchiveAnimFixture> animations;
  int palettes = 1;  // palette p, colour i: red i, green p, blue 0
  std::vector<std::vector<std::uint8_t>> palette_rgb{};  // when given: 768 bytes (RGB) per palette instead
};
struct SpriteArchiveFixture {
  std::vector<std::uint8_t> header;  // "MVSprite.hdr"
  std::vector<std::uint8_t> data;    // "MVSprite.dat"
};
// Stamp "2002:08:20 14:19:21" (the EU data revision), version 1, in both
// files; type-5 sprites with the depth extents 8, 8, 8, 8; each animation's
// block (frame map, frame offsets, coded frames) after the previous one in the
// data file.
SpriteArchiveFixture BuildSpriteArchive(const std::vector<ArchiveSpriteFixture>& sprites);
// A small resort's sprites, one of each type: "Cursor" (1: "Arrow"),
// "Splash" (2: "Wave", runs cut at 4), "Gull" (3, two palettes: "Fly" in two
// directions sharing frames, "Land"), "Bar" (5: "Image", "Shadow" without
// indices, "Open") and "Umbrella" (6: "Open"); with `path_tile` also
// "PathTile_Sand" (6: "Tiles"), which needs "Data/pathtiles.mvx".
std::vector<ArchiveSpriteFixture> ResortSprites(bool path_tile);
// Both files of `archive` as "Data/Sprites/MVSprite.hdr" and ".dat".
void SetSpriteArchive(FixtureInstall& install, const SpriteArchiveFixture& archive);


// `frames` MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz, 417 bytes each).
std::vector<std::uint8_t> Mp3Track(int frames, bool id3 = false);
// A pack start code, a pack header and the program end code.
std::vector<std::uint8_t> MpegProgramStream();

// The asset files of a complete installation: palette modifiers, cursor,
// three screens, six haze frames, the fonts "arial" and "arialpol", the sound
// bank (splash, cheer, gull_cry), "Sounds.mvx", the sprite archive
// (ResortSprites with its path tile), two tracks and the intro movie.
// Replaces files of the same paths.
void AddAssetFixtures(FixtureInstall& install);

}  // namespace vux::testsupport
